// Cost of carrying engine events to the audio thread: pushes of one block's
// worth of records followed by the audio thread's drain, within the ring and
// past it (overflow list). Heap allocations per block are reported beside the
// time; the ring path must allocate nothing.
#include "core/services/EventFifo.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr std::uint32_t kRing = 4096;

void pushAndDrain (benchmark::State& state)
{
    const int count = (int) state.range (0);
    EventFifo fifo (kRing);
    std::vector<Event> blockEvents;
    blockEvents.reserve (16384);
    const auto record = Event (12).toPre (3).setFloatValue (0.5f);

    testsupport::AllocationScope scope;
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
            fifo.push (record);
        fifo.popAll (blockEvents);
        benchmark::DoNotOptimize (blockEvents.data());
        blockEvents.clear();
    }
    state.counters["allocs/block"] = (double) scope.count() / (double) state.iterations();
    state.counters["events"] = (double) count;
    state.SetItemsProcessed (state.iterations() * count);
}
} // namespace

// 4096 fill the ring exactly; 8192 send half of the records to the overflow list.
BENCHMARK (pushAndDrain)->Arg (1)->Arg (64)->Arg (1024)->Arg (4096)->Arg (8192);

BENCHMARK_MAIN();
