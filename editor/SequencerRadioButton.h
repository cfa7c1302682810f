#pragma once

// One entry of a row selector: a radio button drawn as a line of text, the
// chosen entry white and the others grey, with a faint fill under the mouse.
// Message thread only.

#include "kiv/KivRadioButton.h"

class SequencerRadioButton : public MetroRadioButton
{
public:
    // The given size becomes the default size; the text is right-aligned in
    // all but the last pixel column.
    void initialise (int width, int height) override;
    void paintContent (juce::Graphics& g) override;

    const juce::Rectangle<int>& getTextArea() const { return textArea; }
    // The colour the text is drawn in now.
    juce::Colour currentTextColour() const;

private:
    juce::Rectangle<int> textArea;
    juce::Font font;
    int justification = juce::Justification::right;
};
