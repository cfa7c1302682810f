#pragma once

// The step row of a whole-number sequence (the looper's repeats, length and
// offset): each step an integer of the row's range drawn as a bar scaled to
// the range. A press or drag sets the step under the mouse from the mouse
// height (Ctrl or Alt: the row's default); a fast drag fills the steps it
// skipped; the link copies an edit into all 32 steps; each wheel event moves
// the step under the mouse by one and is an undo step of its own.
// Message thread only.

#include "editor/SequenceRow.h"
#include "processor/ClosedIntegerBuffer.h"

#include <cstdint>


// One step's bar, scaled to the row's range (0 and below draw nothing).
class IntSeqCell : public SequenceCell
{
public:
    using Value = std::int32_t;

    // True when the value changed.
    bool setValue (std::int32_t newValue);
    std::int32_t getValue() const { return value; }
    // One past the largest value; a range end below 2 counts as 2.
    void setRangeEnd (int end) { rangeEnd = end; }
    int getRangeEnd() const { return rangeEnd; }
    // The frame the next paint draws; -1 for an empty cell.
    int frame() const;
    void paint (juce::Graphics& g) override;

private:
    std::int32_t value = 0;
    int rangeEnd = 1;
};

class IntSeq : public ValueRow<IntSeqCell, ClosedIntegerBuffer>
{
public:
    using StepSeq = IntSeqCell;

    IntSeq();

    // rangeStart is the smallest value, rangeEnd one past the largest.
    void setRange (int start, int end);
    int getRangeStart() const { return rangeStart; }
    int getRangeEnd() const { return rangeEnd; }
    void setDefaultValue (int value) { defaultValue = value; }
    int getDefaultValue() const { return defaultValue; }

    // A value brought into the range.
    std::int32_t limit (std::int64_t v) const;
    // The edit value at a mouse height.
    std::int32_t valueFromHeight (int y) const;
    // "%i" in text mode 1, a note length in mode 3 (values 0..20); else "".
    juce::String valueText (std::int32_t v) const override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    void createCells() override;
    std::int32_t stepValue (int step) override;

    int rangeStart = 1;
    int rangeEnd = 10;
    int defaultValue = 0;
};
