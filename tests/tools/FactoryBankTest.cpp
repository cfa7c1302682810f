/*
 * Checks the factory bank's reader of program sources in two ways. First, a table of faulty
 * sources, each of which must throw a SourceError whose message starts with the file name, the
 * line where one applies, and the fault. Second, one full source whose resulting program is
 * compared attribute by attribute, down to single words of its encoded pattern and routing blocks.
 * wordsOf and floatOf turn those text-encoded blocks back into 32-bit words and the floats they
 * hold.
 */
#include "FactoryBank.h"

#include "core/services/DocumentNumbers.h"
#include "core/services/MemoryBlockText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
std::vector<std::int32_t> wordsOf (const juce::String& text)
{
    // Decodes the text into bytes and reads them as native 32-bit words. A text that does not
    // decode gives an empty vector, and trailing bytes short of a whole word are dropped.
    juce::MemoryBlock block;
    if (! memoryBlockFromText (text, block))
        return {};
    std::vector<std::int32_t> words (block.getSize() / 4);
    std::memcpy (words.data(), block.getData(), words.size() * 4);
    return words;
}

float floatOf (std::int32_t word)
{
    // memcpy rather than a pointer cast reads the word's bits as a float without breaking aliasing
    // rules.
    float f;
    std::memcpy (&f, &word, sizeof (f));
    return f;
}

juce::String withHeader (const juce::String& body)
{
    // Every source needs a name line; without one the reader faults, as the first case below
    // shows.
    return "name = Test\n" + body;
}
} // namespace

TEST (FactoryBankSource, FaultsNameTheirPlace)
{
    const struct
    {
        const char* source;
        // Compared as a prefix, so the text after it is not checked.
        const char* message; // the start of the error
    } cases[] = {
        { "tags = Filter\n", "t.txt: the program has no name" },
        { "name = A\ntags = Filter, Reverb\n", "t.txt:2: \"Reverb\" is not a default category" },
        { "name = A\nauthor = B\n", "t.txt:2: unknown program attribute" },
        { "name = A\n[program]\nNoSuchThing = 1\n", "t.txt:3: \"NoSuchThing\" is no program setting" },
        { "name = A\n[program]\nLoopOn = on\n", "t.txt:3: \"LoopOn\" belongs in a pattern" },
        { "name = A\n[pattern 0]\nLoopSteps = 8\n", "t.txt:3: \"LoopSteps\" belongs in [program]" },
        { "name = A\n[program]\nOutputVolume = 30 dB\n", "t.txt:3: \"30\" is outside" },
        { "name = A\n[program]\nLoopVol = -6\n", "t.txt:3: \"-6\" needs the unit \"dB\"" },
        { "name = A\n[program]\nFltr1Div = 1/5\n", "t.txt:3: \"1/5\" is not a division" },
        { "name = A\n[program]\nFltr1Steps = 33\n", "t.txt:3: \"33\" is outside" },
        { "name = A\n[program]\nFltr1Steps = 4.5\n", "t.txt:3: a step count is a whole number" },
        { "name = A\n[program]\nLoopVol = -6 dB\nLoopVol = -3 dB\n", "t.txt:4: \"LoopVol\" is given twice" },
        { "name = A\n[pattern 0]\nFltr1Type = notch\n", "t.txt:3: \"notch\" is not a choice of Fltr1Type" },
        { "name = A\n[pattern 12]\n", "t.txt:2: patterns are numbered 0 to 11" },
        { "name = A\n[pattern 0]\n[pattern 0]\n", "t.txt:3: pattern 0 is given twice" },
        { "name = A\n[pattern 0]\nGateTrigSeq = x.o.\n", "t.txt:3: on/off steps are" },
        { "name = A\n[pattern 0]\nGateTrigSeq = x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x\n", "t.txt:3: GateTrigSeq needs 1 to 32 steps, has 33" },
        { "name = A\n[pattern 0]\nLoopPtchSeq = 13st\n", "t.txt:3: \"13\" is outside" },
        { "name = A\n[pattern 0]\nLoopLenSeq = 1/3\n", "t.txt:3: \"1/3\" is not a slice length" },
        { "name = A\n[pattern 0]\nLoopRptsSeq = ramp 1 4 4\n", "t.txt:3: \"ramp\" takes" },
        { "name = A\n[pattern 0]\nFltr1CutoffSeq = ramp 0.2 0.4\n", "t.txt:3: \"ramp\" takes" },
        { "name = A\n[pattern 0]\nMasterOnSeq.Master = x\n", "t.txt:3: \"Master\" is not a block" },
        { "name = A\n[pattern 0]\non = Loop Reverb\n", "t.txt:3: \"Reverb\" is not a block" },
        { "name = A\n[routing]\nOutput -> Loop\n", "t.txt:3: the output is no source" },
        { "name = A\n[routing]\nLoop -> Input\n", "t.txt:3: the input is no destination" },
        { "name = A\n[routing]\nLoop -> Loop\n", "t.txt:3: a block cannot feed itself" },
        { "name = A\n[routing]\nInput -> Loop\nInput -> Loop\n", "t.txt:4: the flow is given twice" },
        { "name = A\n[routing]\nInput -> Dly\nLoop -> Dly\nFltr1 -> Dly\nFltr2 -> Dly\nGate -> Dly\n",
          "t.txt:7: a block or output bus takes at most four flows" },
        { "name = A\n[routing]\nInput -> Loop\nLoop -> Fltr1\nFltr1 -> Loop\nFltr1 -> Output\n", "t.txt: the routing has a loop" },
        { "name = A\n[echo]\n", "t.txt:2: unknown section" },
    };
    // Each source must throw; a source read without error counts as a failure. Line numbers count
    // from 1. Faults of the whole file, such as no name or a routing loop, carry the file name
    // alone.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source);
        try
        {
            // The file name given here is the one each message must start with.
            factorybank::readProgramSource (c.source, "t.txt");
            ADD_FAILURE() << "accepted";
        }
        catch (const factorybank::SourceError& e)
        {
            EXPECT_TRUE (juce::String (e.what()).startsWith (c.message)) << e.what();
        }
    }
}

