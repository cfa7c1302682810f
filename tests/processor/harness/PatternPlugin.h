#pragma once

// The plug-in core with the effect process, for the pattern tests: the
// process's parameter changer can be watched (a hook runs before each internal
// parameter set the process makes), and the module step tables are read the
// way the audio thread reads them. Only one thread may read the tables.

#include "core/model/InternalParameter.h"
#include "core/model/ParameterManagerImpl.h"
#include "core/plugin/PluginCore.h"
#include "EffectPlugin.h"
#include "processor/CModule_ArrayLookup.h"
#include "processor/CModule_GateEnvelope.h"
#include "processor/CModule_LinearArrayLookup.h"
#include "processor/CModule_Looper.h"
#include "processor/ClosedBoolBuffer.h"
#include "processor/ClosedFloatBuffer.h"
#include "processor/ClosedIntegerBuffer.h"
#include "processor/ClosedMetaBuffer.h"
#include "processor/EngineGraph.h"
#include "processor/MetaModule.h"
#include "processor/ParameterTable.h"
#include "processor/Patterns.h"
#include "processor/PluginProcess.h"
#include "support/AllocationCounter.h"
#include "voice/Renderer.h"

#include <array>
#include <functional>
#include <memory>

namespace effecttest
{
// One block of numSamples silent samples through the core's block callback
// on the calling thread, with the MIDI given; adds what the callback
// allocated and locked to the counts.
inline void renderCounted (PluginCore& core, int numSamples, const juce::MidiBuffer& midi, std::size_t& allocations,
                           std::size_t& locks)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    juce::MidiBuffer events (midi);
    const auto allocationsBefore = testsupport::realtimeAllocationCount();
    const auto locksBefore = testsupport::realtimeMutexLockCount();
    {
        const testsupport::RealtimeScope realtime;
        core.processBlock (buffer, events);
    }
    allocations += testsupport::realtimeAllocationCount() - allocationsBefore;
    locks += testsupport::realtimeMutexLockCount() - locksBefore;
}

// Forwards every change to the core; the hooks run before each set that
// passes through.
class WatchedChanger : public ParameterChanger
{
public:
    void setParameterNotifyingHost (int id, float value) override { inner->setParameterNotifyingHost (id, value); }
    void beginParameterChangeGesture (int id) override { inner->beginParameterChangeGesture (id); }
    void endParameterChangeGesture (int id) override { inner->endParameterChangeGesture (id); }
    void setParameterValue (int id, int offset, float value) override
    {
        if (beforeSet)
            beforeSet (id);
        inner->setParameterValue (id, offset, value);
    }
    void setParameterValueNotifyingHostLater (int id, int offset, float value) override
    {
        if (beforeSet)
            beforeSet (id);
        inner->setParameterValueNotifyingHostLater (id, offset, value);
    }
    void setInternalParameterValue (int id, const InternalParameter& value) override
    {
        if (beforeInternalSet)
            beforeInternalSet (id);
        inner->setInternalParameterValue (id, value);
    }

    ParameterChanger* inner = nullptr;
    std::function<void (int id)> beforeInternalSet;
    std::function<void (int id)> beforeSet; // exposed parameters set without telling the host
};

class PatternPlugin
{
public:
    PatternPlugin()
    {
        AppSettings::getSettingsFileLocation().deleteFile();
        core = std::make_unique<PluginCore> ([this] (const ProcessServices& s) {
            auto services = s;
            changer.inner = s.parameterChanger;
            services.parameterChanger = &changer;
            auto p = std::make_unique<PluginProcess> (services);
            auto* r = p->getRenderer();
            return PluginCore::CreatedProcess { std::move (p), r };
        });
        process = dynamic_cast<PluginProcess*> (core->getPluginProcess());
    }

    Patterns& patterns() { return *process->getPatterns(); }

    void select (int index) { core->setParameterValue (parameterid::CurrentPattern, 0, (float) index / 11.0f); }
    // The pattern the CurrentPattern parameter names.
    int selected() { return juce::roundToInt (core->getParameterValue (parameterid::CurrentPattern) * 11.0f); }

    // One block of the block callback with the MIDI given, on the calling
    // thread (prepared at the first); counts what it allocates and locks.
    void render (const juce::MidiBuffer& midi = {})
    {
        if (! prepared)
        {
            core->prepareToPlay (48000.0, 64);
            prepared = true;
        }
        renderCounted (*core, 64, midi, realtimeAllocations, realtimeLocks);
    }

