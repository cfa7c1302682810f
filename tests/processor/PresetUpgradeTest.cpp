/*
 * Tests upgradePresetXml and its single stages convertPreset3To4 and convertPreset7To8 on programs
 * built in code. Helpers turn word vectors into little-endian memory-block text and back, build
 * old-layout (738 words) and version-4-layout (950 words) patterns, and compute the version-4 and
 * version-8 layouts word by word from the layout rules. Every generated word is non-zero and
 * depends on its pattern and position, so any word moved to the wrong place, dropped or zeroed
 * shows in a comparison. Results are checked both as the words stored in the attributes and as
 * what Patterns::readXml makes of them.
 */
#include "core/services/DocumentNumbers.h"
#include "core/services/MemoryBlockText.h"
#include "processor/Patterns.h"
#include "processor/PresetUpgrade.h"
#include "processor/RawPattern.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using Words = std::vector<std::int32_t>;

// 738 words are 2952 bytes a pattern; all twelve old patterns share one Parameters attribute.
constexpr int oldPatternWords = 738;
// 950 words are 3800 bytes a pattern, one attribute per pattern.
constexpr int version4PatternWords = 950;

juce::MemoryBlock blockOf (const Words& words)
{
    // Starts zero-filled; each word is stored little-endian through swapIfBigEndian, so the text
    // is the same on any host.
    juce::MemoryBlock block (words.size() * 4, true);
    for (size_t n = 0; n < words.size(); ++n)
    {
        const auto le = juce::ByteOrder::swapIfBigEndian ((std::uint32_t) words[n]);
        block.copyFrom (&le, (int) (4 * n), 4);
    }
    return block;
}

juce::String textOf (const Words& words)
{
    return memoryBlockToText (blockOf (words));
}

// The words that a memory-block text decodes to (its announced size).
Words wordsOf (const juce::String& text)
{
    juce::MemoryBlock block;
    // A text that does not decode gives an empty vector, which differs from every expected layout.
    if (! memoryBlockFromText (text, block))
        return {};
    // Integer division drops a trailing partial word.
    Words words (block.getSize() / 4);
    for (size_t n = 0; n < words.size(); ++n)
        words[n] = (std::int32_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4 * n);
    return words;
}

// Pattern p in the layout of versions below 4; no word is 0.
Words oldPattern (int p)
{
    Words w (oldPatternWords);
    for (int n = 0; n < oldPatternWords; ++n)
        w[(size_t) n] = 100000 * (p + 1) + n + 1;
    return w;
}

Words oldPatterns()
{
    Words all;
    for (int p = 0; p < Patterns::numPatterns; ++p)
    {
        const auto w = oldPattern (p);
        all.insert (all.end(), w.begin(), w.end());
    }
    return all;
}

// Pattern p in the layout of versions 4 to 7; no word is 0.
Words version4Pattern (int p)
{
    Words w (version4PatternWords);
    for (int n = 0; n < version4PatternWords; ++n)
        w[(size_t) n] = -(100000 * (p + 1) + n + 1);
    return w;
}

// The version-4 form of an old pattern, word by word as the layouts define it.
Words expectedVersion4 (const Words& old)
{
    // Words left at 0 here are the master switch (7), the master random direction and the
    // distortion mode (19, 20), the reserved word (21) and the whole grid (726 to 949).
    Words w (version4PatternWords, 0);
    for (int b = 0; b < 7; ++b)
        w[(size_t) b] = old[(size_t) b];
    w[8] = old[7];
    w[9] = old[8];
    w[10] = old[9];
    w[11] = old[10];
    // Only every third old word from 13 is kept: k = 6 takes old word 31 into word 18.
    for (int k = 0; k < 7; ++k)
        w[(size_t) (12 + k)] = old[(size_t) (13 + 3 * k)];
    // The 704 sequence steps move down from old word 34 to word 22, so old word 737 lands on word
    // 725.
    for (int n = 0; n < 22 * 32; ++n)
        w[(size_t) (22 + n)] = old[(size_t) (34 + n)];
    return w;
}

