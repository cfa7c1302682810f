/*
 * Draws one selector entry as right-aligned text. The label is the getter's discrete value text
 * for this button's index, white when selected and grey otherwise, over a faint white fill while
 * hovered.
 */
#include "editor/SequencerRadioButton.h"

#include "core/model/ServiceInterfaces.h"

void SequencerRadioButton::initialise (int width, int height)
{
    MetroRadioButton::initialise (width, height);
    font = juce::Font ("Arial", 12.5f, juce::Font::plain);
    // The text area stops one pixel short of the right edge.
    textArea = { 0, 0, width - 1, height };
    setHoverFillColour (juce::Colour (0x10ffffff));
    setSelectedTextColour (juce::Colour (0xffffffff));
    setNormalTextColour (juce::Colour (0xff808080));
    justification = juce::Justification::right;
}

juce::Colour SequencerRadioButton::currentTextColour() const
{
    return isSelected() ? getSelectedTextColour() : getNormalTextColour();
}

void SequencerRadioButton::paintContent (juce::Graphics& g)
{
    if (isHovered())
    {
        g.setColour (getHoverFillColour());
        g.fillRect (getLocalBounds());
    }
    juce::String text;
    // Without a getter the text stays empty, but the hover fill is still drawn.
    if (auto* getter = getParameterGetter())
        text = getter->getDiscreteValueText (getPrimaryId(), getIndex());
    g.setColour (currentTextColour());
    g.setFont (font);
    g.drawText (text, textArea, juce::Justification (justification), false);
}
