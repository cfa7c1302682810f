/*
 * Builds the effect's fixed module graph in the renderer, queues its initial settings and provides
 * two event helpers, one that re-times a block clock and one that re-links the blocks' dry/wet
 * controls. GraphBuilder adds the modules and wires of each section, and buildEngineGraph calls
 * the sections in a fixed order, master first. Right after each section exists, buildEngineGraph
 * picks up typed pointers to its modules. Every block follows one pattern: a phasor drives a step
 * counter, the step drives lookups, the block's two adders feed an effect, and a dry/wet crossfade
 * times the volume gives the block output.
 */
#include "processor/EngineGraph.h"

#include "core/services/EventFifo.h"
#include "processor/CModule_ArrayLookup.h"
#include "processor/CModule_GateEnvelope.h"
#include "processor/CModule_LinearArrayLookup.h"
#include "processor/CModule_Looper.h"
#include "processor/MetaModule.h"
#include "processor/OwnModuleTypes.h"
#include "processor/OwnModules.h"
#include "voice/Renderer.h"

#include <algorithm>

namespace enginegraph
{
namespace
{
using namespace ownmodule;
namespace id = moduleid;

// Adds modules and fixed connections to one chain pair of the renderer.
struct GraphBuilder
{
    // Every add and connect goes through this renderer; the builder keeps no other state, so the
    // order in which the sections are called decides the order of module creation.
    Renderer& renderer;

    void pre (int type, int moduleId) { renderer.addModuleToChain (type, preChain, moduleId); }
    void post (int type, int moduleId) { renderer.addModuleToChain (type, postChain, moduleId); }
    // source output 0 of a pre-chain module into a pre-chain input
    void wire (int source, int destination, int input, int output = 0)
    {
        // Both ends lie in the pre chain; output picks which output of the source is taken, as the
        // looper's 0 and 1 for left and right.
        renderer.connectModules (preChain, source, output, preChain, destination, input);
    }
    // into a post-chain input, from either chain
    void wirePost (int sourceChain, int source, int destination, int input)
    {
        // The source output is always 0; outputStage uses a pre-chain source here to bring the
        // output volume and bus position controls into post-chain modules.
        renderer.connectModules (sourceChain, source, 0, postChain, destination, input);
    }

    // Clock, step counter, volume and on level of a block; the on level feeds
    // the block's master product.
    void blockHead (const BlockModules& b)
    {
        // The phasor feeds step input 0; pushBlockClock later sets the step count and the phasor's
        // numerator and denominator.
        pre (ugtype::phasorTempo, b.phasor);
        pre (stepType, b.step);
        wire (b.phasor, b.step, 0);
    }
    void onLevel (const BlockModules& b)
    {
        // The on level goes to input 0 of the block's master product, and master() fills input 1
        // from the grid row, so the product is on level × row level.
        pre (ugtype::inertiaV, b.on);
        wire (b.on, b.masterProduct, 0);
    }
    void adders (const BlockModules& b)
    {
        // These two add4 modules are the block's routing destinations and the dry source of its
        // crossfades.
        pre (ugtype::add4, b.adderLeft);
        pre (ugtype::add4, b.adderRight);
    }
    // Dry/wet crossfades (control left to the master link) and volume stage.
    void blockTail (const BlockModules& b, int wetLeft, int wetLeftOutput, int wetRight, int wetRightOutput, bool dryWired = true)
    {
        // Crossfade inputs: 0 is dry from the adders and 1 is wet from the effect. Input 2 is the
        // control, which stays open here and is linked later by pushMasterLink's connect events.
        pre (ugtype::linearCrossfade, b.crossfadeLeft);
        pre (ugtype::linearCrossfade, b.crossfadeRight);
        // The delay block passes false, so its crossfades get no dry input 0.
        if (dryWired)
        {
            wire (b.adderLeft, b.crossfadeLeft, 0);
            wire (b.adderRight, b.crossfadeRight, 0);
        }
        wire (wetLeft, b.crossfadeLeft, 1, wetLeftOutput);
        wire (wetRight, b.crossfadeRight, 1, wetRightOutput);
        // Block output = crossfade × block volume; these multiplies are the block's routing
        // sources.
        pre (ugtype::multiply2, b.outputLeft);
        pre (ugtype::multiply2, b.outputRight);
        wire (b.crossfadeLeft, b.outputLeft, 0);
        wire (b.volume, b.outputLeft, 1);
        wire (b.crossfadeRight, b.outputRight, 0);
        wire (b.volume, b.outputRight, 1);
    }

