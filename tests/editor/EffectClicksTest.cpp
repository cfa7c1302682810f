// Clicks on the effect interface as a user makes them, through the window:
// partset buttons, pattern keys and commands, the block selector, knobs, the
// Options item and the value indicators.

#include "EffectEditorFixture.h"

#include "core/model/InternalParameter.h"
#include "core/model/UndoHistory.h"
#include "core/services/FileSystem.h"
#include "editor/ValueIndicator.h"
#include "kiv/GenericNameDialog.h"
#include "kiv/KivModalDialogWindow.h"
#include "kiv/KivRadioButton.h"
#include "presets/PartsetManager.h"
#include "processor/ParameterTable.h"
#include "processor/Patterns.h"
#include "processor/PluginProcess.h"
#include "processor/RawPattern.h"

#include <functional>
#include <vector>

namespace
{
using testsupport::EffectEditorTest;
using testsupport::GuiDriver;

// Block panels by SelectedEffect step.
constexpr int blockPanels[8] = { 20026, 20019, 20020, 20021, 20023, 20022, 20025, 20024 };

// One partset button pair per block. The open button's id is stored, and the save button is the
// next id; the block index is what the partset manager's descriptor lookup takes.
struct PartsetButtons
{
    int selectedEffect; // -1: the routing's pair, shown with the routing canvas
    int block, openId, volume;
};
// The rows run by block, but the SelectedEffect steps are not in that order: step 6 goes with
// block 4 and step 5 with block 5. The last row has neither a step nor a volume parameter.
const PartsetButtons partsetButtons[] = {
    { 1, 0, 20264, parameterid::LoopVol },  { 2, 1, 20266, parameterid::Fltr1Vol },
    { 3, 2, 20268, parameterid::Fltr2Vol }, { 4, 3, 20270, parameterid::DstrtVol },
    { 6, 4, 20274, parameterid::PanVol },   { 5, 5, 20272, parameterid::GateVol },
    { 7, 6, 20276, parameterid::DlyVol },   { -1, 7, 20278, -1 },
};

class EffectClicksTest : public EffectEditorTest
{
protected:
    // Steps applied: undone steps do not count.
    int undoSteps() { return core->getUndoHistory()->getPosition(); }

    // The dynamic_cast of a reference throws std::bad_cast if the plugin process is of another
    // class.
    Patterns& patterns() { return *dynamic_cast<PluginProcess&> (*core->getPluginProcess()).getPatterns(); }

    // TopPanelView is always set to step 0. The routing row (-1) leaves SelectedEffect as it is.
    void showPairOf (const PartsetButtons& p)
    {
        if (p.selectedEffect >= 0)
            setStep (parameterid::SelectedEffect, p.selectedEffect);
        setStep (parameterid::TopPanelView, 0);
    }

