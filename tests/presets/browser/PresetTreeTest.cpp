/*
 * Tests of the preset browser's tree, run through a fixture that writes presets under its presets
 * folder, opens a fake browser in a given mode, and types names or answers the modal alerts the
 * tree raises. The cases cover the folder and category name checks, the top-level items per mode,
 * and what selecting an item lists. They also cover creating, renaming and deleting folders and
 * categories, moving and copying dropped presets, which items accept a drop, and answers that come
 * after the browser closed. Small helpers snapshot folder contents and temporary drop folders, so
 * a case can compare the disk before and after.
 */
#include "BrowserFixture.h"

#include "presets/browser/FolderNameValidators.h"
#include "presets/browser/PresetMover.h"

#include <functional>

using namespace browsertest;
using testsupport::programText;

namespace
{
using PresetTreeTest = BrowserTest;

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (file.getFileName());
    // Sorted case-sensitively, so the expected lists put upper case first, then "_", then lower
    // case, as in "Pad.xml", "_x.xml", "a.b.xml" in the drop test.
    names.sort (false);
    return names;
}

// Every file and folder below the folder, as paths relative to it.
juce::StringArray everythingBelow (const juce::File& folder)
{
    juce::StringArray names;
    // Recursive and without hidden entries; sorted so that two snapshots of an unchanged tree
    // compare equal whatever order the file system lists them in.
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles,
                                                   true))
        names.add (file.getRelativePathFrom (folder));
    names.sort (false);
    return names;
}

juce::StringArray temporaryDropFolders()
{
    juce::StringArray found;
    // Only direct children of the two temporary roots that match the drop-folder pattern, as full
    // paths, so a snapshot from before a drop can be compared with one from after.
    for (const auto* base : { "/var/tmp", "/tmp" })
        for (const auto& f : juce::File (base).findChildFiles (juce::File::findDirectories, false, "velmora-drop-*"))
            found.add (f.getFullPathName());
    return found;
}

// Whether every drop folder there is now was there before. The test processes
// that run side by side share the temporary folders: another one's drop may
// hold a folder for a moment, so this waits up to two seconds for it to go.
bool noDropFolderLeftBesides (const juce::StringArray& before)
{
    for (int attempt = 0; attempt < 40; ++attempt)
    {
        bool onlyOld = true;
        // A folder missing from the earlier snapshot fails this attempt; folders that have since
        // gone do no harm, since only new ones count.
        for (const auto& folder : temporaryDropFolders())
            onlyOld = onlyOld && before.contains (folder);
        if (onlyOld)
            return true;
        juce::Thread::sleep (50);
    }
    return false;
}

TEST_F (PresetTreeTest, NameValidatorsRefuseEmptyExistingAndUnsafeNames)
{
    write ("Drums/kick.xml", programText ("Kick"));
    write ("Notes.txt", "not a folder");
    // Full path of the presets folder, where "Drums" exists as a folder and "Notes.txt" as a file.
    const auto parent = presets().getFullPathName();
    const juce::StringArray categories { "Delay", "Drums" };
    const juce::String invalid = foldernames::invalidLetters, folderExists = foldernames::folderExists,
                       categoryExists = foldernames::categoryExists;

    // One name and the message each of the four checks must give for it; an empty message means
    // the name is accepted.
    struct Case
    {
        const char* name;
        juce::String newFolder, renamedFolder, newCategory, renamedCategory;
    };
    // "Notes.txt" is refused as a folder because a file of that name exists, yet is a valid
    // category; "x,y" is refused only as a category, and a comma is what joins the stored category
    // list, as the "PresetCategories" value in the category test shows.
    const Case cases[] = {
        { "Pads", "", "", "", "" },
        { "", "Please specify a name for this folder.", "Please specify a new name for this folder.",
          "Please specify a name for this category.", "Please specify a new name for this category." },
        { "Drums", folderExists, folderExists, categoryExists, categoryExists },
        // Folder names are told apart by case on this file system; categories are not.
        { "drums", "", "", categoryExists, categoryExists },
        { "Notes.txt", folderExists, folderExists, "", "" },
        { "a/b", invalid, invalid, "", "" },
        { "a\\b", invalid, invalid, "", "" },
        { "..", invalid, invalid, "", "" },
        { "x,y", "", "", invalid, invalid },
        // Its own name: the rename dialogs close without change.
        { "Old", "", "", "", "" },
        { "Delay", "", "", categoryExists, "" },
        { "delay", "", "", categoryExists, categoryExists },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (foldernames::checkNewFolder (parent, c.name), c.newFolder);
        // The folder being renamed is "Old" and the category being renamed is "Delay", so "Delay"
        // passes the category rename as its own name, while "delay" is still refused there.
        EXPECT_EQ (foldernames::checkRenamedFolder ("Old", parent, c.name), c.renamedFolder);
        EXPECT_EQ (foldernames::checkNewCategory (categories, c.name), c.newCategory);
        EXPECT_EQ (foldernames::checkRenamedCategory ("Delay", categories, c.name), c.renamedCategory);
    }
}

