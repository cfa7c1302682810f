// The frame's standalone additions (tempo widget, status bar layout, audio
// settings command and menu item) and the tempo widget's mouse and typed input,
// over a core whose play head stands in for the standalone window's.
#include "FrameFixture.h"

#include "core/model/StandalonePlayHead.h"
#include "kiv/AboutDialogComponent.h"
#include "kiv/BlockColourWidget.h"
#include "kiv/MetroTextLabel.h"
#include "kiv/KivModalDialogWindow.h"
#include "kiv/StandaloneWindow.h"
#include "kiv/TempoWidget.h"

#include <cmath>

using namespace frametest;

namespace
{
// The window as the frame sees it: counts the settings it was asked to show,
// and opens a modal dialog for them as the program's window does.
class FakeWindow : public StandaloneWindow
{
public:
    // Counts each request and keeps the asking editor, then opens a real modal dialog so the frame
    // sees a popup that blocks others, as it would with the program's window.
    void showAudioSettings (EditorBase* editor) override
    {
        ++opened;
        asker = editor;
        auto* content = new juce::Component();
        content->setSize (200, 100);
        dialog = KivModalDialogWindow::launchAsync ("Audio & MIDI Configuration", content, nullptr, {},
                                                    juce::Colour (0xffc0c0c0), true, false, false,
                                                    KivModalDialogWindow::closeButton);
    }

    int opened = 0;
    EditorBase* asker = nullptr;
    // SafePointer goes null if the dialog is closed and deleted elsewhere, so the fixture can tell
    // whether one is still up.
    juce::Component::SafePointer<juce::Component> dialog;
};

// An embedded preset browser that chose nothing.
class Browser : public PresetManagerPopup
{
public:
    juce::String getSelectedFolderLocator() override { return {}; }
    juce::String getSavedLocator() override { return {}; }
    // Only the program text is non-empty, so a reload of what the browser held is recognisable in
    // the library's load log.
    juce::String getSavedProgramText() override { return "program A"; }
    juce::String getAuthor() override { return {}; }
    juce::String getPresetName() override { return {}; }
    juce::StringArray getListedPresetIds() override { return {}; }
    MidiProgramLinks getMidiProgramLinks() override { return {}; }
};

// A standalone play head reduced to what the core hands it.
class RecordingPlayHead : public juce::AudioPlayHead, public StandalonePlayHead
{
public:
    // Reports the last tempo it was given, and always as playing, so the next processed block
    // takes back whatever the widget set.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (tempo);
        info.setIsPlaying (true);
        return info;
    }
    // This is where the tempo widget's changes arrive; the tests read them back from the tempo
    // field.
    void setTempo (float bpm) override { tempo = bpm; }
    void setPpqPosition (double) override {}
    void setPlaying (bool) override {}

    double tempo = 120.0;
};

// A mouse event at a point of the component, pressed at another.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods, juce::Point<int> pressedAt)
{
    // The drag distance is measured from pressedAt, the mouse-down position, not from the previous
    // event; one click and no long press.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), mods, 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, pressedAt.toFloat(), now, 1, false);
}

class StandaloneFrameTest : public FrameTest
{
protected:
    StandaloneFrameTest()
    {
        // The play head and window are given before prepareToPlay, so the first block already
        // reads this play head.
        core->setPlayHead (&playHead);
        core->setStandaloneWindow (&fakeWindow);
        core->prepareToPlay (48000.0, 64);
    }

    ~StandaloneFrameTest() override
    {
        // A dialog still open when the test ends is deleted here, so none outlives the fake window
        // that launched it.
        if (auto* dialog = fakeWindow.dialog.getComponent())
            delete dialog;
    }

    // One block, so that the core's tempo is the play head's.
    void renderBlock()
    {
        // The block size matches the 64 passed to prepareToPlay.
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        core->processBlock (buffer, midi);
    }

    TempoWidget& tempo()
    {
        // Records a failure but still dereferences, so a missing widget ends the test.
        auto* widget = editor->getTempoWidget();
        EXPECT_NE (widget, nullptr);
        return *widget;
    }

    FakeWindow fakeWindow;
    RecordingPlayHead playHead;
};
} // namespace

// Without a standalone window there is no tempo widget, no audio settings menu item, and the audio
// settings command falls through to the derived editor, which does not take it.
TEST_F (FrameTest, APluginHasNoTempoWidgetNorAudioSettings)
{
    auto& e = open();
    EXPECT_EQ (e.getTempoWidget(), nullptr);
    EXPECT_EQ (e.findWidget (1011), nullptr);
    EXPECT_EQ (e.createWidget (1001, 8, 30999, {}, 0, 0, 0, 0), nullptr); // class 8 unknown
    EXPECT_EQ (e.getStatusLabel()->getBounds(), juce::Rectangle<int> (5, 3, 790 - 45, 16));
    const auto menu = e.createOptionsMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    while (items.next())
        EXPECT_NE (items.getItem().itemID, 1);
    EXPECT_FALSE (e.handleCommand (1009, 0));
    EXPECT_EQ (e.calls, juce::StringArray ("unknown 1009 0"));
}

