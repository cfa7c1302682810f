/*
 * Tests the rotary knob against the fixture's parameter and undo recorders. It covers how a value
 * maps to a frame, how stepping and snapping quantise a value, and how drags, wheel turns and
 * modifier presses move the knob. Each knob is bound to parameter 4, so every edit should appear
 * as "begin 4", "set 4 <value>" and "end 4" in parameters.log, with at most one undo step. A click
 * on the value text opens typed entry, and the gesture stays open until the entry is committed,
 * escaped, dropped by a host change, or ended by a new press or by deletion.
 */
#include "kiv/KivRotary.h"

#include "WidgetGuiFixture.h"

#include <cmath>
#include <set>

using namespace widgettest;

namespace
{
constexpr int knobId = 20001;
constexpr int boundId = 4;

class RotaryTest : public WidgetGuiTest
{
protected:
    // Sets the bound value before the knob is made, so the knob starts at that value; the window
    // owns the knob until a test deletes it.
    KivRotary& makeKnob (float value = 0.5f)
    {
        parameters.values[boundId] = value;
        knob = make<KivRotary> (knobId, { boundId }, 40, 40);
        return *knob;
    }

    // Presses on the knob's face, drags up by the pixels (down when
    // negative) one pixel per event, and releases.
    void drag (int pixels, juce::ModifierKeys mods = {})
    {
        // 24,40 is on the knob's face; the value text lies lower, around y 70.
        const juce::Point<int> press (24, 40);
        knob->mouseDown (mouseAt (*knob, press, mods));
        const int step = pixels >= 0 ? 1 : -1;
        // For pixels = 3 the drags go to 1, 2 and 3 pixels; for -2 they go to -1 and -2; for 0
        // there is no drag event at all. Each event carries press as its mouse-down position.
        for (int moved = step; moved != pixels + step; moved += step)
            knob->mouseDrag (mouseAt (*knob, press.translated (0, -moved), mods, press));
        knob->mouseUp (mouseAt (*knob, press.translated (0, -pixels), mods, press));
    }

    // Takes the number after the last space of each "set" entry, so "set 4 0.7500" gives 0.75;
    // values are logged with four decimals.
    std::vector<float> sentValues() const
    {
        std::vector<float> sent;
        for (const auto& entry : parameters.log)
            if (entry.startsWith ("set "))
                sent.push_back (entry.fromLastOccurrenceOf (" ", false, false).getFloatValue());
        return sent;
    }

    KivRotary* knob = nullptr;
};
} // namespace

TEST_F (RotaryTest, ShowsTheFrameOfItsValue)
{
    struct Case
    {
        float value;
        int frame;
    };
    // The expected frames run from 0 to 255 and fit the value times 255 rounded down: 0.5 gives
    // 127 and 0.999 gives 254. Values below 0 give 0, values above 1 give 255, and NaN gives 0.
    for (const auto& c : { Case { 1.0f, 255 }, Case { 0.999f, 254 }, Case { 0.0f, 0 }, Case { 0.5f, 127 },
                           Case { -0.1f, 0 }, Case { 1.5f, 255 }, Case { std::nanf (""), 0 } })
        EXPECT_EQ (KivRotary::frameForValue (c.value), c.frame) << c.value;

    auto& k = makeKnob (0.3f);
    // At 40,40 the knob takes a 48 by 78 area. The value area starts at y 64 (y 63 is outside it)
    // and stops before x 48.
    EXPECT_EQ (k.getBounds(), juce::Rectangle<int> (40, 40, 48, 78));
    EXPECT_FLOAT_EQ (k.getValue(), 0.3f);
    EXPECT_TRUE (k.isInValueArea ({ 0, 64 }));
    EXPECT_FALSE (k.isInValueArea ({ 48, 70 }));
    EXPECT_FALSE (k.isInValueArea ({ 10, 63 }));
}

