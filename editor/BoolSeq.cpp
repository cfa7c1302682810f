/*
 * Shows one on/off cell per step and edits the pattern by mouse. A press flips the step under the
 * pointer; a drag writes the press's resulting state over the span back to the pressed step. Each
 * change refreshes the cells and publishes the pattern.
 */
#include "editor/BoolSeq.h"

#include <algorithm>

BoolSeq::BoolSeq() : CellRow (5, 451, 21) {}

void BoolSeq::createCells()
{
    const int image = info != nullptr ? info->cellImage : -1;
    for (int step = 0; step < maxSteps; ++step)
        addCell (step, new StepSeq (image), { stepWidth * step - 1, 0, 19, 21 });
}

bool BoolSeq::cellValue (int index)
{
    return values().isOn (index);
}

void BoolSeq::mouseDown (const juce::MouseEvent& e)
{
    auto* values = static_cast<ClosedBoolBuffer*> (pattern.get());
    if (values == nullptr)
        return;
    pressStep = stepAt (e.x, stepCount);
    beginEdit();
    values->setOn (pressStep, ! values->isOn (pressStep));
    // Read after the toggle, so a drag repeats the pressed step's new state.
    paintValue = values->isOn (pressStep);
    updateCells();
    publishPattern();
}

void BoolSeq::mouseDrag (const juce::MouseEvent& e)
{
    auto* values = static_cast<ClosedBoolBuffer*> (pattern.get());
    if (values == nullptr || ! mayContinueEdit())
        return;
    const int step = stepAt (e.x, stepCount);
    // The range includes both ends in either direction: a press at 5 dragged to 2 sets steps 2 to
    // 5. Steps painted earlier keep their state if the pointer moves back.
    for (int s = std::min (pressStep, step); s <= std::max (pressStep, step); ++s)
        values->setOn (s, paintValue);
    updateCells();
    publishPattern();
}

void BoolSeq::mouseUp (const juce::MouseEvent&)
{
    finishEdit (false);
}
