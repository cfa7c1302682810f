/*
 * Tests the preset finder. It covers searching a user folder below the test library for XML
 * programs, XML banks, FXP and FXB files, and checks the descriptors, order, batching and term
 * filtering of the results. It also covers the term matcher, the term splitter and the listing of
 * factory and host banks. The Search fixture wraps presetfinder::search with a null callback, so
 * results come only through the returned vector, while BatchRecorder captures what a callback
 * receives. Each test first fills the library through PresetLibrary's write and copyFixture and
 * only then searches, so files must exist before the call.
 */
#include "presets/LibraryFile.h"
#include "presets/PresetFinder.h"

#include "PresetLibrary.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace testsupport;

namespace
{
// Projects descriptors onto their locators in the order given, so a whole result list compares in
// one EXPECT_EQ and prints readably through the PrintTo overload.
juce::StringArray locatorsOf (const std::vector<PresetDescriptor>& entries)
{
    juce::StringArray locators;
    for (const auto& entry : entries)
        locators.add (entry.locator);
    return locators;
}

// Same projection as locatorsOf, for display names.
juce::StringArray namesOf (const std::vector<PresetDescriptor>& entries)
{
    juce::StringArray names;
    for (const auto& entry : entries)
        names.add (entry.name);
    return names;
}

// Fixture whose helper hides the out-parameter and the callback of presetfinder::search.
class Search : public PresetLibrary
{
protected:
    // With a null callback no batches are reported and every entry stays in the returned vector;
    // the default empty terms match every entry.
    std::vector<PresetDescriptor> search (const juce::String& folder, const juce::StringArray& terms = {})
    {
        std::vector<PresetDescriptor> results;
        presetfinder::search (fileSystem, folder, terms, results, nullptr);
        return results;
    }
};

// Keeps a copy of every batch.
struct BatchRecorder : presetfinder::Callback
{
    // The batch arrives by non-const reference, so only a converted copy of its locators is kept,
    // independent of what happens to the vector afterwards.
    void presetsFound (std::vector<PresetDescriptor>& batch) override { batches.push_back (locatorsOf (batch)); }
    // One element per callback invocation, in call order.
    std::vector<juce::StringArray> batches;
};
} // namespace

// Checks which top-folder files are listed and in what order: XML programs first, then FXB, then
// FXP, each group sorted by lower-cased name.
TEST_F (Search, FileGroupsAndNameOrder)
{
    write ("b.xml", programText ("b"));
    write ("A.xml", programText ("A"));
    write ("_x.xml", programText ("_"));
    // FXB entries get a program number, here 0 for a single-program bank, while FXP entries carry
    // none.
    copyFixture ("single.fxp", "c.fxp");
    copyFixture ("single.fxb", "a.fxb");
    // None of these is found: pattern in other case, hidden, another pattern,
    // a sub-folder's file, a folder with a preset's name.
    write ("Pad.XML", programText ("upper"));
    write (".hidden.xml", programText ("hidden"));
    write ("notes.txt", programText ("text"));
    write ("Sub/s.xml", programText ("sub"));
    // A directory named like a preset must not be taken for one.
    ASSERT_TRUE (presets().getChildFile ("d.xml").createDirectory());

    // Names are compared lower-cased: "_" (0x5f) comes before "a" (0x61),
    // though after "A" (0x41).
    EXPECT_EQ (locatorsOf (search ("[User]")),
               juce::StringArray ({ "[User]/_x.xml", "[User]/A.xml", "[User]/b.xml", "[UsFb]/a.fxb/0",
                                    "[UsFp]/c.fxp" }));
}

