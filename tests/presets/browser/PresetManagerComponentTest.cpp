// The preset browser window over a plug-in core (with the small test process)
// and a user library in the test's temporary home, on the virtual display.
#include "core/plugin/FakeProcess.h"
#include "core/plugin/PluginCore.h"
#include "core/services/AppSettings.h"
#include "core/services/FileSystem.h"
#include "kiv/ImageTable.h"
#include "kiv/KivModalDialogWindow.h"
#include "kiv/KivTreeView.h"
#include "kiv/ToolkitImages.h"
#include "presets/PresetManager.h"
#include "presets/browser/FoundPresetsList.h"
#include "presets/browser/MIDIProgramsListBox.h"
#include "presets/browser/PresetManagerComponent.h"
#include "presets/browser/PresetTreeViewItem.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// Whether a thread of this process goes by the name (the search thread's is
// "PresetSearch").
bool hasThreadNamed (const juce::String& name)
{
    // Each thread has a directory under /proc/self/task whose comm file holds its name followed by
    // a newline, hence trim(); where /proc is absent no directories are found and the answer is
    // false.
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == name)
            return true;
    return false;
}

using testsupport::GuiDriver;
using testsupport::runFor;
using testsupport::runUntil;

// The extra text is pasted inside the opening tag as it stands, so it must begin with a space;
// program ("A", " Author=\"Ann\"") gives a Program named A with that author and one Parameters
// child.
juce::String program (const juce::String& name, const juce::String& extra = {})
{
    return "<Program Version=\"8\" Application=\"Velmora\" Name=\"" + name + "\"" + extra
           + "><Parameters Gain=\"0.5\"/></Program>";
}

// One Program element per name, in the order given, inside a single Bank element.
juce::String bank (const juce::StringArray& names)
{
    juce::String text ("<Bank Version=\"1\" Application=\"Velmora\">");
    for (const auto& name : names)
        text << program (name);
    return text + "</Bank>";
}

// The core's preset loader, with a log of the loads the window asks for.
class RecordingLoader : public PresetLoader
{
public:
    explicit RecordingLoader (PluginCore& coreToUse) : core (coreToUse) {}

    PresetManager* getPresetManager() override { return core.getPresetManager(); }
    PresetNavigator* getPresetNavigator() override { return core.getPresetNavigator(); }
    PartsetManager* getPartsetManager() override { return core.getPartsetManager(); }
    DefaultDocument* getDefaultDocument() override { return core.getDefaultDocument(); }
    void refreshAfterLoad() override { core.refreshAfterLoad(); }
    // Each call is logged before it is forwarded, so a load the core refuses still appears; the
    // suffix records applyMidiList, which the loading test compares as " with list" or " preview".
    bool loadPreset (const juce::String& locator, bool applyMidiList) override
    {
        loads.add (locator + (applyMidiList ? " with list" : " preview"));
        return core.loadPreset (locator, applyMidiList);
    }
    bool loadPartset (int partsetId, const juce::String& locator) override
    {
        return core.loadPartset (partsetId, locator);
    }
    juce::String getPresetText (const juce::String& locator) override { return core.getPresetText (locator); }
    void savePresetFile (const juce::String& locator, juce::String& text, const juce::String& name,
                         const juce::String& author, const juce::String& tags, const juce::String& notes) override
    {
        core.savePresetFile (locator, text, name, author, tags, notes);
    }

    PluginCore& core;
    // The loads in the order the window asked for them; tests clear it between cases.
    juce::StringArray loads;
};

// What the frame learns when the window closes: the call and the results
// it reads then. An embedded window is deleted, as the frame deletes it.
class FakeFrame : public PopupDialogController
{
public:
    // The saved locator and text are read before reset() deletes the window, since after it there
    // is no component left to ask; with window unset only the close itself is recorded.
    void closePopup (int which, bool apply) override
    {
        closes.add (juce::String (which) + (apply ? " apply" : " cancel"));
        if (window != nullptr && *window != nullptr)
        {
            savedLocator = (*window)->getSavedLocator();
            savedText = (*window)->getSavedProgramText();
            window->reset();
        }
    }
    bool canOpenPopup() override { return true; }

    // Set to the fixture's own window member, and set again whenever the frame is reassigned,
    // because a default FakeFrame has it null.
    std::unique_ptr<PresetManagerComponent>* window = nullptr;
    juce::StringArray closes;
    juce::String savedLocator, savedText;
};

// Receives the end of a modal browser's dialog window.
class DialogResult : public ModalDialogCallback
{
public:
    // One entry per dialog end, so a test can tell both whether and how a modal browser finished.
    void modalDialogClosed (bool ok) override { results.add (ok ? "ok" : "cancel"); }
    juce::StringArray results;
};

