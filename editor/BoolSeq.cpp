#include "editor/BoolSeq.h"

#include "kiv/ImageTable.h"
#include "processor/ClosedBoolBuffer.h"

#include <algorithm>

//==============================================================================
BoolSeq::StepSeq::StepSeq (int image) : imageId (image) {}

bool BoolSeq::StepSeq::setOn (bool newState)
{
    if (newState == on)
        return false;
    on = newState;
    return true;
}

void BoolSeq::StepSeq::paint (juce::Graphics& g)
{
    if (! image.isValid() && images != nullptr)
        image = images->getImage (imageId);
    if (on && image.isValid())
        g.drawImageAt (image, 0, 0);
}

//==============================================================================
BoolSeq::BoolSeq() : SequenceRow (5, 451, 21) {}

void BoolSeq::createCells()
{
    const int image = info != nullptr ? info->cellImage : -1;
    for (int step = 0; step < maxSteps; ++step)
    {
        auto* cell = new StepSeq (image);
        cell->setInterceptsMouseClicks (false, false);
        cell->setBufferedToImage (true);
        addAndMakeVisible (cell);
        cell->setBounds (stepWidth * step - 1, 0, 19, 21);
        cells[(size_t) step] = cell;
    }
}

void BoolSeq::setCellImageTable (ImageTable* images)
{
    for (auto* cell : cells)
        cell->setImageTable (images);
}

void BoolSeq::updateCells()
{
    const auto* values = dynamic_cast<const ClosedBoolBuffer*> (pattern.get());
    for (int step = 0; step < maxSteps; ++step)
    {
        auto* cell = cells[(size_t) step];
        if (cell == nullptr)
            continue;
        const bool active = step < stepCount;
        if (cell->isVisible() != active)
            cell->setVisible (active);
        if (values != nullptr && cell->setOn (values->isOn (step)))
            cell->repaint();
    }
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
