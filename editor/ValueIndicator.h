#pragma once

// A one-line readout in the sequencer screen: the value under the mouse, as
// the sequencer widgets write it through the editor's IValueIndicatorUpdater.
// Message thread only.

#include "kiv/Widget.h"

class ValueIndicator : public Widget
{
public:
    // Default size 58 x 12, light text in "Arial" 12 bold, right-aligned.
    void initialise (int width, int height) override;
    void paint (juce::Graphics& g) override;

    // Stores the text and repaints when it differs from the one shown; true then.
    bool setText (const juce::String& newText);
    const juce::String& getText() const { return text; }
    juce::Colour getColour() const { return colour; }
    const juce::Font& getFont() const { return font; }
    int getJustification() const { return justification; }

private:
    juce::String text;
    int justification = juce::Justification::centredRight;
    juce::Colour colour { juce::Colours::transparentBlack };
    juce::Font font;
};
