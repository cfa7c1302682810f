#include "editor/BoolSeq.h"

#include "processor/ClosedBoolBuffer.h"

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
    return static_cast<const ClosedBoolBuffer&> (*pattern).isOn (index);
}

bool BoolSeq::isPatternOfRow (const InternalParameter& value) const
{
    return dynamic_cast<const ClosedBoolBuffer*> (&value) != nullptr;
}

bool BoolSeq::isSamePattern (const InternalParameter& a, const InternalParameter& b) const
{
    return sameBufferBits<ClosedBoolBuffer> (a, b);
}

void BoolSeq::mouseDown (const juce::MouseEvent& e)
{
    auto* values = static_cast<ClosedBoolBuffer*> (pattern.get());
    if (values == nullptr)
        return;
    pressStep = stepAt (e.x, stepCount);
    beginEdit();
    values->setOn (pressStep, ! values->isOn (pressStep));
    paintValue = values->isOn (pressStep);
    updateCells();
    publishPattern();
}

void BoolSeq::mouseDrag (const juce::MouseEvent& e)
{
    auto* values = static_cast<ClosedBoolBuffer*> (pattern.get());
    if (values == nullptr)
        return;
    const int step = stepAt (e.x, stepCount);
    for (int s = std::min (pressStep, step); s <= std::max (pressStep, step); ++s)
        values->setOn (s, paintValue);
    updateCells();
    publishPattern();
}

void BoolSeq::mouseUp (const juce::MouseEvent&)
{
    finishEdit (false);
}
