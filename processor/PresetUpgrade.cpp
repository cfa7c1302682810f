#include "processor/PresetUpgrade.h"

#include "core/services/DocumentNumbers.h"
#include "core/model/InternalParameter.h"
#include "core/services/MemoryBlockText.h"
#include "processor/Patterns.h"
#include "processor/RawPattern.h"
#include "processor/RoutingState.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace
{
constexpr int numPatterns = Patterns::numPatterns;

// Old layouts, in 32-bit words.
constexpr int oldRoutingWords = 63;
constexpr int oldPatternWords = 738;
constexpr int version4PatternWords = 950;

constexpr int numSequences = RawPattern::numSequences;
constexpr int numSteps = RawPattern::numSteps;
constexpr int gridCells = RawPattern::numGridRows * numSteps;

juce::XmlElement* findChild (juce::XmlElement& element, const juce::String& name)
{
    for (auto* child : element.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;
    return nullptr;
}

// Word n of a block that holds at least 4 (n + 1) bytes.
std::int32_t wordAt (const juce::MemoryBlock& block, int n)
{
    return (std::int32_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4 * n);
}

juce::String wordsToText (const std::int32_t* words, int count)
{
    juce::MemoryBlock block ((size_t) count * 4, true);
    auto* bytes = static_cast<std::uint8_t*> (block.getData());
    for (int n = 0; n < count; ++n)
    {
        const auto w = (std::uint32_t) words[n];
        bytes[4 * n] = (std::uint8_t) w;
        bytes[4 * n + 1] = (std::uint8_t) (w >> 8);
        bytes[4 * n + 2] = (std::uint8_t) (w >> 16);
        bytes[4 * n + 3] = (std::uint8_t) (w >> 24);
    }
    return memoryBlockToText (block);
}

// trunc(scaled) limited to 0..maxStep; NaN counts as 0. No value read from a
// file reaches an integer conversion outside the valid steps.
int truncatedStep (float scaled, int maxStep)
{
    if (! (scaled > 0.0f))
        return 0;
    if (scaled >= (float) maxStep)
        return maxStep;
    return (int) scaled;
}

// A stored normalised value; unreadable text counts as 0, as it always has.
float readNumber (const juce::XmlElement& element, const juce::String& name)
{
    return documentnumber::parse (element.getStringAttribute (name), 0.0f);
}

juce::String convertOldRouting (const juce::MemoryBlock& old)
{
    RoutingState state;
    for (int b = 0; b < RoutingState::numBlocks; ++b)
        state.setPosition (b, { wordAt (old, 2 * b), wordAt (old, 2 * b + 1) });
    state.setNumFlows (wordAt (old, 14));
    for (int slot = 0; slot < RoutingState::maxFlows; ++slot)
        state.setFlow (slot, { wordAt (old, 15 + 3 * slot), wordAt (old, 16 + 3 * slot), wordAt (old, 17 + 3 * slot) });

    juce::MemoryBlock block;
    state.writeTo (block);
    return memoryBlockToText (block);
}

// Old pattern p of the twelve in the block, in the version-4 layout.
juce::String convertOldPattern (const juce::MemoryBlock& old, int p)
{
    const int base = p * oldPatternWords;
    const auto oldWord = [&] (int n) { return wordAt (old, base + n); };

    std::array<std::int32_t, version4PatternWords> w {}; // master, its grid, distortion mode: 0
    for (int b = 0; b < 7; ++b)
        w[(size_t) b] = oldWord (b);      // on switches
    w[8] = oldWord (7);                   // loop mix mode
    w[9] = oldWord (8);                   // filter types
    w[10] = oldWord (9);
    w[11] = oldWord (10);                 // delay sync
    for (int k = 0; k < 7; ++k)
        w[(size_t) (12 + k)] = oldWord (13 + 3 * k); // random directions
    for (int n = 0; n < numSequences * numSteps; ++n)
        w[(size_t) (22 + n)] = oldWord (34 + n);
    return wordsToText (w.data(), version4PatternWords);
}

void convertVersion4Pattern (const juce::MemoryBlock& a, const std::array<std::int32_t, 8>& stepWords,
                             std::array<std::int32_t, RawPattern::numWords>& b)
{
    b.fill (0); // start steps: 0
    for (int n = 0; n < 22; ++n)
        b[(size_t) n] = wordAt (a, n);
    for (int s = 0; s < 8; ++s)
        b[(size_t) (RawPattern::stepCountWord + s)] = stepWords[(size_t) s];
    for (int n = 0; n < numSequences * numSteps; ++n)
        b[(size_t) (RawPattern::firstSequenceWord + n)] = wordAt (a, 22 + n);
    for (int n = 0; n < gridCells; ++n)
        b[(size_t) (RawPattern::firstGridWord + n)] = wordAt (a, 726 + n);
}

void addSmoothingCompatibility (juce::XmlElement& program)
{
    auto* parameters = findChild (program, "Parameters");
    if (parameters == nullptr)
        return;

    // Programs made before version 6 keep the smoothing they were made with.
    juce::MemoryBlock block;
    IntegerParameter (1).writeTo (block);
    parameters->setAttribute ("Cmpt131Smth", memoryBlockToText (block));
    setVersionAttribute (program, 6);
}

void movePatternsToChild (juce::XmlElement& program)
{
    // A version-6 program has no "Patterns" child; one found here is stale and
    // would hide the patterns moved below from the reader.
    while (auto* stale = findChild (program, "Patterns"))
        program.removeChildElement (stale, true);

    auto* patterns = program.createNewChildElement ("Patterns");
    for (int i = 0; i < numPatterns; ++i)
    {
        const auto name = patternAttributeName (i);
        if (! program.hasAttribute (name))
            continue;
        patterns->setAttribute (name, program.getStringAttribute (name));
        program.removeAttribute (name);
    }
    setVersionAttribute (program, 7);
}
} // namespace

void convertPreset3To4 (juce::XmlElement& program)
{
    auto* parameters = findChild (program, "Parameters");
    if (parameters == nullptr)
        return;

    juce::MemoryBlock routing, patterns;
    if (! memoryBlockPrefixFromText (parameters->getStringAttribute ("Routing"), oldRoutingWords * 4, routing)
        || ! memoryBlockPrefixFromText (parameters->getStringAttribute ("Patterns"),
                                        (size_t) (numPatterns * oldPatternWords * 4), patterns))
        return;

    parameters->setAttribute ("Routing", convertOldRouting (routing));

    parameters->removeAttribute ("Patterns");
    for (int p = 0; p < numPatterns; ++p)
        program.setAttribute (patternAttributeName (p), convertOldPattern (patterns, p));

    // The old steps 0-6 named the seven blocks; the new step 0 is the Master.
    if (parameters->hasAttribute ("SelectedEffect"))
    {
        const int oldStep = truncatedStep (readNumber (*parameters, "SelectedEffect") * 7.0f, 6);
        parameters->setAttribute ("SelectedEffect", documentnumber::format ((float) (oldStep + 1) / 7.0f));
    }

    setVersionAttribute (program, 4);
}

void convertPreset7To8 (juce::XmlElement& program)
{
    auto* parameters = findChild (program, "Parameters");
    if (parameters == nullptr)
        return;

    // The step the normalised value of each Steps parameter stands for; the
    // same in every pattern.
    static const char* const stepsNames[8] = { "LoopSteps", "Fltr1Steps", "Fltr2Steps", "DstrtSteps",
                                               "GateSteps", "PanSteps",   "DlySteps",   "MasterSteps" };
    std::array<std::int32_t, 8> stepWords {};
    for (int s = 0; s < 8; ++s)
        stepWords[(size_t) s] = parameters->hasAttribute (stepsNames[s])
                                    ? truncatedStep (readNumber (*parameters, stepsNames[s]) * 32.0f, 31)
                                    : 31;

    if (auto* patterns = findChild (program, "Patterns"))
    {
        std::array<std::int32_t, RawPattern::numWords> converted {};
        juce::MemoryBlock old;
        for (int i = 0; i < numPatterns; ++i)
        {
            const auto name = patternAttributeName (i);
            if (! patterns->hasAttribute (name))
                continue;

            // A value that is not a pattern reads as the default pattern, as
            // the patterns section treats it.
            if (! memoryBlockPrefixFromText (patterns->getStringAttribute (name), version4PatternWords * 4, old))
            {
                patterns->removeAttribute (name);
                continue;
            }
            convertVersion4Pattern (old, stepWords, converted);
            patterns->setAttribute (name, wordsToText (converted.data(), RawPattern::numWords));
        }
    }

    setVersionAttribute (program, 8);
}

bool upgradePresetXml (juce::XmlElement& program)
{
    if (getVersionAttribute (program) < 4)
        convertPreset3To4 (program);
    if (getVersionAttribute (program) == 4)
        setVersionAttribute (program, 5);
    if (getVersionAttribute (program) == 5)
        addSmoothingCompatibility (program);
    if (getVersionAttribute (program) == 6)
        movePatternsToChild (program);
    if (getVersionAttribute (program) == 7)
        convertPreset7To8 (program);
    return getVersionAttribute (program) == 8;
}
