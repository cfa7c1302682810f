/*
 * Drives the editor frame that the fixture opens against a core, a preset library and a gesture
 * log, checking layout, ticking, the order of notifications and what closing does. Each test gets
 * its editor from open(), then usually acts on the core and calls the editor's timerCallback by
 * hand, so ticks happen at known points instead of by wall-clock time. Where the code under test
 * acts later, the tests wait with runFor or poll a condition with runUntil. closeEditor() ends the
 * editor during a test, after which the core's stored size, its active editor and the gesture log
 * show the effects of the close.
 */
#include "FrameFixture.h"

#include "core/model/MidiModMatrix.h"
#include "core/model/MidiModMatrixButler.h"
#include "kiv/BlockColourWidget.h"
#include "kiv/CommandButton.h"
#include "kiv/HeaderComponent.h"
#include "kiv/ImagePanel.h"
#include "kiv/KivRotary.h"
#include "kiv/MetroBox.h"
#include "kiv/MetroTextLabel.h"
#include "kiv/ProgramNameComponent.h"
#include "kiv/UndoRedoButton.h"
#include "core/model/UndoHistory.h"

#include <map>

using namespace frametest;

// Parents matter as much as bounds: New, A/B, Save, MIDI and Options sit directly on the editor,
// the arrows, name box and undo/redo sit on the header, and the lamps and label sit on the status
// bar, which sits in the root widget.
TEST_F (FrameTest, BuildsTheHeaderAndTheStatusBarAsLaidOut)
{
    auto& e = open();
    struct Case
    {
        const char* name;
        juce::Component* widget;
        juce::Component* parent;
        juce::Rectangle<int> bounds;
    };
    auto* header = e.getHeaderBar();
    const Case cases[] = {
        { "root", e.getRootWidget(), &e, { 0, 0, 792, 565 } },
        { "header", header, &e, { 1, 1, 790, 28 } },
        { "New", e.getNewButton(), &e, { 5, 4, 52, 21 } },
        { "previous", e.getPreviousButton(), header, { 62, 6, 11, 17 } },
        { "name", e.getProgramNameBox(), header, { 75, 4, 160, 20 } },
        { "next", e.getNextButton(), header, { 237, 6, 11, 17 } },
        { "undo", e.getUndoButton(), header, { 254, 5, 21, 20 } },
        { "redo", e.getRedoButton(), header, { 278, 5, 21, 20 } },
        { "A/B", e.getCompareButton(), &e, { 302, 4, 52, 21 } },
        { "Save", e.getSaveButton(), &e, { 356, 4, 52, 21 } },
        { "MIDI", e.getMidiButton(), &e, { 416, 4, 52, 21 } },
        { "Options", e.getOptionsButton(), &e, { 470, 4, 62, 21 } },
        { "status bar", e.getStatusBar(), e.getRootWidget(), { 1, 543, 790, 22 } },
        { "MIDI in", e.getMidiInLamp(), e.getStatusBar(), { 775, 3, 13, 15 } },
        { "MIDI out", e.getMidiOutLamp(), e.getStatusBar(), { 761, 3, 15, 15 } },
        { "status label", e.getStatusLabel(), e.getStatusBar(), { 5, 3, 745, 16 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_NE (c.widget, nullptr);
        EXPECT_EQ (c.widget->getParentComponent(), c.parent);
        EXPECT_EQ (c.widget->getBounds(), c.bounds);
        EXPECT_TRUE (c.widget->isVisible());
    }

    // The editor's own strips lie above the root widget, which holds the rest.
    const int rootIndex = e.getIndexOfChildComponent (e.getRootWidget());
    for (juce::Component* above : { (juce::Component*) header, (juce::Component*) e.getNewButton(),
                                    (juce::Component*) e.getOptionsButton() })
        EXPECT_GT (e.getIndexOfChildComponent (above), rootIndex);

    EXPECT_EQ (e.findWidget (EditorBase::previousProgramId), e.getPreviousButton());
    // The arrow buttons carry fixed command numbers, and undo and redo share one class that isRedo
    // tells apart.
    EXPECT_EQ (e.getPreviousButton()->getCommand(), 1002);
    EXPECT_EQ (e.getNextButton()->getCommand(), 1003);
    EXPECT_FALSE (e.getUndoButton()->isRedo());
    EXPECT_TRUE (e.getRedoButton()->isRedo());
    EXPECT_EQ (e.getStatusLabel()->getText(), "");
    EXPECT_EQ (e.getStatusLabel()->getJustification(), juce::Justification::centredLeft);
    EXPECT_FALSE (e.getNewButton()->getWantsKeyboardFocus());
}

TEST_F (FrameTest, PreviousAndNextDrawTheirWholeImagesAtTheirOwnOrigin)
{
    auto& e = open();
    for (auto* button : { e.getPreviousButton(), e.getNextButton() })
    {
        auto* painter = dynamic_cast<CommandButton::ImagePainter*> (button->getPainter());
        ASSERT_NE (painter, nullptr);
        // Painted into a transparent image of the button's own 11 x 17 size at origin 0,0; more
        // than 20 of the 187 pixels must come out opaque.
        juce::Image picture (juce::Image::ARGB, 11, 17, true);
        juce::Graphics g (picture);
        painter->paint (g, *button, CommandButton::normal);
        // The whole 11 x 17 image lands in the button, not outside it.
        int opaque = 0;
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 11; ++x)
                opaque += picture.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_GT (opaque, 20);
        // The painter also has a separate image for the hover state.
        EXPECT_TRUE (painter->imageForState (CommandButton::hover).isValid());
    }
}

TEST_F (FrameTest, StatusBarLampsAndLabelFollowEveryResize)
{
    auto& e = open();
    struct Case
    {
        int w, h;
        juce::Rectangle<int> statusBar, midiIn, midiOut, label;
    };
    // The status bar is 22 high at y = h - 22 and 2 narrower than the editor, the MIDI-in lamp
    // sits at x = w - 17, MIDI-out at w - 31, and the label is w - 47 wide: for w = 1000 that
    // gives y 678, width 998, x 983 and 969, label 953.
    const Case cases[] = {
        { 1000, 700, { 1, 678, 998, 22 }, { 983, 3, 13, 15 }, { 969, 3, 15, 15 }, { 5, 3, 953, 16 } },
        { 792, 565, { 1, 543, 790, 22 }, { 775, 3, 13, 15 }, { 761, 3, 15, 15 }, { 5, 3, 745, 16 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.w);
        e.setSize (c.w, c.h);
        EXPECT_EQ (e.getRootWidget()->getBounds(), juce::Rectangle<int> (0, 0, c.w, c.h));
        EXPECT_EQ (e.getHeaderBar()->getBounds(), juce::Rectangle<int> (1, 1, c.w - 2, 28));
        EXPECT_EQ (e.getStatusBar()->getBounds(), c.statusBar);
        EXPECT_EQ (e.getMidiInLamp()->getBounds(), c.midiIn);
        EXPECT_EQ (e.getMidiOutLamp()->getBounds(), c.midiOut);
        EXPECT_EQ (e.getStatusLabel()->getBounds(), c.label);
        // The header buttons keep their places.
        EXPECT_EQ (e.getOptionsButton()->getBounds(), juce::Rectangle<int> (470, 4, 62, 21));
    }
}

TEST_F (FrameTest, TicksFirstAfterTenMillisecondsThenThirtyThreeAfterEachTick)
{
    auto& e = open();
    // The first tick is due 10 ms after opening; once it has run, the interval becomes 33 ms.
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_EQ (e.getTimerInterval(), 10);
    e.timerCallback();
    EXPECT_EQ (e.getTimerInterval(), 33);
}

TEST_F (FrameTest, AChangeReachesTheEditorThenTheWidgetsThenTheEditorAgain)
{
    auto& e = open();
    // A test widget bound to the gain parameter that writes into the editor's own log, so a single
    // list shows the order of calls.
    auto* widget = dynamic_cast<ListeningWidget*> (
        e.createWidget (EditorBase::mainPanelId, FrameTest::listeningClass, 20100, { fakeprocess::gainId }, 0, 0, 10, 10));
    ASSERT_NE (widget, nullptr);
    widget->log = &e.calls;
    e.calls.clear();

    // A change made on another thread raises the broadcaster's flag; the
    // tick clears it and polls before anything else.
    core->setParameterNotifyingHost (fakeprocess::gainId, 0.25f);
    EXPECT_TRUE (core->getParameterChangeBroadcaster()->isPending());
    e.timerCallback();
    EXPECT_FALSE (core->getParameterChangeBroadcaster()->isPending());
    // The order is the editor's "on" entry, then the widget, then the editor's "after" entry, and
    // last "polled".
    EXPECT_EQ (e.calls, juce::StringArray ({ "on 0 0.25", "widget 0 0.25", "after 0 0.25", "polled" }));

    // Delivered once: the broadcaster's own timer finds nothing more.
    e.calls.clear();
    // 80 ms gives the broadcaster's own timer time to fire; an empty log shows the tick already
    // consumed the change.
    runFor (80);
    EXPECT_TRUE (e.calls.isEmpty()) << e.calls.joinIntoString (", ");
}

TEST_F (FrameTest, ProgramNameFollowsTheAttributesAndTheDirtyFlag)
{
    auto& e = open();
    library->attributes.setName ("Deep Echo");
    // The name box updates later, so each check waits for the expected text instead of reading it
    // at once.
    EXPECT_TRUE (runUntil ([&] { return e.getProgramNameBox()->getProgramName() == "Deep Echo"; }));

    core->getDirtyState()->setDirty();
    // A dirty state adds a trailing "*", and a clean one removes it again.
    EXPECT_TRUE (runUntil ([&] { return e.getProgramNameBox()->getProgramName() == "Deep Echo*"; }));
    core->getDirtyState()->setClean();
    EXPECT_TRUE (runUntil ([&] { return e.getProgramNameBox()->getProgramName() == "Deep Echo"; }));

    library->sendChangeMessage();
    EXPECT_TRUE (runUntil ([&] { return e.calls.contains ("preset changed"); }));

    // A broadcaster the frame never registered with changes nothing.
    e.calls.clear();
    juce::ChangeBroadcaster stranger;
    // Called directly with a broadcaster the editor never listened to; the empty log shows the
    // call is ignored.
    e.changeListenerCallback (&stranger);
    EXPECT_TRUE (e.calls.isEmpty());
}

TEST_F (FrameTest, MidiActivityFlashesTheLampForFiveTicks)
{
    auto& e = open();
    // Reads one pixel inside the lamp's painted image to tell lit from dark.
    const auto lampImage = [&] { return e.getMidiInLamp()->getPaintImage().getPixelAt (6, 7); };
    const auto dark = lampImage();
    core->getMidiInputActivityBroadcaster()->trigger();
    // Trigger, then the broadcaster's tick, then an editor tick: the lamp is lit after that first
    // editor tick.
    core->getMidiInputActivityBroadcaster()->timerCallback();
    e.timerCallback();
    const auto lit = lampImage();
    EXPECT_NE (lit, dark);
    // The lamp is still lit after ticks two to four and dark after the fifth.
    for (int tick = 0; tick < 3; ++tick)
        e.timerCallback();
    EXPECT_EQ (lampImage(), lit);
    e.timerCallback();
    EXPECT_EQ (lampImage(), dark);
}

TEST_F (FrameTest, AMappingChangeRepaintsTheWidgetsOfThatParameter)
{
    auto& e = open();
    MidiModSource source;
    source.number = 7;
    // Mapping controller number 7 to the mode parameter and sending the change synchronously
    // leaves exactly one event in the queue, a repaint of that parameter with flag 1.
    core->getMidiModMatrix()->setParameterSource (source, fakeprocess::modeId);
    core->getMidiModMatrix()->sendSynchronousChangeMessage();

    GuiEvent event;
    ASSERT_TRUE (e.getGuiEventQueue()->pop (event));
    EXPECT_EQ (event.id, fakeprocess::modeId);
    EXPECT_EQ (event.type, GuiEvent::repaint);
    EXPECT_EQ (event.flag, 1);
    EXPECT_FALSE (e.getGuiEventQueue()->pop (event));
}

TEST_F (FrameTest, KeepsTheSizeFromBeforeAnEmbeddedPopupWhenClosed)
{
    auto& e = open();
    // The popup needs 700 x 400, so the width grows from 600 to 700, the height becomes 400, and
    // the main panel is hidden while the popup shows.
    e.setSize (600, 500);
    e.enterEmbeddedPopup (700, 400);
    EXPECT_EQ (e.getBounds().getWidth(), 700);
    EXPECT_EQ (e.getHeight(), 400);
    EXPECT_FALSE (e.findWidget (EditorBase::mainPanelId)->isVisible());
    // On close the core keeps the size from before the popup, 600 x 500, not the popup's size.
    closeEditor();
    ASSERT_TRUE (core->hasEditorSize());
    EXPECT_EQ (core->getEditorSize().width, 600);
    EXPECT_EQ (core->getEditorSize().height, 500);

    auto& again = open();
    again.setSize (750, 565);
    again.enterEmbeddedPopup (700, 400);
    EXPECT_EQ (again.getWidth(), 750); // wide enough already
    again.leaveEmbeddedPopup();
    EXPECT_TRUE (again.findWidget (EditorBase::mainPanelId)->isVisible());
    // Leaving the popup shows the main panel again without storing a size; the close that follows
    // stores 750.
    EXPECT_FALSE (again.isSizeSaved());
    closeEditor();
    EXPECT_EQ (core->getEditorSize().width, 750);
}

TEST_F (FrameTest, ResetSizeStoresTheBaseSize)
{
    auto& e = open();
    e.setSize (900, 600);
    // resetSize goes back to the base 792 x 565 and stores that size in the core straight away,
    // without waiting for a close.
    e.resetSize();
    EXPECT_EQ (e.getWidth(), 792);
    EXPECT_EQ (e.getHeight(), 565);
    ASSERT_TRUE (core->hasEditorSize());
    EXPECT_EQ (core->getEditorSize().width, 792);
}

TEST_F (FrameTest, IsTheCoresOpenEditorUntilItCloses)
{
    auto& e = open();
    EXPECT_EQ (core->getActiveEditor(), &e);
    // Commands the core and the process leave reach the editor.
    e.acceptedCommand = 4242;
    EXPECT_TRUE (core->handleCommand (4242, 7));
    EXPECT_TRUE (e.calls.contains ("unknown 4242 7"));
    EXPECT_FALSE (core->handleCommand (4243, 0));

    // MIDI learn repaints the whole editor through its queue.
    core->handleCommand (1007, 0);
    GuiEvent event;
    ASSERT_TRUE (e.getGuiEventQueue()->pop (event));
    // The whole-editor repaint uses id 1000, and the same command leaves the MIDI control config
    // learning.
    EXPECT_EQ (event.id, 1000);
    EXPECT_EQ (event.type, GuiEvent::repaintEditor);
    EXPECT_TRUE (core->getMidiControlConfig()->isLearning());
    core->handleCommand (1008, 0);

    closeEditor();
    // With no editor left in the core, 4242 is no longer handled.
    EXPECT_EQ (core->getActiveEditor(), nullptr);
    EXPECT_FALSE (core->handleCommand (4242, 7));
}

TEST_F (FrameTest, ClosingTheEditorMidEditClosesEveryHostGesture)
{
    auto& e = open();
    show();
    // Three widgets on three parameters: a rotary that is dragged, a rotary whose value editor is
    // opened by a click, and a box whose menu is opened.
    auto* dragged = dynamic_cast<KivRotary*> (e.createWidget (EditorBase::mainPanelId, 1, 20001, { fakeprocess::gainId }, 100, 100, 0, 0));
    auto* typed = dynamic_cast<KivRotary*> (e.createWidget (EditorBase::mainPanelId, 1, 20002, { fakeprocess::levelId }, 200, 100, 0, 0));
    auto* box = dynamic_cast<MetroBox*> (e.createWidget (EditorBase::mainPanelId, 16, 20003, { fakeprocess::modeId }, 300, 100, 0, 0));
    ASSERT_TRUE (dragged != nullptr && typed != nullptr && box != nullptr);

    GuiDriver::mouseDown (*dragged, { 24, 40 });
    GuiDriver::moveMouse (*dragged, { 24, 30 });
    GuiDriver::mouseUp (*e.getRootWidget(), { 0, 0 });
    // The release above ended the drag: a new press stays open.
    GuiDriver::mouseDown (*dragged, { 24, 40 });
    GuiDriver::click (*typed, { 24, 70 });
    ASSERT_TRUE (typed->isValueEditorOpen());
    box->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 80.0f, 8.0f }, {}, 1.0f, 0.0f,
                                      0.0f, 0.0f, 0.0f, box, box, juce::Time(), { 80.0f, 8.0f }, juce::Time(), 1, false));
    ASSERT_TRUE (box->isMenuOpen());
    // Recorded so the test can check that closing adds no undo step.
    const int stepsBefore = core->getUndoHistory()->getNumSteps();

    closeEditor();
    runFor (50);

    // Counts begins minus ends for each parameter, keyed by the log text after the first space;
    // every count must be 0, and three keys means each widget opened a gesture.
    std::map<juce::String, int> open;
    for (const auto& entry : gestures.log)
        open[entry.fromFirstOccurrenceOf (" ", false, false)] += entry.startsWith ("begin") ? 1 : -1;
    for (const auto& [id, count] : open)
        EXPECT_EQ (count, 0) << "parameter " << id;
    EXPECT_EQ (open.size(), 3u);
    EXPECT_EQ (core->getUndoHistory()->getNumSteps(), stepsBefore);
}

