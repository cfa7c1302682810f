/*
 * Tests how preset locators are parsed and resolved to program text. It covers the number after
 * the last slash and resolveLocator for each tag over the test library, the factory document and
 * an optional host bank. The Locators fixture builds one library in SetUp: a program, an XML bank,
 * FXP and FXB files and a three-program factory bank. resolve passes the fixture's file system,
 * factory document and the given host bank text to the resolver. Expected texts are built with
 * oneLine and chunkText so they match the single-line form returned for bank children and FX
 * chunks.
 */
#include "presets/DefaultDocument.h"
#include "presets/PresetFileImport.h"
#include "presets/PresetLocator.h"
#include "presets/ProgramDocument.h"

#include "PresetLibrary.h"

#include <gtest/gtest.h>

#include <climits>

using namespace testsupport;

namespace
{
// Parses the text and re-serialises it on one line; it dereferences without a null check, so the
// text must be valid XML.
juce::String oneLine (const juce::String& text)
{
    return toOneLineText (*juce::parseXML (text));
}

// Reads the chunk from the fixture rather than the copy in the library; an unreadable chunk gives
// the empty string, matching the resolver's empty result.
juce::String chunkText (const char* fixture, bool fxb)
{
    const auto file = testsupport::fixtureFile (fixture);
    const auto element = fxb ? readFxbChunk (file) : readFxpChunk (file);
    return element == nullptr ? juce::String() : toOneLineText (*element);
}

class Locators : public PresetLibrary
{
protected:
    void SetUp() override
    {
        PresetLibrary::SetUp();
        factory.setText (bankText ({ "Factory One", "Factory Two", "Factory Three" }));
        write ("Deep.xml", deepText);
        write ("Banks/Set.xml", bankText ({ "Set One", "Set Two", "Set Three" }));
        copyFixture ("single.fxp", "Fx/single.fxp");
        copyFixture ("single.fxb", "Fx/single.fxb");
        copyFixture ("bank4.fxb", "Fx/bank4.fxb");
        // A plain program under a name the [Part] case below uses, to show that tag resolves to
        // nothing.
        write ("Looper.xml", programText ("Not a partset locator"));
    }

    juce::String resolve (const juce::String& locator, const juce::String& hostBank = {})
    {
        return presetlocator::resolveLocator (locator, { fileSystem, factory, hostBank });
    }

    // Stored with a declaration and a trailing newline, so the [User] case shows the file comes
    // back exactly as stored, not re-serialised.
    const juce::String deepText = "<?xml version=\"1.0\"?>\n" + programText ("Deep") + "\n";
    DefaultDocument factory;
};
} // namespace

// Digits are read up to the first non-digit after the last slash. "3x" gives 3, a sign or letter
// first gives 0, and an overflowing run is clamped to INT_MAX.
TEST (LocatorNumber, LeadingDigitsAfterTheLastSlash)
{
    struct Case { const char* locator; int number; };
    const Case cases[] = {
        { "[Fact]/12", 12 },
        { "[Fact]/007", 7 },
        { "[Fact]/3x", 3 },
        { "[Fact]/x3", 0 },
        { "[Fact]/-3", 0 },
        { "[Fact]/", 0 },
        { "[Fact]", 0 },
        { "[UsBk]/9/Set.xml/2", 2 },
        { "[UsBk]/Banks/Set.xml", 0 },
        { "[Fact]/99999999999", INT_MAX },
    };
    for (const auto& c : cases)
        EXPECT_EQ (presetlocator::getLocatorNumber (c.locator), c.number) << c.locator;

    // removeLastPart drops the final slash and what follows it; with no slash the text comes back
    // whole.
    EXPECT_EQ (presetlocator::removeLastPart ("/a/Set.xml/3"), "/a/Set.xml");
    EXPECT_EQ (presetlocator::removeLastPart ("Set.xml"), "Set.xml");
}

