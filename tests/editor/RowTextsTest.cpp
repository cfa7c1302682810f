/*
 * Checks the text the sequencer rows give for step values. Hovering a step shows its formatted
 * value in the upper or lower indicator, and moving off the row clears it. valueText gives empty
 * text for values outside a row's table and for text modes without a rule. Patterns with
 * out-of-range values, loaded as a user program, are drawn within each row's range and survive
 * hovering, wheeling and dragging. Rows nobody edited keep their raw values. Every test uses the
 * RowsTest fixture's helpers open, reveal, setStep, setSteps and indicatorText.
 */
#include "RowsFixture.h"

#include "editor/BoolSeq.h"
#include "editor/FloatSeq.h"
#include "editor/IntSeq.h"
#include "editor/MetaSeq.h"
#include "editor/StartControl.h"

#include <cmath>
#include <limits>

using namespace rowstest;
using namespace parameterid;

namespace
{
// Block numbers match the SelectedEffect steps used in the screenshot test, master 0 through delay
// 7.
constexpr int looper = 1, filter1 = 2, distortion = 4, gate = 5, pan = 6, delay = 7, master = 0;
// Widget ids of the two indicators read through indicatorText.
constexpr int upper = 20017, lower = 20018;
} // namespace

// The empty subclass only gives these tests their own suite name over the RowsTest fixture.
class RowTextsTest : public RowsTest
{
};

