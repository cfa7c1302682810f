/*
 * Draws one stored string in the colour, font and alignment chosen at initialise; setText ignores
 * equal strings, so an unchanged readout causes no repaint.
 */
#include "editor/ValueIndicator.h"

#include "kiv/WidgetStyle.h"

void ValueIndicator::initialise (int, int)
{
    setDefaultSize (58, 12);
    colour = juce::Colour (0xffe1e1d6);
    font = juce::Font (widgetstyle::textLabelFontName(), widgetstyle::textLabelFontHeight(), juce::Font::bold);
    justification = juce::Justification::centredRight;
}

void ValueIndicator::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.setFont (font);
    // Overlong text is cut off, not shortened with an ellipsis.
    g.drawText (text, getLocalBounds(), juce::Justification (justification), false);
}

bool ValueIndicator::setText (const juce::String& newText)
{
    if (newText == text)
        return false;
    text = newText;
    repaint();
    return true;
}
