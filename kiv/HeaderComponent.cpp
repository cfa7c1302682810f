#include "kiv/HeaderComponent.h"

namespace
{
const juce::Colour stripColour (0xff484848);
const juce::Colour separatorColour (0xff6b6b6b);
constexpr int separatorTop = 4;
constexpr int separatorBottom = 20;
} // namespace

HeaderComponent::HeaderComponent (int separatorOffset) : offset (separatorOffset)
{
    setBufferedToImage (true);
    setInterceptsMouseClicks (false, true);
}

void HeaderComponent::paint (juce::Graphics& g)
{
    g.fillAll (stripColour);
    g.setColour (separatorColour);
    // Each separator is 1 pixel wide and runs from y 4 to y 20. With an offset of 100 they stand
    // at x 60, 302 and 463.
    for (const int x : getSeparatorPositions())
        g.fillRect (x, separatorTop, 1, separatorBottom - separatorTop);
}