TEST_F (PresetTreeTest, TopLevelItemsFollowTheModeAndTheHostBank)
{
    struct Case
    {
        int mode;
        const char* hostBank;
        juce::StringArray items;
    };
    // A one-program bank, passed as the host bank only when a case's hostBank is not empty; the
    // text of hostBank itself is never used.
    const auto bank = testsupport::bankText ({ "Host One" });
    // Save mode leaves out Factory and Categories; Bank appears, just before User, only when a
    // host bank is given.
    const Case cases[] = {
        { presetbrowsermode::load, "", { "Factory", "User", "Categories" } },
        { presetbrowsermode::midiList, "bank", { "Factory", "Bank", "User", "Categories" } },
        { presetbrowsermode::save, "", { "User" } },
        { presetbrowsermode::save, "bank", { "Bank", "User" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        auto& b = openBrowser (c.mode, juce::String (c.hostBank).isNotEmpty() ? bank : juce::String());
        EXPECT_EQ (b.subItemNames ({}), c.items);
    }
}

TEST_F (PresetTreeTest, SelectingItemsListsTheirPresets)
{
    // The Tags attribute puts this preset in the "Delay" category; it sits one folder deeper than
    // d.xml.
    write ("Drums/Kicks/k.xml", programText ("Kick", " Tags=\"Delay\""));
    write ("Drums/d.xml", programText ("Snare"));
    AppSettings::setPresetCategories (&settings, { "Delay" });
    // Marks factory program 1 as deleted, so the Factory item lists only "[Fact]/2".
    AppSettings::setDeletedFactoryPresets (&settings, { "[Fact]/1" });
    auto& b = openBrowser (presetbrowsermode::load, testsupport::bankText ({ "Host One" }));

    struct Case
    {
        juce::StringArray path;
        juce::StringArray listed;
    };
    // A folder lists only the presets directly in it: Drums shows d.xml but not Kicks/k.xml. The
    // Categories item itself lists nothing.
    const Case cases[] = {
        { { "Factory" }, { "[Fact]/2" } },
        { { "Bank" }, { "[BkCk]/1" } },
        { { "User", "Drums" }, { "[User]/Drums/d.xml" } },
        // A category lists what a search for its name finds.
        { { "Categories", "Delay" }, { "[User]/Drums/Kicks/k.xml" } },
        { { "Categories" }, {} },
    };
    // Every case runs twice, once with the list filled at once and once on its background thread;
    // waitForSearch must succeed before the list is read.
    for (const bool synchronous : { true, false })
    {
        b.list->setSynchronous (synchronous);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.path.joinIntoString ("/") + (synchronous ? " at once" : " on the thread"));
            b.item (c.path)->selectAlone();
            ASSERT_TRUE (waitForSearch());
            EXPECT_EQ (b.listedLocators(), c.listed);
        }
    }

    // A folder gains a sub-folder outside the program: shown once its parent was reopened.
    auto* kicks = b.item ({ "User", "Drums", "Kicks" });
    // Kicks starts with no sub-folder, so it must report no sub-items.
    EXPECT_FALSE (kicks->mightContainSubItems());
    ASSERT_TRUE (presets().getChildFile ("Drums/Kicks/Deep").createDirectory());
    // The folder was made outside the browser, so the parent is reopened before Kicks is asked
    // again.
    b.item ({ "User", "Drums" })->reopen();
    EXPECT_TRUE (b.item ({ "User", "Drums", "Kicks" })->mightContainSubItems());

    // Path selection opens the items along the way.
    b.root->selectPath (juce::StringArray { "[User]", "Drums", "Kicks", "Deep" }, 0);
    ASSERT_NE (b.tree.getSelectedItem (0), nullptr);
    EXPECT_EQ (static_cast<PresetTreeViewItem*> (b.tree.getSelectedItem (0))->getLocator(),
               "[User]/Drums/Kicks/Deep");
}

