// Cost of parameter changes on the audio path: a block of automation through
// ParameterManager::setValue, and MIDI controllers dispatched through the
// mapping's published snapshot. Heap allocations per iteration are reported
// beside the time; both paths must allocate nothing.
#include "core/services/DirtyState.h"
#include "core/model/InternalParameter.h"
#include "core/model/MidiModMatrix.h"
#include "core/model/ParameterManagerImpl.h"
#include "core/services/SafeChangeBroadcaster.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

namespace
{
// Number of exposed parameters handed to setCounts; it is also the largest mapped count for
// controllerDispatch.
constexpr int kExposed = 133;

// Callback that discards everything, so the timing covers only the manager's own work;
// DoNotOptimize keeps the plain value from being optimised away.
class SilentCore : public ParameterManagerCallback
{
public:
    void setProcessParameter (int, int, float plain) override { benchmark::DoNotOptimize (plain); }
    void setProcessInternalParameter (int, const InternalParameter&) override {}
    juce::String getDiscreteValueText (int, int) override { return {}; }
    juce::String getContinuousValueText (int, float) override { return {}; }
};

void automationBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    SafeChangeBroadcaster broadcaster;
    DirtyState dirty;
    SilentCore core;
    auto manager = createParameterManager (&broadcaster, &core, &dirty);
    manager->setCounts (kExposed, 0);
    // Ids 0, 3, 6 … get a scaling argument of 6 and the others 1, all over 0 to 7, so the block
    // mixes both cases.
    for (int id = 0; id < kExposed; ++id)
        manager->setEngineScaling (id, id % 3 == 0 ? 6 : 1, 0.0f, 7.0f);

    float value = 0.0f;
    // Opened after setup, so only allocations inside the timed loop are counted.
    testsupport::AllocationScope scope;
    for (auto _ : state)
    {
        // Steps by 0.01 and wraps to 0 after passing 0.9, so every block sends values that differ
        // from the previous block's.
        value = value > 0.9f ? 0.0f : value + 0.01f;
        // With 133 ids the first argument, id % 256, always equals id.
        for (int id = 0; id < kExposed; ++id)
            manager->setValue (id % 256, id, value);
    }
    state.counters["allocs/block"] = (double) scope.count() / (double) state.iterations();
    state.SetItemsProcessed (state.iterations() * kExposed);
}

void controllerDispatch (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    MidiModMatrix matrix;
    int calls = 0;
    // Counting calls gives the dispatch an observable effect, which DoNotOptimize keeps below.
    matrix.setCallback ([&calls] (int, int, float) { ++calls; });
    MidiModMatrix::ParameterMap map;
    // Ids map to controllers id % 16; with 133 mapped, controller 3 reaches ids 3, 19, … 131,
    // which is nine callbacks per message.
    for (int id = 0; id < (int) state.range (0); ++id)
        map[id] = { id % 16, MidiModSource::midiController };
    matrix.replaceParameterMap (map);

    testsupport::AllocationScope scope;
    for (auto _ : state)
        matrix.dispatch (0, { 3, MidiModSource::midiController }, 0.5f);
    benchmark::DoNotOptimize (calls);
    state.counters["allocs/message"] = (double) scope.count() / (double) state.iterations();
    state.counters["mapped"] = (double) state.range (0);
}
} // namespace

BENCHMARK (automationBlock);
// Mapped parameters, from none to every exposed one.
BENCHMARK (controllerDispatch)->Arg (0)->Arg (16)->Arg (kExposed);

BENCHMARK_MAIN();