TEST_F (Locators, ResolveEveryTag)
{
    const auto hostBank = bankText ({ "Host One", "Host Two" });
    struct Case
    {
        const char* locator;
        juce::String expected;
    };
    // "2nd" resolves like 2 because only leading digits count. Slot 0, numbers past the end and
    // tags in another case all give nothing.
    const Case cases[] = {
        // User program files come back as they are stored.
        { "[User]/Deep.xml", deepText },
        { "[User]/Missing.xml", "" },
        { "[User]", "" }, // the library's root folder is no file
        { "[User]/Banks", "" },
        // XML banks: the number counts from 1.
        { "[UsBk]/Banks/Set.xml/1", oneLine (programText ("Set One")) },
        { "[UsBk]/Banks/Set.xml/3", oneLine (programText ("Set Three")) },
        { "[UsBk]/Banks/Set.xml/2nd", oneLine (programText ("Set Two")) },
        { "[UsBk]/Banks/Set.xml/0", "" },
        { "[UsBk]/Banks/Set.xml/4", "" },
        { "[UsBk]/Banks/Set.xml", "" },
        { "[UsBk]/Deep.xml/1", "" }, // a program is no bank
        // The host's bank.
        { "[BkCk]/2", oneLine (programText ("Host Two")) },
        { "[BkCk]/3", "" },
        // FXP and FXB files.
        { "[UsFp]/Fx/single.fxp", chunkText ("single.fxp", false) },
        { "[UsFb]/Fx/single.fxb/0", chunkText ("single.fxb", true) },
        { "[UsFb]/Fx/single.fxb/1", "" }, // the chunk holds no bank
        { "[UsFb]/Fx/bank4.fxb/5", "" },
        { "[UsFb]/Fx/bank4.fxb/0", chunkText ("bank4.fxb", true) }, // the whole bank, refused when applied
        { "[UsFp]/Fx/missing.fxp", "" },
        // The factory bank.
        { "[Fact]/1", oneLine (programText ("Factory One")) },
        { "[Fact]/3", oneLine (programText ("Factory Three")) },
        { "[Fact]/0", "" },
        { "[Fact]/4", "" },
        { "[Fact]", "" },
        // Tags that name no program, and tags in other case.
        { "[fact]/1", "" },
        { "[user]/Deep.xml", "" },
        { "[Ctgr]/Pan", "" },
        { "[FPrt]/1", "" },
        { "[Part]/Looper.xml", "" },
        { "[Host]", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (resolve (c.locator, hostBank), c.expected) << c.locator;

    // Bank children of an FXB, counted from 1; the second one has no name.
    const auto third = juce::parseXML (resolve ("[UsFb]/Fx/bank4.fxb/3"));
    ASSERT_NE (third, nullptr);
    EXPECT_EQ (third->getStringAttribute ("Name"), "Bank Three");
}

// Without host bank text [BkCk] resolves to nothing, and a single program is not accepted as the
// bank.
TEST_F (Locators, HostBankOnlyWhileOneIsStored)
{
    EXPECT_EQ (resolve ("[BkCk]/1", bankText ({ "Host One" })), oneLine (programText ("Host One")));
    EXPECT_EQ (resolve ("[BkCk]/1"), "");
    EXPECT_EQ (resolve ("[BkCk]/1", programText ("Single")), ""); // not a bank
}

TEST_F (Locators, FactoryProgramText)
{
    EXPECT_EQ (presetlocator::getFactoryProgramText (factory, 2), oneLine (programText ("Factory Two")));

    // An empty default document and one holding a program instead of a bank both give empty text.
    DefaultDocument none;
    EXPECT_EQ (presetlocator::getFactoryProgramText (none, 1), "");
    DefaultDocument program;
    program.setText (programText ("Not a bank"));
    EXPECT_EQ (presetlocator::getFactoryProgramText (program, 1), "");
}

// Each special file must resolve to an empty string without blocking; the FIFOs are passed so
// finishesWithin can release a stuck read.
TEST_F (Locators, SpecialFilesDoNotBlock)
{
    const auto fifo = makeFifo ("Fifo.xml");
    makeFifo ("Fx/fifo.fxb");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (presets().getChildFile ("Zero.xml"), true));
    juce::StringArray results;
    ASSERT_TRUE (finishesWithin (
        std::chrono::seconds (10),
        [&] {
            for (auto* locator : { "[User]/Fifo.xml", "[UsBk]/Fifo.xml/1", "[UsFb]/Fx/fifo.fxb/0", "[User]/Zero.xml" })
                results.add (resolve (locator));
        },
        { fifo, presets().getChildFile ("Fx/fifo.fxb") }));
    EXPECT_EQ (results, juce::StringArray ({ "", "", "", "" }));
}
