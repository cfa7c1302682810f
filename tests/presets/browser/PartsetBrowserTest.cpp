/*
 * Tests the partset browser, a tree that lists factory partsets from an XML document followed by
 * user partset files from a data folder. The first fixture builds each browser over test doubles:
 * a file system that can be switched to give empty paths, a loader that records each load as "id
 * locator", and a controller that records close requests and destroys the browser the way the
 * editor frame does. Helpers drive the tree with real mouse and key events, read entries off the
 * root item, and find and answer the modal alert shown before a deletion. The second fixture opens
 * the browser through a real core's editor and compares snapshots of program text, undo history
 * and dirty state, checking that OK keeps loads and hidden entries while Cancel puts them back.
 * Several tests create and remove real files under the home folder and its trash.
 */
#include "presets/browser/PartsetBrowserComponent.h"

#include "core/model/UndoHistory.h"
#include "core/plugin/PluginCore.h"
#include "core/services/AppSettings.h"
#include "core/services/DirtyState.h"
#include "core/services/FileSystem.h"
#include "kiv/EditorBase.h"
#include "kiv/EditorInterfaces.h"
#include "presets/PartsetManager.h"
#include "presets/PresetLoader.h"
#include "presets/PresetManager.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using testsupport::GuiDriver;
using testsupport::runFor;
using testsupport::runUntil;

// The core's file system, or one whose data folder is not available (every
// path it gives is empty).
class TestFileSystem : public filesystem::FileSystem
{
public:
    // When broken, returns an empty path instead of asking the real file system, which is how an
    // unavailable data folder is simulated.
    juce::String dataFolder (const juce::String& sub) const override { return broken ? juce::String() : real.dataFolder (sub); }
    // Always delegates, even when broken, so only the path-producing calls go empty.
    bool isFolder (const juce::String& path) const override { return real.isFolder (path); }
    // Empty when broken, so a locator resolves to no file at all.
    juce::String resolveLocatorPath (const juce::String& locator) const override
    {
        return broken ? juce::String() : real.resolveLocatorPath (locator);
    }
    juce::String folderOfXmlLocator (const juce::String& locator) const override
    {
        return broken ? juce::String() : real.folderOfXmlLocator (locator);
    }

    // The real implementation that each override forwards to; tests also use it directly to find
    // where user files belong.
    filesystem::FileSystemImpl real { {} };
    // Read on every call, so a test can flip it while a browser is open and the next call sees the
    // change.
    bool broken = false;
};

// Records the partsets it is asked to load.
class RecordingLoader : public PresetLoader
{
public:
    // The remaining members return null, false or empty values; only loadPartset records anything.
    PresetManager* getPresetManager() override { return nullptr; }
    PresetNavigator* getPresetNavigator() override { return nullptr; }
    PartsetManager* getPartsetManager() override { return nullptr; }
    DefaultDocument* getDefaultDocument() override { return nullptr; }
    void refreshAfterLoad() override {}
    bool loadPreset (const juce::String&, bool) override { return false; }
    // Appends one line per call and reports success; for example, partset 0 with locator
    // "[FPrt]/2" is recorded as "0 [FPrt]/2".
    bool loadPartset (int partsetId, const juce::String& locator) override
    {
        loads.add (juce::String (partsetId) + " " + locator);
        return true;
    }
    juce::String getPresetText (const juce::String&) override { return {}; }
    void savePresetFile (const juce::String&, juce::String&, const juce::String&, const juce::String&,
                         const juce::String&, const juce::String&) override
    {
    }

    // Loads in call order; tests compare the whole list, so both extra and missing loads fail.
    juce::StringArray loads;
};

// Records how the browser asks to be closed; deletes it as the frame does.
class RecordingController : public PopupDialogController
{
public:
    // Records the request as "which ok" or "which cancel" (which 2 with apply true gives "2 ok"),
    // then destroys the browser from inside its own callback, as the frame would.
    void closePopup (int which, bool apply) override
    {
        closes.add (juce::String (which) + (apply ? " ok" : " cancel"));
        browser.reset();
    }
    // Always allows opening, so no test is refused a popup.
    bool canOpenPopup() override { return true; }

    // Owns the browser under test; assigning a new one in open destroys the previous browser.
    std::unique_ptr<PartsetBrowserComponent> browser;
    juce::StringArray closes;
};

