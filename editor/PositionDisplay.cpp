/*
 * Draws the active part of a step strip and a head image over the step played last, polling the
 * step module's position each UI tick. The step count follows the primary parameter through
 * stepOfValue. It is read once after initialisation and again on each change.
 */
#include "editor/PositionDisplay.h"

#include "core/model/ServiceInterfaces.h"
#include "kiv/ImageTable.h"

#include <algorithm>

namespace
{
constexpr int stepWidth = 14;
constexpr int stripImageId = 7;
constexpr int headImageId = 8;
} // namespace

PositionDisplay::PositionDisplay()
{
    setInterceptsMouseClicks (false, false);
}

void PositionDisplay::setModule (int module)
{
    moduleId = module;
    stateObject = findStepModuleState (getProcessCoreCallback(), module);
}

void PositionDisplay::initialise (int, int)
{
    setDefaultSize (451, 7);
}

void PositionDisplay::postInitialise()
{
    if (auto* getter = getParameterGetter(); getter != nullptr && getPrimaryId() >= 0)
        stepCount = stepOfValue (getPrimaryId(), getter->getParameterValue (getPrimaryId())) + 1;
}

void PositionDisplay::exposedParameterChanged (int id, float value)
{
    const int newCount = stepOfValue (id, value) + 1;
    if (newCount != stepCount)
    {
        stepCount = newCount;
        repaint();
    }
}

void PositionDisplay::uiTick()
{
    if (stateObject == nullptr)
        return;
    // 0 after a reset (no head), else 1 + the step played last.
    const std::int32_t position = stateObject->load (std::memory_order_relaxed);
    // Positions above 32 show step 31; a position of 0 or below hides the head.
    const std::int32_t step = position <= 0 ? -1 : std::min<std::int32_t> (position, 32) - 1;
    if (step == currentStep)
        return;
    // Clears the old head area and marks the new one, each 19 x 8 and starting one pixel left of
    // its step. When there is no head, the area lies left of the widget.
    repaint (currentStep * stepWidth - 1, 0, 19, 8);
    repaint (step * stepWidth - 1, 0, 19, 8);
    currentStep = step;
}

void PositionDisplay::paint (juce::Graphics& g)
{
    auto* images = getImageTable();
    if (! stripImage.isValid() && images != nullptr)
        stripImage = images->getImage (stripImageId);
    if (stripImage.isValid())
    {
        // Shows 16 steps as 16 * 14 + 1 = 225 pixels and 15 steps as 15 * 14 + 2 = 212.
        const int width = stepCount * stepWidth + (stepCount % 4 == 0 ? 1 : 2);
        g.drawImage (stripImage, 0, 0, width, getHeight(), 0, 0, width, stripImage.getHeight());
    }
    if (! headImage.isValid() && images != nullptr)
        headImage = images->getImage (headImageId);
    if (headImage.isValid() && currentStep >= 0)
        g.drawImageAt (headImage, currentStep * stepWidth - 1, 0);
}