TEST_F (PresetTreeTest, FoldersAreCreatedRenamedAndDeleted)
{
    write ("Drums/d.xml", programText ("Snare"));
    // Deleted folders go to the trash (checked below), so the trash's files folder must exist
    // first.
    ASSERT_TRUE (juce::File ("~/.local/share/Trash/files").createDirectory());
    auto& b = openBrowser();

    b.item ({ "User", "Drums" })->menuItemChosen (PresetTreeViewItem::newFolder);
    enterName ("a/b");
    EXPECT_EQ (alertText(), foldernames::invalidLetters);
    answer (1);
    ASSERT_NE (currentNameDialog(), nullptr); // still open
    // Leading and trailing spaces are dropped: "  Kicks " creates "Kicks".
    enterName ("  Kicks ");
    EXPECT_TRUE (presets().getChildFile ("Drums/Kicks").isDirectory());
    EXPECT_EQ (b.subItemNames ({ "User", "Drums" }), juce::StringArray ("Kicks"));

    // Renaming keeps the folder selected under its new name, as the locator check shows.
    b.item ({ "User", "Drums", "Kicks" })->menuItemChosen (PresetTreeViewItem::renameFolder);
    enterName ("Snares");
    EXPECT_TRUE (presets().getChildFile ("Drums/Snares").isDirectory());
    EXPECT_FALSE (presets().getChildFile ("Drums/Kicks").exists());
    ASSERT_NE (b.tree.getSelectedItem (0), nullptr);
    EXPECT_EQ (static_cast<PresetTreeViewItem*> (b.tree.getSelectedItem (0))->getLocator(), "[User]/Drums/Snares");

    b.item ({ "User", "Drums" })->menuItemChosen (PresetTreeViewItem::deleteFolderItem);
    EXPECT_EQ (alertText(), "Would you like to delete this folder and all of its contents?");
    // Answer 0 declines and the folder stays; answer 1 below confirms, and the folder with d.xml
    // ends up in the trash.
    answer (0);
    EXPECT_TRUE (presets().getChildFile ("Drums").isDirectory());
    b.item ({ "User", "Drums" })->menuItemChosen (PresetTreeViewItem::deleteFolderItem);
    answer (1);
    EXPECT_FALSE (presets().getChildFile ("Drums").exists());
    EXPECT_TRUE (juce::File ("~/.local/share/Trash/files/Drums/d.xml").existsAsFile());
    EXPECT_EQ (b.subItemNames ({ "User" }), juce::StringArray());
}