// Builds a factory document with count Partset children named F1 to Fcount; count 2 gives two
// children named F1 and F2, and a count below 1 gives an empty Partsets element.
juce::String factoryDocument (int count)
{
    juce::String text ("<Partsets>");
    for (int n = 1; n <= count; ++n)
        text << "<Partset Name=\"F" << n << "\"><Parameters/></Partset>";
    return text + "</Partsets>";
}

// The current modal component if it is an alert window; null when none is open or the modal is
// something else.
juce::AlertWindow* openAlert()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

juce::String alertMessage()
{
    auto* alert = openAlert();
    // Keeps only the text after the fixed prefix, so tests compare against the browser's question
    // constants; fromFirstOccurrenceOf gives an empty string when the prefix is absent, and so
    // does a missing alert.
    return alert != nullptr ? alert->getDescription().fromFirstOccurrenceOf ("Velmora. ", false, false) : juce::String();
}

// Clicks the alert button whose label equals text, then pumps messages so the alert's callback
// runs. The test fails if no alert is open or no button matches.
void answerAlert (const juce::String& text)
{
    auto* alert = openAlert();
    ASSERT_NE (alert, nullptr);
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
        {
            GuiDriver::click (*button);
            runFor (20);
            return;
        }
    FAIL() << "no button " << text;
}

// Only the root's direct children, cast to the browser's entry type; a child of any other type
// would appear as null.
std::vector<NodePartsetTreeViewItem*> entriesOf (PartsetBrowserComponent& browser)
{
    std::vector<NodePartsetTreeViewItem*> entries;
    auto* root = browser.getRootItem();
    for (int i = 0; i < root->getNumSubItems(); ++i)
        entries.push_back (dynamic_cast<NodePartsetTreeViewItem*> (root->getSubItem (i)));
    return entries;
}

juce::StringArray namesOf (PartsetBrowserComponent& browser)
{
    juce::StringArray names;
    for (auto* entry : entriesOf (browser))
        names.add (entry->getName());
    return names;
}

// The centre of the item's own row (its position includes its open sub-items).
juce::Point<int> centreOf (juce::TreeViewItem& item)
{
    // getItemPosition (true) is relative to the tree and spans the item's open sub-items, so
    // trimming it to the item's own height keeps the centre on the item's row; for the open root
    // this is its title row, not the middle of the list.
    return item.getItemPosition (true).withHeight (item.getItemHeight()).getCentre();
}

void clickItem (PartsetBrowserComponent& browser, juce::TreeViewItem& item, juce::ModifierKeys mods = {})
{
    // Clicks in tree coordinates, then pumps messages so any selection handling queued by the
    // click runs before the test checks.
    GuiDriver::click (browser.getTree(), centreOf (item), mods);
    runFor (10);
}

// Two clicks close together, as the desktop sends a double click.
void doubleClickItem (PartsetBrowserComponent& browser, juce::TreeViewItem& item)
{
    // Raw events go to the window's peer, so the point is converted from tree coordinates to the
    // peer component's coordinates.
    auto& tree = browser.getTree();
    auto& peer = GuiDriver::peerOf (tree);
    const auto at = peer.getComponent().getLocalPoint (&tree, centreOf (item)).toFloat();
    // Event times start 100 seconds ahead of now and step by 50 ms (t, t+50, t+100, t+150), giving
    // two press and release pairs close together.
    const auto time = juce::Time::currentTimeMillis() + 100000;
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    int step = 0;
    for (const auto mods : { left, juce::ModifierKeys(), left, juce::ModifierKeys() })
    {
        // The global modifier state is set to match each event before it is sent: left button down
        // for presses, none for releases.
        juce::ModifierKeys::currentModifiers = mods;
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time + 50 * step++);
    }
    runFor (10);
}

//==============================================================================
// A browser of its own over the test's file system and loader, in a window.
class PartsetBrowserTest : public ::testing::Test
{
protected:
    // Dismisses any leftover alerts, then destroys the browser before its window, and finally
    // restores the static folder revealer that one test replaces.
    ~PartsetBrowserTest() override
    {
        closeAlerts();
        controller.browser.reset();
        window.reset();
        PartsetBrowserComponent::folderRevealer() = originalRevealer;
    }

    // Exits the top modal component with result 0 and pumps messages, up to ten times, so a modal
    // that reopens cannot loop forever.
    static void closeAlerts()
    {
        for (int guard = 0; guard < 10 && juce::Component::getCurrentlyModalComponent() != nullptr; ++guard)
        {
            juce::Component::getCurrentlyModalComponent()->exitModalState (0);
            runFor (20);
        }
    }

