// Cost per sample of the engine's unit generators on their static and
// volatile paths. Each unit runs in a small graph: its inputs come from
// constant sources (static path) or from a frequency phasor (volatile path),
// and its output goes to the host. The "baseline" rows measure the graph
// without the unit, to be subtracted. Heap allocations per block are reported
// beside the time; rendering must allocate nothing.
#include "support/AllocationCounter.h"
#include "voice/Event.h"
#include "voice/Module.h"
#include "voice/Renderer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kBlock = 256;
constexpr int kPost = -1;
constexpr int kUnit = 2;
constexpr int kPhasor = 3;
constexpr int kConstant = 4;
constexpr int kCopy = 5;
constexpr int kStaticType = 10;
constexpr int kPhasorType = 16;
constexpr int kCopyType = 5;

struct Unit
{
    const char* name;
    int type; // -1: baseline, no unit
    int inputs;
    int output; // the output index that goes to the host
    int maximumDelayMs;
    bool sendValue;
};

const Unit units[] = {
    { "baseline", -1, 0, 0, 0, false },
    { "UGCopy", 5, 1, 0, 0, false },
    { "UG2Add", 11, 2, 0, 0, false },
    { "UG4Add", 12, 4, 0, 0, false },
    { "UG2Subtract", 13, 2, 0, 0, false },
    { "UG2Multiply", 7, 2, 0, 0, false },
    { "UG2Divide", 14, 2, 0, 0, false },
    { "UGSelectIn", 32, 3, 0, 0, true },
    { "UGLinearCrossfade", 15, 3, 0, 0, false },
    { "UGSmoother", 8, 1, 0, 0, false },
    { "UGSampleAndHold", 25, 2, 0, 0, false },
    { "UGPhasorHz", 16, 1, 0, 0, false },
    { "UGPhasorTuned", 17, 2, 0, 0, false },
    { "UGPhasorTempo", 18, 0, 0, 0, false },
    { "UGInertiaV", 1, 0, 0, 0, true },
    { "UGState", 29, 0, 0, 0, false },
    { "UGDelay", 19, 2, 0, 4000, false },
    { "EchoModule", 20, 3, 0, 4000, false },
};

void runUnit (benchmark::State& state, const Unit& unit, bool volatilePath)
{
    Renderer renderer;
    renderer.setInputCount (0);
    renderer.setOutputCount (1);
    renderer.addModuleToChain (kStaticType, kPost, kConstant);
    renderer.addModuleToChain (kPhasorType, kPost, kPhasor);
    renderer.addModuleToChain (kCopyType, kPost, kCopy);
    renderer.connectModules (kPost, kConstant, 0, kPost, kPhasor, 0);

    std::vector<Event> setup { event::setFloatValue (volatilePath ? 440.0f : 0.5f).toPost (kConstant) };
    const int source = volatilePath ? kPhasor : kConstant;
    if (unit.type >= 0)
    {
        renderer.addModuleToChain (unit.type, kPost, kUnit);
        if (unit.maximumDelayMs > 0)
            renderer.setModuleParameter (kPost, kUnit, ConfigParam { 0, unit.maximumDelayMs });
        for (int i = 0; i < unit.inputs; ++i)
            renderer.connectModules (kPost, source, 0, kPost, kUnit, i);
        if (unit.sendValue)
            setup.push_back (event::setFloatValue (0.75f).toPost (kUnit));
        renderer.connectModules (kPost, kUnit, unit.output, kPost, kCopy, 0);
    }
    else
        renderer.connectModules (kPost, source, 0, kPost, kCopy, 0);
    renderer.setOutputModuleID (0, kCopy, 0);
    renderer.setOutputEnabled (0, true);
    renderer.setSampleRate (48000.0f);
    renderer.DSPOn();

    std::vector<float> out (kBlock);
    float* outs[1] = { out.data() };
    renderer.processBuffer (nullptr, outs, kBlock, setup, false);
    const std::vector<Event> none;

    testsupport::AllocationScope scope;
    for (auto _ : state)
    {
        renderer.processBuffer (nullptr, outs, kBlock, none, false);
        benchmark::DoNotOptimize (out.data());
    }
    state.SetItemsProcessed (state.iterations() * kBlock);
    state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * kBlock,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/block"] = (double) scope.count() / (double) state.iterations();
}
} // namespace

int main (int argc, char** argv)
{
    for (const auto& unit : units)
        for (bool volatilePath : { false, true })
        {
            const std::string name = std::string (unit.name) + (volatilePath ? "/volatile" : "/static");
            benchmark::RegisterBenchmark (name.c_str(), [&unit, volatilePath] (benchmark::State& state) {
                runUnit (state, unit, volatilePath);
            });
        }
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