// Another tool writing garbage into the settings file again and again: each
// copy is kept aside and told, in one alert box at a time, which names the
// latest copy.
TEST_F (FrameTest, SettingsFilesSetAsideOneAfterAnotherAreToldInOneAlert)
{
    auto* settings = dynamic_cast<SettingsFile*> (core->getSettings());
    ASSERT_NE (settings, nullptr);
    // Saved first so the file exists; each round then overwrites it with garbage and reads it
    // again through getPresetCategories.
    ASSERT_TRUE (settings->save());
    const auto file = settings->getFile();
    for (int i = 1; i <= 3; ++i)
    {
        ASSERT_TRUE (file.replaceWithText ("garbage " + juce::String (i)));
        AppSettings::getPresetCategories (settings);
        runFor (20);
    }
    // After three rounds the third copy exists, and only one alert is modal, its text naming that
    // third copy.
    EXPECT_TRUE (file.getSiblingFile ("Velmora.xml.damaged-3").existsAsFile());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->getDescription().contains (file.getSiblingFile ("Velmora.xml.damaged-3").getFullPathName()));

    // Once closed, the next copy set aside opens a box again.
    GuiDriver::pressKey (*alert, juce::KeyPress (juce::KeyPress::returnKey));
    // Waits for the alert to close before the next copy is set aside.
    ASSERT_TRUE (runUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    ASSERT_TRUE (file.replaceWithText ("garbage 4"));
    AppSettings::getPresetCategories (settings);
    runFor (20);
    alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->getDescription().contains (file.getSiblingFile ("Velmora.xml.damaged-4").getFullPathName()));
}