    void fixedModules()
    {
        // tempoState's output 1 feeds the delay time lookup. The host input buffers and the output
        // copies are bound to the renderer's two inputs and outputs at the end of
        // buildEngineGraph.
        pre (ugtype::state, id::tempoState);
        pre (ugtype::buffer, id::hostInputLeft);
        pre (ugtype::buffer, id::hostInputRight);
        post (ugtype::copy, id::outputLeftCopy);
        post (ugtype::copy, id::outputRightCopy);
        pre (ugtype::copy, id::inputLeft);
        pre (ugtype::copy, id::inputRight);
    }

    void master()
    {
        // This is created before any block, so the master products already exist when each block's
        // onLevel wires into them.
        pre (ugtype::phasorTempo, id::masterPhasor);
        pre (stepType, id::masterStep);
        wire (id::masterPhasor, id::masterStep, 0);
        pre (metaModuleType, id::masterGrid);
        wire (id::masterStep, id::masterGrid, 0);
        for (int k = 0; k < numBlocks; ++k)
        {
            pre (ugtype::multiply2, id::firstMasterProduct + k);
            // Grid output k feeds product 116 + k, so grid row k belongs to block k. The row order
            // Loop, Fltr1, Fltr2, Dstrt, Gate, Pan, Dly matches the Block enum and each block's
            // masterProduct field.
            wire (id::masterGrid, id::firstMasterProduct + k, 1, k);
        }
    }

    void loop()
    {
        const auto& b = blockModules[loopBlock];
        blockHead (b);
        pre (ugtype::inertiaV, b.volume);
        onLevel (b);
        adders (b);
        pre (looperType, id::looper);
        wire (b.adderLeft, id::looper, 0);
        wire (b.adderRight, id::looper, 1);
        // Looper inputs 0 and 1 take the stereo signal and input 2 takes the block step; looper
        // outputs 0 and 1 are the wet pair.
        wire (b.step, id::looper, 2);
        blockTail (b, id::looper, 0, id::looper, 1);
    }

    // Both filter blocks share this layout; only the ids differ.
    void filter (Block block, int cutoffScale, int resonanceScale, int cutoffLookup, int resonanceLookup, int filterModule)
    {
        const auto& b = blockModules[block];
        blockHead (b);
        pre (ugtype::inertiaV, b.volume);
        onLevel (b);
        pre (ugtype::inertiaV, cutoffScale);
        pre (ugtype::inertiaV, resonanceScale);
        pre (arrayLookupType, cutoffLookup);
        // Each lookup reads the block step at input 0 and a slewed scale at input 1.
        wire (b.step, cutoffLookup, 0);
        wire (cutoffScale, cutoffLookup, 1);
        pre (arrayLookupType, resonanceLookup);
        wire (b.step, resonanceLookup, 0);
        wire (resonanceScale, resonanceLookup, 1);
        adders (b);
        pre (stereoSatFilterType, filterModule);
        wire (b.adderLeft, filterModule, 0);
        wire (b.adderRight, filterModule, 1);
        // Filter inputs: 0 and 1 take audio, 2 takes cutoff and 3 takes resonance.
        wire (cutoffLookup, filterModule, 2);
        wire (resonanceLookup, filterModule, 3);
        blockTail (b, filterModule, 0, filterModule, 1);
    }

    void gate()
    {
        const auto& b = blockModules[gateBlock];
        // Ids 57 and 58 fill a gap in the gate block's id range (50-62) that no named module uses.
        constexpr int gatedLeft = 57, gatedRight = 58;
        blockHead (b);
        pre (ugtype::inertiaV, b.volume);
        onLevel (b);
        pre (gateEnvelopeType, id::gateEnvelope);
        wire (b.step, id::gateEnvelope, 0);
        adders (b);
        // The wet signal is each adder times the step-driven envelope.
        pre (ugtype::multiply2, gatedLeft);
        pre (ugtype::multiply2, gatedRight);
        wire (b.adderLeft, gatedLeft, 0);
        wire (id::gateEnvelope, gatedLeft, 1);
        wire (b.adderRight, gatedRight, 0);
        wire (id::gateEnvelope, gatedRight, 1);
        blockTail (b, gatedLeft, 0, gatedRight, 0);
    }

    void distortion()
    {
        const auto& b = blockModules[dstrtBlock];
        blockHead (b);
        pre (ugtype::inertiaV, id::driveScale);
        pre (ugtype::inertiaV, b.volume);
        onLevel (b);
        pre (arrayLookupType, id::driveLookup);
        wire (b.step, id::driveLookup, 0);
        wire (id::driveScale, id::driveLookup, 1);
        adders (b);
        pre (driveType, id::drive);
        wire (b.adderLeft, id::drive, 0);
        wire (b.adderRight, id::drive, 1);
        // Drive input 2 takes the drive lookup, which buildEngineGraph later sets to offset 1 and
        // scale 32.
        wire (id::driveLookup, id::drive, 2);
        blockTail (b, id::drive, 0, id::drive, 1);
    }

