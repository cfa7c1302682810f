/*
 * Tests that a PresetNavigator, built over the fixture's file system and a DefaultDocument holding
 * factory bank text, gives the previous and next program for a current one. In every listing,
 * stepping wraps around at the ends. A current program the navigator cannot place falls back to
 * the last entry for previous and the first for next. A list given with setPresetList is followed
 * only while it holds the current program; otherwise the navigator searches the factory bank or
 * the program's own folder.
 */
#include "presets/DefaultDocument.h"
#include "presets/PresetNavigator.h"

#include "PresetLibrary.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
class Navigator : public PresetLibrary
{
protected:
    void SetUp() override
    {
        PresetLibrary::SetUp();
        // The navigator already exists when this text is set, so these tests pass only if it reads
        // the factory bank at each call, not when it is built.
        factory.setText (bankText ({ "One", "Two", "Three" }));
    }

    DefaultDocument factory;
    PresetNavigator navigator { fileSystem, factory };
};
} // namespace

TEST_F (Navigator, AnythingButAUserProgramStepsThroughTheFactoryBank)
{
    struct Case { const char* current; const char* previous; const char* next; };
    // From "[Fact]/3", next wraps to 1 and previous is 2. Every entry the bank cannot match gets
    // previous 3 and next 1.
    const Case cases[] = {
        { "[Fact]/3", "[Fact]/2", "[Fact]/1" },
        { "[Fact]/1", "[Fact]/3", "[Fact]/2" },
        { "[fact]/2", "[Fact]/1", "[Fact]/3" }, // found ignoring case
        { "", "[Fact]/3", "[Fact]/1" },          // a new program
        { "[Host]", "[Fact]/3", "[Fact]/1" },
        { "[BkCk]/2", "[Fact]/3", "[Fact]/1" },
        { "[Fact]/9", "[Fact]/3", "[Fact]/1" }, // not in the bank
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (navigator.getPreviousPreset (c.current), c.previous) << c.current;
        EXPECT_EQ (navigator.getNextPreset (c.current), c.next) << c.current;
    }
}

TEST_F (Navigator, NoFactoryBankGivesNothing)
{
    // No text is ever set on this document, so the navigator has no bank and gives empty strings
    // in both directions.
    DefaultDocument empty;
    PresetNavigator withoutBank (fileSystem, empty);
    EXPECT_EQ (withoutBank.getNextPreset ("[Fact]/1"), "");
    EXPECT_EQ (withoutBank.getPreviousPreset (""), "");
}

TEST_F (Navigator, UserProgramStepsThroughItsFolder)
{
    write ("Sub/b.xml", programText ("B"));
    write ("Sub/A.xml", programText ("A"));
    write ("Sub/Set.xml", bankText ({ "S1", "S2" }));
    // The subfolder's file never appears below, so a folder's search does not go into its
    // subfolders.
    write ("Sub/Deeper/x.xml", programText ("X"));
    write ("Top.xml", programText ("Top"));
    write ("Other.xml", programText ("Other"));

    // Order of the folder's search: A.xml, b.xml, Set.xml/1, Set.xml/2.
    struct Case { const char* current; const char* previous; const char* next; };
    // "Top.xml" has Other.xml both ways: the root lists only its own two programs, so either
    // direction lands on the other one. A missing folder gives empty strings.
    const Case cases[] = {
        { "[User]/Sub/A.xml", "[UsBk]/Sub/Set.xml/2", "[User]/Sub/b.xml" },
        { "[User]/Sub/b.xml", "[User]/Sub/A.xml", "[UsBk]/Sub/Set.xml/1" },
        { "[UsBk]/Sub/Set.xml/2", "[UsBk]/Sub/Set.xml/1", "[User]/Sub/A.xml" },
        { "[User]/Sub/gone.xml", "[UsBk]/Sub/Set.xml/2", "[User]/Sub/A.xml" }, // not in the folder
        { "[User]/Top.xml", "[User]/Other.xml", "[User]/Other.xml" },           // the library's root
        { "[User]/Empty/x.xml", "", "" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (navigator.getPreviousPreset (c.current), c.previous) << c.current;
        EXPECT_EQ (navigator.getNextPreset (c.current), c.next) << c.current;
    }
}

TEST_F (Navigator, FxbProgramsAreSteppedOneByOne)
{
    copyFixture ("bank4.fxb", "Fx/bank4.fxb");
    copyFixture ("single.fxp", "Fx/single.fxp");
    // The bank's second program has no name and is not listed.
    EXPECT_EQ (navigator.getNextPreset ("[UsFb]/Fx/bank4.fxb/1"), "[UsFb]/Fx/bank4.fxb/3");
    EXPECT_EQ (navigator.getNextPreset ("[UsFb]/Fx/bank4.fxb/4"), "[UsFp]/Fx/single.fxp");
    EXPECT_EQ (navigator.getNextPreset ("[UsFp]/Fx/single.fxp"), "[UsFb]/Fx/bank4.fxb/1");
}

TEST_F (Navigator, BrowserListIsKeptWhileItHoldsTheCurrentProgram)
{
    write ("a.xml", programText ("A"));
    navigator.setPresetList ({ "[Fact]/3", "[User]/Sub/x.xml", "[Fact]/1" });

    EXPECT_EQ (navigator.getNextPreset ("[Fact]/3"), "[User]/Sub/x.xml");
    // The list is matched ignoring case, so this mixed-case path still finds the second entry.
    EXPECT_EQ (navigator.getNextPreset ("[user]/sub/X.XML"), "[Fact]/1");
    EXPECT_EQ (navigator.getNextPreset ("[Fact]/1"), "[Fact]/3");
    EXPECT_EQ (navigator.getPreviousPreset ("[Fact]/3"), "[Fact]/1");

    // A program outside the list: the list is rebuilt from that program.
    EXPECT_EQ (navigator.getNextPreset ("[User]/a.xml"), "[User]/a.xml");
    EXPECT_EQ (navigator.getNextPreset ("[Fact]/3"), "[Fact]/1");
    EXPECT_EQ (navigator.getNextPreset ("[Fact]/1"), "[Fact]/2");

    // An empty list makes the navigator use its own search again.
    navigator.setPresetList ({});
    EXPECT_EQ (navigator.getNextPreset ("[Fact]/2"), "[Fact]/3");
}
