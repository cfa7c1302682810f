/*
 * Drives the sequencer rows of the effect editor through tables of cases. Each case writes a known
 * sequence into the core, shows the row's block (and its row-selector step), performs one mouse
 * gesture on the row, and compares the core's sequence and undo position with the expected ones. A
 * Gesture holds either points, which RowsTest::dragThrough replays as a click or a
 * press-move-release, or wheel deltas sent at its first point. SequenceRowsTest::perform plays the
 * gesture, then settles so the editor's tick has seen the change. The cases share one open editor,
 * so each case resets steps, link, sequence and undo history before its gesture.
 */
#include "RowsFixture.h"

#include "editor/BoolSeq.h"
#include "editor/FloatSeq.h"
#include "editor/IntSeq.h"
#include "editor/MetaSeq.h"

#include <cmath>
#include <functional>

using namespace rowstest;
using namespace parameterid;

namespace
{
// Blocks by their SelectedEffect step.
constexpr int master = 0, looper = 1, filter1 = 2;

// A mouse gesture on a row: a press and release at one point, a press with
// moves through points and a release, or wheel events.
struct Gesture
{
    // Points are in the row's own coordinates. One point makes a click, two make one quick drag,
    // and more make a press, moves through each point and a release at the last.
    std::vector<juce::Point<int>> points;
    juce::ModifierKeys mods {};
    // perform passes each entry's x as deltaY and its y as deltaX, so { 0, 1 } is one sideways
    // wheel event.
    std::vector<juce::Point<float>> wheel {}; // (deltaY, deltaX) per event, at the first point
};

// The wheel list stays empty, so perform takes the mouse path for this gesture.
Gesture click (int x, int y, juce::ModifierKeys mods = {})
{
    return { { { x, y } }, mods };
}

Gesture drag (std::vector<juce::Point<int>> points, juce::ModifierKeys mods = {})
{
    return { std::move (points), mods };
}

// Every wheel event goes to y 60, so only x picks the step that the wheel changes.
Gesture wheel (int x, std::vector<juce::Point<float>> deltas, juce::ModifierKeys mods = {})
{
    return { { { x, 60 } }, mods, std::move (deltas) };
}

// The value a press at height y writes into a float cell: y 120 gives 0, y 1 gives 1, and y 60
// gives 60/119, about 0.504. Heights outside 1..120 give values outside 0..1, and the cases expect
// the row to clamp them, as in "top and bottom" with y 0 and y 122.
float fromHeight (int y)
{
    return (float) (120 - y) / 119.0f;
}
} // namespace

class SequenceRowsTest : public RowsTest
{
protected:
    // Plays either every wheel event in turn or one mouse replay, never both. settle then runs two
    // editor ticks, so the core's sequence and the row's cells can be compared.
    void perform (juce::Component& row, const Gesture& g)
    {
        if (! g.wheel.empty())
        {
            for (const auto& d : g.wheel)
                wheelAt (row, g.points.front(), d.x, d.y, g.mods);
        }
        else
        {
            dragThrough (row, g.points, g.mods);
        }
        settle();
    }
};

