/*
 * Tests how the frame opens, places, applies and cancels its preset manager and partset browser,
 * and how it saves partsets. The popups are fakes made through PopupFactories; they keep the
 * arguments the frame passes and answer what the test sets. Each test closes them by key, by
 * command, through closePopup, through the modal window or by closing the editor, then checks the
 * library, undo history, dirty state and sizes that result. Some tests use the core's own library
 * to check how a host state restore, from the message thread or another thread, meets an open
 * browser. The last part drives the partset name dialog and its alerts, and calls
 * partsetsaving::writePartsetFile directly against folders that fail in set ways.
 */
#include "FrameFixture.h"

#include "core/model/UndoHistory.h"
#include "core/model/UndoStep.h"
#include "core/services/FileSystem.h"
#include "kiv/GenericNameDialog.h"
#include "kiv/KivModalDialogWindow.h"
#include "kiv/PartsetSaving.h"
#include "presets/PresetManager.h"
#include "support/SaveTargets.h"

#include <atomic>
#include <thread>

using namespace frametest;

namespace
{
// The preset manager's window as the browser layer will build it: it keeps
// what it was given and answers what the test sets.
class FakePresetManager : public PresetManagerPopup
{
public:
    // savedText starts as the program text the frame passed, so a browser closed without a new
    // save reports the text it was given.
    explicit FakePresetManager (const PresetManagerPopupArgs& a) : args (a), savedText (*a.programText) {}

    // Each getter answers what the test set. The defaults are folder "[User]/Dub" and two listed
    // presets, which the Return test expects to find in the library's preset list.
    juce::String getSelectedFolderLocator() override { return folder; }
    juce::String getSavedLocator() override { return savedLocator; }
    juce::String getSavedProgramText() override { return savedText; }
    juce::String getAuthor() override { return author; }
    juce::String getPresetName() override { return name; }
    juce::StringArray getListedPresetIds() override { return listed; }
    MidiProgramLinks getMidiProgramLinks() override { return links; }

    PresetManagerPopupArgs args;
    juce::String folder { "[User]/Dub" }, savedLocator, savedText, author, name;
    juce::StringArray listed { "[User]/Dub/One.xml", "[User]/Dub/Two.xml" };
    MidiProgramLinks links {};
};

class FakePartsetBrowser : public PartsetBrowserPopup
{
public:
    // Starts with the deleted list the frame passed; a test replaces it to check what the frame
    // takes back on apply.
    explicit FakePartsetBrowser (const PartsetBrowserPopupArgs& a) : args (a), deleted (a.deletedFactoryPartsets) {}

    PartsetDescriptor getDescriptor() override { return args.descriptor; }
    juce::StringArray getDeletedFactoryPartsets() override { return deleted; }

    PartsetBrowserPopupArgs args;
    juce::StringArray deleted;
};

class PopupTest : public FrameTest
{
protected:
    TestEditor& openWithBrowsers()
    {
        auto& e = open();
        PopupFactories factories;
        // Each factory keeps a raw pointer to the window it made. Ownership goes with the returned
        // unique_ptr, so the pointer stays valid only while the receiver keeps the window, and
        // every new opening replaces it.
        factories.createPresetManager = [this] (const PresetManagerPopupArgs& args) {
            auto window = std::make_unique<FakePresetManager> (args);
            presetManager = window.get();
            // Counts openings, so a closing command can be told apart from a second window.
            ++presetManagersMade;
            return window;
        };
        factories.createPartsetBrowser = [this] (const PartsetBrowserPopupArgs& args) {
            auto window = std::make_unique<FakePartsetBrowser> (args);
            partsetBrowser = window.get();
            return window;
        };
        e.setPopupFactories (factories);
        // Shown so the popups are on the desktop and modal windows can come up.
        show();
        return e;
    }

    // Loads a preset as a browser does: a new program, compare text and
    // locator, an edit that leaves the document dirty and an undo step.
    void audition (const juce::String& program)
    {
        // Logs a load and sets programText and the locator in the fake, e.g. "B @ [User]/B.xml".
        // Tests clear loads afterwards so that only the frame's own reloads remain.
        library->loadProgramText (program, "[User]/" + program + ".xml", true, true, false);
        library->setSavedProgramText ("saved " + program);
        library->setCompareText ({});
        core->getDirtyState()->setDirty();
        UndoStep step;
        // Gain from 0.1 to 0.9 as one undo step, which must be gone again after a cancel.
        step.addExposedChange ({ fakeprocess::gainId, 0.1f, 0.9f });
        core->getUndoHistory()->addUndoStep (step, false);
    }