// The version-8 form of a version-4 pattern with the given step words.
Words expectedVersion8 (const Words& a, const Words& steps)
{
    // The first 22 words stay; the eight step counts fill 22 to 29; 30 to 37 stay 0; the sequences
    // move up by 16 to start at 38; and the 224 grid words move from 726 to 742.
    Words w (RawPattern::numWords, 0);
    for (int n = 0; n < 22; ++n)
        w[(size_t) n] = a[(size_t) n];
    for (int s = 0; s < 8; ++s)
        w[(size_t) (22 + s)] = steps[(size_t) s];
    for (int n = 0; n < 22 * 32; ++n)
        w[(size_t) (38 + n)] = a[(size_t) (22 + n)];
    for (int n = 0; n < 224; ++n)
        w[(size_t) (742 + n)] = a[(size_t) (726 + n)];
    return w;
}

// Positions (10, 11), (12, 13), ...; two flows, then fourteen slots of junk.
Words oldRouting()
{
    // Positions 10 to 23 fill the first 14 words, then the count 2 and the six flow words.
    Words w;
    for (int n = 0; n < 14; ++n)
        w.push_back (10 + n);
    w.push_back (2);
    for (int v : { 7, 0, 0, 0, 8, 1 })
        w.push_back (v);
    // Padded with 5s to 63 words; the conversion keeps only the first 21.
    while (w.size() < 63)
        w.push_back (5);
    return w;
}

// Exactly the first 21 words of oldRouting, without the padding.
const Words convertedRouting { 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 2, 7, 0, 0, 0, 8, 1 };

std::unique_ptr<juce::XmlElement> oldProgram (const char* version)
{
    auto program = std::make_unique<juce::XmlElement> ("Program");
    // A null version leaves the attribute out, for the test of a program with no Version.
    if (version != nullptr)
        program->setAttribute ("Version", version);
    program->setAttribute ("Application", "Velmora");
    program->setAttribute ("Name", "Old");
    auto* parameters = program->createNewChildElement ("Parameters");
    parameters->setAttribute ("LoopOn", "1");
    parameters->setAttribute ("Routing", textOf (oldRouting()));
    // All twelve old patterns go into this one attribute, in pattern order.
    parameters->setAttribute ("Patterns", textOf (oldPatterns()));
    parameters->setAttribute ("SelectedEffect", "0.5");
    return program;
}

// Announces 72 bytes with no characters after it; from version 4 on the routing is passed through
// as text, so it must come back identical.
const juce::String routingText = "72.";

// A program of version 4 to 7 holding the given patterns of version4Pattern.
std::unique_ptr<juce::XmlElement> version4Program (int version, std::initializer_list<int> patterns)
{
    auto program = std::make_unique<juce::XmlElement> ("Program");
    program->setAttribute ("Version", version);
    program->setAttribute ("Application", "Velmora");
    auto* parameters = program->createNewChildElement ("Parameters");
    parameters->setAttribute ("Routing", routingText);
    parameters->setAttribute ("SelectedEffect", "0.5");
    // Only versions 6 and 7 carry the smoothing value; below 6 the upgrade writes its own.
    if (version >= 6)
        parameters->setAttribute ("Cmpt131Smth", "4.......");
    auto* holder = program.get();
    // Version 7 keeps its patterns on a Patterns child; versions 4 to 6 keep them on the program
    // element.
    if (version == 7)
        holder = program->createNewChildElement ("Patterns");
    for (int p : patterns)
        holder->setAttribute (patternAttributeName (p), textOf (version4Pattern (p)));
    return program;
}

Words readBack (const juce::XmlElement& program, int p)
{
    Patterns patterns;
    // Without a Patterns child every pattern stays at the default.
    if (auto* element = program.getChildByName ("Patterns"))
        patterns.readXml (*element);
    juce::MemoryBlock block;
    patterns.getPattern (p).toBytes (block);
    // Goes through text so the result is in the same form as wordsOf on a stored attribute.
    return wordsOf (memoryBlockToText (block));
}

// The step words when no Steps parameter is present: 31 each.
const Words allSteps31 (8, 31);
} // namespace

