// Cost of the effect's own modules, each alone in the engine, per host
// block of 512 samples: the step clock with its lookups' typical load (a
// trigger every 64 samples), the looper while sets play, the drive in both
// modes, the filter and the gate. Heap allocations per block are reported
// beside the time (counted inside the engine's processBuffer only; the
// harness copies the signals around it); rendering must allocate nothing.
#include "processor/CModule_ArrayLookup.h"
#include "processor/CModule_Drive.h"
#include "processor/CModule_GateEnvelope.h"
#include "processor/CModule_Looper.h"
#include "processor/CModule_StereoSatFilter.h"
#include "processor/CModule_Step.h"
#include "processor/OwnModuleTypes.h"
#include "tests/processor/harness/OneModuleHarness.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr std::size_t kBlock = 512;

using Signal = OneModuleHarness::Signal;

Signal noise(std::size_t n)
{
    Signal s(n);
    uint32_t x = 12345;
    for (auto& v : s)
    {
        x = x * 1664525u + 1013904223u;
        v = (float) (x >> 8) / 16777216.0f - 0.5f;
    }
    return s;
}

Signal triggerEvery(std::size_t n, std::size_t period)
{
    Signal t(n, 0.0f);
    for (std::size_t i = 0; i < n; i += period)
        t[i] = (float) (1 + (i / period) % 16);
    return t;
}

void runModule(benchmark::State& state, OneModuleHarness& h, const std::vector<Signal>& in)
{
    h.run(in, (int) kBlock); // warm up: buffers, tables
    h.renderAllocations = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(h.run(in, (int) kBlock));
    state.counters["engine allocs/block"] =
        benchmark::Counter((double) h.renderAllocations / (double) state.iterations(), benchmark::Counter::kDefaults);
    state.SetItemsProcessed((int64_t) state.iterations() * (int64_t) kBlock);
}

void BM_Step(benchmark::State& state)
{
    OneModuleHarness h(ownmodule::stepType, &CModule_Step::create, 1, 1);
    Signal phase(kBlock);
    for (std::size_t i = 0; i < kBlock; ++i)
        phase[i] = (float) i / (float) kBlock;
    runModule(state, h, { phase });
}

void BM_ArrayLookup(benchmark::State& state)
{
    OneModuleHarness h(ownmodule::arrayLookupType, &CModule_ArrayLookup::create, 2, 1);
    h.sendFloat(23, 0.01f);
    runModule(state, h, { triggerEvery(kBlock, 64), Signal(kBlock, 1.0f) });
}

void BM_Looper(benchmark::State& state)
{
    OneModuleHarness h(ownmodule::looperType, &CModule_Looper::create, 3, 2);
    std::array<int32_t, 32> on {};
    on.fill(1);
    h.module<CModule_Looper>().triggerSequence().publish(on);
    h.sendInt(ownmodule::loopMixModeEvent, 1);
    const Signal in = noise(kBlock);
    runModule(state, h, { in, in, triggerEvery(kBlock, 256) });
}

void BM_Drive(benchmark::State& state)
{
    OneModuleHarness h(ownmodule::driveType, &CModule_Drive::create, 3, 2);
    h.sendInt(ownmodule::driveModeEvent, (int) state.range(0));
    const Signal in = noise(kBlock);
    runModule(state, h, { in, in, Signal(kBlock, 12.0f) });
}

void BM_StereoSatFilter(benchmark::State& state)
{
    OneModuleHarness h(ownmodule::stereoSatFilterType, &CModule_StereoSatFilter::create, 4, 2);
    const Signal in = noise(kBlock);
    Signal cutoff(kBlock);
    for (std::size_t i = 0; i < kBlock; ++i)
        cutoff[i] = state.range(0) != 0 ? 0.3f * (float) i / (float) kBlock : 0.3f;
    runModule(state, h, { in, in, cutoff, Signal(kBlock, 0.5f) });
}

void BM_GateEnvelope(benchmark::State& state)
{
    OneModuleHarness h(ownmodule::gateEnvelopeType, &CModule_GateEnvelope::create, 1, 1);
    runModule(state, h, { triggerEvery(kBlock, 64) });
}
} // namespace

BENCHMARK(BM_Step);
BENCHMARK(BM_ArrayLookup);
BENCHMARK(BM_Looper);
BENCHMARK(BM_Drive)->Arg(0)->Arg(1);
BENCHMARK(BM_StereoSatFilter)->Arg(0)->Arg(1); // steady cutoff, moving cutoff
BENCHMARK(BM_GateEnvelope);

BENCHMARK_MAIN();
