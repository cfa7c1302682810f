#include "editor/MetaSeq.h"

#include "kiv/ImageTable.h"
#include "processor/ClosedMetaBuffer.h"

#include <algorithm>

namespace
{
// The on-marker of grid row r is image 20 + r, in the block's colour.
constexpr int firstCellImage = 20;
} // namespace

//==============================================================================
MetaSeq::StepSeq::StepSeq (int image) : imageId (image) {}

bool MetaSeq::StepSeq::setOn (bool newState)
{
    if (newState == on)
        return false;
    on = newState;
    return true;
}

void MetaSeq::StepSeq::paint (juce::Graphics& g)
{
    if (! image.isValid() && images != nullptr)
        image = images->getImage (imageId);
    if (on && image.isValid())
        g.drawImageAt (image, 0, 0);
}

//==============================================================================
MetaSeq::MetaSeq() : SequenceRow (6, 451, 94)
{
    for (int i = 0; i < numRows * maxSteps; ++i)
    {
        const int row = i / maxSteps, step = i % maxSteps;
        auto* cell = new StepSeq (firstCellImage + row);
        cell->setInterceptsMouseClicks (false, false);
        cell->setBufferedToImage (true);
        addAndMakeVisible (cell);
        cell->setBounds (stepWidth * step - 1, rowHeight * row, 20, 15);
        cells[(size_t) i] = cell;
    }
}

int MetaSeq::rowAt (int y)
{
    return std::max (0, std::min (numRows - 1, y / rowHeight));
}

void MetaSeq::setCellImageTable (ImageTable* images)
{
    for (auto* cell : cells)
        cell->setImageTable (images);
}

void MetaSeq::updateCells()
{
    const auto* values = dynamic_cast<const ClosedMetaBuffer*> (pattern.get());
    for (int i = 0; i < numRows * maxSteps; ++i)
    {
        auto* cell = cells[(size_t) i];
        const int row = i / maxSteps, step = i % maxSteps;
        const bool active = step < stepCount;
        if (cell->isVisible() != active)
            cell->setVisible (active);
        if (values != nullptr && cell->setOn (values->isOn (row, step)))
            cell->repaint();
    }
}

bool MetaSeq::isPatternOfRow (const InternalParameter& value) const
{
    return dynamic_cast<const ClosedMetaBuffer*> (&value) != nullptr;
}

bool MetaSeq::isSamePattern (const InternalParameter& a, const InternalParameter& b) const
{
    return sameBufferBits<ClosedMetaBuffer> (a, b);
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
    paintValue = values->isOn (pressRow, pressStep);
    updateCells();
    publishPattern();
}

void MetaSeq::mouseDrag (const juce::MouseEvent& e)
{
    auto* values = static_cast<ClosedMetaBuffer*> (pattern.get());
    if (values == nullptr)
        return;
    const int step = stepAt (e.x, stepCount);
    for (int s = std::min (pressStep, step); s <= std::max (pressStep, step); ++s)
        values->setOn (pressRow, s, paintValue);
    updateCells();
    publishPattern();
}

void MetaSeq::mouseUp (const juce::MouseEvent&)
{
    finishEdit (false);
}