class PresetBrowserWindowTest : public ::testing::Test
{
protected:
    PresetBrowserWindowTest()
    {
        // Removed before the core is built, so nothing stored by an earlier test is there when the
        // core starts.
        AppSettings::getSettingsFileLocation().deleteFile();
        core = std::make_unique<PluginCore> (fakeprocess::factory (log));
        loader = std::make_unique<RecordingLoader> (*core);
        presets = filesystem::fileFromPath (core->getFileSystem()->dataFolder ("Presets"));
        // Wiping and recreating the folder gives each test an empty user library that only its own
        // write() calls fill.
        presets.deleteRecursively();
        presets.createDirectory();
        toolkitimages::loadImages (images, core->getBundleRegistry());
        // Linking the frame to window lets closePopup read from and delete an embedded browser.
        frame.window = &window;

        editor.setSize (792, 565);
        // The editor gets a desktop window of its own so its children are shown, can take the
        // driver's clicks and can be captured in screenshots.
        editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor.setTopLeftPosition (20, 20);
        editor.setVisible (true);
    }

    ~PresetBrowserWindowTest() override
    {
        // The embedded browser goes first; then at most ten passes end whatever is still modal,
        // each followed by a short run of the message loop so the ending takes effect, and the
        // bound keeps the loop finite even if something stays modal.
        window.reset();
        // Nothing a test opened may stay modal for the next one.
        for (int guard = 0; guard < 10 && modal() != nullptr; ++guard)
        {
            modal()->exitModalState (0);
            runFor (20);
        }
        // The SafePointer is null once the dialog has deleted itself, so only a window still alive
        // is deleted here.
        if (dialog != nullptr)
            delete dialog.getComponent();
        runFor (20);
    }

    juce::File write (const juce::String& relativePath, const juce::String& text)
    {
        const auto file = presets.getChildFile (relativePath);
        // The parent directory is made first so nested paths such as "Drums/Kicks/Kick.xml" can be
        // written.
        file.getParentDirectory().createDirectory();
        // The flags store the text as given, without Unicode header bytes or line-ending changes,
        // so comparisons with program() hold byte for byte; a failed write is reported but the
        // file is still returned.
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        return file;
    }

    std::unique_ptr<PresetManagerComponent> make (int mode, bool modal, const juce::String& lastFolder,
                                                  const juce::String& currentPreset = {})
    {
        // The fixture's programText, hostBankText and links go in when the window is built, so
        // tests set them before opening a browser.
        return std::make_unique<PresetManagerComponent> (
            &editor, mode, modal, programText, &frame, loader.get(), core->getDefaultDocument(),
            core->getFileSystem(), lastFolder, currentPreset, hostBankText, links, &images, core->getSettings());
    }

    // The window embedded in the editor, as the frame places it.
    PresetManagerComponent& openEmbedded (int mode, const juce::String& lastFolder = "[User]",
                                          const juce::String& currentPreset = {}, int width = 700, int height = 400)
    {
        // Assigning to window deletes any browser it held, so only one embedded browser sits in
        // the editor at a time.
        window = make (mode, false, lastFolder, currentPreset);
        window->setBounds (0, 28, width, height);
        editor.addAndMakeVisible (window.get());
        // The short run lets pending messages be handled before the test reads the browser.
        runFor (20);
        return *window;
    }

    // The window in a modal dialog window of its own.
    PresetManagerComponent& openModal (int mode, const juce::String& lastFolder = "[User]",
                                       const juce::String& currentPreset = {})
    {
        auto content = make (mode, true, lastFolder, currentPreset);
        content->setSize (700, 400);
        // After release() the fixture no longer owns the browser; the returned reference is only
        // good while the dialog window holding it is alive.
        auto* browser = content.release();
        dialog = KivModalDialogWindow::launchAsync ("Save Preset", browser, &editor, dialogResult,
                                                    juce::Colour (0xffc0c0c0), true, true, true,
                                                    KivModalDialogWindow::closeButton);
        runFor (20);
        return *browser;
    }

    static juce::Component* modal() { return juce::Component::getCurrentlyModalComponent(); }
    // Null when nothing is modal or the modal component is not an AlertWindow.
    static juce::AlertWindow* alert() { return dynamic_cast<juce::AlertWindow*> (modal()); }

    // The alert's message (its description is the title, ". " and the message).
    static juce::String alertMessage()
    {
        // For a description made of the title, ". " and "Please specify a name for this preset",
        // the result is just that message; with no alert it is empty.
        return alert() != nullptr ? alert()->getDescription().fromFirstOccurrenceOf ("Velmora. ", false, false)
                                  : juce::String();
    }