    // Creates a browser for the "Looper" kind with the given factory text and hidden locators,
    // partset id 0, and the fixture's controller, loader and file system, then shows it at 240 by
    // 288 in the window. Any previous browser is destroyed by the assignment.
    PartsetBrowserComponent& open (const juce::String& factoryText, const juce::StringArray& deleted = {})
    {
        controller.browser = std::make_unique<PartsetBrowserComponent> (
            PartsetDescriptor ("Looper", "Grain Looper", {}, 110, 70), deleted, factoryText, 0, &controller,
            &loader, &files, nullptr, window.get());
        controller.browser->setBounds (10, 10, 240, 288);
        window->addAndMakeVisible (*controller.browser);
        return *controller.browser;
    }

    // The "Looper" folder under the real "Partsets" data folder; it goes through the real file
    // system, so it stays valid while files is broken.
    juce::File userFolder() const
    {
        return filesystem::fileFromPath (files.real.dataFolder ("Partsets")).getChildFile ("Looper");
    }

    // Creates parent folders as needed (the name may hold a subfolder, as in "sub/d.xml") and
    // writes a minimal partset whose Name attribute is the file name given.
    juce::File addUserFile (const juce::String& name) const
    {
        auto file = userFolder().getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<Partset Name=\"" + name + "\"><Parameters/></Partset>");
        return file;
    }

    // A temporary desktop window gives the browser a peer, so synthesized mouse and key events
    // reach it.
    std::unique_ptr<juce::Component> makeWindow()
    {
        auto w = std::make_unique<juce::Component>();
        w->setSize (300, 320);
        w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        w->setVisible (true);
        return w;
    }

    TestFileSystem files;
    RecordingLoader loader;
    RecordingController controller;
    std::unique_ptr<juce::Component> window = makeWindow();
    // Captured at construction so the destructor can put the hook back after a test replaces it.
    PartsetBrowserComponent::FolderRevealer originalRevealer = PartsetBrowserComponent::folderRevealer();
};

