// PluginProcess: building the engine graph, block clocks and master link.

#include "processor/PluginProcess.h"

#include "core/services/EventFifo.h"
#include "processor/EngineGraph.h"

// Copies the module pointers that buildEngineGraph returns into members. writeSequenceTable and
// writeGridTable later publish pattern steps through them, and skip any pointer that is null.
void PluginProcess::buildGraph (float)
{
    const auto refs = enginegraph::buildEngineGraph (*renderer, *eventFifo);
    masterGrid = refs.masterGrid;
    looper = refs.looper;
    fltr1CutoffLookup = refs.fltr1Cutoff;
    fltr1ResonanceLookup = refs.fltr1Resonance;
    fltr2CutoffLookup = refs.fltr2Cutoff;
    fltr2ResonanceLookup = refs.fltr2Resonance;
    driveLookup = refs.drive;
    panLookup = refs.panPosition;
    gateEnvelope = refs.gateEnvelope;
    delaySendLookup = refs.delaySend;
    delayTimeLookup = refs.delayTime;
    delayFeedbackLookup = refs.delayFeedback;
}

std::uint64_t PluginProcess::BlockClockSettings::setDivisionIndex (std::int32_t division)
{
    auto word = fields.load();
    // On each failure compare_exchange_weak reloads word with the current value. The loop
    // therefore keeps the step count from whichever word it finally replaced, and a spurious
    // failure only retries.
    while (! fields.compare_exchange_weak (word, pack (division, stepsOf (word))))
    {
    }
    // Returns the packed word that was actually stored, built from the same word the successful
    // exchange compared against.
    return pack (division, stepsOf (word));
}

std::uint64_t PluginProcess::BlockClockSettings::setStepCount (std::int32_t steps)
{
    auto word = fields.load();
    // Mirrors setDivisionIndex: the division field is re-read from the live word on every retry,
    // so a concurrent division change is not lost.
    while (! fields.compare_exchange_weak (word, pack (divisionOf (word), steps)))
    {
    }
    return pack (divisionOf (word), steps);
}

void PluginProcess::setBlockClock (int sampleOffset, int stepModule, int phasorModule, int stepCount, int divisionIndex)
{
    // Both setters only queue an event in the fifo the graph was built with; no module is touched
    // here.
    enginegraph::pushBlockClock (*eventFifo, sampleOffset, stepModule, phasorModule, stepCount, divisionIndex);
}

void PluginProcess::setMasterLink (int sampleOffset, bool masterOn)
{
    enginegraph::pushMasterLink (*eventFifo, sampleOffset, masterOn);
}