    static void answer (const juce::String& buttonText)
    {
        // The ASSERT returns only from this helper, so a missing alert fails the test while the
        // caller goes on.
        ASSERT_TRUE (runUntil ([] { return alert() != nullptr; }));
        // Only a TextButton whose text matches exactly is clicked; the run after the click lets
        // the alert close and its answer reach the browser.
        for (auto* child : alert()->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child);
                button != nullptr && button->getButtonText() == buttonText)
            {
                GuiDriver::click (*button);
                runFor (30);
                return;
            }
        FAIL() << "no button " << buttonText;
    }

    // Types the name into the Name field and presses "OK".
    static void saveAs (PresetManagerComponent& browser, const juce::String& name)
    {
        // Passing true sends the change notification, so the browser treats the name as if it had
        // been typed.
        browser.getNameField()->setText (name, true);
        GuiDriver::click (*browser.getOkButton());
        runFor (30);
    }

    static FoundPresetsList& list (PresetManagerComponent& browser) { return *browser.getFoundPresetsList(); }

    static juce::StringArray rowLocators (PresetManagerComponent& browser)
    {
        juce::StringArray locators;
        // Locators in the list's row order, which tests compare as whole arrays.
        for (const auto& row : list (browser).getRows())
            locators.add (row.locator);
        return locators;
    }

    static int rowOf (PresetManagerComponent& browser, const juce::String& locator)
    {
        // Gives -1 when the locator is not listed.
        return rowLocators (browser).indexOf (locator);
    }

    static void clickRow (PresetManagerComponent& browser, int row)
    {
        auto& box = list (browser).getListBox();
        // The row's position is taken relative to the list box, the same coordinates the click
        // uses.
        GuiDriver::click (box, box.getRowPosition (row, true).getCentre());
        runFor (20);
    }

    static PresetTreeViewItem* topItem (PresetManagerComponent& browser, const juce::String& locator)
    {
        auto* root = browser.getRootItem();
        // Only the root's direct children are searched; null when there is no root or no child has
        // the locator.
        for (int i = 0; root != nullptr && i < root->getNumSubItems(); ++i)
            if (auto* item = dynamic_cast<PresetTreeViewItem*> (root->getSubItem (i)); item->getLocator() == locator)
                return item;
        return nullptr;
    }

    // Shared with the fake process the constructor builds the core from.
    std::shared_ptr<fakeprocess::Log> log = std::make_shared<fakeprocess::Log>();
    std::unique_ptr<PluginCore> core;
    std::unique_ptr<RecordingLoader> loader;
    juce::File presets;
    ImageTable images;
    juce::Component editor;
    FakeFrame frame;
    // Receives the end of every modal dialog the fixture launches.
    std::shared_ptr<DialogResult> dialogResult = std::make_shared<DialogResult>();
    juce::Component::SafePointer<KivModalDialogWindow> dialog;
    // The author, notes and tags given here are what the info fields start with in the tests.
    juce::String programText = program ("Current", " Author=\"Ann\" Notes=\"soft\" Tags=\"Pad,Slow\"");
    juce::String hostBankText;
    // Value-initialised, so every slot starts empty until a test fills one.
    MidiProgramLinks links {};
    std::unique_ptr<PresetManagerComponent> window;
};
} // namespace

//==============================================================================
// Layout

TEST_F (PresetBrowserWindowTest, EachModeFollowsTheLayoutTable)
{
    using R = juce::Rectangle<int>;
    // The empty rectangle stands for a control that is absent or hidden.
    const R none;
    struct Case
    {
        int mode;
        R search, name, author, notes, tags, midi, add, newButton, presetInfo;
    };
    const Case cases[] = {
        { 0, { 510, 9, 175, 21 }, { 510, 60, 175, 21 }, { 510, 85, 175, 21 }, { 510, 110, 175, 121 },
          { 510, 235, 175, 72 }, none, none, none, none },
        { 1, none, { 510, 34, 175, 21 }, { 510, 59, 175, 21 }, { 510, 84, 175, 121 }, { 510, 209, 175, 72 }, none,
          none, none, none },
        // MIDI list mode shows the program-change slots where the info fields are.
        { 2, { 510, 9, 175, 21 }, none, none, none, none, { 465, 60, 220, 275 }, { 465, 340, 32, 21 },
          { 635, 340, 52, 21 }, { 605, 32, 82, 21 } },
    };
    // Bounds only for a control that exists and is visible, otherwise the empty rectangle, so a
    // null and a hidden control both match none.
    const auto shown = [] (juce::Component* c) { return c != nullptr && c->isVisible() ? c->getBounds() : R(); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        auto& browser = openEmbedded (c.mode);
        // The tree, list, OK and Cancel keep these bounds in every mode of the 700 by 400 window.
        EXPECT_EQ (browser.getTreeView()->getBounds(), R (10, 30, 217, 336));
        EXPECT_EQ (browser.getFoundPresetsList()->getBounds(), R (231, 30, 218, 336));
        EXPECT_EQ (shown (browser.getSearchField()), c.search);
        EXPECT_EQ (shown (browser.getNameField()), c.name);
        EXPECT_EQ (shown (browser.getAuthorField()), c.author);
        EXPECT_EQ (shown (browser.getNotesField()), c.notes);
        EXPECT_EQ (shown (browser.getTagsField()), c.tags);
        EXPECT_EQ (shown (browser.getMidiProgramsList()), c.midi);
        EXPECT_EQ (shown (browser.getAddButton()), c.add);
        EXPECT_EQ (shown (browser.getNewButton()), c.newButton);
        EXPECT_EQ (shown (browser.getPresetInfoButton()), c.presetInfo);
        EXPECT_EQ (shown (browser.getBankInfoButton()), none);
        EXPECT_EQ (shown (browser.getOkButton()), R (581, 369, 52, 21));
        EXPECT_EQ (shown (browser.getCancelButton()), R (638, 369, 52, 21));
        // The search button is a child of the search field, so its bounds are relative to the
        // field.
        if (browser.getSearchButton() != nullptr)
        {
            EXPECT_EQ (browser.getSearchButton()->getParentComponent(), browser.getSearchField());
            EXPECT_EQ (browser.getSearchButton()->getBounds(), R (157, 3, 14, 15));
        }
        // Only Save mode edits the info fields.
        EXPECT_EQ (browser.getNameField()->isReadOnly(), c.mode != 1);
        EXPECT_EQ (browser.getNameField()->isEnabled(), c.mode == 1);
        // Reset before the next case so only one browser sits in the editor.
        window.reset();
    }

    // A wider embedded window shares the extra width between tree and list.
    auto& wide = openEmbedded (0, "[User]", {}, 792, 515);
    // Going from 700 by 400 to 792 by 515 adds 92 pixels of width, 46 to the tree (217 to 263) and
    // 46 to the list (218 to 264), while the 115 extra pixels of height lengthen both and move OK
    // from y 369 to 484.
    EXPECT_EQ (wide.getTreeView()->getBounds(), R (10, 30, 263, 451));
    EXPECT_EQ (wide.getFoundPresetsList()->getBounds(), R (277, 30, 264, 451));
    // The info fields shift right by the same 92 pixels, from x 510 to 602.
    EXPECT_EQ (wide.getNameField()->getBounds(), R (602, 60, 175, 21));
    EXPECT_EQ (wide.getOkButton()->getBounds(), R (673, 484, 52, 21));
}