    UndoStep anEdit (float to)
    {
        UndoStep step;
        step.addExposedChange ({ fakeprocess::gainId, 0.5f, to });
        return step;
    }

    // The component that is now modal, or null.
    juce::Component* modal() { return juce::Component::getCurrentlyModalComponent(); }

    FakePresetManager* presetManager = nullptr;
    FakePartsetBrowser* partsetBrowser = nullptr;
    int presetManagersMade = 0;
};
} // namespace

TEST_F (PopupTest, WithoutBrowsersTheCommandsOpenNothing)
{
    auto& e = open();
    // Without factories the commands are still reported as handled. Nothing opens, the main panel
    // stays visible and the opening hook is never called.
    EXPECT_TRUE (e.handleCommand (1024, 0));
    EXPECT_TRUE (e.handleCommand (1026, 0));
    EXPECT_TRUE (e.handleCommand (1028, 0));
    EXPECT_EQ (e.getPresetManagerComponent(), nullptr);
    EXPECT_EQ (e.getPartsetBrowser(), nullptr);
    EXPECT_TRUE (e.findWidget (EditorBase::mainPanelId)->isVisible());
    EXPECT_FALSE (e.calls.contains ("opening 0"));
}

TEST_F (PopupTest, EscapeAfterAuditioningPutsEverythingBack)
{
    auto& e = openWithBrowsers();
    // The state at opening: a locator, a compare text, and a history of two steps with one undone,
    // left clean. The cancel must restore each of these.
    library->attributes.setLocator ("[User]/A.xml");
    library->compareText = "compare A";
    core->getUndoHistory()->addUndoStep (anEdit (0.6f), false);
    core->getUndoHistory()->addUndoStep (anEdit (0.7f), false);
    core->getUndoHistory()->undo();
    core->getDirtyState()->setClean();
    // Recorded so the cancel can be checked to restore both the step count and the position.
    const int steps = core->getUndoHistory()->getNumSteps(), position = core->getUndoHistory()->getPosition();

    EXPECT_TRUE (e.handleCommand (1024, 0));
    ASSERT_NE (presetManager, nullptr);
    EXPECT_TRUE (e.calls.contains ("opening 0"));
    // Load mode opens embedded by default, not modal. It gets the current program text and the
    // library's host bank text, covers the editor at (0, 28, 792, 515) and hides the main panel.
    EXPECT_FALSE (presetManager->args.modal);
    EXPECT_EQ (*presetManager->args.programText, "program A");
    EXPECT_EQ (presetManager->args.hostBankText, "host bank");
    EXPECT_EQ (e.getPresetManagerComponent()->getBounds(), juce::Rectangle<int> (0, 28, 792, 515));
    EXPECT_FALSE (e.findWidget (EditorBase::mainPanelId)->isVisible());

    for (const auto* program : { "B", "C", "D" })
        audition (program);
    // Cleared so that only the reload done by the cancel is seen.
    library->loads.clear();

    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (e.getPresetManagerComponent(), nullptr);
    EXPECT_TRUE (e.findWidget (EditorBase::mainPanelId)->isVisible());
    // Exactly one reload, of the text and locator taken at opening, not one per auditioned
    // program.
    EXPECT_EQ (library->loads, juce::StringArray ("program A @ [User]/A.xml"));
    EXPECT_EQ (library->savedText, "saved A");
    EXPECT_EQ (library->compareText, "compare A");
    EXPECT_FALSE (core->getDirtyState()->isDirty());
    // The three audition steps are gone, and the undone step is still undone.
    EXPECT_EQ (core->getUndoHistory()->getNumSteps(), steps);
    EXPECT_EQ (core->getUndoHistory()->getPosition(), position);
}