TEST_F (StandaloneFrameTest, StatusBarMakesRoomForTheTempoWidget)
{
    auto& e = open();
    auto* widget = e.getTempoWidget();
    ASSERT_NE (widget, nullptr);
    EXPECT_EQ (e.findWidget (1011), widget);
    EXPECT_EQ (widget->getParentComponent(), e.getStatusBar());
    struct Case
    {
        int editorWidth;
        juce::Rectangle<int> tempo, label;
    };
    // The tempo widget's left edge sits 92 pixels from the editor's right edge, and the label is
    // 112 narrower than the editor: 792 gives x 700 and width 680, 1000 gives 908 and 888.
    for (const auto& c : { Case { 792, { 700, 3, 55, 15 }, { 5, 3, 680, 16 } },
                           Case { 1000, { 908, 3, 55, 15 }, { 5, 3, 888, 16 } } })
    {
        e.setSize (c.editorWidth, 565);
        EXPECT_EQ (widget->getBounds(), c.tempo) << c.editorWidth;
        EXPECT_EQ (e.getStatusLabel()->getBounds(), c.label) << c.editorWidth;
    }
}

TEST_F (StandaloneFrameTest, OptionsMenuStartsWithTheAudioSettings)
{
    auto& e = open();
    // The audio settings item comes first with id 1, then a separator, then the menu's usual first
    // item with id 3.
    const auto menu = e.createOptionsMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, 1);
    EXPECT_EQ (items.getItem().text, "Audio & MIDI Configuration...");
    ASSERT_TRUE (items.next());
    EXPECT_TRUE (items.getItem().isSeparator);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, 3);
}

TEST_F (StandaloneFrameTest, AudioSettingsCommandClosesPopupsAndOpensOneDialog)
{
    auto& e = open();
    show();
    // The menu item reaches the frame through the core's command chain.
    EditorBase::optionsMenuResult (1, &e);
    EXPECT_EQ (fakeWindow.opened, 1);
    EXPECT_EQ (fakeWindow.asker, &e);
    // The dialog is launched asynchronously; once it is modal, the frame refuses further popups.
    ASSERT_TRUE (runUntil ([&] { return ! e.canOpenPopup(); }));

    // Given again while the dialog is up: no second dialog, and the command
    // goes on to the derived editor, which does not take it.
    e.calls.clear();
    EXPECT_FALSE (e.handleCommand (1009, 0));
    EXPECT_EQ (fakeWindow.opened, 1);
    EXPECT_EQ (e.calls, juce::StringArray ("unknown 1009 0"));
}

TEST_F (StandaloneFrameTest, AudioSettingsCommandDropsWhatAnOpenBrowserDid)
{
    auto& e = open();
    show();
    // Only the preset browser factory is set, so command 1024 opens the embedded Browser above.
    e.setPopupFactories ({ [] (const PresetManagerPopupArgs&) { return std::make_unique<Browser>(); }, {} });
    ASSERT_TRUE (e.handleCommand (1024, 0));
    ASSERT_NE (e.getPresetManagerComponent(), nullptr);
    library->loads.clear();
    // With the browser open the command still succeeds: the browser is closed first, then the
    // dialog opens.
    EXPECT_TRUE (e.handleCommand (1009, 0));
    EXPECT_EQ (e.getPresetManagerComponent(), nullptr);
    // Closed without applying: the program from before it opened comes back.
    EXPECT_EQ (library->loads, juce::StringArray ("program A @ "));
    EXPECT_EQ (fakeWindow.opened, 1);
}

TEST_F (StandaloneFrameTest, DraggingSetsTheTempo)
{
    open();
    show();
    struct Case
    {
        double start;
        int dy;
        bool shift;
        float expected;
    };
    // For example 12 pixels up takes 120 to 122, or to 122.4 with shift; large drags clamp to 30
    // and 255; without shift the result is a whole number, so 95.5 with no movement becomes 95 and
    // 2 pixels down from 120 gives 119.
    for (const auto& c : { Case { 120.0, -12, false, 122.0f }, Case { 120.0, -12, true, 122.4f },
                           Case { 120.0, 500, false, 30.0f }, Case { 120.0, -1000, true, 255.0f },
                           Case { 95.5, 0, false, 95.0f }, Case { 95.5, -3, true, 96.1f },
                           Case { 120.0, 2, false, 119.0f } })
    {
        // Each case starts from a processed block at its start tempo, so the drag begins from that
        // value rather than from the last case's result.
        playHead.tempo = c.start;
        renderBlock();
        auto& w = tempo();
        const juce::ModifierKeys mods = c.shift ? juce::ModifierKeys::shiftModifier : 0;
        const juce::Point<int> from (20, 7);
        // Sideways too: only the vertical distance counts.
        const auto to = from.translated (6, c.dy);
        w.mouseDown (mouseAt (w, from, mods, from));
        w.mouseDrag (mouseAt (w, to, mods, from));
        w.mouseUp (mouseAt (w, to, mods, from));
        EXPECT_NEAR (playHead.tempo, c.expected, 1e-4) << c.start << " " << c.dy << " " << c.shift;
        // A drag opens no typed entry.
        EXPECT_EQ (w.getInlineEditor(), nullptr);
    }
}