TEST_F (PresetTreeTest, CategoriesAreAddedRenamedAndDeleted)
{
    AppSettings::setPresetCategories (&settings, { "Delay", "Gate" });
    auto& b = openBrowser();

    b.item ({ "Categories" })->menuItemChosen (PresetTreeViewItem::newCategory);
    // Refused for its comma; then "delay" is refused against "Delay" regardless of case. Each
    // alert is dismissed with 1 and the dialog takes the next name.
    enterName ("x,y");
    EXPECT_EQ (alertText(), foldernames::invalidLetters);
    answer (1);
    enterName ("delay");
    EXPECT_EQ (alertText(), foldernames::categoryExists);
    answer (1);
    enterName ("Echo");
    // The category list stays sorted: Echo lands between Delay and Gate, and after the rename
    // Ambient comes first.
    EXPECT_EQ (b.subItemNames ({ "Categories" }), juce::StringArray ({ "Delay", "Echo", "Gate" }));

    b.item ({ "Categories", "Echo" })->menuItemChosen (PresetTreeViewItem::renameCategory);
    enterName ("Ambient");
    EXPECT_EQ (AppSettings::getPresetCategories (&settings), juce::StringArray ({ "Ambient", "Delay", "Gate" }));
    EXPECT_EQ (static_cast<PresetTreeViewItem*> (b.tree.getSelectedItem (0))->getName(), "Ambient");

    // Entries that differ only in case all go.
    settings.setValue ("PresetCategories", "Delay,Gate,gate");
    b.item ({ "Categories" })->reopen();
    b.item ({ "Categories", "Gate" })->menuItemChosen (PresetTreeViewItem::deleteCategoryItem);
    EXPECT_EQ (alertText(), "Would you like to delete this category?");
    answer (1);
    EXPECT_EQ (AppSettings::getPresetCategories (&settings), juce::StringArray ("Delay"));
    // With the category gone, the selection falls back to the Categories item.
    EXPECT_EQ (static_cast<PresetTreeViewItem*> (b.tree.getSelectedItem (0))->getName(), "Categories");
}

