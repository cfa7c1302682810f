#pragma once

// The master grid: 7 rows (the blocks in engine order: looper, filter 1,
// filter 2, distortion, gate, pan, delay) of 32 on/off cells. A press toggles
// the cell under the mouse; a drag paints the state the press gave along the
// pressed row only, from the pressed column to the column under the mouse. A
// cell is on when its value is above 0, as the processor plays it; the grid
// writes 1 or 0. Message thread only.

#include "editor/SequenceRow.h"
#include "processor/ClosedMetaBuffer.h"

class MetaSeq : public CellRow<OnOffCell, 7 * SequenceRow::maxSteps, ClosedMetaBuffer>
{
public:
    using StepSeq = OnOffCell;
    static constexpr int numRows = 7;
    static constexpr int rowHeight = 13;

    MetaSeq();

    // The grid row under a mouse y: y / 13 within 0..6.
    static int rowAt (int y);

    const StepSeq* getCell (int row, int step) const { return CellRow::getCell (row * maxSteps + step); }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    // The cells are made by the constructor.
    void createCells() override {}
    bool cellValue (int index) override;

    int pressStep = 0;
    int pressRow = 0;
    bool paintValue = false;
};
