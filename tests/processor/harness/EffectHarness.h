#pragma once

// The effect's engine side without the plug-in core: the graph built into a
// renderer, the parameter table in a parameter manager whose changes become
// engine events through the parameter mapping and the routing, stereo
// channels connected, and a new program set. Renders blocks the way the
// block callback does (queued events drained, then processBuffer).
//
// Step tables are not handed over from the internal parameters here: tests
// write them through the module references.

#include "core/services/DirtyState.h"
#include "core/services/EventFifo.h"
#include "core/model/ParameterManagerImpl.h"
#include "core/services/SafeChangeBroadcaster.h"
#include "processor/EngineGraph.h"
#include "processor/ParameterEvents.h"
#include "processor/ParameterTable.h"
#include "processor/Patterns.h"
#include "processor/RoutingEvents.h"
#include "processor/RoutingState.h"
#include "voice/Renderer.h"

#include <memory>
#include <vector>

namespace effecttest
{
class EffectHarness : public ParameterManagerCallback
{
public:
    static constexpr int maxBlock = 4096;

    explicit EffectHarness (float sampleRate = 48000.0f, float tempo = 120.0f) : rate (sampleRate), bpm (tempo)
    {
        queued.reserve (8192);

        params = createParameterManager (&broadcaster, this, &dirty);
        declareParameterTable (*params);
        refs = enginegraph::buildEngineGraph (renderer, fifo);

        renderer.setSampleRate (sampleRate);
        renderer.setTempo (tempo);
        renderer.setTimeSig (4, 4);
        renderer.setPPQPosition (0.0);
        renderer.setPlayStatus (true, false);
        for (int port = 0; port < 2; ++port)
        {
            renderer.setInputEnabled (port, true);
            renderer.setOutputEnabled (port, true);
        }
        connectStereoChannels();
        newProgram();
    }

    // Every parameter to its default: ordinary ones first, meta ones after.
    void newProgram()
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            for (int id = 0; id < params->getNumParameters(); ++id)
                if ((params->isMetaParameter (id) != 0) == (pass == 1))
                    params->setValue (0, id, params->getDefaultValue (id));
            for (int id = params->getNumParameters(); id < params->getNumParameters() + params->getNumInternalParameters(); ++id)
                if ((params->isMetaParameter (id) != 0) == (pass == 1))
                    params->setInternalValue (id, params->getInternalDefault (id));
        }
    }

    // A parameter at a step or a plain value in its engine range.
    void setStep (int id, int step) { params->setValue (0, id, (float) step / (float) (params->getNumSteps (id) - 1)); }
    void setNormalised (int id, float v, int sampleOffset = 0) { params->setValue (sampleOffset, id, v); }
    void setRouting (const std::vector<RoutingState::Flow>& flows)
    {
        auto state = RoutingState::createDefault();
        for (std::size_t i = 0; i < flows.size(); ++i)
            state.setFlow ((int) i, flows[i]);
        state.setNumFlows ((int) flows.size());
        params->setInternalValue (parameterid::Routing, state);
    }

    // Renders n samples of the two inputs into the two outputs while the
    // transport plays from song position 0 at the harness's tempo.
    void render (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n)
    {
        const float* ins[2] = { inLeft, inRight };
        float* outs[2] = { outLeft, outRight };
        queued.clear();
        fifo.popAll (queued);
        renderer.setPPQPosition (songPosition);
        renderer.processBuffer (const_cast<float**> (ins), outs, n, queued, false);
        songPosition += n * (double) bpm / (60.0 * rate);
    }

    // ParameterManagerCallback
    void setProcessParameter (int id, int sampleOffset, float plainValue) override
    {
        parameterevents::Target target { fifo, clocks, &patterns, 0 };
        parameterevents::pushParameterEvents (target, sampleOffset, id, plainValue);
    }
    void setProcessInternalParameter (int id, const InternalParameter& value) override
    {
        if (id == parameterid::Routing)
            routing::pushRoutingEvents (fifo, static_cast<const RoutingState&> (value));
    }
    juce::String getDiscreteValueText (int, int) override { return {}; }
    juce::String getContinuousValueText (int, float) override { return {}; }

    Renderer renderer;
    EventFifo fifo { 4096 };
    enginegraph::ModuleReferences refs;
    std::array<PluginProcess::BlockClockSettings, PluginProcess::numClockSections> clocks {};
    Patterns patterns;
    SafeChangeBroadcaster broadcaster;
    DirtyState dirty;
    std::unique_ptr<ParameterManagerImpl> params;

private:
    // Host inputs to the input copies, final channels to the engine outputs.
    void connectStereoChannels()
    {
        using namespace enginegraph;
        fifo.push (event::connect (preChain, moduleid::hostInputLeft, 0, 0).toPre (moduleid::inputLeft));
        fifo.push (event::connect (preChain, moduleid::hostInputRight, 0, 0).toPre (moduleid::inputRight));
        fifo.push (event::connect (postChain, moduleid::finalLeft, 0, 0).toPost (moduleid::outputLeftCopy));
        fifo.push (event::connect (postChain, moduleid::finalRight, 0, 0).toPost (moduleid::outputRightCopy));
    }

    std::vector<Event> queued;
    float rate;
    float bpm;
    double songPosition = 0.0;
};
} // namespace effecttest
