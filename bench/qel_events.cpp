// Cost of the engine's per-block event bookkeeping: the stable sort of the
// queue and the removal of used events, for 0 to 8192 events per block.
// Heap allocations per block are reported beside the time; once the scratch
// vector has grown, a block must allocate nothing.
#include "support/AllocationCounter.h"
#include "voice/Event.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
constexpr int kBlock = 512;
constexpr std::size_t kCapacity = 8192;

// Events for one block: deltas over two blocks with many equal values, as
// when parameter changes pile up on the same samples.
std::vector<Event> makeEvents (int count)
{
    std::mt19937 rng (42);
    std::uniform_int_distribution<int> delta (-4, 2 * kBlock / 16);
    std::vector<Event> events;
    events.reserve ((std::size_t) count);
    for (int i = 0; i < count; ++i)
        events.push_back (event::setFloatValue ((float) i).toPre (i % 256).at (delta (rng) * 16));
    return events;
}

void reportAllocations (benchmark::State& state, const testsupport::AllocationScope& scope)
{
    state.counters["allocs/block"] =
        benchmark::Counter ((double) scope.count() / (double) state.iterations(), benchmark::Counter::kDefaults);
    state.counters["events"] = (double) state.range (0);
}

enum class Work
{
    Sort,
    UsedEvents,
    Block
};

void runBlocks (benchmark::State& state, Work work)
{
    const auto events = makeEvents ((int) state.range (0));
    std::vector<Event> queue;
    queue.reserve (kCapacity);
    std::vector<Event> scratch (kCapacity, Event (0));
    event::DeltaSorter sorter;

    std::vector<Event> sorted = events;
    sort::stablesort<Event, event::DeltaSorter> (sorted, scratch, sorter);

    testsupport::AllocationScope scope;
    for (auto _ : state)
    {
        queue.assign ((work == Work::UsedEvents ? sorted : events).begin(),
                      (work == Work::UsedEvents ? sorted : events).end());
        if (work != Work::UsedEvents)
            sort::stablesort<Event, event::DeltaSorter> (queue, scratch, sorter);
        if (work != Work::Sort)
            usedEvents (queue, kBlock);
        benchmark::DoNotOptimize (queue.data());
        benchmark::ClobberMemory();
    }
    reportAllocations (state, scope);
}

void BM_StableSort (benchmark::State& state) { runBlocks (state, Work::Sort); }
void BM_UsedEvents (benchmark::State& state) { runBlocks (state, Work::UsedEvents); }
void BM_SortAndUsedEvents (benchmark::State& state) { runBlocks (state, Work::Block); }

// The reference: the standard library's stable sort (which may allocate).
void BM_StdStableSort (benchmark::State& state)
{
    const auto events = makeEvents ((int) state.range (0));
    std::vector<Event> queue;
    queue.reserve (kCapacity);
    testsupport::AllocationScope scope;
    for (auto _ : state)
    {
        queue.assign (events.begin(), events.end());
        std::stable_sort (queue.begin(), queue.end());
        benchmark::DoNotOptimize (queue.data());
    }
    reportAllocations (state, scope);
}

void eventCounts (benchmark::internal::Benchmark* b)
{
    for (int n : { 0, 1, 8, 64, 512, 2048, 8192 })
        b->Arg (n);
}
} // namespace

BENCHMARK (BM_StableSort)->Apply (eventCounts);
BENCHMARK (BM_UsedEvents)->Apply (eventCounts);
BENCHMARK (BM_SortAndUsedEvents)->Apply (eventCounts);
BENCHMARK (BM_StdStableSort)->Apply (eventCounts);

BENCHMARK_MAIN();
