/*
 * Draws and edits a row of continuous step values held in 0 to 1. Each cell paints one frame of a
 * filmstrip image chosen from its clamped value, using the centred image when the row is bipolar.
 * Presses, drags and wheel turns set values in one of three ways: from pointer height, optionally
 * quantised to 24 levels; fine and relative when shift is held at the press; or to the default on
 * a modifier press. Drags that jump over steps fill them by interpolation unless the row is
 * linked.
 */
#include "editor/FloatSeq.h"

#include "kiv/EditGesture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int cellWidth = 17;
constexpr int cellHeight = 123;
constexpr int lastFrame = 119;

const char* const tempoDivisions[] = { "1/32", "1/16t", "1/32.", "1/16", "1/8t", "1/16.", "1/8", "1/4t",
                                       "1/8.", "1/4",  "1/2t",  "1/4.",  "1/2", "1/2.", "1/1" };
} // namespace

//==============================================================================
FloatSeqCell::FloatSeqCell (int image, int centredImage) : imageId (image), centredImageId (centredImage) {}

bool FloatSeqCell::setValue (float newValue)
{
    // Reports whether the value changed. NaN never equals itself, so setting NaN always counts as
    // a change.
    if (newValue == value)
        return false;
    value = newValue;
    return true;
}

int FloatSeqCell::frame() const
{
    // A value of 0.5 picks frame 59 (0.5 × 119 truncated), which starts 1003 pixels into the image
    // at 17 pixels per frame.
    return (int) (FloatSeq::toUnit (value) * (float) lastFrame);
}

void FloatSeqCell::paint (juce::Graphics& g)
{
    const auto& image = imageFor (bipolar ? centredImageId : imageId);
    if (image.isValid())
        g.drawImage (image, 0, 0, getWidth(), getHeight(), cellWidth * frame(), 0, getWidth(), getHeight());
}

//==============================================================================
FloatSeq::FloatSeq() : ValueRow (4, 451, 123) {}

float FloatSeq::toUnit (float v)
{
    // Written as a negated comparison so that NaN, which fails every comparison, lands on 0 along
    // with the negatives.
    if (! (v > 0.0f))
        return 0.0f; // NaN too
    return v >= 1.0f ? 1.0f : v;
}

float FloatSeq::valueFromHeight (int y, bool quantised)
{
    // Pixel 1 maps to 1 and pixel 120 to 0. For example, y = 61 gives 59/119 ≈ 0.496.
    float v = (float) (120 - y) / 119.0f;
    if (quantised)
        v = (float) (int) (toUnit (v) * 24.0f) / 24.0f;
    return toUnit (v);
}

void FloatSeq::setBipolar (bool centred)
{
    bipolar = centred;
    // The flag is stored as well because createCells applies it to cells made later; null slots
    // are skipped.
    for (auto* cell : cells)
        if (cell != nullptr)
            cell->setBipolar (centred);
}

juce::String FloatSeq::valueText (float v) const
{
    // Values off 0..1 only come with damaged patterns; no rule has a text for them.
    if (! (v >= 0.0f && v <= 1.0f))
        return {};
    char text[32] = {};
    switch (getTextMode())
    {
        case 0: std::snprintf (text, sizeof (text), "%g", (double) v); break;
        case 2: std::snprintf (text, sizeof (text), "%i%%", (int) (v * 100.0f)); break;
        // Mode 4 maps 0.75 to 6.00st, mode 5 maps 0.25 to -50%, and mode 6 runs from -24.00dB at 0
        // to 6.00dB at 1. Unlisted modes such as 1 and 3 leave the text empty.
        case 4: std::snprintf (text, sizeof (text), "%.2fst", (double) (v * 24.0f - 12.0f)); break;
        case 5: std::snprintf (text, sizeof (text), "%i%%", (int) (v * 200.0f - 100.0f)); break;
        case 6: std::snprintf (text, sizeof (text), "%.2fdB", (double) (v * 30.0f - 24.0f)); break;
        case 7:
            // Only an exact 0.5 gives C; 0.25 gives 50L and 0.75 gives 50R.
            if (v == 0.5f)
                std::snprintf (text, sizeof (text), "C");
            else if (v < 0.5f)
                std::snprintf (text, sizeof (text), "%iL", (int) (100.0f - 200.0f * v));
            else
                std::snprintf (text, sizeof (text), "%iR", (int) ((v - 0.5f) * 200.0f));
            break;
        case 8:
        {
            // A power curve: 0.5 gives 0.5^2.5 × 1999.9 + 0.1 ≈ 353.6, shown as 353.6ms. Values
            // under 100 get two decimals.
            const float t = std::pow (v, 2.5f) * 1999.9f + 0.1f;
            std::snprintf (text, sizeof (text), t < 100.0f ? "%.2fms" : "%.1fms", (double) t);
            break;
        }
        // The index is v × 14 truncated, so it runs 0 to 14 over the 15 entries.
        case 9: std::snprintf (text, sizeof (text), "%s", tempoDivisions[(int) (v * 14.0f)]); break;
        case 10: std::snprintf (text, sizeof (text), "%i", (int) (v * 15.0f) + 1); break;
        default: break;
    }
    return text;
}