TEST (PresetUpgrade, EveryOlderVersionReachesEightWithItsPatterns)
{
    const struct
    {
        const char* version; // nullptr: no attribute
        bool oldLayout;      // below 4
        juce::String smoothing;
        juce::String selectedEffect;
    } cases[] = {
        { nullptr, true, "4.A.....", "0.57142859697341918945" },
        { "0", true, "4.A.....", "0.57142859697341918945" },
        { "3", true, "4.A.....", "0.57142859697341918945" },
        { "-1", true, "4.A.....", "0.57142859697341918945" },
        { "4", false, "4.A.....", "0.5" },
        { "5", false, "4.A.....", "0.5" },
        { "6", false, "4.......", "0.5" },
        { "7", false, "4.......", "0.5" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version != nullptr ? c.version : "(missing)");
        // Every version below 4, including a missing, zero or negative one, takes the old-layout
        // path.
        auto program = c.oldLayout ? oldProgram (c.version)
                                   : version4Program (juce::String (c.version).getIntValue(),
                                                      { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 });
        // LoopSteps 0.5 becomes step word 16 (0.5 × 31 = 15.5, rounded up), and DlySteps 0 becomes
        // 0; the other six are missing and give 31.
        program->getChildByName ("Parameters")->setAttribute ("LoopSteps", "0.5");
        program->getChildByName ("Parameters")->setAttribute ("DlySteps", "0");

        ASSERT_TRUE (upgradePresetXml (*program));

        EXPECT_EQ (program->getStringAttribute ("Version"), "8");
        EXPECT_EQ (program->getStringAttribute ("Application"), "Velmora");
        const auto* parameters = program->getChildByName ("Parameters");
        EXPECT_EQ (parameters->getStringAttribute ("Cmpt131Smth"), c.smoothing);
        // Old programs move the selection up a step, so 0.5 becomes 4/7 (about 0.5714); from
        // version 4 on it is kept.
        EXPECT_EQ (parameters->getStringAttribute ("SelectedEffect"), c.selectedEffect);
        EXPECT_EQ (parameters->getStringAttribute ("LoopSteps"), "0.5"); // kept
        EXPECT_FALSE (parameters->hasAttribute ("Patterns"));
        if (c.oldLayout)
            EXPECT_EQ (wordsOf (parameters->getStringAttribute ("Routing")), convertedRouting);
        else
            EXPECT_EQ (parameters->getStringAttribute ("Routing"), routingText);

        // The patterns sit on the last child, nowhere else, and read back whole.
        ASSERT_EQ (program->getChildElement (program->getNumChildElements() - 1)->getTagName(), "Patterns");
        // No pattern may stay behind on the program element.
        for (int p = 0; p < Patterns::numPatterns; ++p)
            EXPECT_FALSE (program->hasAttribute (patternAttributeName (p)));

        // Word order follows the Steps parameters: LoopSteps gives the first word and DlySteps the
        // seventh.
        const Words steps { 16, 31, 31, 31, 31, 31, 0, 31 };
        for (int p = 0; p < Patterns::numPatterns; ++p)
        {
            SCOPED_TRACE (p);
            const auto a = c.oldLayout ? expectedVersion4 (oldPattern (p)) : version4Pattern (p);
            const auto stored = wordsOf (program->getChildByName ("Patterns")->getStringAttribute (patternAttributeName (p)));
            // Every upgraded pattern has the full version-8 size, whatever layout it came from.
            ASSERT_EQ (stored.size(), (size_t) RawPattern::numWords);
            EXPECT_EQ (stored, expectedVersion8 (a, steps));
            // The Patterns section must read back the exact words the upgrade stored.
            EXPECT_EQ (readBack (*program, p), stored);
        }
    }
}

TEST (PresetUpgrade, OldPatternsKeepTheirSettingsAndSequencesWithTheMasterOff)
{
    auto program = oldProgram ("3");
    // Runs only the first stage, so the patterns are still 950-word attributes on the program
    // element.
    convertPreset3To4 (*program);

    ASSERT_EQ (program->getStringAttribute ("Version"), "4");
    for (int p = 0; p < Patterns::numPatterns; ++p)
    {
        const auto old = oldPattern (p);
        const auto w = wordsOf (program->getStringAttribute (patternAttributeName (p)));
        ASSERT_EQ (w.size(), (size_t) version4PatternWords);
        EXPECT_EQ (w[0], old[0]);
        EXPECT_EQ (w[6], old[6]);
        EXPECT_EQ (w[7], 0);      // master off
        EXPECT_EQ (w[8], old[7]); // loop mix mode
        EXPECT_EQ (w[11], old[10]); // delay sync
        EXPECT_EQ (w[12], old[13]); // first random direction
        EXPECT_EQ (w[18], old[31]); // last random direction
        EXPECT_EQ (w[19], 0);     // master random direction
        EXPECT_EQ (w[20], 0);     // distortion mode
        EXPECT_EQ (w[21], 0);
        EXPECT_EQ (w[22], old[34]);   // first step of the first sequence
        EXPECT_EQ (w[725], old[737]); // last step of the last sequence
        // The version-4 grid, 224 words from 726, is all zero.
        for (int n = 726; n < version4PatternWords; ++n)
            ASSERT_EQ (w[(size_t) n], 0) << n; // master grid off
    }
}