TEST_F (PresetBrowserWindowTest, MidiListModeSwitchesBetweenTheSlotsAndThePresetInfo)
{
    // The mode-2 browser opens showing the program slots.
    auto& browser = openEmbedded (2);
    EXPECT_TRUE (browser.isShowingMidiPrograms());

    // Preset info shows the info fields and the bank info button and hides the slots, Add, New and
    // itself; bank info swaps back.
    GuiDriver::click (*browser.getPresetInfoButton());
    EXPECT_FALSE (browser.isShowingMidiPrograms());
    for (juce::Component* c : { (juce::Component*) browser.getNameField(), (juce::Component*) browser.getTagsField(),
                                (juce::Component*) browser.getBankInfoButton() })
        EXPECT_TRUE (c->isVisible());
    for (juce::Component* c : { (juce::Component*) browser.getMidiProgramsList(),
                                (juce::Component*) browser.getAddButton(), (juce::Component*) browser.getNewButton(),
                                (juce::Component*) browser.getPresetInfoButton() })
        EXPECT_FALSE (c->isVisible());

    GuiDriver::click (*browser.getBankInfoButton());
    EXPECT_TRUE (browser.isShowingMidiPrograms());
    EXPECT_TRUE (browser.getMidiProgramsList()->isVisible());
    EXPECT_FALSE (browser.getNameField()->isVisible());
    EXPECT_FALSE (browser.getBankInfoButton()->isVisible());
}

//==============================================================================
// Opening

TEST_F (PresetBrowserWindowTest, TheInitialFolderFollowsTheModeAndTheRememberedFolder)
{
    struct Case
    {
        int mode;
        const char* last;
        const char* current;
        const char* expected;
    };
    // In mode 0 the [UsBk] and [UsFb] prefixes turn into [User] with the rest kept, [BkCk] becomes
    // the bare [User] root, other folders stay as remembered, and empty or cut-off text such as
    // "[Us" gives an empty locator.
    const Case cases[] = {
        { 0, "[User]/Drums", "", "[User]/Drums" },
        { 0, "[UsBk]/Banks", "", "[User]/Banks" },
        { 0, "[UsFb]/Banks", "", "[User]/Banks" },
        { 0, "[BkCk]", "", "[User]" },
        { 0, "[Ctgr]/Delay", "", "[Ctgr]/Delay" },
        { 0, "[Fact]", "", "[Fact]" },
        { 0, "", "", "" },
        { 2, "[Us", "", "" },
        // Save mode saves into user folders only.
        { 1, "[User]/Drums", "[Fact]/3", "[User]/Drums" },
        { 1, "[UsBk]/Banks", "", "[User]/Banks" },
        { 1, "[Fact]", "[User]/Bass/Deep.xml", "[User]" },
        { 1, "", "", "[User]" },
        { 1, "[Ctgr]/Delay", "[User]/Bass/Deep.xml", "[User]/Bass" },
        { 1, "[Ctgr]/Delay", "[UsFb]/Banks/Set.fxb/2", "[User]/Banks" },
        { 1, "[Ctgr]/Delay", "[Fact]/5", "[User]" },
    };
    // For save mode the table shows a remembered user folder kept over the current preset, a
    // remembered category giving way to the current preset's user folder ([User]/Bass/Deep.xml
    // gives [User]/Bass, [UsFb]/Banks/Set.fxb/2 gives [User]/Banks), and a remembered [Fact]
    // giving [User] even with a user preset current.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + c.last + " " + c.current);
        // The function is static, so each case is checked without opening a window.
        EXPECT_EQ (PresetManagerComponent::initialFolderLocator (c.mode, c.last, c.current), c.expected);
    }
}

