/*
 * Sets up a row caption: the base label, then 12.5-point plain Arial, white, right-aligned.
 */
#include "editor/RowLabel.h"

void RowLabel::initialise (int width, int height)
{
    MetroTextLabel::initialise (width, height);
    setFont (juce::Font ("Arial", 12.5f, juce::Font::plain));
    setColour (juce::Colour (0xffffffff));
    setJustification (juce::Justification::right);
}
