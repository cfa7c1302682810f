#include "BrowserFixture.h"

#include "presets/LibraryFile.h"

#include <atomic>
#include <thread>
#include <unistd.h>

using namespace browsertest;
using testsupport::programText;

namespace
{
using FoundPresetsListTest = BrowserTest;

TEST_F (FoundPresetsListTest, SearchListsFactoryThenEachFolderBeforeItsSubFoldersAndEndsOnALinkLoop)
{
    write ("root.xml", programText ("Root"));
    for (int i = 1; i <= 25; ++i)
        write ("A/a" + juce::String (i).paddedLeft ('0', 2) + ".xml", programText ("A" + juce::String (i)));
    write ("A/B/b.xml", programText ("B"));
    // A link from deep inside the library back to its root.
    ASSERT_EQ (::symlink (presets().getFullPathName().toRawUTF8(),
                          presets().getChildFile ("A/B/loop").getFullPathName().toRawUTF8()),
               0);

    juce::StringArray expected { "[Fact]/1", "[Fact]/2", "[User]/root.xml" };
    for (int i = 1; i <= 25; ++i)
        expected.add ("[User]/A/a" + juce::String (i).paddedLeft ('0', 2) + ".xml");
    // The root reached again through the link lists its own presets, and is
    // not descended into again.
    expected.addArray ({ "[User]/A/B/b.xml", "[User]/A/B/loop/root.xml" });

    auto& b = openBrowser();
    b.list->setSynchronous (false);
    b.list->startSearch (" , ,");
    ASSERT_TRUE (waitForSearch());
    EXPECT_EQ (b.listedLocators(), expected);

    // The same search done at once on the message thread.
    b.list->clearRows();
    b.list->searchNow ("");
    b.list->refreshRows();
    EXPECT_EQ (b.listedLocators(), expected);

    // Browsing a folder lists only its own presets.
    b.list->browseFolder ("[User]/A/B");
    ASSERT_TRUE (waitForSearch());
    EXPECT_EQ (b.listedLocators(), juce::StringArray ("[User]/A/B/b.xml"));
}

TEST_F (FoundPresetsListTest, AFolderChosenMidSearchShowsNoRowsOfTheOldSearch)
{
    for (int folder = 0; folder < 60; ++folder)
        for (int i = 0; i < 15; ++i)
            write ("F" + juce::String (folder) + "/p" + juce::String (i) + ".xml", programText ("P"));
    write ("Only/only.xml", programText ("Only"));

    auto& b = openBrowser();
    b.list->setSynchronous (false);
    for (int round = 0; round < 3; ++round)
    {
        b.list->startSearch ("P");
        // Some rows of the search have arrived; it goes on.
        ASSERT_TRUE (runUntil ([&] { return b.list->getRows().size() > 20; }, 10000));
        ASSERT_TRUE (b.list->isSearching());
        b.item ({ "User", "Only" })->selectAlone();
        ASSERT_TRUE (waitForSearch());
        runFor (50);
        EXPECT_EQ (b.listedLocators(), juce::StringArray ("[User]/Only/only.xml"));
        b.item ({ "User" })->selectAlone();
        ASSERT_TRUE (waitForSearch());
    }
}

// Reads every file as the search does, but a read of "stuck.xml" blocks, as
// one on a dead mount does, heedless of the stop, until released. A watchdog
// releases it after a long while, so that a test whose click waits for the
// read ends anyway, and records that it had to.
struct StuckRead
{
    juce::WaitableEvent released { true };
    std::atomic<int> stuckReads { 0 };
    std::atomic<bool> releasedByWatchdog { false };
    std::thread watchdog;

    StuckRead()
        : watchdog ([this] {
              if (! released.wait (10000))
              {
                  releasedByWatchdog = true;
                  released.signal();
              }
          })
    {
    }

    ~StuckRead()
    {
        released.signal();
        watchdog.join();
    }