    void pan()
    {
        const auto& b = blockModules[panBlock];
        // Id 84 is unused by any other module in the pan block's range 76-88.
        constexpr int panner = 84;
        blockHead (b);
        pre (ugtype::inertiaV, b.volume);
        onLevel (b);
        pre (ugtype::inertiaV, id::panPositionScale);
        pre (arrayLookupType, id::panLookup);
        wire (b.step, id::panLookup, 0);
        wire (id::panPositionScale, id::panLookup, 1);
        adders (b);
        pre (balanceType, panner);
        wire (b.adderLeft, panner, 0);
        wire (b.adderRight, panner, 1);
        // Balance inputs: 0 and 1 take audio, and 2 takes the pan position lookup, which is later
        // limited to -1..1.
        wire (id::panLookup, panner, 2);
        blockTail (b, panner, 0, panner, 1);
    }

    // Two feedback loops: send -> add -> delay -> feedback multiply -> add.
    void delay()
    {
        const auto& b = blockModules[dlyBlock];
        blockHead (b);
        pre (ugtype::inertiaV, b.volume);
        onLevel (b);
        pre (ugtype::inertiaV, id::delaySendScale);
        pre (ugtype::inertiaV, id::delayTimeScale);
        pre (ugtype::inertiaV, id::delayFeedbackScale);
        pre (arrayLookupType, id::delaySendLookup);
        wire (b.step, id::delaySendLookup, 0);
        wire (id::delaySendScale, id::delaySendLookup, 1);
        // The time lookup is linear and takes three inputs: the step, tempoState output 1 at input
        // 1, and the time scale at input 2.
        pre (linearArrayLookupType, id::delayTimeLookup);
        wire (b.step, id::delayTimeLookup, 0);
        wire (id::tempoState, id::delayTimeLookup, 1, 1);
        wire (id::delayTimeScale, id::delayTimeLookup, 2);
        pre (arrayLookupType, id::delayFeedbackLookup);
        wire (b.step, id::delayFeedbackLookup, 0);
        wire (id::delayFeedbackScale, id::delayFeedbackLookup, 1);
        adders (b);
        delayLine (b.adderLeft, id::delaySendLeft, id::delaySumLeft, id::delayLineLeft, id::delayFeedbackLeft);
        delayLine (b.adderRight, id::delaySendRight, id::delaySumRight, id::delayLineRight, id::delayFeedbackRight);
        // The wet signal is taken from the delay lines themselves, not from the feedback
        // multipliers.
        blockTail (b, id::delayLineLeft, 0, id::delayLineRight, 0, false);
    }

    void delayLine (int adder, int send, int sum, int line, int feedback)
    {
        // send = adder × send lookup; sum = send + feedback; the line delays sum by the time
        // lookup; feedback = line × feedback lookup, which closes the loop back into sum.
        pre (ugtype::multiply2, send);
        wire (adder, send, 0);
        wire (id::delaySendLookup, send, 1);
        pre (ugtype::add2, sum);
        pre (ugtype::delay, line);
        pre (ugtype::multiply2, feedback);
        wire (send, sum, 0);
        wire (feedback, sum, 1);
        wire (sum, line, 0);
        wire (id::delayTimeLookup, line, 1);
        wire (line, feedback, 0);
        wire (id::delayFeedbackLookup, feedback, 1);
    }