TEST_F (PopupTest, ReturnKeepsTheChoiceAndListsTheBrowsersPresets)
{
    auto& e = openWithBrowsers();
    library->compareText = "compare A";
    e.handleCommand (1024, 0);
    audition ("B");
    library->loads.clear();
    // The text the browser reports as saved once it closes applying.
    presetManager->savedText = "saved in the browser";

    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (e.getPresetManagerComponent(), nullptr);
    // Return applies without reloading. The auditioned program stays, the compare text is cleared,
    // and the browser's listed presets become the library's list, parsed once.
    EXPECT_TRUE (library->loads.isEmpty());
    EXPECT_EQ (library->programText, "B");
    EXPECT_EQ (library->compareText, "");
    EXPECT_EQ (library->presetList, juce::StringArray ({ "[User]/Dub/One.xml", "[User]/Dub/Two.xml" }));
    EXPECT_EQ (library->listParses, 1);

    // The next opening starts in the folder chosen last, from the saved text.
    e.handleCommand (1024, 0);
    ASSERT_NE (presetManager, nullptr);
    EXPECT_EQ (*presetManager->args.folderLocator, "[User]/Dub");
    EXPECT_EQ (*presetManager->args.programText, "B");
}

TEST_F (PopupTest, TheLoadCommandTogglesTheEmbeddedBrowser)
{
    auto& e = openWithBrowsers();
    e.handleCommand (1024, 0);
    EXPECT_NE (e.getPresetManagerComponent(), nullptr);
    // The same command a second time closes the open window, applying, instead of making a second
    // one.
    e.handleCommand (1024, 0);
    EXPECT_EQ (e.getPresetManagerComponent(), nullptr);
    EXPECT_EQ (library->listParses, 1); // closed applying
    EXPECT_EQ (presetManagersMade, 1);
}

TEST_F (PopupTest, ANarrowEditorWidensForTheEmbeddedBrowserAndShrinksBack)
{
    auto& e = openWithBrowsers();
    e.setSize (600, 500);
    e.handleCommand (1024, 0);
    // From 600 by 500, the editor takes the browser's 700 by 400 while the browser is embedded,
    // including the smaller height.
    EXPECT_EQ (e.getWidth(), 700);
    EXPECT_EQ (e.getHeight(), 400);
    // Closing without applying gives back the size from before the opening.
    e.closePopup (EditorBase::presetManagerPopup, false);
    EXPECT_EQ (e.getWidth(), 600);
    EXPECT_EQ (e.getHeight(), 500);
}

TEST_F (PopupTest, SaveModeIsModalAndAppliesOnlyOnSuccess)
{
    auto& e = openWithBrowsers();
    library->attributes.setName ("Deep");
    library->attributes.setLocator ("[User]/Deep.xml");
    const auto author = AppSettings::getAuthor (core->getSettings());
    e.handleCommand (1024, 0); // the embedded load browser closes first, applying
    for (const bool ok : { false, true })
    {
        SCOPED_TRACE (ok);
        library->listParses = 0;
        EXPECT_TRUE (e.handleCommand (1025, 0));
        ASSERT_TRUE (runUntil ([&] { return modal() != nullptr; }));
        EXPECT_EQ (e.getPresetManagerComponent(), nullptr);
        auto* window = dynamic_cast<KivModalDialogWindow*> (modal());
        ASSERT_NE (window, nullptr);
        // The window title names the current preset. The fake is sized 700 by 400 inside the modal
        // window instead of being embedded.
        EXPECT_EQ (window->getName(), "Save Preset (Deep)");
        EXPECT_TRUE (presetManager->args.modal);
        EXPECT_EQ (presetManager->getWidth(), 700);
        EXPECT_EQ (presetManager->getHeight(), 400);
        // What the user chose in the browser; the frame takes it only when the window ends with 1.
        presetManager->name = "Deeper";
        presetManager->savedLocator = "[User]/Deeper.xml";
        presetManager->savedText = "saved deeper";
        presetManager->author = "Someone";
        // 1 stands for success and 0 for cancel. Only with 1 do the name, locator, saved text and
        // author setting change; otherwise they keep "Deep", "[User]/Deep.xml", "saved A" and the
        // earlier author.
        window->exitModalState (ok ? 1 : 0);
        ASSERT_TRUE (runUntil ([&] { return modal() == nullptr; }));
        runFor (50); // the window reports its end asynchronously
        EXPECT_EQ (library->attributes.getName(), ok ? "Deeper" : "Deep");
        EXPECT_EQ (library->attributes.getLocator(), ok ? "[User]/Deeper.xml" : "[User]/Deep.xml");
        EXPECT_EQ (library->savedText, ok ? "saved deeper" : "saved A");
        EXPECT_EQ (AppSettings::getAuthor (core->getSettings()), ok ? juce::String ("Someone") : author);
    }
}

