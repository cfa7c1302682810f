/*
 * Fills the widget with its colour, painting nothing at all while the colour is fully transparent.
 */
#include "kiv/BlockColourWidget.h"

BlockColourWidget::BlockColourWidget()
{
    setInterceptsMouseClicks (false, true);
}

void BlockColourWidget::setColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void BlockColourWidget::paint (juce::Graphics& g)
{
    if (colour.getAlpha() != 0)
        g.fillAll (colour);
}