TEST_F (PresetBrowserWindowTest, OpensInTheRememberedFolderWithItsPresetsListed)
{
    write ("Drums/Kicks/Kick.xml", program ("Kick"));
    write ("Drums/Snare.xml", program ("Snare"));

    // Kick is listed but not Snare, so only presets directly in the selected folder appear, not
    // those of its parent.
    auto& browser = openEmbedded (0, "[User]/Drums/Kicks");
    EXPECT_EQ (browser.getSelectedFolderLocator(), "[User]/Drums/Kicks");
    EXPECT_EQ (rowLocators (browser), juce::StringArray ("[User]/Drums/Kicks/Kick.xml"));
    // The info fields start from the program handed in.
    EXPECT_EQ (browser.getNameField()->getText(), "Current");
    EXPECT_EQ (browser.getAuthorField()->getText(), "Ann");
    EXPECT_EQ (browser.getNotesField()->getText(), "soft");
    EXPECT_EQ (browser.getTagsField()->getText(), "Pad,Slow");
    window.reset();

    // Save mode, remembered category, current factory preset: the user root.
    auto& saving = openEmbedded (1, "[Ctgr]/Delay", "[Fact]/5");
    EXPECT_EQ (saving.getSelectedFolderLocator(), "[User]");
    // OK starts enabled with the user root selected.
    EXPECT_TRUE (saving.getOkButton()->isEnabled());
}

TEST_F (PresetBrowserWindowTest, SaveModeOffersOnlyUserFoldersForSaving)
{
    hostBankText = bank ({ "Host One" });
    write ("Pads/Soft.xml", program ("Soft"));
    auto& browser = openEmbedded (1, "[User]/Pads");
    // With a host bank given, the root holds exactly two items, [BkCk] first; the [User] item used
    // below is the other.
    auto* root = browser.getRootItem();
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumSubItems(), 2);
    EXPECT_EQ (topItem (browser, "[BkCk]"), root->getSubItem (0));
    EXPECT_TRUE (browser.getOkButton()->isEnabled());

    topItem (browser, "[BkCk]")->setSelected (true, true);
    // Selecting the host bank folder disables OK.
    EXPECT_FALSE (browser.getOkButton()->isEnabled());
    // Return in a field does not save into the bank either.
    browser.getNameField()->setText ("Into Bank", true);
    browser.textEditorReturnKeyPressed (*browser.getNameField());
    runFor (30);
    // No alert and no close record mean Return did nothing while the bank folder was selected.
    EXPECT_EQ (alert(), nullptr);
    EXPECT_TRUE (frame.closes.isEmpty());

    topItem (browser, "[User]")->setSelected (true, true);
    EXPECT_TRUE (browser.getOkButton()->isEnabled());
}

//==============================================================================
// Saving

TEST_F (PresetBrowserWindowTest, SavesTheFileThatTheNameNamesAndClosesApplying)
{
    struct Case
    {
        const char* name;
        const char* file;
        bool asks; // the file exists: "Yes" to the question
    };
    // Only an existing file raises the question: "Pad v1" and "Pad v1.xml" both name Pad v1.xml
    // and the Name attribute keeps the typed text, ".xml" included, while "Loud.xMl" already
    // counts as having the extension and a single space becomes " .xml".
    const Case cases[] = {
        // ".5" is part of the name, not an extension to replace.
        { "Pad v1.5", "Pad v1.5.xml", false },
        { "Pad v1", "Pad v1.xml", true },
        { "Pad v1.xml", "Pad v1.xml", true },
        { "Loud.xMl", "Loud.xMl", false },
        { " ", " .xml", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from a library holding only "Pad v1.xml".
        presets.deleteRecursively();
        const auto neighbour = write ("Pad v1.xml", program ("Pad v1"));
        // Assigning a default FakeFrame clears the previous case's records but also nulls its
        // window pointer, hence the next line.
        frame = {};
        frame.window = &window;

        auto& browser = openEmbedded (1);
        saveAs (browser, c.name);
        if (c.asks)
        {
            EXPECT_EQ (alertMessage(), "The specified file already exists. Do you want to replace it?");
            answer ("Yes");
        }
        EXPECT_EQ (alert(), nullptr);

        EXPECT_EQ (frame.closes, juce::StringArray ("1 apply"));
        // The saved locator is "[User]/" followed by the file name, as the window saves into the
        // user root here.
        EXPECT_EQ (frame.savedLocator, juce::String ("[User]/") + c.file);
        const auto written = presets.getChildFile (c.file);
        ASSERT_TRUE (written.existsAsFile());
        // The text handed to the frame is exactly what was written to disk.
        EXPECT_EQ (written.loadFileAsString(), frame.savedText);
        const auto root = juce::parseXML (frame.savedText);
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getStringAttribute ("Name"), c.name);
        EXPECT_EQ (root->getStringAttribute ("Author"), "Ann");
        if (! c.asks)
        {
            // The neighbour is only checked when no question was asked, since a "Yes" replaces it.
            EXPECT_EQ (neighbour.loadFileAsString(), program ("Pad v1"));
        }
        // One entry remains when the neighbour was replaced, two when a new file was added beside
        // it.
        EXPECT_EQ (presets.getNumberOfChildFiles (juce::File::findFilesAndDirectories), c.asks ? 1 : 2);
    }
}