    static FoundPresetsList::FileReader reader (const std::shared_ptr<StuckRead>& read)
    {
        return [read] (const juce::File& file, juce::MemoryBlock& content, const std::atomic<bool>& stop) {
            if (file.getFileName() == "stuck.xml")
            {
                ++read->stuckReads;
                read->released.wait();
            }
            return libraryfile::readWholeFile (file, content, libraryfile::maxFileSize, &stop);
        };
    }
};

TEST_F (FoundPresetsListTest, AFolderClickOrACloseReturnsWhileAReadIsStuck)
{
    write ("Slow/stuck.xml", programText ("Stuck"));
    write ("Slow/later.xml", programText ("Later"));
    write ("Fast/fast.xml", programText ("Fast"));
    auto read = std::make_shared<StuckRead>();
    const std::weak_ptr<StuckRead> readInUse (read);

    auto& b = openBrowser();
    b.list->setSynchronous (false);
    b.list->setFileReader (StuckRead::reader (read));
    b.item ({ "User", "Slow" })->selectAlone();
    ASSERT_TRUE (runUntil ([&] { return read->stuckReads == 1; }));

    // The click stops the stuck run without waiting for the read; the folder
    // clicked is listed, and nothing of the run left behind arrives.
    b.item ({ "User", "Fast" })->selectAlone();
    EXPECT_FALSE (read->releasedByWatchdog);
    ASSERT_TRUE (waitForSearch());
    EXPECT_EQ (b.listedLocators(), juce::StringArray ("[User]/Fast/fast.xml"));

    // So does closing the browser during a stuck run.
    b.item ({ "User", "Slow" })->selectAlone();
    ASSERT_TRUE (runUntil ([&] { return read->stuckReads == 2; }));
    browser.reset();
    EXPECT_FALSE (read->releasedByWatchdog);

    // Released, the runs left behind end on their own, touching nothing of
    // the list that is gone.
    read->released.signal();
    read.reset();
    EXPECT_TRUE (runUntil ([&] { return readInUse.expired(); }, 10000));
}

TEST_F (FoundPresetsListTest, DeletingHidesFactoryRowsDeletesFilesAndPassesBankRowsOver)
{
    write ("Keep.xml", programText ("Keep"));
    const auto user = write ("User.xml", programText ("User"));
    write ("Set.xml", testsupport::bankText ({ "In Bank" }));
    const auto fxb = copyFixture ("single.fxb", "single.fxb");
    // A folder where a preset file is expected cannot be deleted as a preset.
    write ("Dir.xml/inside.xml", programText ("Inside"));

    auto& b = openBrowser();
    b.list->startSearch ("");
    ASSERT_TRUE (waitForSearch());
    const auto rows = b.listedLocators();
    std::vector<int> toDelete;
    for (const auto* locator : { "[Fact]/2", "[User]/User.xml", "[UsBk]/Set.xml/1", "[UsFb]/single.fxb/0" })
    {
        ASSERT_TRUE (rows.contains (locator)) << locator;
        toDelete.push_back (rows.indexOf (locator));
    }
    std::vector<PresetDescriptor> fake { { "[User]/Dir.xml", "[User]", "Odd", {}, {}, {}, presetkind::userProgram,
                                           false } };
    b.list->appendRows (fake);
    b.list->refreshRows();
    toDelete.push_back ((int) b.list->getRows().size() - 1);

    b.list->deleteRows (toDelete);
    EXPECT_EQ (AppSettings::getDeletedFactoryPresets (&b.settings), juce::StringArray ("[Fact]/2"));
    EXPECT_FALSE (user.exists());
    EXPECT_FALSE (fxb.exists());
    EXPECT_TRUE (presets().getChildFile ("Set.xml").existsAsFile());
    auto left = b.listedLocators();
    EXPECT_FALSE (left.contains ("[Fact]/2"));
    EXPECT_FALSE (left.contains ("[User]/User.xml"));
    EXPECT_FALSE (left.contains ("[UsFb]/single.fxb/0"));
    EXPECT_TRUE (left.contains ("[UsBk]/Set.xml/1"));
    EXPECT_TRUE (left.contains ("[User]/Dir.xml"));
    // Only the folder is reported, by its preset name.
    EXPECT_EQ (alertText(), "The following files could not be deleted:\nOdd.xml\n");
}

TEST_F (FoundPresetsListTest, DeleteQuestionAnsweredAfterTheBrowserClosedDoesNothing)
{
    const auto user = write ("User.xml", programText ("User"));
    auto& b = openBrowser();
    b.list->browseFolder ("[User]");
    ASSERT_TRUE (waitForSearch());
    b.list->getListBox().selectRow (0);
    b.list->deleteSelected();
    EXPECT_EQ (alertText(), "Are you sure you want to remove the selected preset?");

    browser.reset();
    answer (1);
    EXPECT_TRUE (user.existsAsFile());
}

TEST_F (FoundPresetsListTest, DragDescriptionCopiesFactoryAndBankRowsAndMovesFiles)
{
    write ("Sub/User.xml", programText ("User"));
    write ("Sub/Set.xml", testsupport::bankText ({ "In Bank" }));
    auto& b = openBrowser();
    b.list->startSearch ("");
    ASSERT_TRUE (waitForSearch());
    const auto rows = b.listedLocators();
    juce::SparseSet<int> selected;
    for (const auto* locator : { "[Fact]/1", "[UsBk]/Sub/Set.xml/1", "[User]/Sub/User.xml" })
        selected.addRange ({ rows.indexOf (locator), rows.indexOf (locator) + 1 });

    EXPECT_EQ (b.list->getDragSourceDescription (selected).toString(),
               "[Fact]\n[Fact]/1\ncopy\n[UsBk]/Sub/Set.xml/1\ncopy\n[User]/Sub/User.xml\nmove\n");
    EXPECT_EQ (b.list->getDragSourceDescription ({}).toString(), "");
}

TEST_F (FoundPresetsListTest, ClickingThePreselectedRowLoadsItAgain)
{
    write ("One.xml", programText ("One"));
    write ("Two.xml", programText ("Two"));
    auto& b = openBrowser();
    b.setBounds (0, 0, 500, 300);
    b.item ({ "User" })->selectAlone(); // synchronous: filled at once
    ASSERT_EQ (b.listedLocators(), juce::StringArray ({ "[User]/One.xml", "[User]/Two.xml" }));
    b.list->preselectLocator ("[User]/Two.xml");
    b.list->setLoadOnSelect (true);
    EXPECT_TRUE (b.loader.loads.isEmpty());
    EXPECT_FALSE (b.list->hasNoPreselectedRow());

    const auto rowArea = b.list->getListBox().getRowPosition (1, true);
    testsupport::GuiDriver::click (b.list->getListBox(), rowArea.getCentre());
    EXPECT_EQ (b.loader.loads, juce::StringArray ("[User]/Two.xml"));
    EXPECT_TRUE (b.list->hasNoPreselectedRow());
}
} // namespace