TEST_F (StandaloneFrameTest, TheReadoutFollowsTheProcessedTempo)
{
    auto& e = open();
    show();
    auto& w = tempo();
    // Before any block runs, the readout shows the core's default 120.
    EXPECT_FLOAT_EQ (w.getShownTempo(), 120.0f);
    playHead.tempo = 140.0;
    runFor (80);
    // Waiting alone changes nothing: the readout follows the tempo the core processed, not the
    // play head directly.
    EXPECT_FLOAT_EQ (w.getShownTempo(), 120.0f); // no block has run at 140 yet
    renderBlock();
    // The readout updates on the GUI side after the block, so it is polled until it catches up.
    ASSERT_TRUE (runUntil ([&] { return w.getShownTempo() == 140.0f; }));
    GuiDriver::saveScreenshot (e, testsupport::screenshotFolder().getChildFile ("standalone_status_bar.png"));
}

TEST_F (StandaloneFrameTest, AClickOpensTheTypedEntry)
{
    auto& e = open();
    show();
    struct Case
    {
        const char* text;
        float expected;
    };
    // Typed values clamp to 30..255; text that yields no number (letters, nan, inf, empty) falls
    // to the minimum 30, while a leading number with trailing text such as 140bpm keeps the
    // number.
    for (const auto& c : { Case { "120", 120.0f }, Case { "300", 255.0f }, Case { "29.5", 30.0f },
                           Case { "95.5", 95.5f }, Case { "abc", 30.0f }, Case { "nan", 30.0f },
                           Case { "inf", 30.0f }, Case { "", 30.0f }, Case { "140bpm", 140.0f } })
    {
        playHead.tempo = 100.0;
        renderBlock();
        auto& w = tempo();
        // Waiting for the readout makes sure the entry is filled from 100, not from the previous
        // case's tempo.
        ASSERT_TRUE (runUntil ([&] { return w.getShownTempo() == 100.0f; }));
        GuiDriver::click (w);
        auto editorField = w.getInlineEditor();
        ASSERT_NE (editorField, nullptr) << c.text;
        // The entry opens on the current tempo with two decimals.
        EXPECT_EQ (editorField->getText(), "100.00");
        editorField->setText (c.text, false);
        editorField->commit();
        // Committing closes the entry whatever the text was.
        EXPECT_EQ (w.getInlineEditor(), nullptr);
        EXPECT_FLOAT_EQ ((float) playHead.tempo, c.expected) << c.text;
    }

    // Escape, or Return on the unchanged text, leaves the tempo alone.
    playHead.tempo = 100.0;
    auto& w = tempo();
    GuiDriver::click (w);
    ASSERT_NE (w.getInlineEditor(), nullptr);
    w.getInlineEditor()->setText ("200", false);
    // Escape discards the typed 200 and closes the entry.
    GuiDriver::pressKey (e, juce::KeyPress (juce::KeyPress::escapeKey));
    runFor (30);
    EXPECT_EQ (w.getInlineEditor(), nullptr);
    GuiDriver::click (w);
    ASSERT_NE (w.getInlineEditor(), nullptr);
    // Return on the entry's initial text leaves the tempo unchanged.
    GuiDriver::pressKey (e, juce::KeyPress (juce::KeyPress::returnKey));
    runFor (30);
    EXPECT_EQ (playHead.tempo, 100.0);
}

TEST_F (StandaloneFrameTest, TheAboutBoxNamesTheStandaloneFormat)
{
    auto& e = open();
    show();
    // Command 1017 opens the about dialog asynchronously, so the test waits for it to become
    // modal.
    ASSERT_TRUE (e.handleCommand (1017, 0));
    ASSERT_TRUE (runUntil ([&] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    auto* window = dynamic_cast<KivModalDialogWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (window, nullptr);
    auto* about = dynamic_cast<AboutDialogComponent*> (window->getContentComponent());
    ASSERT_NE (about, nullptr);
    // The flag passed as true to buildText is expected to be the standalone case, matching what
    // the frame built.
    EXPECT_EQ (about->getText(), AboutDialogComponent::buildText (core->getEngineVersion(), true));
}