TEST_F (PresetBrowserWindowTest, NoToTheOverwriteQuestionWritesNothingAndKeepsTheWindowOpen)
{
    const auto old = write ("Pad.xml", program ("Old Pad"));
    auto& browser = openModal (1);
    saveAs (browser, "Pad");
    EXPECT_EQ (alertMessage(), "The specified file already exists. Do you want to replace it?");
    answer ("No");

    // "No" leaves the old file as it was, no dialog result arrives and the dialog stays modal for
    // another try.
    EXPECT_EQ (old.loadFileAsString(), program ("Old Pad"));
    EXPECT_TRUE (dialogResult->results.isEmpty());
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_EQ (browser.getSavedLocator(), "");
    // With nothing saved the browser still returns an empty locator and the program text it was
    // given.
    EXPECT_EQ (browser.getSavedProgramText(), programText);

    // Asked again, "Yes" replaces it and ends the dialog applying.
    saveAs (browser, "Pad");
    answer ("Yes");
    EXPECT_TRUE (runUntil ([&] { return dialogResult->results.size() == 1; }));
    EXPECT_EQ (dialogResult->results, juce::StringArray ("ok"));
    // The replaced file now carries the new name "Pad".
    EXPECT_TRUE (old.loadFileAsString().contains ("Name=\"Pad\""));
}