TEST_F (RowTextsTest, HoveringARowShowsItsStepValueInTheRowsIndicator)
{
    open();
    struct Case
    {
        const char* name;
        int row, sequence, block, selector, selectorStep;
        int modeParameter, modeStep; // DlySync or DstrtMode, -1 for none
        float value;
        const char* text;
        int indicator;
    };
    // Each case writes value into step 3 and expects text while that step is hovered. For example,
    // pitch 0 gives -12.00st and 1 gives 12.00st. The synced delay case with 1e30 expects "1/1" on
    // hover, while the next test expects empty text from valueText (1e30) in mode 9.
    const Case cases[] = {
        { "cutoff", 20122, Fltr1CutoffSeq, filter1, -1, 0, -1, 0, 0.5f, "50%", upper },
        { "resonance", 20123, Fltr1ResSeq, filter1, -1, 0, -1, 0, 0.25f, "25%", lower },
        { "pitch low end", 20095, LoopPtchSeq, looper, LoopVisParam, 4, -1, 0, 0.0f, "-12.00st", lower },
        { "pitch high end", 20095, LoopPtchSeq, looper, LoopVisParam, 4, -1, 0, 1.0f, "12.00st", lower },
        { "pitch decay", 20096, LoopPtchDcySeq, looper, LoopVisParam, 5, -1, 0, 0.75f, "50%", lower },
        { "level", 20098, LoopLvlSeq, looper, LoopVisParam, 7, -1, 0, 1.0f, "6.00dB", lower },
        { "pan left", 20203, PanPosSeq, pan, -1, 0, -1, 0, 0.25f, "50L", upper },
        { "pan centre", 20203, PanPosSeq, pan, -1, 0, -1, 0, 0.5f, "C", upper },
        { "pan right", 20203, PanPosSeq, pan, -1, 0, -1, 0, 1.0f, "100R", upper },
        { "delay time short", 20233, DlyTmeSeq, delay, DlyVisParam, 0, DlySync, 0, 0.0f, "0.10ms", lower },
        { "delay time long", 20233, DlyTmeSeq, delay, DlyVisParam, 0, DlySync, 0, 1.0f, "2000.0ms", lower },
        { "delay time synced", 20233, DlyTmeSeq, delay, DlyVisParam, 0, DlySync, 1, 1.0f, "1/1", lower },
        { "delay time synced, step 2", 20233, DlyTmeSeq, delay, DlyVisParam, 0, DlySync, 2, 0.0f, "1/32", lower },
        { "damaged synced value", 20233, DlyTmeSeq, delay, DlyVisParam, 0, DlySync, 1, 1e30f, "1/1", lower },
        { "bits", 20168, DistortDriveSeq, distortion, -1, 0, DstrtMode, 1, 0.0f, "1", upper },
        { "bits top", 20168, DistortDriveSeq, distortion, -1, 0, DstrtMode, 1, 1.0f, "16", upper },
        { "drive", 20168, DistortDriveSeq, distortion, -1, 0, DstrtMode, 0, 0.5f, "50%", upper },
        { "gate depth", 20191, GateDpthSeq, gate, GateVisParam, 0, -1, 0, 1.0f, "100%", lower },
        { "delay feedback", 20234, DlyFdbkSeq, delay, DlyVisParam, 1, -1, 0, 0.0f, "0%", lower },
        { "delay send", 20232, DlySndSeq, delay, -1, 0, -1, 0, 1.0f, "100%", upper },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The mode is set before the row is revealed. With DstrtMode 1 the drive row shows bits
        // from 1 to 16; with mode 0 it shows a percentage.
        if (c.modeParameter >= 0)
            setStep (c.modeParameter, c.modeStep);
        // The row's own steps parameter is set to 32, so step 3 is among the shown steps.
        setSteps (SequenceRow::findRowInfo (c.sequence)->stepsParameter, 32);
        // Every step is 0 except step 3, so the hovered text can only come from c.value.
        ClosedFloatBuffer values (0.0f);
        values.setValue (3, c.value);
        setSequence (c.sequence, values);
        auto& row = reveal<FloatSeq> (c.row, c.block, c.selector, c.selectorStep);
        GuiDriver::moveMouse (row, { stepX (3), 60 });
        EXPECT_EQ (indicatorText (c.indicator), c.text);
        // Corner (2, 2) of the editor is off every row; the empty check proves the text goes away
        // on leaving.
        GuiDriver::moveMouse (*editor, { 2, 2 });
        EXPECT_EQ (indicatorText (c.indicator), "");
    }

    struct IntCase
    {
        int row, sequence, visStep, value;
        const char* text;
    };
    // Out-of-range integers still give text here: length 99 shows "1/1" like 20, and repeats -5
    // shows "1". Length 0 shows "1/128".
    const IntCase intCases[] = {
        { 20091, LoopRptsSeq, 0, 7, "7" },     { 20092, LoopLenSeq, 1, 0, "1/128" },
        { 20092, LoopLenSeq, 1, 20, "1/1" },   { 20093, LoopOffstSeq, 2, 15, "15" },
        { 20092, LoopLenSeq, 1, 99, "1/1" },   { 20091, LoopRptsSeq, 0, -5, "1" },
    };
    for (const auto& c : intCases)
    {
        // Traced by value, since the same rows appear more than once.
        SCOPED_TRACE (c.value);
        setSteps (LoopSteps, 32);
        ClosedIntegerBuffer values (0);
        values.setValue (3, c.value);
        setSequence (c.sequence, values);
        auto& row = reveal<IntSeq> (c.row, looper, LoopVisParam, c.visStep);
        GuiDriver::moveMouse (row, { stepX (3), 60 });
        EXPECT_EQ (indicatorText (lower), c.text);
        GuiDriver::moveMouse (*editor, { 2, 2 });
    }

    // The start strips write into the upper indicator.
    setSteps (MasterSteps, 32);
    // With 32 steps, 4/31 is position 4 of 0 to 31, shown one-based as "Step 5".
    core->setParameterNotifyingHost (MasterStart, 4.0f / 31.0f);
    auto& strip = reveal<StartControl> (20243, master);
    GuiDriver::moveMouse (strip, { 100, 7 });
    EXPECT_EQ (indicatorText (upper), "Step 5");
    GuiDriver::moveMouse (*editor, { 2, 2 });
    EXPECT_EQ (indicatorText (upper), "");
}

TEST_F (RowTextsTest, ValuesOutsideTheTablesGiveNoText)
{
    auto& e = open();
    auto* time = dynamic_cast<FloatSeq*> (e.findWidget (20233));
    auto* length = dynamic_cast<IntSeq*> (e.findWidget (20092));
    ASSERT_NE (time, nullptr);
    ASSERT_NE (length, nullptr);
    // Mode 9 is the synced time table; 0.0f gives "1/32", the same text as the synced hover case
    // above.
    time->setTextMode (9);
    for (const float v : { -0.5f, 1.5f, 1e30f, -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN() })
        EXPECT_EQ (time->valueText (v), "") << v;
    EXPECT_EQ (time->valueText (0.0f), "1/32");
    // Mode 3 on the length row comes from the row setup in open(), asserted as a precondition.
    // Length 20 gave "1/1" above, so -1 and 21 fall just outside the table.
    ASSERT_EQ (length->getTextMode(), 3);
    for (const int v : { -1, 21, std::numeric_limits<int>::max(), std::numeric_limits<int>::min() })
        EXPECT_EQ (length->valueText (v), "") << v;
    // Modes without a rule.
    time->setTextMode (3);
    EXPECT_EQ (time->valueText (0.5f), "");
    length->setTextMode (0);
    EXPECT_EQ (length->valueText (5), "");
}