TEST (PresetUpgrade, SelectedEffectMovesUpOneStepForTheMaster)
{
    const struct
    {
        const char* stored;
        const char* written;
    } cases[] = {
        { "0", "0.14285714924335479736" },   // Loop: step 0 -> 1
        { "0.142857149", "0.28571429848670959473" },
        { "0.5", "0.57142859697341918945" },
        { "0.999", "1" },                    // Dly: step 6 -> 7
        { "1", "1" },
        { "1e30", "1" },
        { "-3", "0.14285714924335479736" },
        { "nan", "0.14285714924335479736" },
        { "junk", "0.14285714924335479736" },
    };
    for (const auto& c : cases)
    {
        auto program = oldProgram ("3");
        program->getChildByName ("Parameters")->setAttribute ("SelectedEffect", c.stored);
        convertPreset3To4 (*program);
        EXPECT_EQ (program->getChildByName ("Parameters")->getStringAttribute ("SelectedEffect"), c.written) << c.stored;
    }

    auto program = oldProgram ("3");
    // A missing selection stays missing; it is not given a default.
    program->getChildByName ("Parameters")->removeAttribute ("SelectedEffect");
    convertPreset3To4 (*program);
    EXPECT_FALSE (program->getChildByName ("Parameters")->hasAttribute ("SelectedEffect"));
}

TEST (PresetUpgrade, StepCountsComeFromTheStepsParametersSafely)
{
    const struct
    {
        const char* stored; // nullptr: no attribute
        int word;
    } cases[] = {
        { nullptr, 31 }, { "1", 31 },    { "1.0", 31 },  { "0.5", 16 }, { "0", 0 },     { "0.03125", 1 },
        { "0.999", 31 }, { "1e30", 31 }, { "-1", 0 },    { "-1e30", 0 }, { "nan", 0 },  { "junk", 0 },
        { "0.64705884456634521484", 20 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored != nullptr ? c.stored : "(missing)");
        auto program = version4Program (7, { 0, 11 });
        if (c.stored != nullptr)
            program->getChildByName ("Parameters")->setAttribute ("GateSteps", c.stored);
        convertPreset7To8 (*program);
        for (int p : { 0, 11 })
        {
            const auto w = wordsOf (program->getChildByName ("Patterns")->getStringAttribute (patternAttributeName (p)));
            ASSERT_EQ (w.size(), (size_t) RawPattern::numWords);
            // GateSteps is the fifth step word; LoopSteps, missing here, leaves the first at 31.
            EXPECT_EQ (w[RawPattern::stepCountWord + 4], c.word);
            EXPECT_EQ (w[RawPattern::stepCountWord], 31);
        }
    }
}