TEST_F (PresetBrowserWindowTest, RefusedNamesAndFailedWritesKeepTheWindowOpen)
{
    // A directory named Busy.xml makes the path exist without being writable as a file.
    presets.getChildFile ("Busy.xml").createDirectory(); // a folder where the file would go
    struct Case
    {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        { "", "Please specify a name for this preset" },
        { "a/b", "This name cannot be used because it contains invalid letters." },
        { "a\\b", "This name cannot be used because it contains invalid letters." },
        { "..", "This name cannot be used because it contains invalid letters." },
        { "Busy", "Preset could not be saved because Velmora cannot write to the specified file." },
    };
    auto& browser = openEmbedded (1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        saveAs (browser, c.name);
        // Since something already exists at Busy.xml, "Busy" first raises the replace question,
        // and "Yes" leads on to the write error.
        if (juce::String (c.name) == "Busy")
            answer ("Yes");
        // The error alert may only come after a pass of the message loop, hence the polling.
        ASSERT_TRUE (runUntil ([] { return alert() != nullptr; }));
        EXPECT_EQ (alertMessage(), c.message);
        answer ("OK");
        // Each refused or failed save leaves the window open, reports no close and hands back
        // nothing saved.
        EXPECT_TRUE (frame.closes.isEmpty());
        EXPECT_EQ (browser.getSavedLocator(), "");
        EXPECT_EQ (browser.getSavedProgramText(), programText);
    }
    // After all cases the folder holds only the Busy.xml directory, so no case wrote a file.
    EXPECT_EQ (presets.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_TRUE (presets.getChildFile ("Busy.xml").isDirectory());
}

TEST_F (PresetBrowserWindowTest, AWindowClosedWhileItsQuestionIsOpenIgnoresTheAnswer)
{
    const auto old = write ("Pad.xml", program ("Old Pad"));
    for (const bool modalWindow : { false, true })
    {
        SCOPED_TRACE (modalWindow ? "modal" : "embedded");
        // Each pass opens a fresh browser and leaves its question open while the browser under it
        // is deleted.
        auto& browser = modalWindow ? openModal (1) : openEmbedded (1);
        saveAs (browser, "Pad");
        ASSERT_TRUE (runUntil ([] { return alert() != nullptr; }));

        // The core closes the browsers (a host state restore does) with the
        // question still open.
        if (modalWindow)
            delete dialog.getComponent();
        else
            window.reset();
        runFor (20);

        // Answering "Yes" after the deletion must neither write the file, report a close nor end a
        // dialog.
        answer ("Yes");
        EXPECT_EQ (old.loadFileAsString(), program ("Old Pad"));
        EXPECT_TRUE (frame.closes.isEmpty());
        EXPECT_TRUE (dialogResult->results.isEmpty());
    }
}

TEST_F (PresetBrowserWindowTest, OnlyTheUsersOwnAuthorIsHandedBack)
{
    auto& browser = openModal (1);
    // The field shows the author from the program handed in, yet getAuthor() returns nothing for
    // it.
    EXPECT_EQ (browser.getAuthorField()->getText(), "Ann");
    EXPECT_EQ (browser.getAuthor(), "");

    PresetDescriptor shown;
    shown.name = "Shown";
    shown.author = "Bo";
    shown.locator = "[User]/Shown.xml";
    // Showing a descriptor sets the selected locator and the name, but its author, Bo, is not
    // handed back either.
    browser.showDescriptor (shown);
    EXPECT_EQ (browser.getAuthor(), "");
    EXPECT_EQ (browser.getSelectedPresetLocator(), "[User]/Shown.xml");

    browser.getAuthorField()->grabKeyboardFocus();
    // Cleared without a change notification, so only the typed "Cy" counts as an edit.
    browser.getAuthorField()->setText ({}, false);
    GuiDriver::typeText (*browser.getAuthorField(), "Cy");
    runFor (30); // the field reports changes asynchronously
    EXPECT_EQ (browser.getAuthor(), "Cy");
    // The name stays the shown descriptor's "Shown"; editing the author leaves it alone.
    EXPECT_EQ (browser.getPresetName(), "Shown");
}

//==============================================================================
// Loading

TEST_F (PresetBrowserWindowTest, LoadModePreviewsWithoutTheListAndLoadsWithItOnlyAfterAClick)
{
    for (const auto* name : { "A", "B", "C" })
        write (juce::String (name) + ".xml", program (name));
    // B is loaded with its list first, so it is the core's current preset before each window
    // opens.
    ASSERT_TRUE (core->loadPreset ("[User]/B.xml", true));

    struct Case
    {
        const char* description;
        std::vector<const char*> clicks;
        juce::StringArray loads;
    };
    // Each click previews its row, OK loads the last row clicked with the list, and with no click
    // OK loads nothing at all.
    const Case cases[] = {
        { "OK at once keeps the current preset", {}, {} },
        { "a click previews, OK loads with the list",
          { "[User]/A.xml" },
          { "[User]/A.xml preview", "[User]/A.xml with list" } },
        { "a click on the preselected row loads it again",
          { "[User]/B.xml" },
          { "[User]/B.xml preview", "[User]/B.xml with list" } },
        { "the last of several clicks is loaded",
          { "[User]/A.xml", "[User]/C.xml" },
          { "[User]/A.xml preview", "[User]/C.xml preview", "[User]/C.xml with list" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Logs are cleared so each case sees only its own loads and closes.
        loader->loads.clear();
        frame.closes.clear();
        // Passing B's locator as the current preset preselects B's row and fills the name field
        // with B.
        auto& browser = openEmbedded (0, "[User]", "[User]/B.xml");
        auto& box = list (browser).getListBox();
        EXPECT_EQ (box.getSelectedRows().size(), 1);
        EXPECT_EQ (box.getSelectedRow(), rowOf (browser, "[User]/B.xml"));
        EXPECT_FALSE (list (browser).hasNoPreselectedRow());
        EXPECT_EQ (browser.getNameField()->getText(), "B");

        for (const auto* locator : c.clicks)
            clickRow (browser, rowOf (browser, locator));
        GuiDriver::click (*browser.getOkButton());
        EXPECT_EQ (loader->loads, c.loads);
        EXPECT_EQ (frame.closes, juce::StringArray ("1 apply"));
        // The FakeFrame deleted the window inside closePopup, so window is null after OK.
        EXPECT_EQ (window, nullptr);
    }
}

TEST_F (PresetBrowserWindowTest, CancelAndEscapeCloseWithoutApplying)
{
    auto& browser = openEmbedded (0);
    GuiDriver::click (*browser.getCancelButton());
    // Cancel reports a close without applying, and the frame deletes the embedded browser.
    EXPECT_EQ (frame.closes, juce::StringArray ("1 cancel"));
    EXPECT_EQ (window, nullptr);

    auto& modalBrowser = openModal (0);
    modalBrowser.getSearchField()->grabKeyboardFocus();
    // Escape pressed in the modal browser's search field ends the dialog with "cancel".
    GuiDriver::pressKey (*modalBrowser.getSearchField(), juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (runUntil ([&] { return dialogResult->results.size() == 1; }));
    EXPECT_EQ (dialogResult->results, juce::StringArray ("cancel"));
}

TEST_F (PresetBrowserWindowTest, TheSearchFieldSearchesTheWholeLibrary)
{
    write ("Xylo.xml", program ("Xylo"));
    write ("Pads/Xylo Strings.xml", program ("Xylo Strings"));
    write ("Pads/Glass.xml", program ("Glassy Xanadu"));
    auto& browser = openEmbedded (0, "[User]/Pads");
    const auto before = rowLocators (browser);

    // An empty field searches nothing.
    browser.textEditorReturnKeyPressed (*browser.getSearchField());
    GuiDriver::click (*browser.getSearchButton());
    runFor (50);
    // With the field empty neither Return nor the button changes the listed rows.
    EXPECT_EQ (rowLocators (browser), before);

    browser.getSearchField()->setText ("xylo", false);
    browser.textEditorReturnKeyPressed (*browser.getSearchField());
    // "xylo" matches both file names whatever their case, including Xylo.xml outside the selected
    // [User]/Pads, so the search covers the whole library.
    const juce::StringArray found { "[User]/Xylo.xml", "[User]/Pads/Xylo Strings.xml" };
    EXPECT_TRUE (runUntil ([&] { return rowLocators (browser) == found; })) << rowLocators (browser).joinIntoString (", ");

    browser.getSearchField()->setText ("xanadu", false);
    GuiDriver::click (*browser.getSearchButton());
    // Glass.xml is found by "xanadu" only through its program name "Glassy Xanadu", so the search
    // reads names inside the files and not just file names.
    EXPECT_TRUE (runUntil ([&] { return rowLocators (browser) == juce::StringArray ("[User]/Pads/Glass.xml"); }));
    // The listed preset ids follow the found rows.
    EXPECT_EQ (browser.getListedPresetIds(), juce::StringArray ("[User]/Pads/Glass.xml"));
}

TEST_F (PresetBrowserWindowTest, ClosingDuringASearchStopsIt)
{
    // 20 folders of 20 presets, 400 files in all, keep the search running when the window is
    // deleted.
    for (int folder = 0; folder < 20; ++folder)
        for (int n = 0; n < 20; ++n)
            write ("F" + juce::String (folder) + "/P" + juce::String (n) + ".xml", program ("P" + juce::String (n)));
    auto& browser = openEmbedded (0);
    browser.getSearchField()->setText ("P", false);
    GuiDriver::click (*browser.getSearchButton());
    ASSERT_TRUE (list (browser).isSearching());
    window.reset();
    // Checked right after reset() with no message loop run between, so the search thread has ended
    // by the time the window's deletion returns.
    EXPECT_FALSE (hasThreadNamed ("PresetSearch"));
    // The run lets any messages left behind by the search be handled before teardown.
    runFor (50);
}

//==============================================================================
// MIDI program-change list

TEST_F (PresetBrowserWindowTest, MidiListModeFillsSlotsFromTheSelectedOneOn)
{
    for (const auto* name : { "A", "B", "C" })
        write (juce::String (name) + ".xml", program (name));
    // Set before opening, so the browser starts with slot 5 filled.
    links[5] = { "Five", "[User]/Five.xml" };
    auto& browser = openEmbedded (2);
    auto& slots = *browser.getMidiProgramsList();
    auto& box = list (browser).getListBox();
    ASSERT_EQ (rowLocators (browser).size(), 3);

    // Three presets from slot 126: the third has no slot.
    slots.selectRow (126);
    // Rows 0 to 2 select all three listed presets.
    box.selectRangeOfRows (0, 2);
    GuiDriver::click (*browser.getAddButton());
    auto result = browser.getMidiProgramLinks();
    EXPECT_EQ (result[126], (MidiProgramLink { "A", "[User]/A.xml" }));
    EXPECT_EQ (result[127], (MidiProgramLink { "B", "[User]/B.xml" }));
    // Filling slots 126 and 127 leaves slot 5, set beforehand, as it was.
    EXPECT_EQ (result[5], (MidiProgramLink { "Five", "[User]/Five.xml" }));
    // The slot selection moves to the last slot filled.
    EXPECT_EQ (slots.getSelectedRow(), 127);

    // A double-clicked preset with no slot selected goes to slot 0.
    slots.deselectAllRows();
    PresetDescriptor c;
    c.name = "C";
    c.locator = "[User]/C.xml";
    browser.assignToMidiSlot ("C", c);
    EXPECT_EQ (browser.getMidiProgramLinks()[0], (MidiProgramLink { "C", "[User]/C.xml" }));
    // After the assignment to slot 0 the selection moves on to slot 1.
    EXPECT_EQ (slots.getSelectedRow(), 1);

    // "New" empties every slot.
    GuiDriver::click (*browser.getNewButton());
    for (const auto& link : browser.getMidiProgramLinks())
        EXPECT_EQ (link, MidiProgramLink {});
    // Emptying the slots also puts the selection back on slot 0.
    EXPECT_EQ (slots.getSelectedRow(), 0);

    GuiDriver::click (*browser.getOkButton());
    EXPECT_EQ (frame.closes, juce::StringArray ("1 apply"));
}

//==============================================================================
// Screenshots (not compared)

TEST_F (PresetBrowserWindowTest, RendersEachModeToScreenshots)
{
    // Each preset is named after its file without folder or extension, so "Drums/Snare Room.xml"
    // is named "Snare Room"; all share one author, notes and tags.
    for (const juce::String path : { "Drums/Kick.xml", "Drums/Snare Room.xml", "Pads/Glass.xml", "Pads/Warm Strings.xml",
                                     "Pads/Long Evening Drift With A Very Long Name.xml", "Bass/Sub.xml" })
        write (path, program (path.fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false),
                              " Author=\"Ann\" Notes=\"A slow swell under a bright gate.\" Tags=\"Pad,Gate\""));
    // A bank file, a host bank and three linked slots fill the windows for the screenshots.
    write ("Banks/Live.xml", bank ({ "Live One", "Live Two" }));
    hostBankText = bank ({ "Host One", "Host Two" });
    links[0] = { "Kick", "[User]/Drums/Kick.xml" };
    links[1] = { "Glass", "[User]/Pads/Glass.xml" };
    links[4] = { "Sub", "[User]/Bass/Sub.xml" };

    const auto folder = testsupport::screenshotFolder();
    const struct
    {
        int mode;
        const char* file;
    } shots[] = { { 0, "preset-browser-load.png" }, { 1, "preset-browser-save.png" }, { 2, "preset-browser-midi.png" } };
    for (const auto& shot : shots)
    {
        SCOPED_TRACE (shot.file);
        auto& browser = openEmbedded (shot.mode, "[User]/Pads", "[User]/Pads/Glass.xml");
        // Only the save screenshot gets a changed name field.
        if (shot.mode == 1)
            browser.getNameField()->setText ("Glass v2", true);
        runFor (50);
        // Only that each screenshot is saved is checked; the images themselves are not compared.
        EXPECT_TRUE (GuiDriver::saveScreenshot (browser, folder.getChildFile (shot.file)));
        window.reset();
    }
}