TEST_F (PartsetBrowserTest, FactoryEntriesKeepTheirDocumentNumbersThenUserFilesFollowIgnoringCase)
{
    // Starts from an empty user folder so only the files added below can be listed.
    userFolder().deleteRecursively();
    addUserFile ("b.xml");
    addUserFile ("A.xml");
    // Neither the .txt file nor the file in a subfolder is expected to be listed: only .xml files
    // directly in the kind's folder.
    addUserFile ("c.txt");
    addUserFile ("sub/d.xml");

    // Every child element counts, whatever its name and whether it has one.
    const juce::String factory ("<Partsets><Partset Name=\"One\"/><Partset Name=\"Two\"/><Other Name=\"Three\"/>"
                                "<Partset/><Partset Name=\"Five\"/><Partset Name=\"Six\"/></Partsets>");
    // One listing scenario: factory text, hidden locators, and the factory entries expected before
    // the user entries.
    struct Case
    {
        const char* what;
        juce::String factoryText;
        juce::StringArray deleted;
        std::vector<PartsetBrowserComponent::Entry> factoryEntries;
    };
    // Factory locators number every child by position, so the Other element is 3 and the nameless
    // Partset is 4 with an empty name. Hiding 2 and 5 leaves 1, 3, 4 and 6 with their numbers
    // unchanged, and "[fprt]/5" still hides 5. No or broken factory text gives no factory entries.
    const std::vector<Case> cases {
        { "none hidden", factory, {},
          { { "One", "[FPrt]/1" }, { "Two", "[FPrt]/2" }, { "Three", "[FPrt]/3" }, { "", "[FPrt]/4" },
            { "Five", "[FPrt]/5" }, { "Six", "[FPrt]/6" } } },
        { "2 and 5 hidden, in any letter case", factory, { "[FPrt]/2", "[fprt]/5" },
          { { "One", "[FPrt]/1" }, { "Three", "[FPrt]/3" }, { "", "[FPrt]/4" }, { "Six", "[FPrt]/6" } } },
        { "no factory text", {}, { "[FPrt]/1" }, {} },
        { "not XML", "<Partsets", {}, {} },
    };
    // User names come from file names without the extension, not from the Name attribute, which
    // holds "A.xml". Locators use the "[Part]" prefix plus kind and file name.
    const std::vector<PartsetBrowserComponent::Entry> userEntries { { "A", "[Part]/Looper/A.xml" },
                                                                    { "b", "[Part]/Looper/b.xml" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case opens a fresh browser, replacing the previous one.
        auto& browser = open (c.factoryText, c.deleted);
        auto expected = c.factoryEntries;
        expected.insert (expected.end(), userEntries.begin(), userEntries.end());
        const auto listed = browser.listEntries();
        ASSERT_EQ (listed.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (listed[i].name, expected[i].name) << i;
            EXPECT_EQ (listed[i].locator, expected[i].locator) << i;
        }
        // The tree shows the same entries under the kind's title.
        const auto entries = entriesOf (browser);
        ASSERT_EQ (entries.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ (entries[i]->getLocator(), expected[i].locator);
        // The root item, titled with the kind, is shown above the entries.
        EXPECT_TRUE (browser.getTree().isRootItemVisible());
    }
}

TEST_F (PartsetBrowserTest, LaysOutTheTreeAndButtons)
{
    auto& browser = open (factoryDocument (2));
    // The tree is inset 5 pixels, so 240 - 10 gives a width of 230, and 5 + 248 leaves a 35 pixel
    // strip at the bottom of the 288 pixel height for the buttons.
    EXPECT_EQ (browser.getTree().getBounds(), juce::Rectangle<int> (5, 5, 230, 248));
    // Buttons are 52 by 21; Cancel ends at 183 + 52 = 235, 5 pixels from the right edge, and OK
    // ends at 178, leaving a 5 pixel gap before Cancel.
    EXPECT_EQ (browser.getOkButton().getBounds(), juce::Rectangle<int> (126, 259, 52, 21));
    EXPECT_EQ (browser.getCancelButton().getBounds(), juce::Rectangle<int> (183, 259, 52, 21));
}

TEST_F (PartsetBrowserTest, EachEntryThatBecomesSelectedIsLoadedInRowOrder)
{
    auto& browser = open (factoryDocument (5));
    auto entries = entriesOf (browser);
    // The first click loads row 1; the shift click from row 1 to row 4 then loads rows 2, 3 and 4
    // in order, each prefixed with partset id 0.
    clickItem (browser, *entries[0]);
    clickItem (browser, *entries[0]); // already selected: no second load
    clickItem (browser, *entries[3], juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (loader.loads, juce::StringArray ({ "0 [FPrt]/1", "0 [FPrt]/2", "0 [FPrt]/3", "0 [FPrt]/4" }));

    // Selecting the root loads nothing.
    loader.loads.clear();
    clickItem (browser, *browser.getRootItem());
    EXPECT_TRUE (loader.loads.isEmpty());
}

TEST_F (PartsetBrowserTest, ClosesAsOkOrCancelAsked)
{
    // One way of closing and the single close record it should produce.
    struct Case
    {
        const char* what;
        std::function<void (PartsetBrowserComponent&)> act;
        const char* expected;
    };
    // Double click and Return both count as OK; each case expects exactly one close request.
    const std::vector<Case> cases {
        { "OK", [] (auto& b) { GuiDriver::click (b.getOkButton()); }, "2 ok" },
        { "Cancel", [] (auto& b) { GuiDriver::click (b.getCancelButton()); }, "2 cancel" },
        { "double click", [] (auto& b) { doubleClickItem (b, *entriesOf (b)[1]); }, "2 ok" },
        { "Return",
          [] (auto& b) {
              // Selects an entry first, then presses Return on the browser.
              clickItem (b, *entriesOf (b)[0]);
              GuiDriver::pressKey (b, juce::KeyPress (juce::KeyPress::returnKey));
          },
          "2 ok" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        controller.closes.clear();
        auto& browser = open (factoryDocument (3));
        c.act (browser);
        runFor (10);
        EXPECT_EQ (controller.closes, juce::StringArray (c.expected));
        // The controller destroyed the browser in its close callback.
        EXPECT_EQ (controller.browser, nullptr);
    }
}

TEST_F (PartsetBrowserTest, DeletingAsksFirstThenHidesFactoryEntriesAndTrashesUserFiles)
{
    userFolder().deleteRecursively();
    // The trash folder where this test expects the deleted user file to end up; it is emptied and
    // recreated so the check below finds only this run's file.
    const auto trash = juce::File ("~/.local/share/Trash/files");
    trash.deleteRecursively();
    ASSERT_TRUE (trash.createDirectory());
    const auto user = addUserFile ("Mine.xml");

    auto& browser = open (factoryDocument (3));
    auto entries = entriesOf (browser);
    // Three factory entries from the document plus the one user file.
    ASSERT_EQ (entries.size(), 4u);

    // One entry: the singular question; "No" deletes nothing.
    clickItem (browser, *entries[1]);
    browser.askToDeleteSelection();
    ASSERT_TRUE (runUntil ([] { return openAlert() != nullptr; }));
    EXPECT_EQ (alertMessage(), PartsetBrowserComponent::singleDeleteQuestion);
    answerAlert ("No");
    EXPECT_EQ (namesOf (browser), juce::StringArray ({ "F1", "F2", "F3", "Mine" }));
    EXPECT_TRUE (browser.getDeletedFactoryPartsets().isEmpty());

    // A factory entry and the user file: the plural question; "Yes" deletes both.
    clickItem (browser, *entries[3], juce::ModifierKeys::commandModifier);
    GuiDriver::pressKey (browser, juce::KeyPress (juce::KeyPress::deleteKey));
    ASSERT_TRUE (runUntil ([] { return openAlert() != nullptr; }));
    EXPECT_EQ (alertMessage(), PartsetBrowserComponent::pluralDeleteQuestion);
    answerAlert ("Yes");
    // The factory entry is hidden rather than removed, and the user file is moved to the trash, so
    // both rows are gone.
    EXPECT_EQ (namesOf (browser), juce::StringArray ({ "F1", "F3" }));
    EXPECT_EQ (browser.getDeletedFactoryPartsets(), juce::StringArray ({ "[FPrt]/2" }));
    EXPECT_FALSE (user.exists());
    EXPECT_TRUE (trash.getChildFile ("Mine.xml").existsAsFile());

    // Restoring brings the factory entry back, in the browser's copy only.
    browser.restoreFactoryPartsets();
    EXPECT_EQ (namesOf (browser), juce::StringArray ({ "F1", "F2", "F3" }));
    EXPECT_TRUE (browser.getDeletedFactoryPartsets().isEmpty());
    trash.deleteRecursively();
}

TEST_F (PartsetBrowserTest, AUserFileStaysWhenThereIsNoTrash)
{
    userFolder().deleteRecursively();
    // With both trash folders removed, the user file has nowhere to go.
    juce::File ("~/.local/share/Trash").deleteRecursively();
    juce::File ("~/.Trash").deleteRecursively();
    const auto user = addUserFile ("Kept.xml");
    auto& browser = open ({});
    clickItem (browser, *entriesOf (browser)[0]);
    // Deletes without asking; the file and its row are both expected to remain.
    browser.deleteSelection();
    EXPECT_TRUE (user.existsAsFile());
    EXPECT_EQ (namesOf (browser), juce::StringArray ({ "Kept" }));
}

TEST_F (PartsetBrowserTest, KeysWithoutAnEntrySelectedDoNothing)
{
    auto& browser = open (factoryDocument (2));
    clickItem (browser, *browser.getRootItem());
    // Both keys are expected to be reported as handled even though the selection holds no entry.
    for (const auto key : { juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey })
        EXPECT_TRUE (GuiDriver::pressKey (browser, juce::KeyPress (key)));
    runFor (20);
    // No alert was raised and the browser is still open.
    EXPECT_EQ (openAlert(), nullptr);
    EXPECT_NE (controller.browser, nullptr);
}

TEST_F (PartsetBrowserTest, WithoutADataFolderNoOperationTouchesAnyFolder)
{
    // Files where an empty path would lead: the home folder and the root.
    const auto home = juce::File ("~");
    const auto decoy = home.getChildFile ("Decoy.xml");
    decoy.replaceWithText ("<Partset Name=\"Decoy\"><Parameters/></Partset>");
    const auto trash = juce::File ("~/.local/share/Trash/files");
    ASSERT_TRUE (trash.createDirectory());
    juce::StringArray revealed;
    // Records folders instead of opening them; the fixture's destructor restores the original
    // hook.
    PartsetBrowserComponent::folderRevealer() = [&] (const juce::File& f) { revealed.add (f.getFullPathName()); };

    // From here on every path from the test file system is empty.
    files.broken = true;
    auto& browser = open (factoryDocument (1));
    // No user folder, so only the factory entry is listed.
    EXPECT_TRUE (browser.getUserFolder().isEmpty());
    EXPECT_EQ (namesOf (browser), juce::StringArray ({ "F1" }));

    // A user entry whose locator resolves to nothing is not deleted.
    browser.getRootItem()->addSubItem (new NodePartsetTreeViewItem ("Decoy", "[Part]/Looper/../../../../Decoy.xml",
                                                                    &browser, nullptr));
    // Selects the added entry alone, deselecting any others.
    browser.getRootItem()->getSubItem (1)->setSelected (true, true);
    browser.deleteSelection();
    EXPECT_TRUE (decoy.existsAsFile());

    // With no folder to show, the revealer is never called.
    browser.showDirectory();
    EXPECT_TRUE (revealed.isEmpty());

    // With the data folder, "Show Directory" opens the category's folder.
    files.broken = false;
    userFolder().createDirectory();
    // The same browser now finds the folder, so the folder is looked up when the command runs, not
    // only when the browser opens.
    browser.showDirectory();
    EXPECT_EQ (revealed, juce::StringArray (userFolder().getFullPathName()));
    decoy.deleteFile();
    trash.deleteRecursively();
}

//==============================================================================
// The effect's own editor over a real core: the partset command opens the
// browser through the frame.
class PartsetBrowserFrameTest : public ::testing::Test
{
protected:
    PartsetBrowserFrameTest()
    {
        // Removes the settings file so each test starts with no stored hidden entries.
        AppSettings::getSettingsFileLocation().deleteFile();
        core = std::make_unique<PluginCore>();
        // The core creates the editor; it is cast to the editor base that carries the commands and
        // popups.
        editor.reset (dynamic_cast<EditorBase*> (core->createEditorIfNeeded()));
        window = std::make_unique<juce::Component>();
        window->setSize (editor->getWidth(), editor->getHeight());
        window->addAndMakeVisible (*editor);
        window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window->setVisible (true);
        runFor (30);
    }

    // Dismisses leftover alerts, then destroys the window, then the editor, then the core that
    // created it.
    ~PartsetBrowserFrameTest() override
    {
        for (int guard = 0; guard < 10 && juce::Component::getCurrentlyModalComponent() != nullptr; ++guard)
        {
            juce::Component::getCurrentlyModalComponent()->exitModalState (0);
            runFor (20);
        }
        window.reset();
        editor.reset();
        core.reset();
    }

    // Null when the editor has no partset browser open, for example after OK or Cancel.
    PartsetBrowserComponent* browser() const
    {
        return dynamic_cast<PartsetBrowserComponent*> (editor->getPartsetBrowser());
    }

    // Sends the open command for the partset id and pumps messages; throws if no browser appeared,
    // so tests never dereference null.
    PartsetBrowserComponent& openBrowser (int partsetId)
    {
        editor->handleCommand (EditorBase::commandOpenPartsets, partsetId);
        runFor (10);
        if (browser() == nullptr)
            throw std::logic_error ("no partset browser");
        return *browser();
    }

    // Program text, undo step count, undo position and dirty flag, compared field by field.
    struct Snapshot
    {
        juce::String program;
        int steps = 0;
        int position = 0;
        bool dirty = false;

        bool operator== (const Snapshot& o) const
        {
            return program == o.program && steps == o.steps && position == o.position && dirty == o.dirty;
        }
    };

    Snapshot snapshot() const
    {
        return { core->getPresetManager()->getProgramText (true), core->getUndoHistory()->getNumSteps(),
                 core->getUndoHistory()->getPosition(), core->getDirtyState()->isDirty() };
    }

    // One undo step of an edit made before the browser opens.
    void editOnce()
    {
        auto* history = core->getUndoHistory();
        const int steps = history->getNumSteps();
        core->getPresetManager()->loadPartsetByLocator (core->getPartsetManager()->getDescriptor (3), "[FPrt]/2",
                                                        core->getPartsetManager()->getFactoryPartsetsText ("Distortion"));
        ASSERT_EQ (history->getNumSteps(), steps + 1);
    }

    // Three plain clicks, each replacing the selection, so each is a separate load.
    void selectThree (PartsetBrowserComponent& b)
    {
        auto entries = entriesOf (b);
        ASSERT_GE (entries.size(), 3u);
        for (int i : { 0, 1, 2 })
            clickItem (b, *entries[(size_t) i]);
    }

    std::unique_ptr<PluginCore> core;
    std::unique_ptr<EditorBase> editor;
    std::unique_ptr<juce::Component> window;
};

TEST_F (PartsetBrowserFrameTest, OpensOnTheMainPanelWithTheKindsFactoryPartsets)
{
    auto& b = openBrowser (0);
    EXPECT_EQ (b.getParentComponent(), (juce::Component*) editor->findWidget (EditorBase::mainPanelId));
    // The browser keeps its own 240 by 288 size when placed on the main panel.
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (110, 70, 240, 288));
    EXPECT_EQ (b.getPartsetId(), 0);
    EXPECT_EQ (b.getDescriptor().getName(), "Looper");
    EXPECT_GE (entriesOf (b).size(), 3u);
    EXPECT_EQ (entriesOf (b)[0]->getLocator(), "[FPrt]/1");
}

TEST_F (PartsetBrowserFrameTest, CancelAfterThreeSelectionsPutsEverythingBack)
{
    // Runs clean first, then after an edit made on the state the first Cancel left.
    for (const bool editedBefore : { false, true })
    {
        SCOPED_TRACE (editedBefore ? "edited before" : "clean");
        if (editedBefore)
            editOnce();
        const auto before = snapshot();
        auto& b = openBrowser (0);
        selectThree (b);
        const auto during = snapshot();
        EXPECT_NE (during.program, before.program);
        // Each of the three loads added one undo step and marked the state dirty.
        EXPECT_EQ (during.steps, before.steps + 3);
        EXPECT_TRUE (during.dirty);

        GuiDriver::click (b.getCancelButton());
        runFor (10);
        EXPECT_EQ (browser(), nullptr);
        const auto after = snapshot();
        // Cancel restores program text, step count, undo position and dirty flag to their values
        // from before opening.
        EXPECT_EQ (after.program, before.program);
        EXPECT_EQ (after.steps, before.steps);
        EXPECT_EQ (after.position, before.position);
        EXPECT_EQ (after.dirty, before.dirty);
    }
}

TEST_F (PartsetBrowserFrameTest, OkKeepsThreeUndoStepsAndTheHiddenFactoryEntries)
{
    const auto before = snapshot();
    auto& b = openBrowser (0);
    selectThree (b);
    const auto selected = snapshot();
    b.deleteSelection(); // hides [FPrt]/3, the one selected last
    GuiDriver::click (b.getOkButton());
    runFor (10);
    EXPECT_EQ (browser(), nullptr);
    // Deleting an entry changes none of the snapshot fields, so OK leaves exactly the state after
    // the selections.
    EXPECT_TRUE (snapshot() == selected);
    EXPECT_EQ (core->getUndoHistory()->getNumSteps(), before.steps + 3);
    // OK wrote the browser's hidden entry into the partset manager.
    EXPECT_EQ (core->getPartsetManager()->getDeletedFactoryPartsets ("Looper"), juce::StringArray ({ "[FPrt]/3" }));

    // The next browser of the category hides it; undo walks back the three steps.
    auto& again = openBrowser (0);
    for (auto* entry : entriesOf (again))
        EXPECT_NE (entry->getLocator(), "[FPrt]/3");
    GuiDriver::click (again.getCancelButton());
    runFor (10);
    // Undoing the three load steps brings back the program from before the browser opened.
    for (int i = 0; i < 3; ++i)
        core->getUndoHistory()->undo();
    EXPECT_EQ (core->getPresetManager()->getProgramText (true), before.program);
}

TEST_F (PartsetBrowserFrameTest, CancelForgetsHiddenFactoryEntries)
{
    auto& b = openBrowser (0);
    clickItem (b, *entriesOf (b)[0]);
    b.deleteSelection();
    EXPECT_EQ (b.getDeletedFactoryPartsets().size(), 1);
    GuiDriver::click (b.getCancelButton());
    runFor (10);
    // Hidden entries changed only in the browser are dropped on Cancel.
    EXPECT_TRUE (core->getPartsetManager()->getDeletedFactoryPartsets ("Looper").isEmpty());
}

// Another instance on the same settings changes the category's deleted list
// while the browser is open: OK applies only what this browser changed, so
// the other instance's deletion stays, whichever instance closes first.
TEST_F (PartsetBrowserFrameTest, OkKeepsWhatAnotherInstanceChangedMeanwhile)
{
    for (const bool restoring : { false, true })
    {
        SCOPED_TRACE (restoring ? "restore factory partsets" : "delete one");
        // This core starts with [FPrt]/1 hidden, so the browser opens without it.
        core->getPartsetManager()->changeDeletedFactoryPartsets ("Looper", { "[FPrt]/1" }, {});
        auto other = std::make_unique<PluginCore>();
        auto& b = openBrowser (0);
        // A second core hides [FPrt]/5 while the browser is open.
        other->getPartsetManager()->changeDeletedFactoryPartsets ("Looper", { "[FPrt]/5" }, {});
        if (restoring)
        {
            b.restoreFactoryPartsets();
        }
        else
        {
            // With [FPrt]/1 hidden, row 1 is [FPrt]/3.
            clickItem (b, *entriesOf (b)[1]); // [FPrt]/3
            b.deleteSelection();
        }
        GuiDriver::click (b.getOkButton());
        runFor (10);
        other.reset();

        // Restoring removes only [FPrt]/1, which this browser saw, leaving the other core's
        // [FPrt]/5; deleting adds [FPrt]/3 after both existing entries.
        const auto expected = restoring ? juce::StringArray ({ "[FPrt]/5" })
                                        : juce::StringArray ({ "[FPrt]/1", "[FPrt]/5", "[FPrt]/3" });
        EXPECT_EQ (core->getPartsetManager()->getDeletedFactoryPartsets ("Looper"), expected);
        // Reads the settings file back, so the merged list must also have been stored.
        const auto stored = AppSettings::openSettingsFileAt (AppSettings::getSettingsFileLocation(), {});
        EXPECT_EQ (AppSettings::getDeletedFactoryPartsets (stored.get(), "Looper"), expected);
        // Clears the list so the next round starts empty.
        core->getPartsetManager()->setDeletedFactoryPartsets ("Looper", {});
    }
}

TEST_F (PartsetBrowserFrameTest, AnAnswerAfterTheBrowserClosedDoesNothing)
{
    // A user file in the real data folder, so the last row is Mine.
    const auto folder = filesystem::fileFromPath (core->getFileSystem()->dataFolder ("Partsets")).getChildFile ("Looper");
    const auto user = folder.getChildFile ("Mine.xml");
    user.replaceWithText ("<Partset Name=\"Mine\"><Parameters/></Partset>");
    const auto trash = juce::File ("~/.local/share/Trash/files");
    ASSERT_TRUE (trash.createDirectory());

    for (const auto* how : { "Cancel by the core", "OK by the core" })
    {
        SCOPED_TRACE (how);
        auto& b = openBrowser (0);
        auto entries = entriesOf (b);
        clickItem (b, *entries[0]);
        // Selects the first factory entry and the user file, so the question covers both kinds.
        clickItem (b, *entries.back(), juce::ModifierKeys::commandModifier);
        b.askToDeleteSelection();
        ASSERT_TRUE (runUntil ([] { return openAlert() != nullptr; }));

        // The core closes the browsers, as on a host state restore.
        editor->closePopup (EditorBase::allPopups, juce::String (how).contains ("OK"));
        EXPECT_EQ (browser(), nullptr);
        // Answering after the close is expected to delete nothing: the file stays and no factory
        // entry is hidden, even after OK.
        answerAlert ("Yes");
        EXPECT_TRUE (user.existsAsFile());
        EXPECT_TRUE (core->getPartsetManager()->getDeletedFactoryPartsets ("Looper").isEmpty());
    }
    trash.deleteRecursively();
}

// Adds one user file so both kinds of entry appear, selects the second row, then saves images of
// the browser alone and of the whole editor.
TEST_F (PartsetBrowserFrameTest, Screenshot)
{
    const auto folder = filesystem::fileFromPath (core->getFileSystem()->dataFolder ("Partsets")).getChildFile ("Looper");
    folder.getChildFile ("My Stutter.xml").replaceWithText ("<Partset Name=\"My Stutter\"><Parameters/></Partset>");
    auto& b = openBrowser (0);
    clickItem (b, *entriesOf (b)[1]);
    runFor (30);
    EXPECT_TRUE (GuiDriver::saveScreenshot (b, testsupport::screenshotFolder().getChildFile ("partset-browser.png")));
    EXPECT_TRUE (GuiDriver::saveScreenshot (*editor, testsupport::screenshotFolder().getChildFile ("partset-browser-in-editor.png")));
}
} // namespace