    // Names the partset in the dialog that the save button opened.
    void confirmSaveDialog (const juce::String& name)
    {
        // runUntil keeps the event loop going until the modal window's content is the name dialog.
        // Waiting for no modal component afterwards means the next row starts with no dialog open.
        GenericNameDialog* dialog = nullptr;
        ASSERT_TRUE (testsupport::runUntil ([&] {
            auto* modal = dynamic_cast<KivModalDialogWindow*> (juce::Component::getCurrentlyModalComponent());
            dialog = modal != nullptr ? dynamic_cast<GenericNameDialog*> (modal->getContentComponent()) : nullptr;
            return dialog != nullptr;
        }));
        dialog->getTextField().setText (name, false);
        GuiDriver::click (dialog->getOkButton());
        ASSERT_TRUE (testsupport::runUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    }

    // The selector button of a block (automatic ids).
    KivRadioButton& selectorButton (int step)
    {
        // Selector buttons have no fixed widget id, so they are found among widget 20002's
        // children by primary parameter and index. The throw fails the test when none matches.
        for (auto* child : widget (20002).getChildren())
            if (auto* b = dynamic_cast<KivRadioButton*> (child);
                b != nullptr && b->getPrimaryId() == parameterid::SelectedEffect && b->getIndex() == step)
                return *b;
        throw std::logic_error ("no selector button");
    }
};
} // namespace

TEST_F (EffectClicksTest, EachPartsetOpenButtonOpensTheBrowserOfItsOwnKind)
{
    auto& e = open();
    for (const auto& p : partsetButtons)
    {
        SCOPED_TRACE (p.openId);
        showPairOf (p);
        ASSERT_TRUE (showing (p.openId));
        GuiDriver::click (widget (p.openId));
        // The browser is checked right after the click, so opening it must happen within the
        // click.
        auto* browser = e.getPartsetBrowser();
        ASSERT_NE (browser, nullptr);
        // The descriptor, not the category: both filters share "Filter".
        EXPECT_TRUE (browser->getDescriptor() == core->getPartsetManager()->getDescriptor (p.block));
        // All popups are closed so that each row sees only the browser its own button opened.
        e.closePopup (EditorBase::allPopups, false);
        ASSERT_EQ (e.getPartsetBrowser(), nullptr);
    }
}

TEST_F (EffectClicksTest, EachPartsetSaveButtonWritesItsOwnKind)
{
    open();
    // Each block's volume at its own value, so that the file tells the blocks apart.
    for (const auto& p : partsetButtons)
        if (p.volume >= 0)
            core->setParameterNotifyingHost (p.volume, 0.1f + 0.1f * (float) p.block);
    // The test expects one subfolder per descriptor name in this folder.
    const auto partsets = filesystem::fileFromPath (core->getFileSystem()->dataFolder ("Partsets"));
    for (const auto& p : partsetButtons)
    {
        SCOPED_TRACE (p.openId);
        showPairOf (p);
        // The save button is the open button's id plus one.
        ASSERT_TRUE (showing (p.openId + 1));
        GuiDriver::click (widget (p.openId + 1));
        const juce::String name ("Saved" + juce::String (p.block));
        confirmSaveDialog (name);
        const auto category = core->getPartsetManager()->getDescriptor (p.block).getName();
        const auto file = partsets.getChildFile (category).getChildFile (name + ".xml");
        // runUntil waits for the file to be written.
        ASSERT_TRUE (testsupport::runUntil ([&] { return file.existsAsFile(); }));
        const auto document = juce::parseXML (file);
        ASSERT_NE (document, nullptr);
        EXPECT_TRUE (document->hasTagName ("Partset"));
        if (p.volume >= 0)
        {
            auto* parameters = document->getChildByName ("Parameters");
            ASSERT_NE (parameters, nullptr);
            // Block b was set to 0.1 + 0.1 * b, so the filter 2 row (block 2) expects 0.3. The
            // tolerance allows for the float written as text.
            EXPECT_NEAR (parameters->getDoubleAttribute ("Volume", -1.0), 0.1 + 0.1 * p.block, 1.0e-4);
        }
    }
}

TEST_F (EffectClicksTest, APatternKeySelectsItsPatternWithOneUndoStep)
{
    open();
    // Pattern keys are widgets 20005 + k and show with TopPanelView at step 1.
    setStep (parameterid::TopPanelView, 1);
    // The keys are clicked out of order, so every click changes the pattern.
    for (const int k : { 5, 0, 11, 6, 1 })
    {
        SCOPED_TRACE (k);
        const float before = core->getParameterValue (parameterid::CurrentPattern);
        const int steps = undoSteps();
        ASSERT_TRUE (showing (20005 + k));
        GuiDriver::click (widget (20005 + k));
        // Twelve patterns map onto 0..1 in elevenths: key 6 gives 6/11.
        EXPECT_FLOAT_EQ (core->getParameterValue (parameterid::CurrentPattern), (float) k / 11.0f);
        EXPECT_EQ (undoSteps(), steps + 1);
        // Undo brings back the value from before the click and redo the new one, so the click made
        // exactly one step.
        core->undo();
        EXPECT_FLOAT_EQ (core->getParameterValue (parameterid::CurrentPattern), before);
        core->redo();
        EXPECT_FLOAT_EQ (core->getParameterValue (parameterid::CurrentPattern), (float) k / 11.0f);
        // The keys hear of the changes on the next tick, as between two clicks of a user.
        effectEditor().timerCallback();
    }
}

TEST_F (EffectClicksTest, CopyThenPasteToAllChangesEveryPatternAndOneUndoRestoresThem)
{
    auto& e = open();
    // A different step count per pattern makes every pattern distinct, so a paste from the wrong
    // source would show.
    for (int n = 0; n < Patterns::numPatterns; ++n)
        patterns().setWord (n, RawPattern::stepCountWord, n + 1);
    std::vector<RawPattern> before;
    for (int n = 0; n < Patterns::numPatterns; ++n)
        before.push_back (patterns().getPattern (n));

    setStep (parameterid::TopPanelView, 1);
    // Pattern 3 is copied, then pattern 8 is selected before pasting to all. Every pattern, 8
    // included, must equal the old pattern 3.
    GuiDriver::click (widget (20005 + 3));
    e.timerCallback();
    GuiDriver::click (widget (processcommand::copyPattern));
    GuiDriver::click (widget (20005 + 8));
    e.timerCallback();
    const int steps = undoSteps();
    GuiDriver::click (widget (processcommand::pasteAllPatterns));
    e.timerCallback();
    // The whole paste is one undo step, and one undo restores all twelve patterns.
    EXPECT_EQ (undoSteps(), steps + 1);
    for (int n = 0; n < Patterns::numPatterns; ++n)
        EXPECT_TRUE (patterns().getPattern (n) == before[3]) << n;

    core->undo();
    for (int n = 0; n < Patterns::numPatterns; ++n)
        EXPECT_TRUE (patterns().getPattern (n) == before[(size_t) n]) << n;
}

TEST_F (EffectClicksTest, ASelectorButtonSelectsItsBlockWhosePanelShowsOneTickLater)
{
    auto& e = open();
    // Each click sets SelectedEffect to i/7 at once, but panel visibility changes only on the
    // timer tick.
    for (const int i : { 3, 0, 7, 1, 5, 2, 6, 4 })
    {
        SCOPED_TRACE (i);
        GuiDriver::click (selectorButton (i));
        EXPECT_FLOAT_EQ (core->getParameterValue (parameterid::SelectedEffect), (float) i / 7.0f);
        e.timerCallback();
        // Exactly one block panel is visible: the selected one.
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ (widget (blockPanels[b]).isVisible(), b == i) << b;
        EXPECT_TRUE (showing (blockPanels[i]));
    }
}

TEST_F (EffectClicksTest, KnobDragsLandOnDivisionStepsAndSnapToTheBlockVolumeDefault)
{
    open();
    setStep (parameterid::SelectedEffect, 7);
    // A division knob turns in 18 steps.
    for (const int distance : { 30, -11, 52 })
    {
        // The drag moves up by distance pixels from (24, 40); a negative distance drags down.
        GuiDriver::drag (widget (20211), { 24, 40 }, { 24, 40 - distance });
        // Eighteen steps run 0..17, so the value times 17 must be whole.
        const float value = core->getParameterValue (parameterid::DlyDiv) * 17.0f;
        EXPECT_NEAR (value, std::round (value), 1.0e-4) << distance;
    }
    // A block volume near 0 dB snaps to it.
    core->setParameterNotifyingHost (parameterid::DlyVol, 0.9f);
    // The knob must show 0.9 before the drag starts, or it would drag from the value it showed
    // before.
    effectEditor().timerCallback();
    GuiDriver::drag (widget (20210), { 24, 40 }, { 24, 38 }, {}, 2);
    EXPECT_FLOAT_EQ (core->getParameterValue (parameterid::DlyVol), 0.921052f);
}

// A widget pressed within one tick of a host change (it still shows the
// value before) takes the host's value as its undo reference: undo brings
// the host's value back, never the one the widget showed.
TEST_F (EffectClicksTest, AnEditRightAfterAHostChangeUndoesToTheHostsValue)
{
    auto& e = open();
    struct Case
    {
        const char* name;
        int parameter;
        float hostValue;
        std::function<void()> edit;
    };
    // Each case sets a host value and then edits the same parameter's widget through a real click,
    // drag or wheel turn.
    const std::vector<Case> cases = {
        { "block selector radio button", parameterid::SelectedEffect, 3.0f / 7.0f,
          [this] { GuiDriver::click (selectorButton (5)); } },
        { "block on button", parameterid::Fltr1On, 0.0f, [this] { GuiDriver::click (widget (20108)); } },
        { "volume knob drag", parameterid::Fltr1Vol, 0.3f,
          [this] { GuiDriver::drag (widget (20109), { 24, 40 }, { 24, 20 }); } },
        { "type box wheel", parameterid::Fltr1Type, 0.5f,
          [this] { GuiDriver::wheel (widget (20113), { 20, 10 }, -1.0f); } },
        { "start strip click", parameterid::Fltr1Start, 10.0f / 31.0f,
          [this] { GuiDriver::click (widget (20130), { 14 * 5 + 5, 7 }); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Filter 1's panel shows, every widget has seen the values so far.
        setStep (parameterid::SelectedEffect, 2);
        core->setParameterNotifyingHost (c.parameter, 0.0f);
        core->setParameterNotifyingHost (parameterid::Fltr1On, 1.0f);
        e.timerCallback();
        // With the history cleared, the edit is the only step, so the count of 1 is exact.
        core->getUndoHistory()->clear();

        // The host call is not followed by a timer tick, so the widget still shows the old value
        // when the edit runs.
        core->setParameter (c.parameter, c.hostValue);
        c.edit();
        // Guards against an edit that missed its widget, which would let the undo check pass
        // trivially.
        EXPECT_NE (core->getParameterValue (c.parameter), c.hostValue) << "the edit changed nothing";
        EXPECT_EQ (undoSteps(), 1);
        core->undo();
        EXPECT_FLOAT_EQ (core->getParameterValue (c.parameter), c.hostValue);
    }
}

TEST_F (EffectClicksTest, TheSmoothingItemTogglesItsParameterWithOneUndoStepEachTime)
{
    auto& e = open();
    const auto smoothing = [&] {
        return dynamic_cast<const IntegerParameter&> (core->getInternalValue (parameterid::Cmpt131Smth)).getValue();
    };
    const auto ticked = [&] {
        // The Options menu is rebuilt on each call, so the tick reflects the current value.
        juce::PopupMenu menu;
        e.addOptionsMenuItems (menu);
        juce::PopupMenu::MenuItemIterator items (menu);
        while (items.next())
            if (items.getItem().itemID == processcommand::toggleCompatibleSmoothing)
                return items.getItem().isTicked;
        throw std::logic_error ("no smoothing item");
    };
    // Both starting states are covered.
    for (const int start : { 0, 1 })
    {
        SCOPED_TRACE (start);
        core->setInternalParameterValue (parameterid::Cmpt131Smth, IntegerParameter (start));
        const bool first = ticked();
        EXPECT_EQ (first, start > 0);
        const int steps = undoSteps();
        // The item is invoked as the menu callback would invoke it. Two toggles and two undos walk
        // through both states, and at the end the tick and the stored value agree.
        EditorBase::optionsMenuResult (processcommand::toggleCompatibleSmoothing, &e);
        EXPECT_EQ (ticked(), ! first);
        EXPECT_EQ (undoSteps(), steps + 1);
        EditorBase::optionsMenuResult (processcommand::toggleCompatibleSmoothing, &e);
        EXPECT_EQ (ticked(), first);
        EXPECT_EQ (undoSteps(), steps + 2);
        core->undo();
        EXPECT_EQ (ticked(), ! first);
        core->undo();
        EXPECT_EQ (ticked(), first);
        EXPECT_EQ (smoothing() > 0, first);
    }
}

TEST_F (EffectClicksTest, IndicatorTextsReachOnlyValueIndicators)
{
    auto& e = open();
    auto& upper = widgetAs<ValueIndicator> (20017);
    auto& lower = widgetAs<ValueIndicator> (20018);
    // The upper indicator's position and size are checked.
    EXPECT_EQ (upper.getBounds(), juce::Rectangle<int> (3, 144, 58, 12));
    e.setIndicatorText (20017, "12.5 %");
    EXPECT_EQ (upper.getText(), "12.5 %");
    EXPECT_EQ (lower.getText(), "");
    e.setIndicatorText (20018, "3 steps");
    EXPECT_EQ (lower.getText(), "3 steps");
    // The same text again changes nothing; "" clears.
    EXPECT_FALSE (upper.setText ("12.5 %"));
    e.setIndicatorText (20017, "");
    EXPECT_EQ (upper.getText(), "");
    // Ids of no widget and of widgets of other classes are ignored.
    for (const int id : { 0, 20300, 20002, 20001, 20057 })
        e.setIndicatorText (id, "ignored");
    EXPECT_EQ (upper.getText(), "");
    EXPECT_EQ (lower.getText(), "3 steps");
    // Through the interface the rows use.
    static_cast<IValueIndicatorUpdater&> (e).setIndicatorText (20018, "-12 st");
    EXPECT_EQ (lower.getText(), "-12 st");
}

TEST_F (EffectClicksTest, TheDistortionModeBoxSwapsTheDriveAndBitsCaptionsOneTickLater)
{
    auto& e = open();
    // The distortion block shows at SelectedEffect step 4, matching its partset row.
    setStep (parameterid::SelectedEffect, 4);
    setStep (parameterid::DstrtMode, 0);
    ASSERT_TRUE (showing (20160));
    ASSERT_FALSE (showing (20161));
    auto& box = widget (20159);
    const auto centre = box.getLocalBounds().getCentre();
    struct Turn
    {
        float delta;
        int mode;
    };
    // A downward turn moves to mode 1, a second stays at 1, and an upward turn returns to 0.
    for (const auto& turn : { Turn { -1.0f, 1 }, Turn { -1.0f, 1 }, Turn { 1.0f, 0 } })
    {
        GuiDriver::wheel (box, centre, turn.delta);
        EXPECT_FLOAT_EQ (core->getParameterValue (parameterid::DstrtMode), (float) turn.mode);
        // The captions follow the mode only after the tick, as does isBitcrusherShown (0).
        e.timerCallback();
        EXPECT_EQ (e.isBitcrusherShown (0), turn.mode == 1);
        EXPECT_EQ (showing (20161), turn.mode == 1);
        EXPECT_EQ (showing (20160), turn.mode == 0);
    }
    // With another block selected neither caption shows, whatever the mode.
    setStep (parameterid::SelectedEffect, 6);
    // With another block selected, both captions are hidden right after setting the step, even
    // though mode 1 is set.
    setStep (parameterid::DstrtMode, 1);
    EXPECT_FALSE (widget (20160).isVisible());
    EXPECT_FALSE (widget (20161).isVisible());
}
