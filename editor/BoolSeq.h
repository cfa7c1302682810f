#pragma once

// The step row of an on/off sequence (the looper's trigger, reverse and sync
// rows, the gate's trigger row). A press toggles the step under the mouse; a
// drag paints the state the press gave onto every step from the pressed one
// to the one under the mouse. A step is on when its value is above 0, as the
// processor plays it; the row writes 1 or 0. Message thread only.

#include "editor/SequenceRow.h"
#include "processor/ClosedBoolBuffer.h"

class BoolSeq : public CellRow<OnOffCell, SequenceRow::maxSteps, ClosedBoolBuffer>
{
public:
    using StepSeq = OnOffCell;

    BoolSeq();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void createCells() override;
    bool cellValue (int index) override;

    int pressStep = 0;
    bool paintValue = false;
};
