/*
 * Text label that sizes itself to its text: changing the text or the font recomputes the size from
 * the font's metrics. Changing the colour or justification only repaints.
 */
#include "kiv/MetroTextLabel.h"

#include "kiv/WidgetStyle.h"

MetroTextLabel::MetroTextLabel()
{
    // false, true: the label takes no clicks itself, but its children may.
    setInterceptsMouseClicks (false, true);
    setWantsKeyboardFocus (false);
}

void MetroTextLabel::initialise (int, int)
{
    colour = widgetstyle::textLabelColour();
    font = widgetstyle::textLabelFont();
    justification = widgetstyle::textLabelJustification();
}

void MetroTextLabel::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.setFont (font);
    // true: text wider than the label ends in an ellipsis.
    g.drawText (text, 0, 0, getWidth(), getHeight(), juce::Justification (justification), true);
}

void MetroTextLabel::fitToText()
{
    setSize (font.getStringWidth (text), (int) font.getHeight());
}

void MetroTextLabel::setText (const juce::String& newText)
{
    text = newText;
    fitToText();
    repaint();
}

void MetroTextLabel::setFont (const juce::Font& newFont)
{
    font = newFont;
    fitToText();
    repaint();
}

void MetroTextLabel::setColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void MetroTextLabel::setJustification (int flags)
{
    justification = flags;
    repaint();
}

void BigLabel::initialise (int width, int height)
{
    // The base colour is set first, then replaced. setFont also refits the size to the current
    // text.
    MetroTextLabel::initialise (width, height);
    setFont (juce::Font ("Arial", 13.0f, juce::Font::bold));
    setColour (juce::Colour (0xff1d1d1d));
}