    // Step s of the module table that sequence k (0-21) is handed to.
    float table (int k, int s) { return readTable (k)[(size_t) s]; }
    std::array<float, 32> readTable (int k)
    {
        namespace id = enginegraph::moduleid;
        auto* looper = module<CModule_Looper> (id::looper);
        auto* gate = module<CModule_GateEnvelope> (id::gateEnvelope);
        switch (k)
        {
            case 0: return floats (looper->triggerSequence());
            case 1: return floats (looper->repeatsSequence());
            case 2: return floats (looper->lengthSequence());
            case 3: return floats (looper->offsetSequence());
            case 4: return floats (looper->reverseSequence());
            case 5: return looper->pitchSequence().current();
            case 6: return looper->pitchDecaySequence().current();
            case 7: return floats (looper->syncSequence());
            case 8: return looper->levelSequence().current();
            case 9: return looper->levelDecaySequence().current();
            case 10: return lookup (id::fltr1CutoffLookup);
            case 11: return lookup (id::fltr1ResonanceLookup);
            case 12: return lookup (id::fltr2CutoffLookup);
            case 13: return lookup (id::fltr2ResonanceLookup);
            case 14: return lookup (id::driveLookup);
            case 15: return floats (gate->triggerSequence());
            case 16: return gate->depthSequence().current();
            case 17: return gate->slewSequence().current();
            case 18: return lookup (id::panLookup);
            case 19: return lookup (id::delaySendLookup);
            case 20: return module<CModule_LinearArrayLookup> (id::delayTimeLookup)->sequence().current();
            default: return lookup (id::delayFeedbackLookup);
        }
    }
    std::array<std::int32_t, 224> readGrid()
    {
        return module<MetaModule> (enginegraph::moduleid::masterGrid)->grid().current();
    }

    // Module 26's table at a value no pattern holds, behind the process's back.
    void markFltr1CutoffTable()
    {
        std::array<float, 32> marked;
        marked.fill (-0.5f);
        module<CModule_ArrayLookup> (enginegraph::moduleid::fltr1CutoffLookup)->sequence().publish (marked);
    }

    WatchedChanger changer; // outlives the core, which hands it to the process
    std::unique_ptr<PluginCore> core;
    PluginProcess* process = nullptr;
    std::size_t realtimeAllocations = 0, realtimeLocks = 0;

private:
    bool prepared = false;

    template <typename T>
    T* module (int id)
    {
        return dynamic_cast<T*> (core->getModule (eventchain::Pre, id));
    }
    std::array<float, 32> lookup (int id) { return module<CModule_ArrayLookup> (id)->sequence().current(); }
    template <typename Table>
    static std::array<float, 32> floats (Table& t)
    {
        std::array<float, 32> out {};
        const auto& in = t.current();
        for (size_t s = 0; s < 32; ++s)
            out[s] = (float) in[s];
        return out;
    }
};

// A value of internal parameter 134 + k with every step at v (integers and
// on/off steps take v as an integer).
inline std::unique_ptr<InternalParameter> uniformSequence (int k, float v)
{
    switch (RawPattern::getSequenceKind (k))
    {
        case RawPattern::SequenceKind::onOff: { auto b = std::make_unique<ClosedBoolBuffer>(); b->fill ((std::int32_t) v); return b; }
        case RawPattern::SequenceKind::integer: return std::make_unique<ClosedIntegerBuffer> ((std::int32_t) v);
        case RawPattern::SequenceKind::real: break;
    }
    return std::make_unique<ClosedFloatBuffer> (v);
}

// Pattern sequence k with every step at v, kept as the pattern keeps it.
inline void fillSequence (RawPattern& p, int k, float v)
{
    for (int s = 0; s < RawPattern::numSteps; ++s)
    {
        if (RawPattern::getSequenceKind (k) == RawPattern::SequenceKind::real)
            p.setFloatWord (RawPattern::sequenceWord (k, s), v);
        else
            p.setWord (RawPattern::sequenceWord (k, s), (std::int32_t) v);
    }
}

inline float sequenceValue (const RawPattern& p, int k, int s)
{
    return RawPattern::getSequenceKind (k) == RawPattern::SequenceKind::real
               ? p.getFloatWord (RawPattern::sequenceWord (k, s))
               : (float) p.getWord (RawPattern::sequenceWord (k, s));
}
} // namespace effecttest
