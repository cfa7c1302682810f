/*
 * Tests the filter-1 start strip, a StartControl shown inside the RowsTest fixture. Presses and
 * drags must set Fltr1Start to a step inside the active step count. Shrinking the step count must
 * move only the marker. Learn mode must keep presses from editing, and the host must see balanced
 * change gestures. Each case calls open and then strip, so it starts at step 1 with an empty undo
 * history.
 */
#include "RowsFixture.h"

#include "editor/StartControl.h"

#include <functional>

using namespace rowstest;
using namespace parameterid;

namespace
{
constexpr int filter1 = 2;
constexpr int stripId = 20130; // Fltr1Start (126) with Fltr1Steps (29)
} // namespace

class StartControlTest : public RowsTest
{
protected:
    // Steps are set first, then the start value is reset, then the history is cleared, so neither
    // reset counts as an undo step and undoSteps sees only the case's own gesture.
    StartControl& strip (int steps)
    {
        setSteps (Fltr1Steps, steps);
        core->setParameterNotifyingHost (Fltr1Start, 0.0f);
        core->getUndoHistory()->clear();
        return reveal<StartControl> (stripId, filter1);
    }

    // Compares the begin and end counts the fixture recorded for Fltr1Start, so it also holds when
    // no gesture was sent.
    bool balanced() { return gestures.begins[Fltr1Start] == gestures.ends[Fltr1Start]; }
};

TEST_F (StartControlTest, APressOrDragSetsTheStartStepWithinTheActiveSteps)
{
    open();
    struct Case
    {
        int steps;
        std::vector<juce::Point<int>> points;
        float value;
        const char* text;
    };
    // The value is the zero-based step over 31, whatever the active count: with 16 steps the
    // rightmost press gives step 16, so 15/31. In a drag only the last point counts: x 300 gives
    // step 22, so 21/31. A result of step 1 leaves the value at 0, so the test expects no undo
    // step.
    const Case cases[] = {
        { 32, { { 1, 7 } }, 0.0f, "Step 1" },
        { 32, { { 435, 7 } }, 1.0f, "Step 32" },
        { 32, { { 0, 7 } }, 0.0f, "Step 1" },
        { 16, { { 400, 7 } }, 15.0f / 31.0f, "Step 16" },
        { 32, { { 15, 7 }, { 100, 7 }, { 300, 7 } }, 21.0f / 31.0f, "Step 22" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.points.back().x);
        auto& s = strip (c.steps);
        dragThrough (s, c.points);
        settle();
        EXPECT_FLOAT_EQ (core->getParameterValue (Fltr1Start), c.value);
        EXPECT_EQ (s.stepText(), c.text);
        // One gesture, one undo step.
        EXPECT_EQ (undoSteps(), c.value == 0.0f ? 0 : 1);
        EXPECT_TRUE (balanced());
    }
}

TEST_F (StartControlTest, TheMarkerStaysWithinTheActiveStepsWhileTheValueKeepsItsStep)
{
    open();
    auto& s = strip (32);
    core->setParameterNotifyingHost (Fltr1Start, 20.0f / 31.0f);
    settle();
    // The value 20/31 is step 21, and the marker's step is zero-based, so it reads 20.
    EXPECT_EQ (s.markerStep(), 20);
    setSteps (Fltr1Steps, 16);
    settle();
    EXPECT_EQ (s.getStepCount(), 16);
    // With 16 active steps the marker is clamped to the last one, 15, while the stored value and
    // its text keep step 21.
    EXPECT_EQ (s.markerStep(), 15);
    EXPECT_FLOAT_EQ (s.getStartValue(), 20.0f / 31.0f);
    EXPECT_EQ (s.stepText(), "Step 21");
}

TEST_F (StartControlTest, InLearnModeAPressOnlyPicksTheParameter)
{
    open();
    auto& s = strip (32);
    core->setMidiLearnMode (true);
    settle();
    GuiDriver::click (s, { 200, 7 });
    settle();
    EXPECT_FLOAT_EQ (core->getParameterValue (Fltr1Start), 0.0f);
    // In learn mode the click must not open a host gesture at all.
    EXPECT_TRUE (gestures.begins.empty());
    EXPECT_EQ (undoSteps(), 0);
    core->setMidiLearnMode (false);
}

// The host sees every change gesture closed exactly once, whatever happens
// between the press and the release.
TEST_F (StartControlTest, GesturesStayBalanced)
{
    struct Case
    {
        const char* name;
        std::function<void (StartControlTest&)> betweenPressAndRelease;
        bool release;
        int expectedGestures;
    };
    const std::vector<Case> cases = {
        { "plain drag", [] (StartControlTest&) {}, true, 1 },
        { "learn switched on mid-drag", [] (StartControlTest& t) { t.core->setMidiLearnMode (true); }, true, 1 },
        { "editor closed mid-drag", [] (StartControlTest& t) { t.window.reset(); t.editor.reset(); }, false, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Counters and learn mode are reset for each case, because a case may leave learn on or
        // the editor closed.
        gestures.begins.clear();
        gestures.ends.clear();
        core->setMidiLearnMode (false);
        open();
        auto& s = strip (32);
        GuiDriver::mouseDown (s, { 30, 7 });
        c.betweenPressAndRelease (*this);
        if (c.release)
            GuiDriver::mouseUp (s, { 100, 7 });
        // The case without a release would otherwise leave the button held in the global modifiers
        // for the next case.
        juce::ModifierKeys::currentModifiers = {};
        settle();
        EXPECT_EQ (gestures.begins[Fltr1Start], c.expectedGestures);
        EXPECT_EQ (gestures.ends[Fltr1Start], c.expectedGestures);
    }

    // Learn switched off between a learn press and its release: no end without a begin.
    gestures.begins.clear();
    gestures.ends.clear();
    open();
    auto& s = strip (32);
    // A press made in learn mode opens no gesture, so turning learn off before the release must
    // not send an end.
    core->setMidiLearnMode (true);
    settle();
    GuiDriver::mouseDown (s, { 30, 7 });
    core->setMidiLearnMode (false);
    GuiDriver::mouseUp (s, { 100, 7 });
    settle();
    EXPECT_EQ (gestures.begins[Fltr1Start], 0);
    EXPECT_EQ (gestures.ends[Fltr1Start], 0);
}