// Covers every user descriptor kind in one folder and checks all fields, in the order the finder
// returns them.
TEST_F (Search, DescriptorsOfEveryKind)
{
    write ("Bass/Soft/Pad.xml", programText ("Pad", " Tags=\"t\" Author=\"au\" Notes=\"n\""));
    // The empty second name makes program 2 unnamed; it is left out but still counts, so the third
    // program is /3, not /2.
    write ("Bass/Soft/Set.xml", bankText ({ "One", "", "Three" }));
    copyFixture ("bank4.fxb", "Bass/Soft/bank4.fxb");
    copyFixture ("single.fxb", "Bass/Soft/single.fxb");
    copyFixture ("single.fxp", "Bass/Soft/single.fxp");
    copyFixture ("bank.fxp", "Bass/Soft/bank.fxp"); // a bank in an FXP: nothing

    struct Expected { const char* locator; const char* name; int kind; bool inBank; };
    const Expected expected[] = {
        { "[User]/Bass/Soft/Pad.xml", "Pad", presetkind::userProgram, false },
        { "[UsBk]/Bass/Soft/Set.xml/1", "One", presetkind::userBankProgram, true },
        { "[UsBk]/Bass/Soft/Set.xml/3", "Three", presetkind::userBankProgram, true },
        { "[UsFb]/Bass/Soft/bank4.fxb/1", "Bank One", presetkind::userFxbProgram, true },
        { "[UsFb]/Bass/Soft/bank4.fxb/3", "Bank Three", presetkind::userFxbProgram, true },
        { "[UsFb]/Bass/Soft/bank4.fxb/4", "Bank Four", presetkind::userFxbProgram, true },
        { "[UsFb]/Bass/Soft/single.fxb/0", "Fxb Single", presetkind::userSingleProgram, false },
        { "[UsFp]/Bass/Soft/single.fxp", "Fxp Pad", presetkind::userSingleProgram, false },
    };
    const auto results = search ("[User]/Bass/Soft");
    // ASSERT rather than EXPECT, because the loop below indexes both arrays by the size of
    // results.
    ASSERT_EQ (results.size(), std::size (expected));
    for (size_t i = 0; i < results.size(); ++i)
    {
        SCOPED_TRACE (expected[i].locator);
        EXPECT_EQ (results[i].locator, expected[i].locator);
        EXPECT_EQ (results[i].name, expected[i].name);
        EXPECT_EQ (results[i].kind, expected[i].kind);
        EXPECT_EQ (results[i].inBank, expected[i].inBank);
        // root is the folder that was searched, shared by every entry here, not a per-file folder.
        EXPECT_EQ (results[i].root, "[User]/Bass/Soft");
    }
    EXPECT_EQ (results[0].tags, "t");
    EXPECT_EQ (results[0].author, "au");
    EXPECT_EQ (results[0].notes, "n");
    // Index 7 is the FXP entry, whose fixture notes contain a line break that must survive.
    EXPECT_EQ (results[7].notes, "two\nlines");

    // A folder locator of another user tag, as the browser's roots give them,
    // lists the same entries, each under its own tag.
    EXPECT_EQ (locatorsOf (search ("[UsBk]/Bass/Soft")), locatorsOf (results));
}

// Each file is unusable in a different way: unnamed, foreign or missing application, wrong root
// element, malformed or empty XML, lower-case tag, damaged FX files. Only b.xml survives, showing
// that the application name is matched regardless of case.
TEST_F (Search, FilesThatAreNotProgramsOfThisProduct)
{
    write ("a.xml", programText ("", " Author=\"no name\"")); // unnamed user programs are not listed
    write ("b.xml", programText ("Loud").replace ("Velmora", "VELMORA"));
    write ("c.xml", programText ("Other").replace ("Velmora", "Another"));
    write ("d.xml", programText ("None").replace (" Application=\"Velmora\"", ""));
    write ("e.xml", bankText ({ "Foreign" }, "Another"));
    write ("f.xml", "<Partsets Application=\"Velmora\"><Partset Name=\"p\"/></Partsets>");
    write ("g.xml", "<Program Name=\"broken\"");
    write ("h.xml", "");
    write ("i.xml", programText ("Case").replace ("<Program", "<program").replace ("</Program", "</program"));
    copyFixture ("truncated.fxp", "t.fxp");
    copyFixture ("short.fxb", "s.fxb");
    copyFixture ("oversize.fxb", "o.fxb");
    // A single expected name proves each of the other files was rejected, not just sorted
    // elsewhere.
    EXPECT_EQ (namesOf (search ("[User]")), juce::StringArray ({ "Loud" }));
}