void FloatSeq::createCells()
{
    const int image = info != nullptr ? info->cellImage : -1;
    const int centred = info != nullptr ? info->centredCellImage : -1;
    for (int step = 0; step < maxSteps; ++step)
    {
        auto* cell = new StepSeq (image, centred);
        // Applied at creation because setBipolar only reaches cells that already exist.
        cell->setBipolar (bipolar);
        addCell (step, cell, { stepWidth * step, 0, cellWidth, cellHeight });
    }
}

float FloatSeq::stepValue (int step)
{
    return toUnit (values().getValue (step));
}

void FloatSeq::mouseDown (const juce::MouseEvent& e)
{
    if (pattern == nullptr)
        return;
    const int step = stepAt (e.x, stepCount);
    beginEdit();
    // The shift state at the press fixes the mode for the whole gesture. The start value and
    // height anchor the fine drag.
    fineMode = e.mods.isShiftDown();
    fineStartValue = stepValue (step);
    fineStartY = e.y;
    float v;
    if (fineMode) // the step stays as it is; the link copies its value everywhere
        v = linked ? fineStartValue : values().getValue (step);
    else
        v = EditGesture::isModifierPress (e.mods) ? toUnit (defaultValue) : valueFromHeight (e.y, quantised);
    setStepValue (step, v);
}

void FloatSeq::mouseDrag (const juce::MouseEvent& e)
{
    if (pattern == nullptr || ! mayContinueEdit())
        return;
    const int step = stepAt (e.x, stepCount);
    float n;
    if (EditGesture::isModifierPress (e.mods))
        n = toUnit (defaultValue);
    else if (fineMode)
        n = toUnit (fineStartValue - 0.001f * (float) (e.y - fineStartY));
    else
        n = valueFromHeight (e.y, quantised);

    const int distance = std::abs (step - lastStep);
    if (! linked && distance > 1)
    {
        // The skipped steps: the one k places on gets k + 1 increments, so
        // the step next to the new one already holds n.
        const int direction = step > lastStep ? 1 : -1;
        const float increment = (n - stepValue (lastStep)) / (float) distance;
        // Example: lastStep 2 holds 0.2 and the pointer reaches step 6 with n = 0.6. The increment
        // is 0.1, and steps 3, 4 and 5 get 0.4, 0.5 and 0.6.
        float running = toUnit (stepValue (lastStep) + increment);
        for (int k = 1; k < distance; ++k)
        {
            running = toUnit (running + increment);
            values().setValue (lastStep + direction * k, running);
        }
    }
    setStepValue (step, n);
}

void FloatSeq::mouseUp (const juce::MouseEvent&)
{
    finishEdit (false);
}

void FloatSeq::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (pattern == nullptr)
        return;
    const int step = stepAt (e.x, stepCount);
    beginEdit();
    // Each wheel event is a whole edit of its own. One unit of deltaY moves the value by 0.1, or
    // by 0.02 with shift.
    const float delta = wheel.deltaY * (e.mods.isShiftDown() ? 0.02f : 0.1f);
    const float v = EditGesture::isModifierPress (e.mods) ? defaultValue : stepValue (step) + delta;
    setStepValue (step, toUnit (v));
    finishEdit (true);
}