    void outputStage()
    {
        // Both controls are pre-chain inertiaV modules, and post-chain modules read them through
        // wirePost.
        pre (ugtype::inertiaV, id::outputVolume);
        pre (ugtype::inertiaV, id::busCrossfadePosition);
        for (int bus : { id::bus0Left, id::bus0Right, id::bus1Left, id::bus1Right })
            post (ugtype::add4, bus);
        post (ugtype::linearCrossfade, id::busMixLeft);
        post (ugtype::linearCrossfade, id::busMixRight);
        // busMix is the crossfade of bus 0 and bus 1 under busCrossfadePosition. Then final =
        // busMix × outputVolume, and the mono crossfade blends final left and right.
        wirePost (postChain, id::bus0Left, id::busMixLeft, 0);
        wirePost (postChain, id::bus1Left, id::busMixLeft, 1);
        wirePost (preChain, id::busCrossfadePosition, id::busMixLeft, 2);
        wirePost (postChain, id::bus0Right, id::busMixRight, 0);
        wirePost (postChain, id::bus1Right, id::busMixRight, 1);
        wirePost (preChain, id::busCrossfadePosition, id::busMixRight, 2);
        post (ugtype::multiply2, id::finalLeft);
        post (ugtype::multiply2, id::finalRight);
        wirePost (postChain, id::busMixLeft, id::finalLeft, 0);
        wirePost (preChain, id::outputVolume, id::finalLeft, 1);
        wirePost (postChain, id::busMixRight, id::finalRight, 0);
        wirePost (preChain, id::outputVolume, id::finalRight, 1);
        post (ugtype::linearCrossfade, id::monoCrossfade);
        wirePost (postChain, id::finalLeft, id::monoCrossfade, 0);
        wirePost (postChain, id::finalRight, id::monoCrossfade, 1);
    }
};

template <typename T>
T* moduleAs (Renderer& renderer, int moduleId)
{
    // Returns null when the module under the id is not of class T; lookups only search the pre
    // chain.
    return dynamic_cast<T*> (renderer.getModule (preChain, moduleId));
}

void pushPre (EventFifo& fifo, Event e, int moduleId)
{
    // Every initial setting goes to a pre-chain module at sample offset 0.
    fifo.push (e.at (0).toPre (moduleId));
}
} // namespace

ModuleReferences buildEngineGraph (Renderer& renderer, EventFifo& fifo)
{
    namespace id = moduleid;
    // The own types are registered before any module of those types is added.
    registerOwnModules (renderer);

    GraphBuilder g { renderer };
    g.fixedModules();
    g.master();
    ModuleReferences refs;
    // Each reference is taken right after its section is built.
    refs.masterGrid = moduleAs<MetaModule> (renderer, id::masterGrid);
    g.loop();
    refs.looper = moduleAs<CModule_Looper> (renderer, id::looper);
    g.filter (fltr1Block, id::fltr1CutoffScale, id::fltr1ResonanceScale, id::fltr1CutoffLookup, id::fltr1ResonanceLookup,
              id::fltr1Filter);
    refs.fltr1Cutoff = moduleAs<CModule_ArrayLookup> (renderer, id::fltr1CutoffLookup);
    refs.fltr1Resonance = moduleAs<CModule_ArrayLookup> (renderer, id::fltr1ResonanceLookup);
    g.filter (fltr2Block, id::fltr2CutoffScale, id::fltr2ResonanceScale, id::fltr2CutoffLookup, id::fltr2ResonanceLookup,
              id::fltr2Filter);
    refs.fltr2Cutoff = moduleAs<CModule_ArrayLookup> (renderer, id::fltr2CutoffLookup);
    refs.fltr2Resonance = moduleAs<CModule_ArrayLookup> (renderer, id::fltr2ResonanceLookup);
    g.gate();
    refs.gateEnvelope = moduleAs<CModule_GateEnvelope> (renderer, id::gateEnvelope);
    g.distortion();
    refs.drive = moduleAs<CModule_ArrayLookup> (renderer, id::driveLookup);
    g.pan();
    refs.panPosition = moduleAs<CModule_ArrayLookup> (renderer, id::panLookup);
    g.delay();
    refs.delaySend = moduleAs<CModule_ArrayLookup> (renderer, id::delaySendLookup);
    refs.delayTime = moduleAs<CModule_LinearArrayLookup> (renderer, id::delayTimeLookup);
    refs.delayFeedback = moduleAs<CModule_ArrayLookup> (renderer, id::delayFeedbackLookup);
    g.outputStage();

    // Engine inputs 0 and 1 read output 0 of the host input buffers; outputs 0 and 1 come from the
    // post-chain output copies.
    renderer.setInputCount (2);
    renderer.setOutputCount (2);
    renderer.setInputModuleID (0, id::hostInputLeft, 0);
    renderer.setInputModuleID (1, id::hostInputRight, 0);
    renderer.setOutputModuleID (0, id::outputLeftCopy, 0);
    renderer.setOutputModuleID (1, id::outputRightCopy, 0);

    // Lookup ranges: cutoff and drive lookups are offset and scaled, the pan
    // lookup spans -1..1, the feedback lookup stays below 1.
    for (int lookup : { id::fltr1CutoffLookup, id::fltr2CutoffLookup })
    {
        pushPre (fifo, Event (lookupOffsetEvent).setFloatValue (-0.4f), lookup);
        pushPre (fifo, Event (lookupScaleEvent).setFloatValue (1.68f), lookup);
    }
    pushPre (fifo, Event (lookupOffsetEvent).setFloatValue (1.0f), id::driveLookup);
    pushPre (fifo, Event (lookupScaleEvent).setFloatValue (32.0f), id::driveLookup);

    // Every crossfade is steered by its control input alone.
    for (Block block : { loopBlock, fltr1Block, fltr2Block, gateBlock, dstrtBlock, panBlock, dlyBlock })
        for (int crossfade : { blockModules[block].crossfadeLeft, blockModules[block].crossfadeRight })
            pushPre (fifo, event::setFloatValue (0.0f), crossfade);
    for (int crossfade : { id::busMixLeft, id::busMixRight, id::monoCrossfade })
        fifo.push (event::setFloatValue (0.0f).at (0).toPost (crossfade));

    pushPre (fifo, Event (lookupMinimumEvent).setFloatValue (-1.0f), id::panLookup);
    pushPre (fifo, Event (lookupMaximumEvent).setFloatValue (1.0f), id::panLookup);
    // This lookup drives each delay line's feedback multiplier, so the 0.99 cap keeps the share
    // fed back below the line's own output.
    pushPre (fifo, Event (lookupMinimumEvent).setFloatValue (0.0f), id::delayFeedbackLookup);
    pushPre (fifo, Event (lookupMaximumEvent).setFloatValue (0.99f), id::delayFeedbackLookup);

    renderer.setModuleParameter (preChain, id::delayLineLeft, ConfigParam { 0, 4000 });
    renderer.setModuleParameter (preChain, id::delayLineRight, ConfigParam { 0, 4000 });

    // All seven block phasors and the master phasor resync on every block.
    for (int phasor : { blockModules[fltr1Block].phasor, blockModules[fltr2Block].phasor,
                        blockModules[dstrtBlock].phasor, blockModules[loopBlock].phasor,
                        blockModules[gateBlock].phasor, blockModules[panBlock].phasor,
                        blockModules[dlyBlock].phasor, id::masterPhasor })
        pushPre (fifo, event::setSyncMode (syncmode::ResyncEveryBlock), phasor);

    // Sets equal rise and fall slew times on one module.
    auto slew = [&fifo] (int moduleId, float ms) {
        pushPre (fifo, event::setSlewUpTime (ms), moduleId);
        pushPre (fifo, event::setSlewDownTime (ms), moduleId);
    };
    // The 8 ms on levels match the master grid's row ramp of 125 / rate per sample, where 0 to 1
    // takes rate / 125 samples.
    for (const auto& b : blockModules)
        slew (b.on, 8.0f);
    // Every other inertiaV module gets 50 ms: the seven block volumes (11, 22, 37, 52, 66, 78,
    // 91), the nine scales, the output volume and the bus position.
    for (int gain : { id::outputVolume, id::busCrossfadePosition, 11, 22, 24, 25, 37, 39, 40, 52, 65, 66, 78, 80, 91, 93, 94, 95 })
        slew (gain, 50.0f);

    // Processing starts only after every module, connection and queued setting is in place.
    renderer.DSPOn();
    return refs;
}

void pushBlockClock (EventFifo& fifo, int sampleOffset, int stepModule, int phasorModule, int stepCount, int divisionIndex)
{
    // Out-of-range divisions are clamped: -3 takes row 0 (1/1) and 40 takes row 17 (1/64).
    const auto& row = DivisionTable[std::clamp (divisionIndex, 0, numDivisions - 1)];
    fifo.push (Event (stepCountEvent).setIntegerValue (stepCount).at (sampleOffset).toPre (stepModule));
    fifo.push (Event (stepsPerCycleEvent).setFloatValue ((float) stepCount).at (sampleOffset).toPre (stepModule));
    // The phasor's ratio covers the whole cycle: 16 steps at row 5 (1/4) give numerator 16 × 1 and
    // denominator 4, which is 16 steps of a quarter whole note each.
    fifo.push (event::setNumerator (stepCount * row.numerator).at (sampleOffset).toPre (phasorModule));
    fifo.push (event::setDenominator (row.denominator).at (sampleOffset).toPre (phasorModule));
}

void pushMasterLink (EventFifo& fifo, int sampleOffset, bool masterOn)
{
    for (const auto& b : blockModules)
    {
        // With the master on, the control is the product of on level and grid row; with it off,
        // the control is the on level alone.
        const int control = masterOn ? b.masterProduct : b.on;
        for (int crossfade : { b.crossfadeLeft, b.crossfadeRight })
            fifo.push (event::connect (preChain, control, 0, 2).at (sampleOffset).toPre (crossfade));
    }
}
} // namespace enginegraph