TEST_F (PopupTest, TheModalBrowserSettingMakesLoadModeAWindow)
{
    // Set before the editor opens. With it, Load also comes up as a modal window titled with the
    // current preset's name, and the main panel stays visible.
    core->getSettings()->setValue ("ModalPresetBrowser", true);
    auto& e = openWithBrowsers();
    library->attributes.setName ("Deep");
    e.handleCommand (1024, 0);
    ASSERT_TRUE (runUntil ([&] { return modal() != nullptr; }));
    EXPECT_EQ (modal()->getName(), "Load Preset (Deep)");
    EXPECT_EQ (e.getPresetManagerComponent(), nullptr);
    EXPECT_TRUE (e.findWidget (EditorBase::mainPanelId)->isVisible());
    // Another opening command waits for the window.
    EXPECT_FALSE (e.handleCommand (1026, 0));
    // Cancelling reloads the program from before, once; the wait is needed because the window ends
    // asynchronously.
    modal()->exitModalState (0);
    ASSERT_TRUE (runUntil ([&] { return library->loads.size() == 1; })); // cancelled: the program from before
}

TEST_F (PopupTest, TheProgramChangeListIsTakenOnApply)
{
    auto& e = openWithBrowsers();
    for (const bool withLink : { false, true })
    {
        // Command 1026 opens the preset manager in mode 2, with a new window and an empty link
        // list each round.
        e.handleCommand (1026, 0);
        ASSERT_NE (e.getPresetManagerComponent(), nullptr);
        EXPECT_EQ (presetManager->args.mode, 2);
        if (withLink)
            presetManager->links[3] = { "Dub", "[User]/Dub.xml" };
        e.closePopup (EditorBase::allPopups, true);
        // Applying copies the window's links into the library, and wakes the loader only when some
        // link has a URL. The count is therefore 0 after the first round and 1 after the second.
        EXPECT_EQ (library->links[3].url, withLink ? "[User]/Dub.xml" : "");
        EXPECT_EQ (library->loaderWakes, withLink ? 1 : 0);
    }
}

TEST_F (PopupTest, APartsetBrowserLiesOnTheMainPanelAndCancelDropsItsEdits)
{
    auto& e = openWithBrowsers();
    library->attributes.setLocator ("[User]/A.xml");
    core->getUndoHistory()->addUndoStep (anEdit (0.6f), false);
    const int steps = core->getUndoHistory()->getNumSteps();
    core->getDirtyState()->setClean();

    EXPECT_TRUE (e.handleCommand (1028, 3));
    ASSERT_NE (e.getPartsetBrowser(), nullptr);
    // The browser is a child of the main panel, not of the editor, placed at the descriptor's 110,
    // 70: (110, 70, 240, 288) for partset 3.
    EXPECT_EQ (e.getPartsetBrowser()->getParentComponent(), e.findWidget (EditorBase::mainPanelId));
    EXPECT_EQ (e.getPartsetBrowser()->getBounds(), juce::Rectangle<int> (110, 70, 240, 288));
    EXPECT_EQ (partsetBrowser->args.partsetId, 3);
    EXPECT_EQ (partsetBrowser->args.factoryText, "factory Block3");

    // Two partsets tried, then cancelled.
    for (const float to : { 0.2f, 0.3f })
        core->getUndoHistory()->addUndoStep (anEdit (to), false);
    // Changed after opening; the cancel must reload the text taken at opening, "program A", not
    // this one.
    library->programText = "with partsets";
    core->getDirtyState()->setDirty();
    // Escape drops the two partset edits from the history, reloads the opening program and
    // locator, and leaves the document clean.
    e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (e.getPartsetBrowser(), nullptr);
    EXPECT_EQ (core->getUndoHistory()->getNumSteps(), steps);
    EXPECT_EQ (library->loads, juce::StringArray ("program A @ [User]/A.xml"));
    EXPECT_FALSE (core->getDirtyState()->isDirty());

    // The routing's browser sits on the right; applied, it keeps the deleted list.
    e.handleCommand (1028, 7);
    // Partset 7's descriptor places its browser at 550, 70.
    EXPECT_EQ (e.getPartsetBrowser()->getBounds().getPosition(), juce::Point<int> (550, 70));
    partsetBrowser->deleted = { "Old" };
    e.handleCommand (1028, 7); // given again: closes, applying
    EXPECT_EQ (e.getPartsetBrowser(), nullptr);
    // Applying stores the browser's deleted list under the descriptor's category.
    EXPECT_EQ (library->deleted["Routing"], juce::StringArray ("Old"));
}

