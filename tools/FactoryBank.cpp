/*
 * Turns plain-text program sources into the XML of a factory bank. readProgramSource reads one
 * source line by line into a Program: header attributes, program-wide settings, a routing, and up
 * to twelve patterns of 950 words each. writeProgram then renders it as a version-6 Program
 * element whose Parameters follow the exposedParameters and sequences tables, taking per-pattern
 * values from the current pattern. readBankSources does this for every .txt file in a folder, in
 * file-name order, under one Bank element. Every fault goes through Place::fail, which throws
 * SourceError naming the source and line.
 */
#include "FactoryBank.h"

#include "core/services/DocumentNumbers.h"
#include "core/services/MemoryBlockText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace factorybank
{
namespace
{
// Patterns are selected by CurrentPattern, whose twelve choices are note names.
constexpr int numPatterns = 12;
constexpr int numSteps = 32;
constexpr int numSequences = 22;
constexpr int numBlocks = 7;
// 7 rows × 32 steps = 224 on/off cells.
constexpr int gridCells = numBlocks * numSteps;

// Words of a pattern in the layout of versions 4 to 7.
constexpr int patternWords = 950;
// Words 0 to 21 hold the per-pattern settings named by Exposed::patternWord.
constexpr int firstSequenceWord = 22;
constexpr int firstGridWord = 726;

// A block's position here is its row in the grid, its header word for the On setting, and its
// routing node number.
const char* const blockNames[] = { "Loop", "Fltr1", "Fltr2", "Dstrt", "Gate", "Pan", "Dly" };

// A division's normalised value is its row divided by 17. For example, "1/16" is row 11, giving
// 11/17, which is divisionDefault.
const char* const divisionLabels[] = { "1/1",  "1/2.", "1/2",   "1/4.", "1/2t",  "1/4",  "1/8.",  "1/4t", "1/8",
                                       "1/16.", "1/8t", "1/16", "1/32.", "1/16t", "1/32", "1/64.", "1/32t", "1/64" };

// Rows of the looper's slice lengths, shortest first.
const char* const loopLengthLabels[] = { "1/128", "1/64t", "1/128.", "1/64", "1/32t", "1/64.", "1/32",
                                         "1/16t", "1/32.", "1/16",  "1/8t", "1/16.", "1/8",  "1/4t",
                                         "1/8.",  "1/4",   "1/2t",  "1/4.", "1/2",   "1/2.", "1/1" };

// Rows of the synced delay times, shortest first.
const char* const delaySyncLabels[] = { "1/32", "1/16t", "1/32.", "1/16", "1/8t", "1/16.", "1/8", "1/4t",
                                        "1/8.", "1/4",   "1/2t",  "1/4.", "1/2",  "1/2.",  "1/1" };

enum class Kind
{
    onOff,        // "off", "on"
    choice,       // one of its texts
    division,     // a division label
    steps,        // a step count 1-32
    percent,      // shown 0-100 %
    bipolar,      // shown -100-100 %
    volume,       // -70-6 dB
    outputVolume, // -70-18 dB
    delaySync     // "off", "on" (the top step)
};

// One exposed parameter. defaultValue is normalised to 0-1, the same form readExposed produces,
// and texts are used only by choice kinds.
struct Exposed
{
    juce::String name;
    Kind kind;
    float defaultValue;
    // -1 marks a program-wide setting. Any other value indexes Pattern::words and makes the
    // setting per-pattern.
    int patternWord = -1; // header word of a per-pattern setting
    std::vector<const char*> texts = {};
};

constexpr float divisionDefault = 11.0f / 17.0f;
// "0 dB" read as a volume gives (0 + 70) / 76, which is this value.
constexpr float volumeDefault = 0.921051979f;

// Every exposed parameter of a version-6 program, in id order.
const std::vector<Exposed>& exposedParameters()
{
    using K = Kind;
    // Built once on first use. Looper entries come first, then twelve entries per filter from the
    // loop, then the rest. A filter's On, RndDir and Type land on header words f, 12 + f and 8 +
    // f.
    static const std::vector<Exposed> table = [] {
        std::vector<Exposed> t {
            { "LoopOn", K::onOff, 1, 0 },
            { "LoopDiv", K::division, divisionDefault },
            { "LoopSteps", K::steps, 1 },
            { "LoopRndDir", K::onOff, 0, 12 },
            { "LoopFade", K::onOff, 0 },
            { "LoopMixMode", K::choice, 1, 8, { "gate", "mix", "duck" } },
            { "LoopVol", K::volume, volumeDefault },
            { "LoopTrigOn", K::onOff, 1 },
            { "LoopTrigRnd", K::percent, 0 },
            { "LoopRptsScl", K::percent, 1 },
            { "LoopRptsRnd", K::percent, 0 },
            { "LoopLenScl", K::percent, 1 },
            { "LoopLenRnd", K::percent, 0 },
            { "LoopOffstScl", K::percent, 1 },
            { "LoopOffstRnd", K::percent, 0 },
            { "LoopRvrsOn", K::onOff, 1 },
            { "LoopRvrsRnd", K::percent, 0 },
            { "LoopPtchScl", K::bipolar, 1 },
            { "LoopPtchRnd", K::percent, 0 },
            { "LoopPtchDcyScl", K::bipolar, 1 },
            { "LoopPtchDcyRnd", K::percent, 0 },
            { "LoopSyncOn", K::onOff, 1 },
            { "LoopSyncRnd", K::percent, 0 },
            { "LoopLvlScl", K::percent, 1 },
            { "LoopLvlRnd", K::percent, 0 },
            { "LoopLvlDcyScl", K::bipolar, 1 },
            { "LoopLvlDcyRnd", K::percent, 0 },
        };
        for (int f = 1; f <= 2; ++f)
        {
            const juce::String p = "Fltr" + juce::String (f);
            const auto keep = [] (const juce::String& n) { return n; };
            t.push_back ({ keep (p + "On"), K::onOff, 1, f });
            t.push_back ({ keep (p + "Div"), K::division, divisionDefault });
            t.push_back ({ keep (p + "Steps"), K::steps, 1 });
            t.push_back ({ keep (p + "RndDir"), K::onOff, 0, 12 + f });
            t.push_back ({ keep (p + "Type"), K::choice, 0, 8 + f, { "lowpass", "bandpass", "highpass" } });
            t.push_back ({ keep (p + "Vol"), K::volume, volumeDefault });
            t.push_back ({ keep (p + "CutoffScl"), K::percent, 1 });
            t.push_back ({ keep (p + "CutoffSmth"), K::percent, 0 });
            t.push_back ({ keep (p + "CutoffRnd"), K::percent, 0 });
            t.push_back ({ keep (f == 1 ? p + "ResScl" : p + "ResScale"), K::percent, 1 });
            t.push_back ({ keep (p + "ResSmth"), K::percent, 0 });
            t.push_back ({ keep (f == 1 ? p + "ResRnd" : p + "ResRand"), K::percent, 0 });
        }
        const std::vector<Exposed> rest {
            { "DstrtOn", K::onOff, 1, 3 },
            { "DstrtDiv", K::division, divisionDefault },
            { "DstrtSteps", K::steps, 1 },
            { "DstrtRndDir", K::onOff, 0, 15 },
            { "DstrtVol", K::volume, volumeDefault },
            { "DstrtDriveScl", K::percent, 1 },
            { "DstrtDriveSmth", K::percent, 0 },
            { "DstrtDriveRnd", K::percent, 0 },
            { "GateOn", K::onOff, 1, 4 },
            { "GateDiv", K::division, divisionDefault },
            { "GateSteps", K::steps, 1 },
            { "GateRndDir", K::onOff, 0, 16 },
            { "GateVol", K::volume, volumeDefault },
            { "GateTrigOn", K::onOff, 1 },
            { "GateTrigRnd", K::percent, 0 },
            { "GateDpthScl", K::percent, 1 },
            { "GateDpthRnd", K::percent, 0 },
            { "GateSlewScl", K::percent, 1 },
            { "GateSlewRnd", K::percent, 0 },
            { "PanOn", K::onOff, 1, 5 },
            { "PanDiv", K::division, divisionDefault },
            { "PanSteps", K::steps, 1 },
            { "PanRndDir", K::onOff, 0, 17 },
            { "PanVol", K::volume, volumeDefault },
            { "PanPosScl", K::bipolar, 1 },
            { "PanPosSmth", K::percent, 0 },
            { "PanPosRnd", K::percent, 0 },
            { "DlyOn", K::onOff, 1, 6 },
            { "DlyDiv", K::division, divisionDefault },
            { "DlySteps", K::steps, 1 },
            { "DlyRndDir", K::onOff, 0, 18 },
            { "DlySync", K::delaySync, 1, 11 },
            { "DlyVol", K::volume, volumeDefault },
            { "DlySendScl", K::percent, 1 },
            { "DlySendSmth", K::percent, 0 },
            { "DlySendRnd", K::percent, 0 },
            { "DlyTimeScl", K::percent, 1 },
            { "DlyTimeSmth", K::percent, 0.5f },
            { "DlyTimeRnd", K::percent, 0 },
            { "DlyFdbk", K::percent, 1 },
            { "DlyFdbkSmth", K::percent, 0 },
            { "DlyFdbkRnd", K::percent, 0 },
            { "CurrentPattern", K::choice, 0, -1, { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" } },
            { "TopPanelView", K::choice, 0, -1, { "Routing", "Patterns" } },
            { "OutputCrossfade", K::percent, 0 },
            { "OutputVolume", K::outputVolume, 0.795398951f },
            { "SelectedEffect", K::choice, 1.0f / 7.0f, -1,
              { "Master", "Looper", "Filter1", "Filter2", "Distortion", "Gate", "Pan", "Delay" } },
            { "LoopVisParam", K::choice, 0, -1,
              { "Repeats", "Length", "Offset", "Reverse", "Pitch", "PitchDecay", "Sync", "Level", "LevelDecay" } },
            { "LoopRptsLink", K::onOff, 0 },
            { "LoopLenLink", K::onOff, 0 },
            { "LoopOffstLink", K::onOff, 0 },
            { "LoopPtchLink", K::onOff, 0 },
            { "LoopPtchDcyLink", K::onOff, 0 },
            { "LoopLvlLink", K::onOff, 0 },
            { "LoopLvlDcyLink", K::onOff, 0 },
            { "Fltr1CutoffLink", K::onOff, 0 },
            { "Fltr1ResLink", K::onOff, 1 },
            { "Fltr2CutoffLink", K::onOff, 0 },
            { "Fltr2ResLink", K::onOff, 1 },
            { "DstrtDriveLink", K::onOff, 0 },
            { "GateVisParam", K::choice, 0, -1, { "Depth", "Slew" } },
            { "GateDepthLink", K::onOff, 1 },
            { "GateSlewLink", K::onOff, 1 },
            { "PanPosLink", K::onOff, 0 },
            { "DlyVisParam", K::choice, 0, -1, { "Time", "Feedback" } },
            { "DlySendLink", K::onOff, 0 },
            { "DlyTimeLink", K::onOff, 1 },
            { "DlyFdkbLink", K::onOff, 1 },
            { "MasterOn", K::onOff, 0, 7 },
            { "MasterDiv", K::division, divisionDefault },
            { "MasterSteps", K::steps, 1 },
            { "MasterRndDir", K::onOff, 0, 19 },
            { "DelayThru", K::onOff, 1 },
            { "DstrtMode", K::choice, 0, 20, { "saturator", "bitcrusher" } },
        };
        t.insert (t.end(), rest.begin(), rest.end());
        return t;
    }();
    return table;
}

enum class StepKind
{
    onOff,
    integer,
    length,    // a row of the looper's slice lengths
    real,      // 0-1
    pitch,     // 0-1, or semitones -12..12
    pitchDecay,// 0-1, or semitones -3..3
    level,     // 0-1, or dB -24..6
    delayTime  // 0-1, or a synced note value
};

// defaultValue is the step value before any source text changes it: a plain integer for integer
// kinds, a 0-1 float otherwise.
struct Sequence
{
    const char* name;
    StepKind kind;
    float defaultValue;
    // Only integer steps check these bounds. For example, LoopRptsSeq takes 1 to 32.
    int minimum = 0, maximum = 0; // integer steps
};

// The sequences of internal parameters 134-155, in id order.
const std::array<Sequence, numSequences> sequences { {
    { "LoopTrigSeq", StepKind::onOff, 0 },
    { "LoopRptsSeq", StepKind::integer, 1, 1, 32 },
    { "LoopLenSeq", StepKind::length, 9 },
    { "LoopOffstSeq", StepKind::integer, 0, 0, 16 },
    { "LoopRvrsSeq", StepKind::onOff, 0 },
    { "LoopPtchSeq", StepKind::pitch, 0.5f },
    { "LoopPtchDcySeq", StepKind::pitchDecay, 0.5f },
    { "LoopSyncSeq", StepKind::onOff, 0 },
    { "LoopLvlSeq", StepKind::level, 0.8f },
    { "LoopLvlDcySeq", StepKind::real, 0.5f },
    { "Fltr1CutoffSeq", StepKind::real, 1.0f },
    { "Fltr1ResSeq", StepKind::real, 0.2f },
    { "Fltr2CutoffSeq", StepKind::real, 1.0f },
    { "Fltr2ResSeq", StepKind::real, 0.2f },
    { "DistortDriveSeq", StepKind::real, 0.0f },
    { "GateTrigSeq", StepKind::onOff, 0 },
    { "GateDpthSeq", StepKind::real, 0.0f },
    { "GateSlewSeq", StepKind::real, 0.05f },
    { "PanPosSeq", StepKind::real, 0.5f },
    { "DlySndSeq", StepKind::real, 1.0f },
    { "DlyTmeSeq", StepKind::delayTime, 3.0f / 7.0f },
    { "DlyFdbkSeq", StepKind::real, 0.25f },
} };

// Steps of these kinds are stored as plain integers in the pattern words; all others are stored as
// float bit patterns.
bool isIntegerKind (StepKind k)
{
    return k == StepKind::onOff || k == StepKind::integer || k == StepKind::length;
}

// memcpy copies the bits without violating aliasing rules, so the word holds the float's exact
// representation.
std::int32_t floatBits (float f)
{
    std::int32_t b;
    std::memcpy (&b, &f, sizeof (b));
    return b;
}

// A pattern in the layout of versions 4 to 7.
struct Pattern
{
    // Pattern words are signed 32-bit so that both integers and float bits fit. settings keeps the
    // normalised values so that writeProgram can print them.
    std::array<std::int32_t, patternWords> words {};
    std::map<juce::String, float> settings; // normalised values of per-pattern settings

    // Every block starts on, with each sequence filled with its default on all 32 steps. The grid
    // words stay zero.
    Pattern()
    {
        for (int b = 0; b < numBlocks; ++b)
            words[(size_t) b] = 1;
        words[8] = 2;  // loop mix mode "duck"
        words[11] = 1; // delay sync on
        // For example, LoopLenSeq's default 9 is stored as the integer row 9 ("1/16"), while
        // Fltr1ResSeq's 0.2 is stored as float bits.
        for (int k = 0; k < numSequences; ++k)
            for (int s = 0; s < numSteps; ++s)
                words[(size_t) sequenceWord (k, s)] = isIntegerKind (sequences[(size_t) k].kind)
                                                          ? (std::int32_t) sequences[(size_t) k].defaultValue
                                                          : floatBits (sequences[(size_t) k].defaultValue);
    }

    // Sequence k, step s sits at 22 + 32k + s. The last sequence, k = 21, ends at word 725, just
    // before the grid.
    static int sequenceWord (int k, int step) { return firstSequenceWord + numSteps * k + step; }
    static int gridWord (int row, int step) { return firstGridWord + numSteps * row + step; }
};

// source and destination are routing node numbers. bus is 1 only for flows into Output2, which is
// stored as destination 8.
struct Flow
{
    int source, destination, bus;
};

struct Program
{
    juce::String name, tags, notes;
    std::map<juce::String, float> values; // program-wide exposed values
    // An empty optional means no [routing] section was given. writeProgram then uses a single
    // Input to Output flow.
    std::optional<std::vector<Flow>> flows;
    // Only patterns that the source names are present; the rest stay empty.
    std::array<std::optional<Pattern>, numPatterns> patterns;
};

// Reading context: where a fault is reported.
struct Place
{
    juce::String source;
    int line = 0;

    // Prints "source:line: message", or "source: message" when line is 0, as it is for faults
    // found after reading.
    [[noreturn]] void fail (const juce::String& message) const
    {
        const auto where = line > 0 ? source + ":" + juce::String (line) : source;
        throw SourceError ((where + ": " + message).toStdString());
    }
};

// The bounds are inclusive. It fails both on text that does not parse and on values outside them.
double readNumber (const Place& place, juce::String text, double minimum, double maximum)
{
    double value = 0.0;
    if (! documentnumber::parseDouble (text, value))
        place.fail ("\"" + text.trim() + "\" is not a number");
    if (value < minimum || value > maximum)
        place.fail ("\"" + text.trim() + "\" is outside " + juce::String (minimum) + " to " + juce::String (maximum));
    return value;
}

// The number in front of a unit ("-6 dB", "50%"), or fail.
double readWithUnit (const Place& place, const juce::String& text, const char* unit, double minimum, double maximum)
{
    // The unit is matched ignoring case, so "-6 db" is read like "-6 dB".
    const auto t = text.trim();
    if (! t.endsWithIgnoreCase (unit))
        place.fail ("\"" + t + "\" needs the unit \"" + unit + "\"");
    return readNumber (place, t.dropLastCharacters ((int) std::strlen (unit)), minimum, maximum);
}

// Exact match only. Returns the first matching row, or -1.
template <size_t N>
int indexOf (const char* const (&labels)[N], const juce::String& text)
{
    for (size_t i = 0; i < N; ++i)
        if (text == labels[i])
            return (int) i;
    return -1;
}

// A linear search of the table. Returns nullptr for a name that is not an exposed parameter.
const Exposed* findExposed (const juce::String& name)
{
    for (const auto& e : exposedParameters())
        if (name == e.name)
            return &e;
    return nullptr;
}

int findSequence (const juce::String& name)
{
    for (int k = 0; k < numSequences; ++k)
        if (name == sequences[(size_t) k].name)
            return k;
    return -1;
}

// Returns the normalised 0-1 value. fail never returns, so no case falls through to the next.
float readExposed (const Place& place, const Exposed& e, const juce::String& text)
{
    const auto t = text.trim();
    switch (e.kind)
    {
        case Kind::onOff:
        case Kind::delaySync:
            if (t == "on") return 1.0f;
            if (t == "off") return 0.0f;
            place.fail (e.name + " is \"on\" or \"off\"");
        // The index is divided by the number of texts minus one. For example, "duck" of three
        // texts gives 2/2 = 1.
        case Kind::choice:
            for (size_t i = 0; i < e.texts.size(); ++i)
                if (t == e.texts[i])
                    return (float) ((double) i / (double) (e.texts.size() - 1));
            place.fail ("\"" + t + "\" is not a choice of " + e.name);
        case Kind::division:
        {
            const int row = indexOf (divisionLabels, t);
            if (row < 0)
                place.fail ("\"" + t + "\" is not a division");
            return (float) (row / 17.0);
        }
        case Kind::steps:
        {
            // The round trip through String rejects "8.0" and "08". A count of 8 gives 7/31.
            const int count = (int) readNumber (place, t, 1, 32);
            if (juce::String (count) != t)
                place.fail ("a step count is a whole number 1 to 32");
            return (float) ((count - 1) / 31.0);
        }
        // "50%" gives 0.5, and for bipolar "-50%" gives (-50 + 100) / 200 = 0.25.
        case Kind::percent: return (float) (readWithUnit (place, t, "%", 0, 100) / 100.0);
        case Kind::bipolar: return (float) ((readWithUnit (place, t, "%", -100, 100) + 100.0) / 200.0);
        case Kind::volume: return (float) ((readWithUnit (place, t, "dB", -70, 6) + 70.0) / 76.0);
        case Kind::outputVolume: return (float) ((readWithUnit (place, t, "dB", -70, 18) + 70.0) / 88.0);
    }
    // Reached only with a Kind value outside the enum, since every case returns or fails.
    place.fail ("unknown kind");
}

// The header word of a per-pattern setting with the normalised value v.
std::int32_t headerWord (const Exposed& e, float v)
{
    // Choices round back to their index, so 1.0 for three texts gives 2. Every other kind is a 0/1
    // flag.
    if (e.kind == Kind::choice)
        return (std::int32_t) std::lround (v * (float) (e.texts.size() - 1));
    return v >= 0.5f ? 1 : 0;
}

// Steps of a sequence: tokens repeated to fill 32 steps.
void readSequence (const Place& place, Pattern& pattern, int k, const juce::String& text)
{
    const auto& seq = sequences[(size_t) k];
    std::vector<std::int32_t> steps;

    // On/off steps are written as one character per step, with blanks ignored, for example "x...
    // x...".
    if (seq.kind == StepKind::onOff)
    {
        for (auto c : text.removeCharacters (" \t"))
        {
            if (c != 'x' && c != '.')
                place.fail ("on/off steps are \"x\" and \".\"");
            steps.push_back (c == 'x' ? 1 : 0);
        }
    }
    else
    {
        auto tokens = juce::StringArray::fromTokens (text, " \t", "");
        tokens.removeEmptyStrings();
        for (int i = 0; i < tokens.size(); ++i)
        {
            const auto& t = tokens[i];
            // "ramp a b n" spreads n evenly spaced steps from a to b inclusive. For example, "ramp
            // 0 1 5" gives 0, 0.25, 0.5, 0.75 and 1.
            if (t == "ramp")
            {
                // The three arguments must all follow the ramp token.
                if (isIntegerKind (seq.kind) || i + 3 >= tokens.size())
                    place.fail ("\"ramp\" takes a start, an end and a step count, for float steps");
                const double a = readNumber (place, tokens[i + 1], 0, 1);
                const double b = readNumber (place, tokens[i + 2], 0, 1);
                const int n = (int) readNumber (place, tokens[i + 3], 2, 32);
                for (int s = 0; s < n; ++s)
                    steps.push_back (floatBits ((float) (a + (b - a) * s / (n - 1))));
                i += 3;
                continue;
            }
            switch (seq.kind)
            {
                case StepKind::integer:
                {
                    const int v = (int) readNumber (place, t, seq.minimum, seq.maximum);
                    if (juce::String (v) != t)
                        place.fail ("\"" + t + "\" is not a whole number");
                    steps.push_back (v);
                    break;
                }
                case StepKind::length:
                {
                    const int row = indexOf (loopLengthLabels, t);
                    if (row < 0)
                        place.fail ("\"" + t + "\" is not a slice length");
                    steps.push_back (row);
                    break;
                }
                case StepKind::pitch:
                    // A value ending in "st" is semitones mapped onto 0-1. For example, -12st
                    // gives 0, 0st gives 0.5 and 12st gives 1. A bare number is taken as already
                    // normalised.
                    steps.push_back (floatBits (t.endsWith ("st") ? (float) ((readWithUnit (place, t, "st", -12, 12) + 12.0) / 24.0)
                                                                  : (float) readNumber (place, t, 0, 1)));
                    break;
                case StepKind::pitchDecay:
                    steps.push_back (floatBits (t.endsWith ("st") ? (float) ((readWithUnit (place, t, "st", -3, 3) + 3.0) / 6.0)
                                                                  : (float) readNumber (place, t, 0, 1)));
                    break;
                case StepKind::level:
                    // "0 dB" gives (0 + 24) / 30 = 0.8, which is this sequence's default.
                    steps.push_back (floatBits (t.endsWithIgnoreCase ("dB") ? (float) ((readWithUnit (place, t, "dB", -24, 6) + 24.0) / 30.0)
                                                                            : (float) readNumber (place, t, 0, 1)));
                    break;
                case StepKind::delayTime:
                {
                    // The middle of the value range that selects the synced note value.
                    const int row = indexOf (delaySyncLabels, t);
                    // A synced label is mapped through its row; any other token must be a 0-1
                    // number.
                    steps.push_back (floatBits (row >= 0 ? (float) ((row + 0.5) / 14.0) : (float) readNumber (place, t, 0, 1)));
                    break;
                }
                case StepKind::real:
                case StepKind::onOff:
                    steps.push_back (floatBits ((float) readNumber (place, t, 0, 1)));
                    break;
            }
        }
    }

    // An empty sequence or one longer than 32 steps is refused, before the loop below would divide
    // by zero or drop steps.
    if (steps.empty() || steps.size() > (size_t) numSteps)
        place.fail (juce::String (seq.name) + " needs 1 to 32 steps, has " + juce::String ((int) steps.size()));
    // The steps repeat to fill 32. With 5 steps, step 31 takes steps[31 % 5], which is the second.
    for (int s = 0; s < numSteps; ++s)
        pattern.words[(size_t) Pattern::sequenceWord (k, s)] = steps[(size_t) s % steps.size()];
}

// The row is named after "MasterOnSeq." in the key, for example "MasterOnSeq.Gate". Its cells
// repeat like sequence steps.
void readGridRow (const Place& place, Pattern& pattern, const juce::String& block, const juce::String& text)
{
    const int row = indexOf (blockNames, block);
    if (row < 0)
        place.fail ("\"" + block + "\" is not a block");
    std::vector<std::int32_t> cells;
    for (auto c : text.removeCharacters (" \t"))
    {
        if (c != 'x' && c != '.')
            place.fail ("grid cells are \"x\" and \".\"");
        cells.push_back (c == 'x' ? 1 : 0);
    }
    if (cells.empty() || cells.size() > (size_t) numSteps)
        place.fail ("a grid row needs 1 to 32 cells");
    for (int s = 0; s < numSteps; ++s)
        pattern.words[(size_t) Pattern::gridWord (row, s)] = cells[(size_t) s % cells.size()];
}

// Node of a routing name: blocks 0-6, 7 input, 8 output (bus 0), 9 output bus 1.
int routingNode (const Place& place, const juce::String& name)
{
    // Blocks take nodes 0 to 6 in blockNames order.
    const int block = indexOf (blockNames, name);
    if (block >= 0)
        return block;
    if (name == "Input") return 7;
    if (name == "Output") return 8;
    if (name == "Output2") return 9;
    place.fail ("\"" + name + "\" is not a routing node");
}

void readFlow (const Place& place, std::vector<Flow>& flows, const juce::String& line)
{
    const int arrow = line.indexOf ("->");
    if (arrow < 0)
        place.fail ("a flow is written \"Source -> Destination\"");
    const int from = routingNode (place, line.substring (0, arrow).trim());
    const int to = routingNode (place, line.substring (arrow + 2).trim());
    // Nodes 8 and 9 are the two output buses, so neither can be a source.
    if (from >= 8)
        place.fail ("the output is no source");
    if (to == 7)
        place.fail ("the input is no destination");
    if (from == to)
        place.fail ("a block cannot feed itself");

    // Output2 becomes destination 8 on bus 1, so the limits below count the two buses separately.
    const Flow flow { from, to >= 8 ? 8 : to, to == 9 ? 1 : 0 };
    // Counts existing flows into the same destination and bus. A fifth flow is refused.
    int into = 0;
    for (const auto& f : flows)
    {
        if (f.source == flow.source && f.destination == flow.destination && f.bus == flow.bus)
            place.fail ("the flow is given twice");
        into += (f.destination == flow.destination && f.bus == flow.bus) ? 1 : 0;
    }
    if (into >= 4)
        place.fail ("a block or output bus takes at most four flows");
    if (flows.size() >= 16)
        place.fail ("a routing holds at most 16 flows");
    flows.push_back (flow);
}

// Four little-endian bytes per word, in word order, passed to memoryBlockToText.
juce::String wordsText (const std::int32_t* words, int count)
{
    juce::MemoryBlock block ((size_t) count * 4, true);
    auto* bytes = static_cast<std::uint8_t*> (block.getData());
    for (int n = 0; n < count; ++n)
        for (int b = 0; b < 4; ++b)
            bytes[4 * n + b] = (std::uint8_t) ((std::uint32_t) words[n] >> (8 * b));
    return memoryBlockToText (block);
}

juce::String bytesText (const std::vector<std::uint8_t>& bytes)
{
    return memoryBlockToText (juce::MemoryBlock (bytes.data(), bytes.size()));
}

// The routing with canvas positions: each block that takes part sits in the
// column of its longest path from the input, the columns spread over the canvas.
juce::String routingText (const Place& place, const std::vector<Flow>& flows)
{
    // depth 0 means a block takes part in no flow. Flows to or from the input and outputs only
    // mark the block at the other end.
    std::array<int, numBlocks> depth {};
    std::array<bool, numBlocks> used {};
    for (const auto& f : flows)
    {
        if (f.source < numBlocks) used[(size_t) f.source] = true;
        if (f.destination < numBlocks) used[(size_t) f.destination] = true;
    }
    // Longest paths by relaxation; more rounds than blocks means a cycle.
    for (int b = 0; b < numBlocks; ++b)
        depth[(size_t) b] = used[(size_t) b] ? 1 : 0;
    // Each round raises a destination to one more than its source. An acyclic routing among seven
    // blocks stops changing well before the round limit, but a cycle keeps raising depths until
    // the limit fails it.
    for (int round = 0;; ++round)
    {
        bool changed = false;
        for (const auto& f : flows)
            if (f.source < numBlocks && f.destination < numBlocks && depth[(size_t) f.destination] < depth[(size_t) f.source] + 1)
            {
                depth[(size_t) f.destination] = depth[(size_t) f.source] + 1;
                changed = true;
            }
        if (! changed)
            break;
        if (round > numBlocks)
            place.fail ("the routing has a loop");
    }

    // This is also the number of columns, since used blocks start at depth 1 and depths only grow
    // along flows.
    const int columns = *std::max_element (depth.begin(), depth.end());
    std::vector<std::int32_t> w;
    for (int b = 0; b < numBlocks; ++b)
    {
        // An unused block still gets two position words, so each block always owns exactly two
        // words.
        if (! used[(size_t) b])
        {
            w.push_back (-100);
            w.push_back (b == 0 ? 58 : 90);
            continue;
        }
        const int column = depth[(size_t) b];
        // row is how many used blocks with lower numbers share this column, and rows is the
        // column's size.
        int row = 0, rows = 0;
        for (int o = 0; o < numBlocks; ++o)
            if (used[(size_t) o] && depth[(size_t) o] == column)
            {
                row += o < b ? 1 : 0;
                ++rows;
            }
        // With three columns the step is min(100, 300 / 2) = 100, so x is 30, 130 and 230. A
        // single column centres at 170.
        const int x = columns == 1 ? 170 : 30 + (column - 1) * std::min (100, 300 / (columns - 1));
        const float spacing = rows == 1 ? 0.0f : std::min (40.0f, 86.0f / (float) (rows - 1));
        // Rows are centred on 46. For example, three rows have spacing min(40, 86 / 2) = 40,
        // giving y values of 6, 46 and 86.
        const int y = (int) std::lround (46.0f + ((float) row - (float) (rows - 1) / 2.0f) * spacing);
        w.push_back (x);
        w.push_back (y);
    }
    // After the 14 position words come the flow count and three words per flow.
    w.push_back ((std::int32_t) flows.size());
    for (const auto& f : flows)
    {
        w.push_back (f.source);
        w.push_back (f.destination);
        w.push_back (f.bus);
    }
    return wordsText (w.data(), (int) w.size());
}

// Exposed values in the short form the bank has always used: nine
// significant digits, enough for the float to read back the same.
juce::String shortNumber (float value)
{
    char buffer[32];
    // The 32-byte buffer holds nine significant digits plus sign, point and exponent.
    const auto r = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, 9);
    return juce::String (buffer, (size_t) (r.ptr - buffer));
}

// Splits on commas, trims, drops empty entries, checks each against the default categories, and
// rejoins them with ", ". For example, "Delay,  Looper," becomes "Delay, Looper". contains is used
// with its default case-sensitive compare.
juce::String checkedTags (const Place& place, const juce::String& text)
{
    const auto categories = getDefaultCategories();
    auto words = juce::StringArray::fromTokens (text, ",", "");
    words.trim();
    words.removeEmptyStrings();
    for (const auto& w : words)
        if (! categories.contains (w))
            place.fail ("\"" + w + "\" is not a default category");
    return words.joinIntoString (", ");
}

std::unique_ptr<juce::XmlElement> writeProgram (const Place& place, const Program& program)
{
    // CurrentPattern is a choice of twelve texts, stored as index / 11, so multiplying by 11 and
    // rounding gives the index back. For example, 3/11 gives pattern 3. Without a value, pattern 0
    // is current.
    const int current = (int) std::lround (program.values.count ("CurrentPattern") != 0
                                               ? program.values.at ("CurrentPattern") * 11.0f
                                               : 0.0f);
    const Pattern defaultPattern;
    // A current pattern the source never gave falls back to the defaults for the sequences, grid
    // and per-pattern settings.
    const Pattern& pattern = program.patterns[(size_t) current] ? *program.patterns[(size_t) current] : defaultPattern;

    auto element = std::make_unique<juce::XmlElement> ("Program");
    element->setAttribute ("Version", 6);
    element->setAttribute ("Application", "Velmora");
    element->setAttribute ("Name", program.name);
    element->setAttribute ("Author", "Velmora");
    element->setAttribute ("Notes", program.notes);
    element->setAttribute ("Tags", program.tags);
    // Pattern 0 is always written, from defaults if absent. The other patterns are written only
    // when the source gave them.
    for (int p = 0; p < numPatterns; ++p)
    {
        if (p != 0 && ! program.patterns[(size_t) p])
            continue;
        const auto& source = program.patterns[(size_t) p] ? *program.patterns[(size_t) p] : defaultPattern;
        element->setAttribute ("MetaPatterns" + juce::String (p), wordsText (source.words.data(), patternWords));
    }

    auto* parameters = element->createNewChildElement ("Parameters");
    for (const auto& e : exposedParameters())
    {
        float v = e.defaultValue;
        // Per-pattern values come only from the current pattern's settings. readProgramSource
        // refuses these keys in [program], so program.values never holds them.
        if (e.patternWord >= 0)
        {
            if (const auto it = pattern.settings.find (e.name); it != pattern.settings.end())
                v = it->second;
        }
        else if (const auto it = program.values.find (e.name); it != program.values.end())
        {
            v = it->second;
        }
        parameters->setAttribute (e.name, shortNumber (v));
    }

    // A routing with only Input to Output on bus 0, where every block is unused.
    const std::vector<Flow> defaultFlows { { 7, 8, 0 } };
    parameters->setAttribute ("Routing", routingText (place, program.flows ? *program.flows : defaultFlows));
    // Each sequence is written as its 32 words, taken straight from the current pattern.
    for (int k = 0; k < numSequences; ++k)
        parameters->setAttribute (sequences[(size_t) k].name, wordsText (&pattern.words[(size_t) Pattern::sequenceWord (k, 0)], numSteps));
    // The 224 grid words become one byte each, 0 or 1, row by row.
    std::vector<std::uint8_t> grid;
    for (int n = 0; n < gridCells; ++n)
        grid.push_back (pattern.words[(size_t) (firstGridWord + n)] != 0 ? 1 : 0);
    parameters->setAttribute ("MasterOnSeq", bytesText (grid));
    parameters->setAttribute ("Cmpt131Smth", bytesText ({ 0, 0, 0, 0 }));
    return element;
}
} // namespace

// Gives the Parameters attributes that writeProgram would produce for a source that sets nothing,
// in the same order: the exposed defaults, the default routing, the default sequences, an all-off
// grid, and the final four zero bytes.
std::vector<Version6Parameter> getVersion6Parameters()
{
    std::vector<Version6Parameter> result;
    for (const auto& e : exposedParameters())
        result.push_back ({ e.name, shortNumber (e.defaultValue) });

    const Place place { "defaults", 0 };
    result.push_back ({ "Routing", routingText (place, { { 7, 8, 0 } }) });
    const Pattern pattern;
    for (int k = 0; k < numSequences; ++k)
        result.push_back ({ sequences[(size_t) k].name, wordsText (&pattern.words[(size_t) Pattern::sequenceWord (k, 0)], numSteps) });
    result.push_back ({ "MasterOnSeq", bytesText (std::vector<std::uint8_t> (gridCells, 0)) });
    result.push_back ({ "Cmpt131Smth", bytesText ({ 0, 0, 0, 0 }) });
    return result;
}

juce::StringArray getDefaultCategories()
{
    return { "Delay", "Distortion", "Filter", "Gate", "Generative", "Looper", "Pan", "Random" };
}

// The text is read before any output is built, so every fault surfaces as a SourceError and no
// partial element is returned. Lines before the first section are header attributes.
std::unique_ptr<juce::XmlElement> readProgramSource (const juce::String& text, const juce::String& sourceName)
{
    Program program;
    Place place { sourceName, 0 };
    enum class Section { header, program, routing, pattern } section = Section::header;
    Pattern* pattern = nullptr;
    // Cleared at each section header, so repeating a key within one section fails, while the same
    // key in two sections does not.
    std::set<juce::String> seen; // keys given in the current section

    for (const auto& rawLine : juce::StringArray::fromLines (text))
    {
        ++place.line;
        const auto line = rawLine.trim();
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        // A section header line must end with ']'; the name inside is trimmed.
        if (line.startsWithChar ('['))
        {
            if (! line.endsWithChar (']'))
                place.fail ("a section is written \"[name]\"");
            const auto name = line.substring (1, line.length() - 1).trim();
            seen.clear();
            if (name == "program")
                section = Section::program;
            else if (name == "routing")
            {
                if (program.flows)
                    place.fail ("the routing is given twice");
                section = Section::routing;
                // An empty [routing] section leaves an empty flow list, which writeProgram uses
                // instead of the default flow.
                program.flows.emplace();
            }
            else if (name.startsWith ("pattern "))
            {
                const auto number = name.fromFirstOccurrenceOf (" ", false, false).trim();
                const int p = number.getIntValue();
                // The round trip through String accepts only the plain digits 0 to 11, not "03" or
                // "3.0".
                if (number != juce::String (p) || p < 0 || p >= numPatterns)
                    place.fail ("patterns are numbered 0 to 11");
                if (program.patterns[(size_t) p])
                    place.fail ("pattern " + number + " is given twice");
                section = Section::pattern;
                // The optional lives in the program's array, so the pointer stays valid while
                // later lines fill the pattern.
                pattern = &program.patterns[(size_t) p].emplace();
            }
            else
                place.fail ("unknown section \"" + name + "\"");
            continue;
        }

        if (section == Section::routing)
        {
            readFlow (place, *program.flows, line);
            continue;
        }

        // Only the first '=' splits the line, so a value may itself contain '='.
        const int equals = line.indexOfChar ('=');
        if (equals < 0)
            place.fail ("a setting is written \"name = value\"");
        const auto key = line.substring (0, equals).trim();
        const auto value = line.substring (equals + 1).trim();
        if (! seen.insert (key).second)
            place.fail ("\"" + key + "\" is given twice");

        if (section == Section::header)
        {
            if (key == "name") program.name = value;
            else if (key == "tags") program.tags = checkedTags (place, value);
            else if (key == "notes") program.notes = value;
            else place.fail ("unknown program attribute \"" + key + "\"");
            continue;
        }

        // Looked up once here and used by both the program and pattern branches.
        const auto* exposed = findExposed (key);
        if (section == Section::program)
        {
            if (exposed == nullptr)
                place.fail ("\"" + key + "\" is no program setting");
            if (exposed->patternWord >= 0)
                place.fail ("\"" + key + "\" belongs in a pattern");
            program.values[key] = readExposed (place, *exposed, value);
            continue;
        }

        // A pattern.
        if (key == "on")
        {
            // The blocks that are on; the others are off.
            auto listed = juce::StringArray::fromTokens (value, " ,", "");
            listed.removeEmptyStrings();
            for (const auto& b : listed)
                if (indexOf (blockNames, b) < 0)
                    place.fail ("\"" + b + "\" is not a block");
            // Records all seven block On settings as seen, so a separate key such as LoopOn in the
            // same pattern fails as given twice, whichever comes first.
            for (int b = 0; b < numBlocks; ++b)
            {
                const juce::String name = juce::String (blockNames[b]) + "On";
                if (! seen.insert (name).second)
                    place.fail ("\"" + name + "\" is given twice");
                const float v = listed.contains (blockNames[b]) ? 1.0f : 0.0f;
                pattern->settings[name] = v;
                pattern->words[(size_t) b] = v >= 0.5f ? 1 : 0;
            }
        }
        else if (exposed != nullptr)
        {
            // Program-wide exposed keys are refused inside a pattern, just as per-pattern keys are
            // refused in [program].
            if (exposed->patternWord < 0)
                place.fail ("\"" + key + "\" belongs in [program]");
            const float v = readExposed (place, *exposed, value);
            pattern->settings[key] = v;
            // Both forms are kept: the header word for MetaPatterns, and the normalised value for
            // the Parameters attributes.
            pattern->words[(size_t) exposed->patternWord] = headerWord (*exposed, v);
        }
        else if (const int k = findSequence (key); k >= 0)
            readSequence (place, *pattern, k, value);
        else if (key.startsWith ("MasterOnSeq."))
            readGridRow (place, *pattern, key.fromFirstOccurrenceOf (".", false, false), value);
        else
            place.fail ("\"" + key + "\" is no pattern setting");
    }

    // Resetting the line makes the name check and any routing fault from writeProgram report the
    // source without a line.
    place.line = 0;
    if (program.name.isEmpty())
        place.fail ("the program has no name");
    return writeProgram (place, program);
}

// Only .txt files directly in the folder are read, sorted by file name, so the bank's program
// order does not depend on what the directory listing returns.
std::unique_ptr<juce::XmlElement> readBankSources (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.txt");
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName() < b.getFileName();
    });
    if (files.isEmpty())
        throw SourceError (("no program sources in " + folder.getFullPathName()).toStdString());

    auto bank = std::make_unique<juce::XmlElement> ("Bank");
    bank->setAttribute ("Version", 1);
    bank->setAttribute ("Application", "Velmora");
    std::set<juce::String> names;
    for (const auto& file : files)
    {
        juce::String text;
        // An empty file is refused just like an unreadable one.
        if (! file.existsAsFile() || (text = file.loadFileAsString()).isEmpty())
            throw SourceError (("cannot read " + file.getFullPathName()).toStdString());
        auto program = readProgramSource (text, file.getFileName());
        // Program names must be unique across the whole bank. The second file to use a name is the
        // one reported.
        if (! names.insert (program->getStringAttribute ("Name")).second)
            throw SourceError ((file.getFileName() + ": the name \"" + program->getStringAttribute ("Name")
                                + "\" is taken by another program").toStdString());
        // The bank takes ownership of the released element.
        bank->addChildElement (program.release());
    }
    return bank;
}

juce::String toBankText (const juce::XmlElement& bank)
{
    // One line of XML without the XML declaration header.
    return bank.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}
} // namespace factorybank