// Patterns may hold anything a file or another program wrote: the rows draw,
// format and edit them within their ranges without touching what they do
// not edit.
TEST_F (RowTextsTest, DamagedPatternsAreDrawnHoveredAndEditedWithinTheRowsRanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One damaged value for each of steps 0 to 5; the damagedInts below are indexed the same way.
    const float damagedFloats[] = { nan, 1e30f, -5.0f, 7.0f, 2147483647.0f, -1e30f };
    const std::int32_t damagedInts[] = { -5, 7, 2147483647, std::numeric_limits<std::int32_t>::min(), 99, 0 };

    // A program with damaged float and integer rows, loaded as from a file.
    {
        // Rewrites the current program's XML so that every float or integer sequence parameter
        // with an id from LoopTrigSeq to DlyFdbkSeq holds the damaged steps, then loads it back
        // through the preset manager as a file would be.
        auto* presets = core->getPresetManager();
        auto xml = juce::parseXML (presets->getProgramText (false));
        ASSERT_NE (xml, nullptr);
        auto* parameters = xml->getChildByName ("Parameters");
        ASSERT_NE (parameters, nullptr);
        for (int id = LoopTrigSeq; id <= DlyFdbkSeq; ++id)
        {
            juce::MemoryBlock block;
            if (auto* floats = dynamic_cast<const ClosedFloatBuffer*> (&core->getInternalValue (id)))
            {
                // Copying the live buffer keeps steps 6 onward as they were; only steps 0 to 5 are
                // damaged.
                ClosedFloatBuffer damaged = *floats;
                for (int s = 0; s < 6; ++s)
                    damaged.setValue (s, damagedFloats[s]);
                damaged.writeTo (block);
            }
            else if (auto* ints = dynamic_cast<const ClosedIntegerBuffer*> (&core->getInternalValue (id)))
            {
                ClosedIntegerBuffer damaged = *ints;
                for (int s = 0; s < 6; ++s)
                    damaged.setValue (s, damagedInts[s]);
                damaged.writeTo (block);
            }
            else
            {
                // Ids holding neither buffer type keep their XML attribute unchanged.
                continue;
            }
            // The attribute is named after the parameter and holds the buffer's bytes in base64.
            parameters->setAttribute (static_cast<GetParameterValue&> (*core).getParameterName (id), block.toBase64Encoding());
        }
        presets->loadProgramText (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
                                  "[User]/damaged", false, false, false);
    }
    // The load keeps raw values: NaN and the int maximum reach the buffers unclamped.
    ASSERT_TRUE (std::isnan (sequence<ClosedFloatBuffer> (Fltr1CutoffSeq).getValue (0)));
    ASSERT_EQ (sequence<ClosedIntegerBuffer> (LoopRptsSeq).getValue (2), 2147483647);
    // On/off rows and the grid as another program may hand them over.
    for (const int id : { (int) LoopTrigSeq, (int) LoopRvrsSeq, (int) LoopSyncSeq, (int) GateTrigSeq })
    {
        ClosedBoolBuffer damaged;
        for (int s = 0; s < 6; ++s)
            damaged.setValue (s, damagedInts[s]);
        core->setInternalParameterValue (id, damaged);
    }
    ClosedMetaBuffer grid;
    // Cell i gets damagedInts[i % 6], cycling the six values over all 224 cells.
    for (int i = 0; i < 224; ++i)
        grid.setValue (i, damagedInts[i % 6]);
    core->setInternalParameterValue (MasterOnSeq, grid);
    // Clears the setup writes from the undo history.
    core->getUndoHistory()->clear();

    // The editor opens only after the damage, so the rows are built from damaged values.
    auto& e = open();
    setSteps (LoopSteps, 32);
    setSteps (Fltr1Steps, 32);
    setSteps (GateSteps, 32);
    setSteps (MasterSteps, 32);
    settle();
    testsupport::GuiDriver::saveScreenshot (e, testsupport::screenshotFolder().getChildFile ("rows-damaged.png"));

    // The rows draw the values brought into their ranges; -5 is off, as the processor plays it.
    auto& cutoff = reveal<FloatSeq> (20122, filter1);
    // NaN, -5 and -1e30 draw as 0; 1e30, 7 and 2147483647 draw as 1.
    const float drawnFloats[] = { 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f };
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ (cutoff.getCell (s)->getValue(), drawnFloats[s]) << s;
    auto& repeats = reveal<IntSeq> (20091, looper, LoopVisParam, 0);
    // Repeats stay within 1 to 32: -5, the int minimum and 0 become 1; 99 and the int maximum
    // become 32; 7 stays 7.
    const int drawnRepeats[] = { 1, 7, 32, 1, 32, 1 };
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ (repeats.getCell (s)->getValue(), drawnRepeats[s]) << s;
    auto& trigger = reveal<BoolSeq> (20090, looper);
    // Only positive values draw as on; -5, the int minimum and 0 are off.
    const bool drawnOn[] = { false, true, true, false, true, false };
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ (trigger.getCell (s)->isOn(), drawnOn[s]) << s;
    auto& masterGrid = reveal<MetaSeq> (20245, master);
    // Grid row 3, step s, is cell 96 + s. Since 96 % 6 is 0, step s holds damagedInts[s % 6] and
    // draws like the on/off row above.
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ (masterGrid.getCell (3, s)->isOn(), drawnOn[(3 * 32 + s) % 6]) << s;

    // Hover, wheel and click every damaged step of every row.
    struct Row
    {
        int id, block, selector, selectorStep;
    };
    const Row rows[] = { { 20122, filter1, -1, 0 },     { 20123, filter1, -1, 0 },
                         { 20095, looper, LoopVisParam, 4 }, { 20091, looper, LoopVisParam, 0 },
                         { 20092, looper, LoopVisParam, 1 }, { 20093, looper, LoopVisParam, 2 },
                         { 20233, delay, DlyVisParam, 0 },   { 20203, pan, -1, 0 },
                         { 20168, distortion, -1, 0 } };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.id);
        auto& row = reveal<Widget> (r.id, r.block, r.selector, r.selectorStep);
        // Each damaged step is hovered, wheeled up, then wheeled down with ctrl held.
        for (int s = 0; s < 6; ++s)
        {
            GuiDriver::moveMouse (row, { stepX (s), 60 });
            wheelAt (row, { stepX (s), 60 }, 1.0f);
            wheelAt (row, { stepX (s), 60 }, -1.0f, 0.0f, ctrl);
        }
        // A shift drag runs from step 0 high to step 5 low, then a plain drag runs back.
        dragThrough (row, { { stepX (0), 30 }, { stepX (5), 90 } }, shift);
        dragThrough (row, { { stepX (5), 90 }, { stepX (0), 30 } });
    }
    // A click on an on/off step that holds -5 turns it on.
    auto& trig = reveal<BoolSeq> (20090, looper);
    // Step 0 holds -5, drawn as off, so the click stores 1.
    GuiDriver::click (trig, { stepX (0), 10 });
    settle();
    EXPECT_EQ (sequence<ClosedBoolBuffer> (LoopTrigSeq).getValue (0), 1);
    auto& grid2 = reveal<MetaSeq> (20245, master);
    // Grid cell 0 also holds -5, so the click turns it on as 1.
    GuiDriver::click (grid2, { stepX (0), 5 });
    settle();
    EXPECT_EQ (sequence<ClosedMetaBuffer> (MasterOnSeq).getValue (0), 1);
    // Rows nobody edited keep their damaged values.
    EXPECT_TRUE (std::isnan (sequence<ClosedFloatBuffer> (Fltr2CutoffSeq).getValue (0)));
    EXPECT_EQ (sequence<ClosedBoolBuffer> (GateTrigSeq).getValue (0), -5);
}
