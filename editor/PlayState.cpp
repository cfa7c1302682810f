/*
 * A 10 x 10 lamp that polls its step module's play position each UI tick and draws image 112 while
 * that position is 1 or more.
 */
#include "editor/PlayState.h"

#include "kiv/ImageTable.h"

namespace
{
constexpr int lampImageId = 112;
} // namespace

PlayState::PlayState()
{
    setInterceptsMouseClicks (false, false);
}

void PlayState::setModule (int module)
{
    moduleId = module;
    stateObject = findStepModuleState (getProcessCoreCallback(), module);
}

void PlayState::initialise (int, int)
{
    setDefaultSize (10, 10);
}

void PlayState::uiTick()
{
    // Repaints only when the lit state differs from what paint last drew.
    lit = stateObject != nullptr && stateObject->load (std::memory_order_relaxed) >= 1;
    if (lit != painted)
        repaint();
}

void PlayState::paint (juce::Graphics& g)
{
    // Fetched on the first paint that has an image table, then kept.
    if (! lampImage.isValid() && getImageTable() != nullptr)
        lampImage = getImageTable()->getImage (lampImageId);
    if (lampImage.isValid() && lit)
        g.drawImageAt (lampImage, 0, 0);
    painted = lit;
}