TEST_F (PopupTest, AnUnknownPartsetOpensNothing)
{
    auto& e = openWithBrowsers();
    // 42 is outside the fake's 0 to 7, so its descriptor throws. The frame still reports the
    // command as handled and opens nothing: neither the browser nor the save dialog.
    EXPECT_TRUE (e.handleCommand (1028, 42));
    EXPECT_EQ (e.getPartsetBrowser(), nullptr);
    EXPECT_TRUE (e.handleCommand (1029, 42));
    runFor (30);
    EXPECT_EQ (modal(), nullptr);
}

TEST_F (PopupTest, ClosingTheEditorKeepsWhatWasChosenInItsPopups)
{
    auto& e = openWithBrowsers();
    // The size before any browser; the core must keep this one, not the browser's 700 by 400.
    e.setSize (600, 500);
    e.handleCommand (1024, 0);
    e.handleCommand (1028, 1); // closes the preset browser (applying), opens the partset browser
    e.handleCommand (1024, 0); // and the other way round
    audition ("B");
    library->loads.clear();
    window.reset();
    closeEditor();
    // Closing the editor applies the open preset manager: there is no reload and "B" stays. The
    // switch to the partset browser gave one list parse and closing the editor gave the second.
    EXPECT_TRUE (library->loads.isEmpty());
    EXPECT_EQ (library->programText, "B");
    EXPECT_EQ (library->listParses, 2);
    // The core keeps 600 by 500, the editor's size before the browser widened it.
    EXPECT_EQ (core->getEditorSize().width, 600);
    EXPECT_EQ (core->getEditorSize().height, 500);
}

TEST_F (PopupTest, AHostStateRestoreIsNotUndoneByTheBrowserItCloses)
{
    // Set before openWithBrowsers, because the editor factory reads it when the editor is made.
    useCoresLibrary = true;
    auto& e = openWithBrowsers();
    // The stored state holds gain 0.3. The live value is then 1.0, which is also the program the
    // browser sees at opening.
    core->setParameterNotifyingHost (fakeprocess::gainId, 0.3f);
    juce::MemoryBlock restored;
    core->getStateInformation (restored);
    core->setParameterNotifyingHost (fakeprocess::gainId, 1.0f);

    e.handleCommand (1024, 0);
    ASSERT_NE (e.getPresetManagerComponent(), nullptr);
    // Restored from the message thread while the embedded browser is open. A cancel after the
    // restore would have put back the opening program, with gain 1.0.
    core->setStateInformation (restored.getData(), (int) restored.getSize());
    runFor (100);

    // The browser closed (cancelled) before the restore, not after it.
    EXPECT_EQ (e.getPresetManagerComponent(), nullptr);
    EXPECT_FLOAT_EQ (core->getParameterValue (fakeprocess::gainId), 0.3f);
}

