// Render cost per host block of a graph of 130 simple modules (a chain of
// gains in the pre chain, another in the post chain), for block sizes 32 to
// 1024 and 0 to 512 events per block. Each event at its own sample cuts a
// sub-block, so the cost grows linearly with the events. Heap allocations per
// block are reported beside the time: rendering must allocate nothing.
#include "products/qel/voice/EngineTestModules.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kModulesPerChain = 65;

struct Graph
{
    Graph()
    {
        enginetest::registerTestModules (renderer);
        renderer.setSampleRate (48000.0f);
        renderer.setInputCount (2);
        renderer.setOutputCount (2);
        // Pre chain: host input (1) and gains 2 .. 65 in series.
        renderer.addModuleToChain (enginetest::hostInType, -2, 1);
        renderer.setInputModuleID (0, 1, 0);
        renderer.setInputEnabled (0, true);
        for (int id = 2; id <= kModulesPerChain; ++id)
        {
            renderer.addModuleToChain (enginetest::gainType, -2, id);
            renderer.connectModules (-2, id - 1, 0, -2, id, 0);
        }
        // Post chain: gains 1 .. 65 in series after the pre chain.
        for (int id = 1; id <= kModulesPerChain; ++id)
        {
            renderer.addModuleToChain (enginetest::gainType, -1, id);
            renderer.connectModules (id == 1 ? -2 : -1, id == 1 ? kModulesPerChain : id - 1, 0, -1, id, 0);
        }
        renderer.setOutputModuleID (0, kModulesPerChain, 0);
        renderer.setOutputEnabled (0, true);
        renderer.DSPOn();
    }

    Renderer renderer;
};

// Gain changes spread evenly over the block, each to one of the post-chain gains.
std::vector<Event> makeEvents (int count, int blockSize)
{
    std::vector<Event> events;
    events.reserve ((std::size_t) count);
    for (int i = 0; i < count; ++i)
        events.push_back (event::setFloatValue (i % 2 == 0 ? 1.0f : 0.999f)
                              .toPost (1 + i % kModulesPerChain)
                              .at ((int) ((long) i * blockSize / (count > 0 ? count : 1))));
    return events;
}

void BM_RenderBlock (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const int eventCount = (int) state.range (1);
    Graph graph;
    std::vector<float> in (2 * (std::size_t) blockSize, 0.25f), out (2 * (std::size_t) blockSize, 0.0f);
    float* inputs[] = { in.data(), in.data() + blockSize };
    float* outputs[] = { out.data(), out.data() + blockSize };
    const auto events = makeEvents (eventCount, blockSize);

    // The first block builds the processing order.
    graph.renderer.processBuffer (inputs, outputs, blockSize, events, false);

    testsupport::AllocationScope scope;
    for (auto _ : state)
    {
        graph.renderer.processBuffer (inputs, outputs, blockSize, events, false);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    state.counters["allocs/block"] = benchmark::Counter ((double) scope.count() / (double) state.iterations());
    state.counters["events"] = eventCount;
    state.counters["samples/s"] = benchmark::Counter ((double) blockSize * (double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (BM_RenderBlock)->ArgsProduct ({ { 32, 64, 128, 256, 512, 1024 }, { 0, 1, 8, 64, 512 } });

BENCHMARK_MAIN();
