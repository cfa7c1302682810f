#pragma once

// The step row of a continuous sequence (pitch, level, cutoff, pan, delay and
// the like): each step a value 0..1 drawn as a bar. A press or drag sets the
// bar under the mouse to the mouse height (Shift: fine mode from the press,
// 0.001 per pixel; Ctrl or Alt: the row's default; optionally on a 1/24
// grid); a fast drag fills the steps it skipped; the link copies an edit into
// all 32 steps; the wheel nudges the step under the mouse (a run of wheel
// events may merge into one undo step). Message thread only.

#include "editor/SequenceRow.h"
#include "processor/ClosedFloatBuffer.h"


// One step's bar, painted from a strip of 120 frames of 17 x 123 pixels.
class FloatSeqCell : public SequenceCell
{
public:
    using Value = float;

    FloatSeqCell (int imageId, int centredImageId);
    // True when the value changed.
    bool setValue (float newValue);
    float getValue() const { return value; }
    // The centred bar strip; an image fetched already stays.
    void setBipolar (bool centred) { bipolar = centred; }
    bool isBipolar() const { return bipolar; }
    // The frame the next paint draws.
    int frame() const;
    void paint (juce::Graphics& g) override;

private:
    float value = 0.0f;
    int imageId, centredImageId;
    bool bipolar = false;
};

class FloatSeq : public ValueRow<FloatSeqCell, ClosedFloatBuffer>
{
public:
    using StepSeq = FloatSeqCell;

    FloatSeq();

    // A value brought into 0..1; NaN counts as 0.
    static float toUnit (float v);
    // (120 - y) / 119, on the 1/24 grid when quantised, within 0..1.
    static float valueFromHeight (int y, bool quantised);

    void setBipolar (bool centred);
    bool isBipolar() const { return bipolar; }
    void setQuantised (bool onGrid) { quantised = onGrid; }
    bool isQuantised() const { return quantised; }
    void setDefaultValue (float value) { defaultValue = value; }
    float getDefaultValue() const { return defaultValue; }

    // The text of a step value by the text mode; at most 31 characters, ""
    // for a mode without a rule and for a value its table has no entry for.
    juce::String valueText (float v) const override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    void createCells() override;
    float stepValue (int step) override;

    bool bipolar = false;
    bool quantised = false;
    float defaultValue = 0.0f;
    bool fineMode = false;
    float fineStartValue = 0.0f;
    int fineStartY = 0;
};