TEST_F (PresetTreeTest, DroppedPresetsAreMovedOrCopied)
{
    // Drop folders already present, possibly from test processes running alongside, so only new
    // ones count later.
    const auto before = temporaryDropFolders();
    write ("Src/Lead.xml", programText ("Lead"));
    write ("Src/Pad.xml", programText ("Pad", " Notes=\"new\""));
    write ("Src/Bass.xml", programText ("Bass"));
    // Program names with path parts, an empty one and a dotted one; the bank's bytes are kept to
    // prove that copying out of it leaves the file unchanged.
    const auto bank = write ("Src/Set.xml", testsupport::bankText ({ "../../evil", "", "a.b", "..\\x" }));
    const auto bankBytes = bank.loadFileAsString();
    write ("Dst/Pad.xml", programText ("Pad", " Notes=\"old\""));
    write ("Dst/a.xml", programText ("a"));
    auto& b = openBrowser();
    b.item ({ "User", "Src" })->selectAlone();
    // A drop description is the source folder's locator on the first line, then a locator line and
    // a "move" or "copy" line per preset; shift turns a move into a copy.
    const auto drop = [&] (const juce::String& lines, bool shift) {
        b.item ({ "User", "Dst" })->dropPresets ("[User]/Src\n" + lines, shift);
    };

    drop ("[User]/Src/Lead.xml\nmove\n", false);
    EXPECT_FALSE (presets().getChildFile ("Src/Lead.xml").exists());
    EXPECT_TRUE (presets().getChildFile ("Dst/Lead.xml").existsAsFile());
    EXPECT_FALSE (b.listedLocators().contains ("[User]/Src/Lead.xml"));

    drop ("[User]/Src/Bass.xml\nmove\n", true); // Shift: copied
    EXPECT_TRUE (presets().getChildFile ("Src/Bass.xml").existsAsFile());
    EXPECT_TRUE (presets().getChildFile ("Dst/Bass.xml").existsAsFile());
    EXPECT_TRUE (b.listedLocators().contains ("[User]/Src/Bass.xml"));

    drop ("[User]/Src/Pad.xml\nmove\n", false);
    EXPECT_EQ (alertText(), "The preset Pad.xml already exists. Do you want to replace it?");
    answer (0);
    EXPECT_TRUE (presets().getChildFile ("Src/Pad.xml").existsAsFile());
    EXPECT_TRUE (presets().getChildFile ("Dst/Pad.xml").loadFileAsString().contains ("old"));
    drop ("[User]/Src/Pad.xml\nmove\n", false);
    answer (1);
    EXPECT_FALSE (presets().getChildFile ("Src/Pad.xml").exists());
    EXPECT_TRUE (presets().getChildFile ("Dst/Pad.xml").loadFileAsString().contains ("new"));

    // Bank programs and factory programs go through a file named after the
    // program, which never leaves the target folder.
    drop ("[UsBk]/Src/Set.xml/1\ncopy\n[UsBk]/Src/Set.xml/2\ncopy\n[UsBk]/Src/Set.xml/3\ncopy\n"
          "[UsBk]/Src/Set.xml/4\ncopy\n[Fact]/1\ncopy\n",
          false);
    // "a.b" keeps its dot and does not replace "a.xml".
    EXPECT_EQ (alertText(), "");
    // "../../evil" becomes "_.._evil.xml", "..\x" becomes "_x.xml", the empty name becomes
    // "untitled preset.xml", "a.b" becomes "a.b.xml", and factory program 1 becomes "Fact
    // One.xml".
    EXPECT_EQ (namesIn (presets().getChildFile ("Dst")),
               juce::StringArray ({ "Bass.xml", "Fact One.xml", "Lead.xml", "Pad.xml", "_.._evil.xml", "_x.xml",
                                    "a.b.xml", "a.xml", "untitled preset.xml" }));
    // a.xml still holds program "a", so no bank program overwrote it.
    EXPECT_TRUE (presets().getChildFile ("Dst/a.xml").loadFileAsString().contains ("Name=\"a\""));
    EXPECT_EQ (bank.loadFileAsString(), bankBytes);
    // Nothing was written outside the presets folder: the root holds only the presets tree plus
    // its two parent folders.
    EXPECT_EQ (everythingBelow (root()).size(), everythingBelow (presets()).size() + 2); // "Velmora", "Velmora/Presets"
    EXPECT_FALSE (root().getParentDirectory().getChildFile ("evil.xml").exists());
    // Every temporary drop folder made by these drops has been removed.
    EXPECT_TRUE (noDropFolderLeftBesides (before));

    // A selection from several folders dropped on one of them: the presets
    // already there stay as they are, without a question.
    write ("Src/Solo.xml", programText ("Solo"));
    // Dst/a.xml is dropped on its own folder: it is skipped without an overwrite question, while
    // Solo.xml still moves.
    drop ("[User]/Src/Solo.xml\nmove\n[User]/Dst/a.xml\nmove\n", false);
    EXPECT_EQ (alertText(), "");
    EXPECT_TRUE (presets().getChildFile ("Dst/a.xml").loadFileAsString().contains ("Name=\"a\""));
    EXPECT_TRUE (presets().getChildFile ("Dst/Solo.xml").existsAsFile());
    EXPECT_FALSE (presets().getChildFile ("Src/Solo.xml").exists());

    // A preset that cannot be opened is reported, and the drop goes on.
    write ("Src/Last.xml", programText ("Last"));
    // The bank Nothing.xml does not exist; the failure is reported once, and after the answer the
    // next preset, Last.xml, is still moved.
    drop ("[UsBk]/Src/Nothing.xml/1\ncopy\n[User]/Src/Last.xml\nmove\n", false);
    EXPECT_EQ (alertText(), "The preset could not be opened, so it could not be copied.");
    answer (1);
    EXPECT_TRUE (presets().getChildFile ("Dst/Last.xml").existsAsFile());
}