// A modal browser (Load by the setting, Save always) open while the host
// restores its session from another thread: the restore closes it, applying
// nothing, so a Cancel or Save pressed afterwards cannot undo the restore.
TEST_F (PopupTest, AHostStateRestoreClosesAModalBrowserApplyingNothing)
{
    // Each round opens a fresh editor with the modal setting, since the round before closed its
    // own.
    for (const int command : { 1024, 1025 })
    {
        SCOPED_TRACE (command == 1024 ? "load" : "save");
        useCoresLibrary = true;
        core->getSettings()->setValue ("ModalPresetBrowser", true);
        auto& e = openWithBrowsers();
        core->setParameterNotifyingHost (fakeprocess::gainId, 0.3f);
        juce::MemoryBlock restored;
        core->getStateInformation (restored);
        core->setParameterNotifyingHost (fakeprocess::gainId, 1.0f);
        // The name before any browser, to show that the browser's "Renamed" never arrives.
        const auto nameBefore = core->getPresetManager()->getAttributes().getName();

        e.handleCommand (command, 0);
        ASSERT_TRUE (runUntil ([&] { return modal() != nullptr; }));
        presetManager->name = "Renamed";
        presetManager->savedLocator = "[User]/Renamed.xml";
        std::atomic<bool> done { false };
        // The restore runs on its own thread, as a host may call it, while the message loop is
        // pumped here.
        std::thread host ([&] {
            core->setStateInformation (restored.getData(), (int) restored.getSize());
            done = true;
        });
        const bool restoredInTime = runUntil ([&] { return done.load(); });
        // Joined before the assertion, so the thread is never left joinable when ASSERT_TRUE
        // returns early.
        host.join();
        ASSERT_TRUE (restoredInTime);
        // Taken after the restore, so only the later button press is judged.
        const bool dirtyAfterRestore = core->getDirtyState()->isDirty();

        // The user presses Cancel (Load) or Save where a window is still there.
        if (auto* window = modal())
            window->exitModalState (command == 1024 ? 0 : 1);
        runFor (100);
        // After the restore no window is left. The gain, dirty state and name are those of the
        // restore, whatever was pressed.
        EXPECT_EQ (modal(), nullptr);
        EXPECT_FLOAT_EQ (core->getParameterValue (fakeprocess::gainId), 0.3f);
        EXPECT_EQ (core->getDirtyState()->isDirty(), dirtyAfterRestore);
        EXPECT_EQ (core->getPresetManager()->getAttributes().getName(), nameBefore);
        window.reset();
        closeEditor();
    }
}

// The Load browser previews a program without its program-change list and
// OK's load of the same, unchanged program returns early; the list then comes
// in when the frame applies the browser. MIDI program changes load the linked
// programs from then on.
TEST_F (PopupTest, AProgramChangeListTakenInTheLoadBrowserIsHeeded)
{
    useCoresLibrary = true;
    auto& e = openWithBrowsers();
    // The core's Presets data folder, where the "[User]/..." locators below are found.
    const auto presets = filesystem::fileFromPath (core->getFileSystem()->dataFolder ("Presets"));
    ASSERT_TRUE (presets.getChildFile ("Seven.xml").replaceWithText (
        "<Program Version=\"8\" Application=\"Velmora\" Name=\"Seven\"><Parameters Gain=\"0.7\"/></Program>"));
    juce::String list ("<MIDIProgramChangeList Application=\"Velmora\" Version=\"1\"><Links>");
    // 128 links, one per MIDI program; only slot 7 has a URL, pointing at Seven.
    for (int n = 0; n < 128; ++n)
        list << "<Link Name=\"\" Url=\"" << (n == 7 ? "[User]/Seven.xml" : "") << "\"/>";
    ASSERT_TRUE (presets.getChildFile ("Set.xml").replaceWithText (
        "<Program Version=\"8\" Application=\"Velmora\" Name=\"Set\"><Parameters Gain=\"0.25\"/>" + list
        + "</Links></MIDIProgramChangeList></Program>"));
    core->prepareToPlay (48000.0, 512);

    e.handleCommand (1024, 0);
    ASSERT_NE (e.getPresetManagerComponent(), nullptr);
    // Loads the same unchanged file twice, first with false as the preview and then with true as
    // OK, as the browser does.
    ASSERT_TRUE (core->loadPreset ("[User]/Set.xml", false)); // the row's preview
    ASSERT_TRUE (core->loadPreset ("[User]/Set.xml", true)); // OK
    // Applying the browser is where the list is taken in.
    e.closePopup (EditorBase::presetManagerPopup, true);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    // Program 7 on MIDI channel 1, matched to slot 7 of the list.
    midi.addEvent (juce::MidiMessage::programChange (1, 7), 0);
    core->processBlock (buffer, midi);
    // The linked load is awaited for up to 5000 ms, since it may finish after processBlock
    // returns. The gain is then Seven's 0.7.
    EXPECT_TRUE (runUntil ([&] { return core->getPresetManager()->getAttributes().getName() == "Seven"; }, 5000));
    EXPECT_FLOAT_EQ (core->getParameterValue (fakeprocess::gainId), 0.7f);
}

//==============================================================================
namespace
{
class PartsetSaveTest : public PopupTest
{
protected:
    // Returns the name dialog only when the modal component is a KivModalDialogWindow holding a
    // GenericNameDialog. Otherwise it returns null, so runUntil can wait on it.
    GenericNameDialog* nameDialog()
    {
        auto* window = dynamic_cast<KivModalDialogWindow*> (modal());
        return window != nullptr ? dynamic_cast<GenericNameDialog*> (window->getContentComponent()) : nullptr;
    }

