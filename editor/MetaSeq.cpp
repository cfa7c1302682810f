/*
 * Builds 224 on/off cells in one flat array, indexed row * 32 + step, and edits a ClosedMetaBuffer
 * by press-and-drag painting along one row.
 */
#include "editor/MetaSeq.h"

#include <algorithm>

namespace
{
// The on-marker of grid row r is image 20 + r, in the block's colour.
constexpr int firstCellImage = 20;
} // namespace

MetaSeq::MetaSeq() : CellRow (6, 451, 94)
{
    for (int i = 0; i < numRows * maxSteps; ++i)
    {
        const int row = i / maxSteps, step = i % maxSteps;
        // Each 20 x 15 cell starts one pixel left of its column and overlaps its neighbour, with
        // row r at y = 13 * r.
        addCell (i, new StepSeq (firstCellImage + row), { stepWidth * step - 1, rowHeight * row, 20, 15 });
    }
}

int MetaSeq::rowAt (int y)
{
    // A y of 40 gives row 3; heights above or below the grid clamp to rows 0 and 6.
    return std::max (0, std::min (numRows - 1, y / rowHeight));
}

bool MetaSeq::cellValue (int index)
{
    return values().isOn (index / maxSteps, index % maxSteps);
}

void MetaSeq::mouseDown (const juce::MouseEvent& e)
{
    auto* values = static_cast<ClosedMetaBuffer*> (pattern.get());
    if (values == nullptr)
        return;
    pressStep = stepAt (e.x, stepCount);
    pressRow = rowAt (e.y);
    beginEdit();
    values->setOn (pressRow, pressStep, ! values->isOn (pressRow, pressStep));
    // The state after the toggle becomes the value a drag paints.
    paintValue = values->isOn (pressRow, pressStep);
    updateCells();
    publishPattern();
}

void MetaSeq::mouseDrag (const juce::MouseEvent& e)
{
    auto* values = static_cast<ClosedMetaBuffer*> (pattern.get());
    if (values == nullptr || ! mayContinueEdit())
        return;
    const int step = stepAt (e.x, stepCount);
    // Cells between the press column and the current column are set on each drag event. Cells a
    // drag passed over and then left keep the painted state.
    for (int s = std::min (pressStep, step); s <= std::max (pressStep, step); ++s)
        values->setOn (pressRow, s, paintValue);
    updateCells();
    publishPattern();
}

void MetaSeq::mouseUp (const juce::MouseEvent&)
{
    finishEdit (false);
}
