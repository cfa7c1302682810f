/*
 * Edits and draws a row of 32 integer steps held in a ClosedIntegerBuffer, each clamped into
 * rangeStart..rangeEnd - 1. The mouse handlers turn a height into a value with valueFromHeight and
 * clamp it with limit. They write it through setStepValue between beginEdit and finishEdit, and
 * stepValue reads values back through the same clamp. Each cell keeps its own copy of the range
 * end, which createCells and setRange pass on, because its bar frame is scaled to it.
 */
#include "editor/IntSeq.h"

#include "kiv/EditGesture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
// The cell size, which is also the width of one frame in the bar strip.
constexpr int cellWidth = 17;
constexpr int cellHeight = 123;
constexpr int barImage = 9;
constexpr int lastFrame = 119;

const char* const noteLengths[] = { "1/128", "1/64t", "1/128.", "1/64", "1/32t", "1/64.", "1/32",
                                    "1/16t", "1/32.", "1/16",   "1/8t", "1/16.", "1/8",   "1/4t",
                                    "1/8.",  "1/4",   "1/2t",   "1/4.", "1/2",   "1/2.",  "1/1" };
constexpr int numNoteLengths = (int) (sizeof (noteLengths) / sizeof (noteLengths[0]));
} // namespace

//==============================================================================
bool IntSeqCell::setValue (std::int32_t newValue)
{
    if (newValue == value)
        return false;
    value = newValue;
    return true;
}

int IntSeqCell::frame() const
{
    if (value <= 0)
        return -1;
    // Scales the value to 0..119 over the range end minus one. With range end 10, value 4 gives 4
    // * 119 / 9 = 52.9, so frame 52, and value 9 or more gives frame 119.
    const float f = (float) value * (float) lastFrame / (float) (std::max (2, rangeEnd) - 1);
    return f >= (float) lastFrame ? lastFrame : (int) f;
}

void IntSeqCell::paint (juce::Graphics& g)
{
    const auto& image = imageFor (barImage);
    const int f = frame();
    if (! image.isValid() || f < 0)
        return;
    // Copies frame f's column, which starts at x = 17 * f in the strip, into the cell.
    g.drawImage (image, 0, 0, getWidth(), getHeight(), cellWidth * f, 0, getWidth(), getHeight());
}

//==============================================================================
IntSeq::IntSeq() : ValueRow (4, 451, 123) {}

void IntSeq::setRange (int start, int end)
{
    rangeStart = start;
    rangeEnd = end;
    // The cells get the new range end before updateCells and each one repaints afterwards, since a
    // cell's frame depends on the range end even when its value is unchanged.
    for (auto* cell : cells)
        if (cell != nullptr)
            cell->setRangeEnd (end);
    updateCells();
    for (auto* cell : cells)
        if (cell != nullptr)
            cell->repaint();
}

// The upper bound is applied first and the lower bound second, so rangeStart wins if the range is
// empty. The 64-bit argument lets callers add to a value without overflowing first.
std::int32_t IntSeq::limit (std::int64_t v) const
{
    if (v >= (std::int64_t) rangeEnd)
        v = (std::int64_t) rangeEnd - 1;
    if (v < (std::int64_t) rangeStart)
        v = rangeStart;
    return (std::int32_t) v;
}

std::int32_t IntSeq::valueFromHeight (int y) const
{
    // Works out (120 - y) * rangeEnd / 120. With range 1..9 (end 10), y = 60 gives 5. A y of 120
    // or below the row gives 0, which is clamped up to 1, and a y at or above the top gives 9.
    const float h = (float) (120 - y) / (120.0f / (float) rangeEnd);
    std::int64_t step = 0;
    if (h >= (float) rangeEnd)
        step = (std::int64_t) rangeEnd - 1;
    else if (h > 0.0f)
        step = (std::int64_t) h;
    return limit (step);
}

juce::String IntSeq::valueText (std::int32_t v) const
{
    // Zero-filled, so every other mode, and a note value outside 0..20, returns an empty string.
    char text[32] = {};
    if (getTextMode() == 1)
        std::snprintf (text, sizeof (text), "%i", (int) v);
    else if (getTextMode() == 3 && v >= 0 && v < numNoteLengths)
        std::snprintf (text, sizeof (text), "%s", noteLengths[v]);
    return text;
}

void IntSeq::createCells()
{
    for (int step = 0; step < maxSteps; ++step)
    {
        auto* cell = new StepSeq();
        cell->setRangeEnd (rangeEnd);
        addCell (step, cell, { stepWidth * step, 0, cellWidth, cellHeight });
    }
}

std::int32_t IntSeq::stepValue (int step)
{
    return limit (values().getValue (step));
}

void IntSeq::mouseDown (const juce::MouseEvent& e)
{
    if (pattern == nullptr)
        return;
    const int step = stepAt (e.x, stepCount);
    beginEdit();
    // With a modifier, the row's default is also clamped into the range.
    setStepValue (step, EditGesture::isModifierPress (e.mods) ? limit (defaultValue) : valueFromHeight (e.y));
}

void IntSeq::mouseDrag (const juce::MouseEvent& e)
{
    if (pattern == nullptr || ! mayContinueEdit())
        return;
    const int step = stepAt (e.x, stepCount);
    const std::int32_t n = EditGesture::isModifierPress (e.mods) ? limit (defaultValue) : valueFromHeight (e.y);
    const int distance = std::abs (step - lastStep);
    // Skipped while linked. The fill writes the buffer directly, and only the step under the mouse
    // goes through setStepValue.
    if (! linked && distance > 1)
    {
        // The skipped steps: the one k places on gets k + 1 increments.
        // Rightwards a fractional increment, rounded; leftwards a whole one.
        const std::int64_t o = stepValue (lastStep);
        if (step > lastStep)
        {
            // With o = 2 at lastStep and n = 8 three steps to the right, the increment is 2. The
            // two skipped steps get 6 and 8, and then the step under the mouse is set to 8.
            const double increment = (double) (n - o) / distance;
            double running = (double) o + increment;
            for (int k = 1; k < distance; ++k)
            {
                running += increment;
                if (running >= (double) rangeEnd)
                    running = (double) rangeEnd - 1.0;
                if (running < (double) rangeStart)
                    running = (double) rangeStart;
                values().setValue (lastStep + k, limit ((std::int64_t) std::floor (running + 0.5)));
            }
        }
        else
        {
            // Integer division truncates toward zero: o = 8, n = 3 and a distance of 2 give an
            // increment of 2.
            const std::int64_t increment = (o - n) / distance;
            std::int64_t running = o - increment;
            for (int k = 1; k < distance; ++k)
            {
                running = limit (running - increment);
                values().setValue (lastStep - k, (std::int32_t) running);
            }
        }
    }
    setStepValue (step, n);
}

void IntSeq::mouseUp (const juce::MouseEvent&)
{
    finishEdit (false);
}

void IntSeq::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (pattern == nullptr)
        return;
    const int step = stepAt (e.x, stepCount);
    // Each wheel event opens and closes its own edit.
    beginEdit();
    const std::int32_t v = EditGesture::isModifierPress (e.mods)
                               ? limit (defaultValue)
                               : limit ((std::int64_t) stepValue (step) + (wheel.deltaY > 0.0f ? 1 : -1));
    setStepValue (step, v);
    finishEdit (false);
}