// A missing subfolder, a non-user tag, an empty locator and a path climbing out of the library
// must each give no results and no callback.
TEST_F (Search, MissingFolderFindsNothing)
{
    BatchRecorder recorder;
    std::vector<PresetDescriptor> results;
    for (auto* folder : { "[User]/Missing", "[Fact]", "", "[User]/../.." })
        presetfinder::search (fileSystem, folder, {}, results, &recorder);
    EXPECT_TRUE (results.empty());
    EXPECT_TRUE (recorder.batches.empty());
}

// FIFOs, a link to an endless device and a file over the size limit must each be skipped without
// being read. finishesWithin releases any stuck FIFO read, so a failure shows up as false rather
// than a hang.
TEST_F (Search, SpecialFilesAreSkippedWithoutBlocking)
{
    write ("a.xml", programText ("A"));
    const juce::Array<juce::File> fifos { makeFifo ("f.xml"), makeFifo ("f.fxb"), makeFifo ("f.fxp") };
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (presets().getChildFile ("zero.xml"), true));
    const auto big = write ("big.xml", programText ("Big"));
    // Makes the file one byte over libraryfile::maxFileSize, so the size check rejects it even
    // though its content is a valid program.
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), (off_t) libraryfile::maxFileSize + 1), 0);

    std::vector<PresetDescriptor> results;
    ASSERT_TRUE (finishesWithin (std::chrono::seconds (10), [&] { results = search ("[User]"); }, fifos));
    EXPECT_EQ (namesOf (results), juce::StringArray ({ "A" }));
}

// The 25 named programs include 12 that contain "even". p01 to p10 are ten named entries, 5 of
// which match, giving the first batch; p11 to p20 give the second batch. p21 to p25 are fewer than
// ten, so p22 and p24 stay in results and no third batch is sent.
TEST_F (Search, BatchesOfTenNamedEntries)
{
    // 25 named programs, every other one holding the term; unnamed programs
    // between them are not counted.
    for (int i = 1; i <= 25; ++i)
    {
        const auto number = juce::String (i).paddedLeft ('0', 2);
        // Two-digit padding keeps name order equal to numeric order; the upper-case term EVEN
        // still matches "even" in the name.
        write ("p" + number + ".xml", programText ("Pad " + number + (i % 2 == 0 ? " even" : " odd")));
        // Unnamed programs interleaved with the named ones, to show they do not count toward the
        // ten.
        write ("p" + number + "u.xml", programText (""));
    }

    BatchRecorder recorder;
    std::vector<PresetDescriptor> results;
    presetfinder::search (fileSystem, "[User]", { "EVEN" }, results, &recorder);

    ASSERT_EQ (recorder.batches.size(), 2u);
    EXPECT_EQ (recorder.batches[0], juce::StringArray ({ "[User]/p02.xml", "[User]/p04.xml", "[User]/p06.xml",
                                                         "[User]/p08.xml", "[User]/p10.xml" }));
    EXPECT_EQ (recorder.batches[1], juce::StringArray ({ "[User]/p12.xml", "[User]/p14.xml", "[User]/p16.xml",
                                                         "[User]/p18.xml", "[User]/p20.xml" }));
    // Batched entries are not repeated in results; only the tail after the last full batch
    // remains.
    EXPECT_EQ (locatorsOf (results), juce::StringArray ({ "[User]/p22.xml", "[User]/p24.xml" }));
}