    juce::AlertWindow* alert() { return dynamic_cast<juce::AlertWindow*> (modal()); }

    // The alert's message (its accessible description is the title, ". " and the message).
    juce::String alertMessage()
    {
        // Empty when no alert is up, so a waiting loop simply keeps trying.
        return alert() != nullptr ? alert()->getDescription().fromFirstOccurrenceOf ("Velmora. ", false, false)
                                  : juce::String();
    }

    void clickAlertButton (const juce::String& text)
    {
        // Searches the alert's direct children for a TextButton with that text; alert() must not
        // be null here.
        for (auto* child : alert()->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            {
                GuiDriver::click (*button);
                return;
            }
        // FAIL only ends this helper; the calling test goes on with a failure recorded.
        FAIL() << "no button " << text;
    }

    // Opens the dialog for block 2, types the name and presses OK.
    void save (const juce::String& name)
    {
        // Partset 2 is "Block2" in the fake library, so the file goes into the Block2 folder.
        editor->handleCommand (1029, 2);
        // An ASSERT in this helper returns only from the helper, so callers check the resulting
        // modal state themselves.
        ASSERT_TRUE (runUntil ([&] { return nameDialog() != nullptr; }));
        EXPECT_EQ (modal()->getName(), "Save Partial Preset");
        // Set without notification; the OK click below is what submits it.
        nameDialog()->getTextField().setText (name, false);
        GuiDriver::click (nameDialog()->getOkButton());
        // A short pump lets an alert appear, or the dialog close, before the caller looks.
        runFor (30);
    }

    juce::File folder() const
    {
        // Block2 under the core's Partsets data folder, matching partset 2's descriptor name.
        return filesystem::fileFromPath (core->getFileSystem()->dataFolder ("Partsets")).getChildFile ("Block2");
    }
};
} // namespace

TEST_F (PartsetSaveTest, WritesTheDocumentOnOneLineIntoTheBlocksFolder)
{
    openWithBrowsers();
    save ("Warm Lift");
    EXPECT_TRUE (runUntil ([&] { return modal() == nullptr; }));
    const auto file = folder().getChildFile ("Warm Lift.xml");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<Partset Name=\"Warm Lift\""));
    // The document is written on one line, without an XML declaration, and starts with the name
    // just typed.
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_FALSE (text.contains ("<?xml"));
    // No temporary file is left beside it.
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 1);
    // Counting hidden files too, so a hidden temporary file would also show.
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (PartsetSaveTest, RefusesEmptyAndInvalidNamesWithTheirMessages)
{
    openWithBrowsers();
    struct Case
    {
        const char* name;
        const char* message;
    };
    // A name of only spaces counts as empty; a slash, a backslash or ".." counts as invalid. Each
    // gets its own message.
    for (const auto& c : { Case { "   ", partsetsaving::emptyNameMessage }, Case { "a/b", partsetsaving::invalidNameMessage },
                           Case { "a\\b", partsetsaving::invalidNameMessage }, Case { "..", partsetsaving::invalidNameMessage } })
    {
        SCOPED_TRACE (c.name);
        save (c.name);
        ASSERT_NE (alert(), nullptr);
        EXPECT_EQ (alertMessage(), c.message);
        clickAlertButton ("OK");
        ASSERT_TRUE (runUntil ([&] { return nameDialog() != nullptr; })); // the dialog stays
        // The dialog's window is its parent; ending it with 0 cancels before the next case.
        nameDialog()->getParentComponent()->exitModalState (0);
        ASSERT_TRUE (runUntil ([&] { return modal() == nullptr; }));
    }
}

TEST_F (PartsetSaveTest, AnExistingNameIsReplacedOnlyOnYes)
{
    openWithBrowsers();
    const auto file = folder().getChildFile ("Lift.xml");
    ASSERT_TRUE (folder().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText ("old"));

    save ("Lift");
    ASSERT_NE (alert(), nullptr);
    // An existing file asks first. No leads back to the dialog with the name kept and the old file
    // unchanged.
    EXPECT_EQ (alertMessage(), partsetsaving::replaceQuestion);
    clickAlertButton ("No");
    ASSERT_TRUE (runUntil ([&] { return nameDialog() != nullptr; }));
    EXPECT_EQ (nameDialog()->getTextField().getText(), "Lift");
    EXPECT_EQ (file.loadFileAsString(), "old");

    // OK again with the same name asks again; only Yes replaces the file.
    GuiDriver::click (nameDialog()->getOkButton());
    ASSERT_TRUE (runUntil ([&] { return alert() != nullptr; }));
    clickAlertButton ("Yes");
    ASSERT_TRUE (runUntil ([&] { return modal() == nullptr; }));
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<Partset"));
}