TEST (PresetUpgrade, RefusesWhereThereIsNoProgramData)
{
    const auto withoutParameters = [] (std::unique_ptr<juce::XmlElement> program)
    {
        program->deleteAllChildElementsWithTagName ("Parameters");
        return program;
    };
    const auto withoutAttribute = [] (std::unique_ptr<juce::XmlElement> program, const char* name, const char* value)
    {
        auto* parameters = program->getChildByName ("Parameters");
        if (value != nullptr)
            parameters->setAttribute (name, value);
        else
            parameters->removeAttribute (name);
        return program;
    };

    const struct
    {
        const char* what;
        std::unique_ptr<juce::XmlElement> program;
        // The expected versions show that stages 4→5 and 6→7 pass without Parameters, while 3→4,
        // 5→6 and 7→8 refuse.
        const char* versionAfter; // where the refusing stage left it
    } cases[] = {
        { "below 4 without Parameters", withoutParameters (oldProgram ("3")), "3" },
        { "no Version without Parameters", withoutParameters (oldProgram (nullptr)), "" },
        { "4 without Parameters", withoutParameters (version4Program (4, { 0 })), "5" },
        { "5 without Parameters", withoutParameters (version4Program (5, { 0 })), "5" },
        { "6 without Parameters", withoutParameters (version4Program (6, { 0 })), "7" },
        { "7 without Parameters", withoutParameters (version4Program (7, { 0 })), "7" },
        { "below 4 without Routing", withoutAttribute (oldProgram ("3"), "Routing", nullptr), "3" },
        { "below 4 without Patterns", withoutAttribute (oldProgram ("3"), "Patterns", nullptr), "3" },
        { "below 4, Routing not data", withoutAttribute (oldProgram ("3"), "Routing", "ABCDEF"), "3" },
        { "below 4, Routing announces too few bytes", withoutAttribute (oldProgram ("3"), "Routing", "72.ABCD"), "3" },
        { "below 4, Patterns count not a number", withoutAttribute (oldProgram ("3"), "Patterns", "x.ABCD"), "3" },
        { "below 4, Patterns one pattern only", withoutAttribute (oldProgram ("3"), "Patterns", "2952.AB"), "3" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The refusing stage leaves the element as the stages before it left it.
        const bool refusedAtFirstStage = juce::String (c.versionAfter) == c.program->getStringAttribute ("Version");
        const auto before = c.program->toString();
        EXPECT_FALSE (upgradePresetXml (*c.program));
        EXPECT_EQ (c.program->getStringAttribute ("Version"), juce::String (c.versionAfter));
        if (refusedAtFirstStage)
        {
            EXPECT_EQ (c.program->toString(), before);
        }
    }

    // A newer program is not the upgrade's to change.
    auto newer = version4Program (7, { 0 });
    newer->setAttribute ("Version", 9);
    const auto before = newer->toString();
    // Version 9 is refused and left untouched, while version 8 is accepted and also left
    // untouched.
    EXPECT_FALSE (upgradePresetXml (*newer));
    EXPECT_EQ (newer->toString(), before);

    auto current = version4Program (7, { 0 });
    current->setAttribute ("Version", 8);
    const auto text = current->toString();
    EXPECT_TRUE (upgradePresetXml (*current));
    EXPECT_EQ (current->toString(), text);
}

TEST (PresetUpgrade, ShortDataReadsAsZerosAndLongDataContributesItsBeginning)
{
    // Below 4: the old patterns cut after the first pattern's 100th word.
    {
        auto program = oldProgram ("3");
        const auto full = textOf (oldPatterns());
        // Each character carries 6 bits, so 533 characters are 3198 bits, or 399 whole bytes: old
        // words 0 to 98 are whole and word 99 is partial.
        const int cut = full.indexOfChar ('.') + 1 + (100 * 32) / 6;
        program->getChildByName ("Parameters")->setAttribute ("Patterns", full.substring (0, cut));
        ASSERT_TRUE (upgradePresetXml (*program));
        const auto first = readBack (*program, 0);
        // Version-8 word 8 holds old word 7, the loop mix mode.
        EXPECT_EQ (first[8], oldPattern (0)[7]);
        EXPECT_EQ (first[38 + 64], oldPattern (0)[98]);
        // Version-8 word 114 is version-4 word 98, which is old word 110.
        EXPECT_EQ (first[38 + 76], 0); // old word 110: beyond the cut
        EXPECT_EQ (readBack (*program, 1)[0], 0);
    }
    // Below 4: longer data than twelve patterns, and a routing with a longer tail.
    {
        auto program = oldProgram ("3");
        auto patterns = oldPatterns();
        // 500 extra words of 77 and a routing tail of 99s are ignored.
        patterns.resize (patterns.size() + 500, 77);
        auto routing = oldRouting();
        routing.resize (100, 99);
        program->getChildByName ("Parameters")->setAttribute ("Patterns", textOf (patterns));
        program->getChildByName ("Parameters")->setAttribute ("Routing", textOf (routing));
        ASSERT_TRUE (upgradePresetXml (*program));
        EXPECT_EQ (readBack (*program, 11), expectedVersion8 (expectedVersion4 (oldPattern (11)), allSteps31));
        EXPECT_EQ (wordsOf (program->getChildByName ("Parameters")->getStringAttribute ("Routing")), convertedRouting);
    }
    // Version 7: a pattern cut short, one too long, one announcing a huge size
    // with little behind it, one that is no pattern and an absent one.
    {
        auto program = version4Program (7, {});
        auto* patterns = program->getChildByName ("Patterns");
        const auto full = textOf (version4Pattern (0));
        // 40 characters are 240 bits, or 30 bytes: words 0 to 6 and the two low bytes of word 7.
        patterns->setAttribute ("MetaPatterns0", full.substring (0, full.indexOfChar ('.') + 1 + 40)); // 30 bytes
        auto longer = version4Pattern (1);
        // 1200 words; only the first 950 count.
        longer.resize (1200, 5);
        patterns->setAttribute ("MetaPatterns1", textOf (longer));
        // Announces a huge size with four characters behind it: still stored at the full version-8
        // size.
        patterns->setAttribute ("MetaPatterns2", "2000000000.ABCD");
        // One byte short of a version-4 pattern, so the attribute is dropped rather than
        // converted.
        patterns->setAttribute ("MetaPatterns3", "3799.ABCD");
        // An empty value is dropped, just like an absent one.
        patterns->setAttribute ("MetaPatterns4", "");
        ASSERT_TRUE (upgradePresetXml (*program));

        Words zeros (version4PatternWords, 0);
        for (int n = 0; n < 7; ++n)
            zeros[(size_t) n] = version4Pattern (0)[(size_t) n];
        // Little-endian order puts the two bytes that were in the text into the low half of word
        // 7.
        zeros[7] = version4Pattern (0)[7] & 0xffff; // two of word 7's bytes were in the text
        EXPECT_EQ (wordsOf (patterns->getStringAttribute ("MetaPatterns0")), expectedVersion8 (zeros, allSteps31));
        EXPECT_EQ (wordsOf (patterns->getStringAttribute ("MetaPatterns1")),
                   expectedVersion8 (version4Pattern (1), allSteps31));
        EXPECT_EQ (wordsOf (patterns->getStringAttribute ("MetaPatterns2")).size(), (size_t) RawPattern::numWords);
        EXPECT_FALSE (patterns->hasAttribute ("MetaPatterns3"));
        EXPECT_FALSE (patterns->hasAttribute ("MetaPatterns4"));
        EXPECT_FALSE (patterns->hasAttribute ("MetaPatterns5"));
        // The dropped attribute reads back as the default RawPattern.
        EXPECT_EQ (readBack (*program, 3), wordsOf (memoryBlockToText ([] { juce::MemoryBlock b; RawPattern().toBytes (b); return b; }())));
    }
}

TEST (PresetUpgrade, VersionSevenWithoutPatternDataUpgradesToDefaultPatterns)
{
    auto noAttributes = version4Program (7, {});
    ASSERT_TRUE (upgradePresetXml (*noAttributes));
    // The child stays in place, with no attributes.
    EXPECT_EQ (noAttributes->getChildByName ("Patterns")->getNumAttributes(), 0);

    auto noChild = version4Program (7, {});
    noChild->deleteAllChildElementsWithTagName ("Patterns");
    ASSERT_TRUE (upgradePresetXml (*noChild));
    // The upgrade does not create a Patterns child where there was none.
    EXPECT_EQ (noChild->getChildByName ("Patterns"), nullptr);
}

TEST (PresetUpgrade, VersionSixPatternsMoveToANewLastChildAndStaleOnesGo)
{
    auto program = version4Program (6, { 0, 5 });
    program->setAttribute ("Tags", "Gate, Pan");
    // The lowercase child counts as a Patterns element and is removed along with its stale value.
    program->createNewChildElement ("patterns")->setAttribute ("MetaPatterns0", "stale");
    program->createNewChildElement ("Extra");

    ASSERT_TRUE (upgradePresetXml (*program));
    EXPECT_EQ (program->getStringAttribute ("Tags"), "Gate, Pan");
    // Parameters, Extra and the new Patterns child are all that remain.
    ASSERT_EQ (program->getNumChildElements(), 3);
    EXPECT_EQ (program->getChildElement (1)->getTagName(), "Extra");
    auto* patterns = program->getChildElement (2);
    EXPECT_EQ (patterns->getTagName(), "Patterns");
    // Only patterns 0 and 5 are present; the stale value for pattern 0 did not survive.
    EXPECT_EQ (patterns->getNumAttributes(), 2);
    EXPECT_EQ (wordsOf (patterns->getStringAttribute ("MetaPatterns5")), expectedVersion8 (version4Pattern (5), allSteps31));
}