// The callback asks to stop from inside the first readFile and passes the same flag into the read
// itself.
TEST_F (Search, AStopEndsTheScanWithinAReadAndBeforeTheNextFile)
{
    write ("a.xml", programText ("A"));
    write ("b.xml", programText ("B"));
    copyFixture ("single.fxp", "c.fxp");

    // Asked to stop as the first file is read.
    struct StoppingReader : BatchRecorder
    {
        // Turns true during the first read, so the test expects no further file to be started.
        bool shouldStop() override { return stop.load(); }
        bool readFile (const juce::File& file, juce::MemoryBlock& content) override
        {
            read.add (file.getFileName());
            stop = true;
            // The same atomic serves as readWholeFile's cancel flag, so the read just begun fails
            // too and a.xml gives no entry.
            return libraryfile::readWholeFile (file, content, libraryfile::maxFileSize, &stop);
        }
        std::atomic<bool> stop { false };
        juce::StringArray read;
    } reader;
    std::vector<PresetDescriptor> results;
    presetfinder::search (fileSystem, "[User]", {}, results, &reader);
    // Only a.xml was opened; b.xml and c.fxp were never read.
    EXPECT_EQ (reader.read, juce::StringArray ("a.xml"));
    // The read gave up too: nothing was listed.
    EXPECT_TRUE (results.empty());
    EXPECT_TRUE (reader.batches.empty());
}

