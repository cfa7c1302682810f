/*
 * Maps a parameter id and step to display text by testing id groups in turn. Division ids take the
 * label of the DivisionTable entry, and step-count and start-step ids format the step plus one.
 * Some ids pick from a fixed list, the off/on ids pick from offOn, and every other id yields an
 * empty string.
 */
#include "processor/ValueTexts.h"

#include "processor/EngineGraph.h"

#include <initializer_list>

namespace valuetexts
{
namespace
{
// N comes from the array's type, so each list is bounded by its own length; a step outside it
// gives an empty string.
template <std::size_t N>
juce::String pick (const char* const (&texts)[N], int step)
{
    return step >= 0 && step < (int) N ? juce::String (texts[step]) : juce::String();
}

bool isOneOf (int id, std::initializer_list<int> ids)
{
    for (int i : ids)
        if (i == id)
            return true;
    return false;
}

// The array index equals the step, e.g. step 1 of patternNames is "C#".
const char* const patternNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
const char* const effectNames[] = { "Master", "Looper", "Filter1", "Filter2", "Distortion", "Gate", "Pan", "Delay" };
const char* const looperViews[] = { "Repeats", "Length", "Offset", "Reverse", "Pitch", "PitchDecay", "Sync", "Level", "LevelDecay" };
const char* const gateViews[] = { "Depth", "Slew" };
const char* const delayViews[] = { "Time", "Feedback" };
const char* const filterTypes[] = { "lowpass", "bandpass", "highpass" };
const char* const driveModes[] = { "saturator", "bitcrusher" };
const char* const mixModes[] = { "gate", "mix", "duck" };
const char* const panelViews[] = { "Routing", "Patterns" };
const char* const offOn[] = { "off", "on" };
} // namespace

juce::String getDiscreteValueText (int id, int step)
{
    if (isOneOf (id, { 1, 28, 40, 52, 60, 71, 79, 120 })) // divisions
        return step >= 0 && step < enginegraph::numDivisions ? juce::String (enginegraph::DivisionTable[step].label)
                                                             : juce::String();
    if (isOneOf (id, { 2, 29, 41, 53, 61, 72, 80, 121 })) // step counts
        return juce::String (step + 1);
    if (id >= 125 && id <= 132) // start steps
        return "step " + juce::String (step + 1);

    switch (id)
    {
        case 93: return pick (patternNames, step);
        case 97: return pick (effectNames, step);
        case 98: return pick (looperViews, step);
        case 111: return pick (gateViews, step);
        case 115: return pick (delayViews, step);
        // Both ids share the filter type list.
        case 31:
        case 43: return pick (filterTypes, step);
        case 124: return pick (driveModes, step);
        case 5: return pick (mixModes, step);
        case 94: return pick (panelViews, step);
        default: break;
    }

    if (isOneOf (id, { 0, 3, 4, 7, 15, 21, 27, 30, 39, 42, 51, 54, 59, 62, 64, 70, 73, 78, 81, 82, 112, 113, 114, 116,
                       117, 118, 119, 122, 123 })
        || (id >= 99 && id <= 110))
        return pick (offOn, step);
    return {};
}
} // namespace valuetexts