TEST_F (SequenceRowsTest, FloatRowsFollowTheMouseWithFineModeDefaultsInterpolationAndLink)
{
    open();
    struct Case
    {
        const char* name;
        int row, sequence, block, selector, selectorStep;
        bool link;
        int steps;
        std::vector<std::pair<int, float>> before;
        Gesture gesture;
        std::vector<std::pair<int, float>> expected; // all other steps keep their value
        int undoSteps;
    };
    // top is the value at y 25 (95/119) and mid the value at y 60 (60/119). The interpolation and
    // fine-mode expectations are written in terms of them.
    const float top = fromHeight (25);
    const float mid = fromHeight (60);
    // Worked numbers: stepX (s) is 14 s + 5, so x 15 falls in step 1 while x 0 and x 1 stay in
    // step 0. Fine mode moves 0.001 per pixel, so a shift drag from y 100 to y 50 adds 0.05 to
    // 0.3, and carried over to step 5 at y 110 it writes 0.3 - 0.01. The pitch row rounds y 30's
    // 90/119 (about 18.15 twenty-fourths) to 18/24. Plain wheel events move 0.1 and shift ones
    // 0.02.
    const std::vector<Case> cases = {
        { "x 0 is step 0", 20122, Fltr1CutoffSeq, filter1, -1, 0, false, 32, {}, click (0, 60), { { 0, mid } }, 1 },
        { "x 1 is step 0", 20122, Fltr1CutoffSeq, filter1, -1, 0, false, 32, {}, click (1, 60), { { 0, mid } }, 1 },
        { "x 15 is step 1", 20122, Fltr1CutoffSeq, filter1, -1, 0, false, 32, {}, click (15, 60), { { 1, mid } }, 1 },
        { "past the last active step", 20122, Fltr1CutoffSeq, filter1, -1, 0, false, 8, {}, click (400, 60),
          { { 7, mid } }, 1 },
        { "top and bottom", 20122, Fltr1CutoffSeq, filter1, -1, 0, false, 32, {},
          drag ({ { stepX (2), 0 }, { stepX (3), 122 } }), { { 2, 1.0f }, { 3, 0.0f } }, 1 },
        { "ctrl writes the default", 20122, Fltr1CutoffSeq, filter1, -1, 0, false, 32, { { 3, 0.3f } },
          click (stepX (3), 100, ctrl), { { 3, 1.0f } }, 1 },
        { "alt writes the resonance default", 20123, Fltr1ResSeq, filter1, -1, 0, false, 32, { { 3, 0.9f } },
          click (stepX (3), 10, alt), { { 3, 0.2f } }, 1 },
        { "fast drag right fills with k + 1 increments", 20122, Fltr1CutoffSeq, filter1, -1, 0, false, 32, {},
          drag ({ { stepX (2), 120 }, { stepX (6), 25 } }),
          { { 2, 0.0f }, { 3, top * 0.5f }, { 4, top * 0.75f }, { 5, top }, { 6, top } }, 1 },
        { "fast drag left", 20122, Fltr1CutoffSeq, filter1, -1, 0, false, 32, {},
          drag ({ { stepX (6), 25 }, { stepX (2), 120 } }),
          { { 6, top }, { 5, top * 0.5f }, { 4, top * 0.25f }, { 3, 0.0f }, { 2, 0.0f } }, 1 },
        { "neighbouring steps never interpolate", 20122, Fltr1CutoffSeq, filter1, -1, 0, false, 32,
          { { 3, 0.7f } }, drag ({ { stepX (2), 60 }, { stepX (3), 120 }, { stepX (4), 25 } }),
          { { 2, mid }, { 3, 0.0f }, { 4, top } }, 1 },
        { "linked edit on step 3 of 16 writes all 32", 20122, Fltr1CutoffSeq, filter1, -1, 0, true, 16,
          { { 20, 0.1f } }, click (stepX (3), 60),
          [&] {
              // With link on, the edit on one of the 16 active steps is written to all 32 steps,
              // overwriting the 0.1 that step 20 held.
              std::vector<std::pair<int, float>> all;
              for (int s = 0; s < 32; ++s)
                  all.push_back ({ s, mid });
              return all;
          }(),
          1 },
        { "shift press changes nothing", 20122, Fltr1CutoffSeq, filter1, -1, 0, false, 32, { { 4, 0.3f } },
          click (stepX (4), 10, shift), { { 4, 0.3f } }, 0 },
        { "fine mode adds 0.001 per pixel up", 20122, Fltr1CutoffSeq, filter1, -1, 0, false, 32, { { 4, 0.3f } },
          drag ({ { stepX (4), 100 }, { stepX (4), 75 }, { stepX (4), 50 } }, shift), { { 4, 0.35f } }, 1 },
        { "fine mode over another step", 20122, Fltr1CutoffSeq, filter1, -1, 0, false, 32, { { 4, 0.3f } },
          drag ({ { stepX (4), 100 }, { stepX (5), 110 } }, shift), { { 4, 0.3f }, { 5, 0.29f } }, 1 },
        { "linked shift press copies the pressed value", 20122, Fltr1CutoffSeq, filter1, -1, 0, true, 16,
          { { 4, 0.3f } }, click (stepX (4), 10, shift),
          [] {
              // The shift press writes no new value but spreads the pressed step's 0.3 over all 32
              // steps, which counts as one undo step, unlike the unlinked shift press.
              std::vector<std::pair<int, float>> all;
              for (int s = 0; s < 32; ++s)
                  all.push_back ({ s, 0.3f });
              return all;
          }(),
          1 },
        { "the pitch row lands on 1/24", 20095, LoopPtchSeq, looper, LoopVisParam, 4, false, 32, {},
          drag ({ { stepX (1), 60 }, { stepX (2), 30 } }), { { 1, 0.5f }, { 2, 18.0f / 24.0f } }, 1 },
        { "the pitch decay row does not", 20096, LoopPtchDcySeq, looper, LoopVisParam, 5, false, 32, {},
          click (stepX (1), 60), { { 1, mid } }, 1 },
        { "wheel steps of 0.1 merge into one undo step", 20122, Fltr1CutoffSeq, filter1, -1, 0, false, 32,
          { { 1, 0.3f } }, wheel (stepX (1), { { 1.0f, 0.0f }, { 1.0f, 0.0f } }), { { 1, 0.5f } }, 1 },
        { "shift wheel steps of 0.02", 20122, Fltr1CutoffSeq, filter1, -1, 0, false, 32, { { 1, 0.3f } },
          wheel (stepX (1), { { -1.0f, 0.0f } }, shift), { { 1, 0.28f } }, 1 },
        { "ctrl wheel writes the default either way", 20123, Fltr1ResSeq, filter1, -1, 0, false, 32,
          { { 1, 0.7f } }, wheel (stepX (1), { { -1.0f, 0.0f } }, ctrl), { { 1, 0.2f } }, 1 },
        { "the wheel stops at 1", 20122, Fltr1CutoffSeq, filter1, -1, 0, false, 32, { { 1, 0.95f } },
          wheel (stepX (1), { { 1.0f, 0.0f } }), { { 1, 1.0f } }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Steps not named in before start at 0, so each case lists only the steps it cares about.
        ClosedFloatBuffer before (0.0f);
        for (const auto& [step, value] : c.before)
            before.setValue (step, value);
        // The row info supplies the block's steps and link parameters, which would otherwise keep
        // the previous case's settings.
        const auto* info = SequenceRow::findRowInfo (c.sequence);
        ASSERT_NE (info, nullptr);
        setSteps (info->stepsParameter, c.steps);
        setStep (info->linkParameter, c.link ? 1 : 0);
        // Written after steps and link, so the undo history it clears holds none of the setup.
        // setSequence also settles.
        setSequence (c.sequence, before);

        // Selects the block and, for the looper rows, the LoopVisParam step that shows the row. It
        // throws if the widget is missing or not showing.
        auto& row = reveal<FloatSeq> (c.row, c.block, c.selector, c.selectorStep);
        EXPECT_EQ (row.getStepCount(), c.steps);
        EXPECT_EQ (row.isLinked(), c.link);
        perform (row, c.gesture);

        // The expectation is the before buffer plus the case's changes, so every other step is
        // checked to be untouched.
        ClosedFloatBuffer expected = before;
        for (const auto& [step, value] : c.expected)
            expected.setValue (step, value);
        const auto& after = sequence<ClosedFloatBuffer> (c.sequence);
        // All 32 steps are compared, including those past the active step count.
        for (int s = 0; s < 32; ++s)
            EXPECT_NEAR (after.getValue (s), expected.getValue (s), 1e-5f) << "step " << s;
        EXPECT_EQ (undoSteps(), c.undoSteps);
        // The row drew what the core holds.
        for (int s = 0; s < 32; ++s)
            EXPECT_EQ (row.getCell (s)->getValue(), after.getValue (s)) << "cell " << s;
    }
}

TEST_F (SequenceRowsTest, IntegerRowsKeepTheirRangesAndInterpolateBothWays)
{
    open();
    struct Case
    {
        const char* name;
        int row, sequence, visStep;
        bool link;
        std::vector<std::pair<int, int>> before;
        Gesture gesture;
        std::vector<std::pair<int, int>> expected;
        int undoSteps;
    };
    // Ranges the cases show: repeats 1..32, length 0..20 (a drag to y 200 clamps to 0), and offset
    // up to 15. ctrl writes the row's default (1 for repeats, 9 for length), and alt writes 0 on
    // offset. Unlike the float rows, each integer wheel event is its own undo step, shift still
    // moves by one, and a positive deltaX lowers the value. An event at the range end changes
    // nothing and records no undo step.
    const std::vector<Case> cases = {
        { "repeats bottom is 1", 20091, LoopRptsSeq, 0, false, { { 2, 5 } }, click (stepX (2), 120), { { 2, 1 } }, 1 },
        { "repeats top is 32", 20091, LoopRptsSeq, 0, false, {}, click (stepX (2), 0), { { 2, 32 } }, 1 },
        { "ctrl on repeats writes 1", 20091, LoopRptsSeq, 0, false, { { 2, 7 } }, click (stepX (2), 0, ctrl),
          { { 2, 1 } }, 1 },
        { "ctrl on length writes 9", 20092, LoopLenSeq, 1, false, {}, click (stepX (2), 0, ctrl), { { 2, 9 } }, 1 },
        { "alt on offset writes 0", 20093, LoopOffstSeq, 2, false, { { 2, 7 } }, click (stepX (2), 0, alt),
          { { 2, 0 } }, 1 },
        { "length stays within 0 to 20", 20092, LoopLenSeq, 1, false, {}, drag ({ { stepX (0), 0 }, { stepX (1), 200 } }),
          { { 0, 20 }, { 1, 0 } }, 1 },
        { "offset: fast drag left uses a whole increment", 20093, LoopOffstSeq, 2, false, {},
          drag ({ { stepX (10), 50 }, { stepX (6), 120 } }), { { 10, 9 }, { 9, 5 }, { 8, 3 }, { 7, 1 }, { 6, 0 } }, 1 },
        { "offset: fast drag right rounds a fractional one", 20093, LoopOffstSeq, 2, false, {},
          drag ({ { stepX (6), 50 }, { stepX (10), 120 } }), { { 6, 9 }, { 7, 5 }, { 8, 2 }, { 9, 0 }, { 10, 0 } }, 1 },
        { "linked repeats", 20091, LoopRptsSeq, 0, true, {}, click (stepX (3), 0),
          [] {
              std::vector<std::pair<int, int>> all;
              for (int s = 0; s < 32; ++s)
                  all.push_back ({ s, 32 });
              return all;
          }(),
          1 },
        { "each wheel event is an undo step", 20092, LoopLenSeq, 1, false, { { 4, 5 } },
          wheel (stepX (4), { { 1.0f, 0.0f }, { 1.0f, 0.0f } }), { { 4, 7 } }, 2 },
        { "shift moves the wheel by one too", 20092, LoopLenSeq, 1, false, { { 4, 5 } },
          wheel (stepX (4), { { 1.0f, 0.0f } }, shift), { { 4, 6 } }, 1 },
        { "a sideways wheel lowers", 20092, LoopLenSeq, 1, false, { { 4, 5 } },
          wheel (stepX (4), { { 0.0f, 1.0f } }), { { 4, 4 } }, 1 },
        { "the wheel stops at the range end", 20093, LoopOffstSeq, 2, false, { { 4, 15 } },
          wheel (stepX (4), { { 1.0f, 0.0f } }), { { 4, 15 } }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ClosedIntegerBuffer before (0);
        for (const auto& [step, value] : c.before)
            before.setValue (step, value);
        // Every case uses 32 steps. visStep picks the row through LoopVisParam: 0 shows repeats, 1
        // length and 2 offset.
        setSteps (LoopSteps, 32);
        setStep (SequenceRow::findRowInfo (c.sequence)->linkParameter, c.link ? 1 : 0);
        setSequence (c.sequence, before);

        auto& row = reveal<IntSeq> (c.row, looper, LoopVisParam, c.visStep);
        perform (row, c.gesture);

        ClosedIntegerBuffer expected = before;
        for (const auto& [step, value] : c.expected)
            expected.setValue (step, value);
        const auto& after = sequence<ClosedIntegerBuffer> (c.sequence);
        // Integer buffers are compared whole, with no tolerance.
        EXPECT_EQ (after.getValues(), expected.getValues());
        EXPECT_EQ (undoSteps(), c.undoSteps);
    }
}

TEST_F (SequenceRowsTest, OnOffRowsToggleAndPaintTheStateOfThePress)
{
    open();
    struct Case
    {
        const char* name;
        int steps;
        std::vector<int> onBefore;
        std::vector<juce::Point<int>> points;
        std::vector<int> onAfter;
    };
    // The press toggles the pressed step, and the drag then paints that new state over each step
    // it passes. Moving back over painted steps leaves them painted. With 8 active steps, painting
    // stops at step 7, even though x 440 lies past step 31's middle (stepX (31) is 439).
    const std::vector<Case> cases = {
        { "a press toggles on", 32, {}, { { stepX (3), 10 } }, { 3 } },
        { "a press toggles off", 32, { 3, 4 }, { { stepX (3), 10 } }, { 4 } },
        { "drag right paints on", 32, {}, { { stepX (2), 10 }, { stepX (6), 10 } }, { 2, 3, 4, 5, 6 } },
        { "drag from an on step paints off", 32, { 2, 3, 4, 5, 6, 7 }, { { stepX (2), 10 }, { stepX (6), 10 } }, { 7 } },
        { "painting back keeps what was passed", 32, {}, { { stepX (2), 10 }, { stepX (6), 10 }, { stepX (3), 10 } },
          { 2, 3, 4, 5, 6 } },
        { "drag left", 32, {}, { { stepX (6), 10 }, { stepX (4), 10 } }, { 4, 5, 6 } },
        { "painting stops at the last active step", 8, {}, { { stepX (5), 10 }, { 440, 10 } }, { 5, 6, 7 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ClosedBoolBuffer before;
        for (const int s : c.onBefore)
            before.setOn (s, true);
        setSteps (LoopSteps, c.steps);
        setSequence (LoopTrigSeq, before);
        auto& row = reveal<BoolSeq> (20090, looper);
        // There are no wheel cases here, so dragThrough is called directly and settle follows it.
        dragThrough (row, c.points);
        settle();

        ClosedBoolBuffer expected;
        for (const int s : c.onAfter)
            expected.setOn (s, true);
        EXPECT_EQ (sequence<ClosedBoolBuffer> (LoopTrigSeq).getValues(), expected.getValues());
        // However many steps a drag paints, it is one undo step.
        EXPECT_EQ (undoSteps(), 1);
        for (int s = 0; s < 32; ++s)
            EXPECT_EQ (row.getCell (s)->isOn(), expected.isOn (s)) << "cell " << s;
    }
}

TEST_F (SequenceRowsTest, TheMasterGridPaintsOnlyThePressedRow)
{
    open();
    struct Case
    {
        const char* name;
        int steps;
        std::vector<juce::Point<int>> points;
        int row;
        std::vector<int> onAfter; // cells of that row turned off from all on
    };
    // Row by press height: y 12 is still row 0, y 13 is row 1, and y 90 and y 93 both give row 6.
    // A drag pressed at y 30 that wanders to y 50 and y 80 keeps painting row 2, the row of its
    // press.
    const std::vector<Case> cases = {
        { "y 90 is the last row", 32, { { stepX (3), 90 } }, 6, { 3 } },
        { "y 93 too", 32, { { stepX (3), 93 } }, 6, { 3 } },
        { "y 13 is the second row", 32, { { stepX (3), 13 } }, 1, { 3 } },
        { "y 12 the first", 32, { { stepX (3), 12 } }, 0, { 3 } },
        { "a drag into other rows paints the pressed row", 32,
          { { stepX (1), 30 }, { stepX (3), 50 }, { stepX (4), 80 } }, 2, { 1, 2, 3, 4 } },
        { "with 8 steps a drag stops at column 7", 8, { { stepX (5), 30 }, { 440, 30 } }, 2, { 5, 6, 7 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every cell starts on, so the press turns its cell off and the drag paints cells off.
        ClosedMetaBuffer allOn;
        allOn.fill (1);
        setSteps (MasterSteps, c.steps);
        setSequence (MasterOnSeq, allOn);
        auto& grid = reveal<MetaSeq> (20245, master);
        dragThrough (grid, c.points);
        settle();

        ClosedMetaBuffer expected = allOn;
        for (const int s : c.onAfter)
            expected.setOn (c.row, s, false);
        EXPECT_EQ (sequence<ClosedMetaBuffer> (MasterOnSeq).getValues(), expected.getValues());
        EXPECT_EQ (undoSteps(), 1);
        // Only the pressed row's visibility is checked: columns below the step count are shown,
        // the rest hidden.
        for (int s = 0; s < 32; ++s)
            EXPECT_EQ (grid.getCell (c.row, s)->isVisible(), s < c.steps);
    }
}

TEST_F (SequenceRowsTest, FewerStepsHideCellsAndKeepTheirValues)
{
    open();
    ClosedFloatBuffer values (0.0f);
    // Each step holds a distinct value s/31, so a value lost or moved to another step would show.
    for (int s = 0; s < 32; ++s)
        values.setValue (s, (float) s / 31.0f);
    setSteps (Fltr1Steps, 16);
    setSequence (Fltr1CutoffSeq, values);
    auto& row = reveal<FloatSeq> (20122, filter1);
    ASSERT_EQ (row.getStepCount(), 16);

    // Fewer steps hide cells 8..31. Going back to 32 steps then checks that neither the cells nor
    // the core lost those values.
    setSteps (Fltr1Steps, 8);
    settle();
    EXPECT_EQ (row.getStepCount(), 8);
    for (int s = 0; s < 32; ++s)
        EXPECT_EQ (row.getCell (s)->isVisible(), s < 8) << s;

    setSteps (Fltr1Steps, 32);
    settle();
    for (int s = 0; s < 32; ++s)
    {
        EXPECT_TRUE (row.getCell (s)->isVisible());
        EXPECT_EQ (row.getCell (s)->getValue(), values.getValue (s));
    }
    EXPECT_EQ (sequence<ClosedFloatBuffer> (Fltr1CutoffSeq).getValues(), values.getValues());

    // The extremes of the steps parameter.
    core->setParameterNotifyingHost (Fltr1Steps, 0.0f);
    // A normalized 0 on the steps parameter is its lowest step, which is one step.
    settle();
    EXPECT_EQ (row.getStepCount(), 1);
}

TEST_F (SequenceRowsTest, EditsUndoAsOneStepAndTheCoresEchoChangesNothing)
{
    open();
    setSteps (Fltr1Steps, 32);
    setSequence (Fltr1CutoffSeq, ClosedFloatBuffer (0.25f));
    auto& row = reveal<FloatSeq> (20122, filter1);
    // The cell pointer is taken once and read again after undo and redo, so the test needs the row
    // to keep the same cell objects.
    const auto* cell = row.getCell (2);

    dragThrough (row, { { stepX (2), 10 }, { stepX (3), 30 }, { stepX (7), 50 } });
    // The core reports the row's own pattern back on the next tick: the row keeps its copy.
    const auto* ownCopy = row.getPattern();
    // Settling delivers the core's report of the edited sequence. The row's pattern pointer stays
    // the same, so the echo is not copied back into the row.
    settle();
    EXPECT_EQ (row.getPattern(), ownCopy);
    // The drag through steps 2, 3 and 7 is one undo step.
    EXPECT_EQ (undoSteps(), 1);
    const ClosedFloatBuffer edited = sequence<ClosedFloatBuffer> (Fltr1CutoffSeq);
    // Step 2 holds the value of the press at y 10, which is 110/119.
    EXPECT_EQ (edited.getValue (2), fromHeight (10));
    EXPECT_EQ (cell->getValue(), fromHeight (10));

    // Undo and redo go through the core, and the row follows on the next settle.
    core->undo();
    settle();
    EXPECT_EQ (sequence<ClosedFloatBuffer> (Fltr1CutoffSeq).getValues(), ClosedFloatBuffer (0.25f).getValues());
    EXPECT_EQ (cell->getValue(), 0.25f);
    core->redo();
    settle();
    EXPECT_EQ (sequence<ClosedFloatBuffer> (Fltr1CutoffSeq).getValues(), edited.getValues());
    EXPECT_EQ (cell->getValue(), fromHeight (10));

    // A row opens no host gesture.
    EXPECT_TRUE (gestures.begins.empty());
    EXPECT_TRUE (gestures.ends.empty());
}

// An integer row paints with its own range from the start, and a range too
// small to scale by counts as 0..1.
TEST_F (SequenceRowsTest, IntegerCellsScaleByTheRowsRangeFromTheStart)
{
    // Builds a repeats row outside the layout, bound to the repeats sequence and its link and
    // steps parameters, after every step of that sequence was set to 5.
    auto& e = open();
    ClosedIntegerBuffer values (5);
    setSequence (LoopRptsSeq, values);
    auto* fresh = dynamic_cast<IntSeq*> (e.createWidget (EditorBase::mainPanelId, 61682, 29999,
                                                         { LoopRptsSeq, LoopRptsLink, LoopSteps }, 85, 160, 0, 0));
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (fresh->getCell (0)->getRangeEnd(), fresh->getRangeEnd());
    // A cell's frame scales the value 5 into 119 pixels over the range end minus one, using
    // integer division.
    EXPECT_EQ (fresh->getCell (0)->frame(), 5 * 119 / (fresh->getRangeEnd() - 1));
    // The snapshot paints the row, so its drawing code runs with each range.
    fresh->createComponentSnapshot (fresh->getLocalBounds());

    // setRange changes each cell's range end as well as the row's own.
    fresh->setRange (0, 1);
    EXPECT_EQ (fresh->getCell (0)->getRangeEnd(), 1);
    EXPECT_EQ (fresh->getCell (0)->getValue(), 0);
    // For a range ending at 0, every one of the 32 cells is checked to keep its frame at -1 or
    // above.
    fresh->setRange (-10, 0);
    for (int s = 0; s < 32; ++s)
        EXPECT_GE (fresh->getCell (s)->frame(), -1);
    fresh->createComponentSnapshot (fresh->getLocalBounds());
}