// Terms are looked for in the locator path, name, tags and author but not in notes, and all terms
// must match the same entry.
TEST_F (Search, TermsFindFolderAndFileNamesButNotNotes)
{
    write ("Bass/Deep.xml", programText ("Sub", " Notes=\"warm\" Tags=\"dark\" Author=\"Kim\""));
    write ("Bass/Set.xml", bankText ({ "One", "Two" }));
    struct Case { juce::StringArray terms; juce::StringArray names; };
    // "set.XML" hits both bank programs through their shared file name. "deep.xml/" finds nothing
    // because no locator has a slash after that file. "dark" with "two" fails because the two
    // terms match different entries.
    const Case cases[] = {
        { {}, { "Sub", "One", "Two" } },
        { { "warm" }, {} },
        { { "bass" }, { "Sub", "One", "Two" } },
        { { "set.XML" }, { "One", "Two" } },
        { { "DARK", "kim" }, { "Sub" } },
        { { "dark", "two" }, {} },
        { { "deep.xml/" }, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (namesOf (search ("[User]/Bass", c.terms)), c.names) << c.terms.joinIntoString ("|");
}

// matchesSearchTerms takes a locator, name, tags and author. Each term must appear in one of them
// regardless of case, but different terms may hit different texts.
TEST (SearchTerms, Matching)
{
    struct Case { juce::StringArray terms; bool matches; };
    // A term keeps its inner spaces and matches as a substring, so "d s" spans the end of "pad"
    // and the start of "soft"; "notes" occurs in none of the texts.
    const Case cases[] = {
        { {}, true },
        { { "PAD" }, true },      // upper-case term, lower-case name
        { { "pad", "ANA" }, true }, // terms may match different texts
        { { "pad", "xyz" }, false },
        { { "[user]/bass" }, true },
        { { "d s" }, true }, // a phrase across the space in "pad soft"
        { { "notes" }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (presetfinder::matchesSearchTerms (c.terms, "[User]/Bass/x.xml", "pad soft", "tag", "Ana"),
                   c.matches)
            << c.terms.joinIntoString ("|");
}

// splitSearchTerms separates on whitespace and commas, groups quoted words and drops empty terms.
TEST (SearchTerms, Splitting)
{
    struct Case { const char* text; juce::StringArray terms; };
    // A quote groups words only at the start of a term, so x"y z"w stays whole. Only one quote is
    // stripped from each end, so ''twice'' keeps its inner quotes. A comma inside quotes becomes a
    // space, which gives two spaces in "deep  bass". Duplicate terms are kept.
    const Case cases[] = {
        { "", {} },
        { "  \t\r\n ", {} },
        { "pad,soft", { "pad", "soft" } },
        { "pad, \"deep bass\"", { "pad", "deep bass" } },
        { "\"deep, bass\"", { "deep  bass" } }, // "," is a space, also inside quotes
        { "'single' quoted", { "single", "quoted" } },
        { "\"a\" \"\" '", { "a" } },
        { "\" padded \"", { "padded" } },
        { "''twice''", { "'twice'" } }, // one quote at each end
        { "pad pad", { "pad", "pad" } },
        { "x\"y z\"w", { "x\"y z\"w" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (splitSearchTerms (c.text), c.terms) << c.text;
}

// Both listers number programs by position among all child elements: the Other element takes slot
// 2 and the nameless Program slot 3.
TEST (FactoryAndHostBankLists, NumberedAmongAllChildren)
{
    const auto bank = juce::parseXML (
        "<Bank Application=\"Velmora\">"
        "<Program Name=\"One\" Tags=\"t\" Author=\"a\" Notes=\"n\"/><Other Name=\"skip\"/><Program/>"
        "<Program Name=\"Four\"/><Program Name=\"Five\"/><Program Name=\"Six pad\"/></Bank>");
    ASSERT_NE (bank, nullptr);
    // "[fact]/5" hides factory program 5 despite its lower-case tag, so the deleted list is
    // matched regardless of case; the user entry has no effect on the factory listing.
    const juce::StringArray deleted { "[fact]/5", "[User]/x.xml" };

    std::vector<PresetDescriptor> factory;
    listFactoryPresets ({}, deleted, bank.get(), factory);
    EXPECT_EQ (locatorsOf (factory), juce::StringArray ({ "[Fact]/1", "[Fact]/3", "[Fact]/4", "[Fact]/6" }));
    // An unnamed factory program is listed as "untitled", unlike user files, where unnamed
    // programs are dropped.
    EXPECT_EQ (namesOf (factory), juce::StringArray ({ "One", "untitled", "Four", "Six pad" }));
    EXPECT_EQ (factory[0].root, "[Fact]");
    EXPECT_EQ (factory[0].kind, presetkind::factoryProgram);
    EXPECT_FALSE (factory[0].inBank);
    EXPECT_EQ (juce::StringArray (factory[0].tags, factory[0].author, factory[0].notes),
               juce::StringArray ({ "t", "a", "n" }));

    std::vector<PresetDescriptor> filtered;
    listFactoryPresets ({ "pad" }, {}, bank.get(), filtered);
    EXPECT_EQ (locatorsOf (filtered), juce::StringArray ({ "[Fact]/6" }));
    // A null bank adds nothing, and the vector is appended to rather than cleared, so filtered
    // still holds the one entry from before.
    listFactoryPresets ({}, deleted, nullptr, filtered);
    EXPECT_EQ (filtered.size(), 1u);

    std::vector<PresetDescriptor> host;
    // The host bank is passed as text and takes no deleted list, so slot 5 is listed; its entries
    // are marked as in a bank.
    listHostBankPresets ({}, bank->toString(), host);
    EXPECT_EQ (locatorsOf (host),
               juce::StringArray ({ "[BkCk]/1", "[BkCk]/3", "[BkCk]/4", "[BkCk]/5", "[BkCk]/6" }));
    EXPECT_EQ (host[1].name, "untitled");
    EXPECT_EQ (host[1].root, "[BkCk]");
    EXPECT_EQ (host[1].kind, presetkind::hostBankProgram);
    EXPECT_TRUE (host[1].inBank);

    std::vector<PresetDescriptor> none;
    // Empty and malformed bank text both give no entries.
    listHostBankPresets ({}, "", none);
    listHostBankPresets ({}, "<Bank", none);
    EXPECT_TRUE (none.empty());
}