TEST_F (PresetTreeTest, DropTargetsAreUserFoldersOtherThanTheSource)
{
    write ("Src/Lead.xml", programText ("Lead"));
    write ("Dst/x.xml", programText ("x"));
    auto& b = openBrowser();
    const juce::String description ("[User]/Src\n[User]/Src/Lead.xml\nmove\n");
    // A drag from Src carrying Lead.xml; no source component is needed for the check.
    juce::DragAndDropTarget::SourceDetails details (description, nullptr, {});
    // The User root and other user folders accept it, while the source folder itself and the
    // Factory and Categories items refuse.
    EXPECT_TRUE (b.item ({ "User" })->isInterestedInDragSource (details));
    EXPECT_TRUE (b.item ({ "User", "Dst" })->isInterestedInDragSource (details));
    EXPECT_FALSE (b.item ({ "User", "Src" })->isInterestedInDragSource (details));
    for (const auto* other : { "Factory", "Categories" })
        EXPECT_FALSE (b.item ({ other })->isInterestedInDragSource (details)) << other;
}

// Each question or dialog of the tree, opened and then answered after the
// browser was closed: the answer does nothing.
TEST_F (PresetTreeTest, AnswersAfterTheBrowserClosedDoNothing)
{
    struct Case
    {
        const char* name;
        std::function<void (FakeBrowser&)> open;
        std::function<void()> answer;
    };
    // Answer 1 is the confirming button in each question these cases open.
    const auto yes = [] { answer (1); };
    const Case cases[] = {
        { "delete folder", [] (FakeBrowser& b) { b.item ({ "User", "Dst" })->menuItemChosen (PresetTreeViewItem::deleteFolderItem); }, yes },
        { "delete category", [] (FakeBrowser& b) { b.item ({ "Categories", "Delay" })->menuItemChosen (PresetTreeViewItem::deleteCategoryItem); }, yes },
        { "new folder", [] (FakeBrowser& b) { b.item ({ "User" })->menuItemChosen (PresetTreeViewItem::newFolder); },
          [] { enterName ("New"); } },
        { "rename folder", [] (FakeBrowser& b) { b.item ({ "User", "Dst" })->menuItemChosen (PresetTreeViewItem::renameFolder); },
          [] { enterName ("Renamed"); } },
        { "new category", [] (FakeBrowser& b) { b.item ({ "Categories" })->menuItemChosen (PresetTreeViewItem::newCategory); },
          [] { enterName ("New"); } },
        { "rename category", [] (FakeBrowser& b) { b.item ({ "Categories", "Delay" })->menuItemChosen (PresetTreeViewItem::renameCategory); },
          [] { enterName ("Renamed"); } },
        { "overwrite", [] (FakeBrowser& b) { b.item ({ "User", "Dst" })->dropPresets ("[User]/Src\n[User]/Src/Pad.xml\nmove\n[User]/Src/Lead.xml\nmove\n", false); }, yes },
        { "drop message", [] (FakeBrowser& b) { b.item ({ "User", "Dst" })->dropPresets ("[User]/Src\n[UsBk]/Src/None.xml/1\ncopy\n[User]/Src/Lead.xml\nmove\n", false); }, yes },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case sets the fixture up and tears it down itself, so every case starts from fresh
        // files and settings.
        SetUp();
        write ("Src/Pad.xml", programText ("Pad", " Notes=\"new\""));
        write ("Src/Lead.xml", programText ("Lead"));
        write ("Dst/Pad.xml", programText ("Pad", " Notes=\"old\""));
        AppSettings::setPresetCategories (&settings, { "Delay" });
        // Snapshots of the files and the raw category setting, compared after the late answer.
        const auto files = everythingBelow (root());
        const auto categories = settings.getValue ("PresetCategories");

        c.open (openBrowser());
        // The case must leave a modal question or dialog open, or the late answer would test
        // nothing.
        ASSERT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);
        browser.reset();
        c.answer();
        // Lets any callback posted by the answer run before the checks.
        runFor (50);
        // Neither files nor categories changed, and no modal component is left behind.
        EXPECT_EQ (everythingBelow (root()), files);
        EXPECT_EQ (settings.getValue ("PresetCategories"), categories);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        TearDown();
    }
}
} // namespace