TEST_F (RotaryTest, QuantisesBySteppingAndSnapping)
{
    auto& k = makeKnob();
    struct Case
    {
        const char* name;
        int steps; // 0: not stepped
        int snapMode;
        std::vector<float> snaps;
        float in;
        bool fine;
        float out;
    };
    // With 32 steps a value goes to the nearest k/31, so 0.5 * 31 = 15.5 becomes 16/31. Steps win
    // over snapping, so 0.52 * 17 = 8.84 becomes 9/17. Mode 2 snaps to a value no more than 0.025
    // away (0.525 snaps, 0.53 does not) unless fine is set. Mode 1 takes the nearest listed value,
    // with a tie going to the lower one, and leaves the value alone when no values are listed.
    const Case cases[] = {
        { "32 steps, middle", 32, 0, {}, 0.5f, false, 16.0f / 31.0f },
        { "32 steps, top", 32, 0, {}, 1.0f, false, 1.0f },
        { "steps win over snapping", 18, 2, { 0.5f }, 0.52f, false, 9.0f / 17.0f },
        { "within the tolerance", 0, 2, { 0.5f }, 0.52f, false, 0.5f },
        { "edge of the tolerance", 0, 2, { 0.5f }, 0.525f, false, 0.5f },
        { "outside the tolerance", 0, 2, { 0.5f }, 0.53f, false, 0.53f },
        { "fine never snaps", 0, 2, { 0.5f }, 0.52f, true, 0.52f },
        { "nearest: a tie goes down", 0, 1, { 0.25f, 0.75f }, 0.5f, false, 0.25f },
        { "nearest above all", 0, 1, { 0.25f, 0.75f }, 0.9f, false, 0.75f },
        { "nearest below all", 0, 1, { 0.25f, 0.75f }, 0.1f, false, 0.25f },
        { "nearest, no values", 0, 1, {}, 0.1f, false, 0.1f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A separate knob outside any window, so each case starts with no steps and no snap
        // values.
        KivRotary probe;
        probe.initialise (0, 0);
        if (c.steps > 0)
            probe.setNumSteps (c.steps);
        probe.setSnapMode (c.snapMode);
        for (const float s : c.snaps)
            probe.addSnapValue (s);
        EXPECT_FLOAT_EQ (probe.quantise (c.in, c.fine), c.out);
    }
    EXPECT_FALSE (k.isStepped());
}

TEST_F (RotaryTest, DraggingASteppedKnobPassesEveryStepOnce)
{
    // A 200-pixel drag at 0.0075 per pixel covers 1.5, more than the whole range, so it must pass
    // every step and reach the top.
    for (const int steps : { 32, 18 })
    {
        SCOPED_TRACE (steps);
        parameters.log.clear();
        auto& k = makeKnob (0.0f);
        k.setNumSteps (steps);
        drag (200);
        const auto sent = sentValues();
        const std::set<float> distinct (sent.begin(), sent.end());
        EXPECT_EQ ((int) distinct.size(), steps);
        for (const float v : distinct)
        {
            // The value times (steps - 1) should be a whole number within the precision of the
            // log.
            const float k31 = v * (float) (steps - 1);
            EXPECT_NEAR (k31, std::round (k31), 0.01f); // logged with four decimals
        }
        EXPECT_FLOAT_EQ (*distinct.rbegin(), 1.0f);
        delete knob;
    }
}

TEST_F (RotaryTest, DragMovesByTheFactorOfItsMode)
{
    struct Case
    {
        const char* name;
        int snapMode;
        juce::ModifierKeys mods;
        float perPixel;
    };
    // Each pixel moves the value by 0.0075 without modifiers; with Shift it moves 0.0001 on a
    // plain knob and 0.0005 in snap mode 2. The snap value 0.9 is far from the range 0.125 to
    // 0.275 that these drags reach, so it never captures them.
    const Case cases[] = {
        { "plain", 0, {}, 0.0075f },
        { "Shift, plain knob", 0, shift, 0.0001f },
        { "Shift, snapping knob", 2, shift, 0.0005f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& k = makeKnob (0.2f);
        k.setSnapMode (c.snapMode);
        k.addSnapValue (0.9f);
        drag (10, c.mods);
        EXPECT_NEAR (k.getValue(), 0.2f + 10 * c.perPixel, 1e-5f);
        // Every drag presses at the same point, so going down 20 pixels from the value reached by
        // going up 10 ends 10 pixels below the start.
        drag (-20, c.mods);
        EXPECT_NEAR (k.getValue(), 0.2f - 10 * c.perPixel, 1e-5f);
        delete knob;
    }

    // A drag that lands near a snap value shows and sends it.
    auto& k = makeKnob (0.4f);
    k.setSnapMode (2);
    k.addSnapValue (0.5f);
    parameters.log.clear();
    // 16 pixels times 0.0075 is 0.12, which gives 0.52; that is within 0.025 of 0.5, so both the
    // shown value and the last sent value become 0.5.
    drag (16); // 0.4 + 0.12 = 0.52
    EXPECT_FLOAT_EQ (k.getValue(), 0.5f);
    EXPECT_FLOAT_EQ (sentValues().back(), 0.5f);
}

TEST_F (RotaryTest, ADragIsOneGestureAndOneUndoStep)
{
    auto& k = makeKnob (0.5f);
    drag (4);
    EXPECT_EQ (parameters.log.front(), "begin 4");
    EXPECT_EQ (parameters.log.back(), "end 4");
    EXPECT_TRUE (parameters.gesturesBalanced());
    ASSERT_EQ (undo.steps.size(), 1u);
    // The drag's undo step is not mergeable, unlike the wheel's steps.
    EXPECT_FALSE (undo.mergeables[0]);
    const auto changes = changesOf (undo.steps[0]);
    ASSERT_EQ (changes.size(), 1u);
    // changesOf yields (id, before, after) tuples; the step holds the value at the press and the
    // value at the release.
    EXPECT_FLOAT_EQ (std::get<1> (changes[0]), 0.5f);
    EXPECT_FLOAT_EQ (std::get<2> (changes[0]), k.getValue());
}

TEST_F (RotaryTest, CtrlOrAltPressResetsAtOnceAndDraggingChangesNothing)
{
    // With either modifier the press itself resets the value to the default, so begin and the set
    // are logged before any release, and the following drag leaves the default in place.
    for (const auto& mods : { ctrl, alt })
    {
        parameters.log.clear();
        undo.steps.clear();
        auto& k = makeKnob (0.8f);
        // The default is set after the knob is made; the press reads it.
        parameters.defaults[boundId] = 0.3f;
        const juce::Point<int> press (24, 40);
        k.mouseDown (mouseAt (k, press, mods));
        EXPECT_EQ (parameters.log, (std::vector<juce::String> { "begin 4", "set 4 0.3000" }));
        EXPECT_FLOAT_EQ (k.getValue(), 0.3f);
        k.mouseDrag (mouseAt (k, press.translated (0, -30), mods, press));
        EXPECT_FLOAT_EQ (k.getValue(), 0.3f);
        k.mouseUp (mouseAt (k, press.translated (0, -30), mods, press));
        EXPECT_EQ (parameters.log.back(), "end 4");
        ASSERT_EQ (undo.steps.size(), 1u);
        EXPECT_EQ (changesOf (undo.steps[0]), (std::vector<std::tuple<int, float, float>> { { 4, 0.8f, 0.3f } }));
        delete knob;
    }
}

TEST_F (RotaryTest, AClickOnTheValueTextOpensTypedEntryWithTheGestureOpen)
{
    auto& k = makeKnob (0.5f);
    const juce::Point<int> text (24, 70);
    // A press on the value text opens the gesture but no drag; the release then opens typed entry.
    k.mouseDown (mouseAt (k, text));
    EXPECT_FALSE (k.isDragging());
    k.mouseDrag (mouseAt (k, text.translated (0, -2), {}, text)); // never drags
    EXPECT_FLOAT_EQ (k.getValue(), 0.5f);
    k.mouseUp (mouseAt (k, text.translated (0, -2), {}, text));
    ASSERT_TRUE (k.isValueEditorOpen());
    EXPECT_EQ (parameters.log, (std::vector<juce::String> { "begin 4" }));

    // Return applies the typed value inside the same gesture.
    k.getInlineEditor()->setText ("0.75", false);
    k.getInlineEditor()->commit();
    EXPECT_FALSE (k.isValueEditorOpen());
    // "end 4" is logged before the typed value is set, and the whole edit from 0.5 to 0.75 forms
    // one undo step.
    EXPECT_EQ (parameters.log, (std::vector<juce::String> { "begin 4", "end 4", "set 4 0.7500" }));
    ASSERT_EQ (undo.steps.size(), 1u);
    EXPECT_EQ (changesOf (undo.steps[0]), (std::vector<std::tuple<int, float, float>> { { 4, 0.5f, 0.75f } }));
}

TEST_F (RotaryTest, MovingThreePixelsCancelsTheClick)
{
    auto& k = makeKnob (0.5f);
    const juce::Point<int> text (24, 70);
    k.mouseDown (mouseAt (k, text));
    // Three pixels sideways cancel the pending click. The gesture still opens and closes, but no
    // undo step is recorded.
    k.mouseDrag (mouseAt (k, text.translated (3, 0), {}, text));
    EXPECT_FALSE (k.isClickPending());
    k.mouseUp (mouseAt (k, text.translated (3, 0), {}, text));
    EXPECT_FALSE (k.isValueEditorOpen());
    EXPECT_FLOAT_EQ (k.getValue(), 0.5f);
    EXPECT_EQ (parameters.log, (std::vector<juce::String> { "begin 4", "end 4" }));
    EXPECT_TRUE (undo.steps.empty());
}

TEST_F (RotaryTest, EscapeInTypedEntryChangesNothingAndClosesTheGesture)
{
    auto& k = makeKnob (0.5f);
    GuiDriver::click (k, { 24, 70 });
    ASSERT_TRUE (k.isValueEditorOpen());
    GuiDriver::typeText (k, "0.9");
    GuiDriver::pressKey (k, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (runUntil ([&] { return ! k.isValueEditorOpen(); }));
    EXPECT_FLOAT_EQ (k.getValue(), 0.5f);
    EXPECT_EQ (parameters.log, (std::vector<juce::String> { "begin 4", "end 4" }));
    EXPECT_TRUE (undo.steps.empty());
}

TEST_F (RotaryTest, AHostChangeDropsTheTypedText)
{
    auto& k = makeKnob (0.5f);
    GuiDriver::click (k, { 24, 70 });
    ASSERT_TRUE (k.isValueEditorOpen());
    k.getInlineEditor()->setText ("0.9", false);
    // A host change to the bound parameter closes the field without applying its text, and the
    // knob shows the host's value.
    forwarder.forwardExposedChange (boundId, 0.1f);
    EXPECT_FALSE (k.isValueEditorOpen());
    EXPECT_FLOAT_EQ (k.getValue(), 0.1f);
    EXPECT_EQ (parameters.log, (std::vector<juce::String> { "begin 4", "end 4" }));
    EXPECT_TRUE (undo.steps.empty());
}

TEST_F (RotaryTest, APressCommitsAnOpenEntryFirst)
{
    auto& k = makeKnob (0.5f);
    GuiDriver::click (k, { 24, 70 });
    k.getInlineEditor()->setText ("0.6", false);
    // The press commits the typed 0.6 before the drag starts, which gives two undo steps and
    // balanced gestures.
    drag (2);
    EXPECT_FALSE (k.isValueEditorOpen());
    EXPECT_TRUE (parameters.gesturesBalanced());
    EXPECT_EQ (undo.steps.size(), 2u); // the typed value, then the drag
}

TEST_F (RotaryTest, WheelStepsAreMergeableAndInsideADragHaveNoGestureOfTheirOwn)
{
    auto& k = makeKnob (0.5f);
    // Each 0.1 turn adds 0.03 and makes its own mergeable undo step with a balanced gesture.
    for (int i = 0; i < 3; ++i)
        k.mouseWheelMove (mouseAt (k, { 24, 40 }), wheel (0.1f));
    EXPECT_NEAR (k.getValue(), 0.59f, 1e-5f);
    EXPECT_EQ (undo.steps.size(), 3u);
    EXPECT_EQ (undo.mergeables, (std::vector<bool> { true, true, true }));
    EXPECT_TRUE (parameters.gesturesBalanced());

    // With Shift, a full -1.0 turn lowers the value by only 0.02.
    k.mouseWheelMove (mouseAt (k, { 24, 40 }, shift), wheel (-1.0f));
    EXPECT_NEAR (k.getValue(), 0.57f, 1e-5f);

    // During a drag the wheel moves the value inside the drag's gesture; the
    // drag's step holds it.
    parameters.log.clear();
    undo.steps.clear();
    const float before = k.getValue();
    k.mouseDown (mouseAt (k, { 24, 40 }));
    k.mouseWheelMove (mouseAt (k, { 24, 40 }), wheel (0.1f));
    k.mouseDrag (mouseAt (k, { 24, 39 }, {}, juce::Point<int> (24, 40)));
    k.mouseUp (mouseAt (k, { 24, 39 }, {}, juce::Point<int> (24, 40)));
    EXPECT_EQ (parameters.log.front(), "begin 4");
    EXPECT_EQ (parameters.log.back(), "end 4");
    EXPECT_TRUE (parameters.gesturesBalanced());
    ASSERT_EQ (undo.steps.size(), 1u);
    // One 0.1 turn (0.03) plus one pixel of drag (0.0075) both land in the drag's single step.
    EXPECT_NEAR (std::get<2> (changesOf (undo.steps[0])[0]) - before, 0.03f + 0.0075f, 1e-5f);
}

TEST_F (RotaryTest, WhileLearningAPressOrWheelOnlyNamesTheParameter)
{
    auto& k = makeKnob (0.5f);
    // While learning, the drag's press and the wheel turn each report the bound id once and change
    // nothing.
    learn.learning = true;
    drag (20);
    k.mouseWheelMove (mouseAt (k, { 24, 40 }), wheel (0.3f));
    EXPECT_EQ (learn.learned, (std::vector<int> { 4, 4 }));
    EXPECT_TRUE (parameters.log.empty());
    EXPECT_TRUE (undo.steps.empty());
    EXPECT_FLOAT_EQ (k.getValue(), 0.5f);
}

TEST_F (RotaryTest, DestroyedMidEditItClosesTheGestureAndRecordsNothing)
{
    // Deleting the knob in the middle of a drag, or with the field open, must still log "end 4"
    // and leave no undo step.
    for (const bool typing : { false, true })
    {
        SCOPED_TRACE (typing ? "typing" : "dragging");
        parameters.log.clear();
        auto& k = makeKnob (0.5f);
        if (typing)
        {
            GuiDriver::click (k, { 24, 70 });
            ASSERT_TRUE (k.isValueEditorOpen());
            k.getInlineEditor()->setText ("0.9", false);
        }
        else
        {
            k.mouseDown (mouseAt (k, { 24, 40 }));
            k.mouseDrag (mouseAt (k, { 24, 30 }, {}, juce::Point<int> (24, 40)));
        }
        delete knob;
        runFor (30);
        EXPECT_TRUE (parameters.gesturesBalanced());
        EXPECT_EQ (parameters.log.back(), "end 4");
        EXPECT_TRUE (undo.steps.empty());
    }
}