TEST (FactoryBankSource, BecomesAVersionSixProgram)
{
    // The raw string opens with a newline, so after withHeader's name line the source has an empty
    // second line.
    const auto program = factorybank::readProgramSource (withHeader (R"(
tags = Gate,  Filter
notes = Two patterns.

[program]
# a comment
LoopVol = -6 dB
Fltr1Steps = 16
Fltr1Div = 1/8.
OutputCrossfade = 25%
PanPosScl = -50%
CurrentPattern = D#

[routing]
Input -> Fltr1
Fltr1 -> Gate
Gate -> Output2

[pattern 0]
Fltr1Type = lowpass

[pattern 3]
on = Fltr1 Gate
Fltr1Type = highpass
DlySync = off
GateTrigSeq = x.
Fltr1CutoffSeq = ramp 0 1 5
LoopPtchSeq = 12st -12st 0.25
DlyTmeSeq = 1/8
LoopLenSeq = 1/16 1/8t
MasterOnSeq.Gate = xx..
)"), "t.txt");

    EXPECT_EQ (program->getTagName(), "Program");
    // Version and application are set by the reader; the source names neither.
    EXPECT_EQ (program->getStringAttribute ("Version"), "6");
    EXPECT_EQ (program->getStringAttribute ("Application"), "Velmora");
    EXPECT_EQ (program->getStringAttribute ("Name"), "Test");
    // The tag list comes out with the doubled space after the comma gone.
    EXPECT_EQ (program->getStringAttribute ("Tags"), "Gate, Filter");
    EXPECT_EQ (program->getStringAttribute ("Notes"), "Two patterns.");
    EXPECT_TRUE (program->hasAttribute ("MetaPatterns0"));
    // Only patterns the source names get a MetaPatterns attribute: 0 and 3 here, not 1.
    EXPECT_TRUE (program->hasAttribute ("MetaPatterns3"));
    EXPECT_FALSE (program->hasAttribute ("MetaPatterns1"));

    const auto* parameters = program->getChildByName ("Parameters");
    ASSERT_NE (parameters, nullptr);
    // All 150 settings are written, including ones the source never names, such as DlyTimeSmth and
    // LoopDiv below.
    EXPECT_EQ (parameters->getNumAttributes(), 150);
    // Values are normalised. Fltr1Steps 16 in the range 1 to 32 gives (16 − 1) / 31 = 15/31.
    // CurrentPattern D#, pattern 3 of 0 to 11, gives 3/11.
    const struct
    {
        const char* name;
        float value;
    } values[] = {
        { "LoopVol", 64.0f / 76.0f },  { "Fltr1Steps", 15.0f / 31.0f }, { "Fltr1Div", 6.0f / 17.0f },
        { "OutputCrossfade", 0.25f },  { "PanPosScl", 0.25f },           { "CurrentPattern", 3.0f / 11.0f },
        { "Fltr1Type", 1.0f },         { "DlySync", 0.0f },              { "LoopOn", 0.0f },
        { "GateOn", 1.0f },            { "DlyTimeSmth", 0.5f },          { "LoopDiv", 11.0f / 17.0f },
    };
    for (const auto& v : values) // the per-pattern ones from pattern 3, which CurrentPattern selects
        EXPECT_EQ (documentnumber::parse (parameters->getStringAttribute (v.name), -1.0f), v.value) << v.name;
    // Stored as text with nine significant digits, so the float 64/76 reads back exactly.
    EXPECT_EQ (parameters->getStringAttribute ("LoopVol"), "0.842105269");

    const auto pattern = wordsOf (program->getStringAttribute ("MetaPatterns3"));
    // The test reads the 950-word block as a 22-word head, then 32-step sequences from word 22,
    // then 32-word grid rows from word 726, which is 22 + 22 × 32.
    ASSERT_EQ (pattern.size(), 950u);
    EXPECT_EQ (pattern[0], 0);  // Loop off
    EXPECT_EQ (pattern[1], 1);  // Fltr1 on
    EXPECT_EQ (pattern[9], 2);  // highpass
    EXPECT_EQ (pattern[11], 0); // delay sync off
    // Short sequences repeat to fill all 32 steps. "x." gives 1, 0, 1, 0 and so on. "ramp 0 1 5"
    // gives 0, 0.25, 0.5, 0.75, 1 and starts again. The two lengths alternate, and "xx.." gives 1,
    // 1, 0, 0.
    for (int s = 0; s < 32; ++s)
    {
        EXPECT_EQ (pattern[(size_t) (22 + 32 * 15 + s)], s % 2 == 0 ? 1 : 0);                       // GateTrigSeq
        EXPECT_FLOAT_EQ (floatOf (pattern[(size_t) (22 + 32 * 10 + s)]), (float) (s % 5) * 0.25f); // ramp
        EXPECT_EQ (pattern[(size_t) (22 + 32 * 2 + s)], s % 2 == 0 ? 9 : 10);                      // 1/16, 1/8t
        EXPECT_EQ (pattern[(size_t) (726 + 32 * 4 + s)], s % 4 < 2 ? 1 : 0);                       // grid row Gate
        EXPECT_EQ (pattern[(size_t) (726 + s)], 0);                                                // grid row Loop
    }
    // LoopPtchSeq reads 12st as 1, −12st as 0 and the plain 0.25 unchanged, in its first three
    // steps.
    EXPECT_EQ (floatOf (pattern[22 + 32 * 5]), 1.0f);
    EXPECT_EQ (floatOf (pattern[22 + 32 * 5 + 1]), 0.0f);
    EXPECT_EQ (floatOf (pattern[22 + 32 * 5 + 2]), 0.25f);
    EXPECT_EQ (floatOf (pattern[22 + 32 * 20]), 6.5f / 14.0f); // 1/8 synced

    // The internal parameters hold pattern 3's sequences.
    EXPECT_EQ (wordsOf (parameters->getStringAttribute ("GateTrigSeq")),
               std::vector<std::int32_t> (pattern.begin() + 22 + 32 * 15, pattern.begin() + 22 + 32 * 16));

    // Routing: positions on the canvas for the blocks in use, flows in order.
    const auto routing = wordsOf (parameters->getStringAttribute ("Routing"));
    // Fifteen words come before the flows, then three words for each of the three lines of
    // [routing].
    ASSERT_EQ (routing.size(), 15u + 3u * 3u);
    // Blocks 1 and 4 (Fltr1 and Gate, by the checks below) each hold an x, y pair at words 2b and
    // 2b + 1. Both must lie on the canvas: x from 20 to 340, y from 0 to 93.
    for (int b : { 1, 4 })
    {
        EXPECT_GE (routing[(size_t) (2 * b)], 20) << b;
        EXPECT_LE (routing[(size_t) (2 * b)], 340) << b;
        EXPECT_GE (routing[(size_t) (2 * b + 1)], 0) << b;
        EXPECT_LE (routing[(size_t) (2 * b + 1)], 93) << b;
    }
    EXPECT_LT (routing[2], routing[8]); // Fltr1 left of the Gate it feeds
    EXPECT_EQ (routing[0], -100);       // Loop not placed
    EXPECT_EQ (routing[14], 3);
    EXPECT_EQ (std::vector<std::int32_t> (routing.begin() + 15, routing.end()),
               (std::vector<std::int32_t> { 7, 1, 0, 1, 4, 0, 4, 8, 1 }));
}