TEST_F (PartsetSaveTest, AFailedWriteKeepsTheOldFileAndSaysSo)
{
    openWithBrowsers();
    const auto file = folder().getChildFile ("Lift.xml");
    ASSERT_TRUE (folder().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText ("old"));

    save ("Lift");
    ASSERT_NE (alert(), nullptr);
    bool failed = false;
    {
        // The full disk lasts only within this scope, around Yes and the wait for the failure
        // message, so the checks below read the real files.
        const testsupport::SaveTarget::During fullDisk (testsupport::SaveTargetKind::fullDisk);
        clickAlertButton ("Yes");
        failed = runUntil ([&] { return alertMessage() == partsetsaving::writeFailedMessage; });
    }
    ASSERT_TRUE (failed);
    // The failed write keeps the old content and leaves no second file behind.
    EXPECT_EQ (file.loadFileAsString(), "old");
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (PartsetFileTest, WritesNothingWithoutAFolderOrADocument)
{
    struct Case
    {
        const char* name;
        juce::String folder, file, text;
    };
    // createTempFile gives a name in the temp folder without making it, so the folder does not
    // exist yet.
    const auto scratch = juce::File::createTempFile ("partsets");
    // Each case must throw std::runtime_error: an empty folder, text that is not XML, and ".." as
    // the name.
    const Case cases[] = {
        { "no data folder", {}, "Lift", "<Partset/>" },
        { "not a document", scratch.getFullPathName(), "Lift", "not xml" },
        { "a name that leaves the folder", scratch.getFullPathName(), "..", "<Partset/>" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_THROW (partsetsaving::writePartsetFile (c.folder, c.file, c.text), std::runtime_error);
    }
    // No failed case may have written anything, either at the filesystem root or in scratch.
    EXPECT_FALSE (juce::File ("/Lift.xml").exists());
    EXPECT_FALSE (scratch.getChildFile ("Lift.xml").exists());

    // A missing category folder is made.
    partsetsaving::writePartsetFile (scratch.getChildFile ("New").getFullPathName(), "Lift", "<Partset Name=\"Lift\"/>");
    EXPECT_EQ (scratch.getChildFile ("New/Lift.xml").loadFileAsString(), "<Partset Name=\"Lift\"/>");
    scratch.deleteRecursively();
}

// Partsets are saved as every user file is: through links, with long names, and
// never at the cost of the old file.
TEST (PartsetFileTest, SavesWhereAUserFileCanBeSavedAndKeepsTheOldFileOtherwise)
{
    // Every kind of save target, each with its own condition during the write.
    for (const auto kind : testsupport::allSaveTargetKinds)
    {
        SCOPED_TRACE (testsupport::describe (kind));
        const testsupport::SaveTarget place (kind, ".xml");
        // The name without its ".xml", since writePartsetFile adds the extension, as "Lift" became
        // Lift.xml above.
        const auto name = place.getName().dropLastCharacters (4);
        bool saved = true;
        {
            // The condition lasts only for the write; the checks below run without it.
            const auto condition = place.during();
            try
            {
                partsetsaving::writePartsetFile (place.getFolder().getFullPathName(), name, "<Partset Name=\"Lift\"/>");
            }
            catch (const std::runtime_error& error)
            {
                // A write that cannot happen throws with writeFailedMessage, the same text the
                // partset dialog shows.
                EXPECT_STREQ (error.what(), partsetsaving::writeFailedMessage);
                saved = false;
            }
        }
        // Whether it saved must match the target's kind. The old content survives unless the new
        // one was written, the target keeps its shape, and no stray files remain.
        EXPECT_EQ (saved, place.saves());
        EXPECT_EQ (place.content().loadFileAsString(),
                   juce::String (place.saves() ? "<Partset Name=\"Lift\"/>" : testsupport::SaveTarget::oldContent));
        EXPECT_TRUE (place.keptItsShape());
        EXPECT_EQ (place.strayFiles(), 0);
    }
}
