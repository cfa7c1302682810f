#pragma once

// A plain panel filled with one colour (transparent until set); the editor's
// root widget is one. Clicks go through it to its children. Message thread only.

#include "kiv/Widget.h"

class BlockColourWidget : public Widget
{
public:
    BlockColourWidget();

    void setColour (juce::Colour newColour);
    juce::Colour getColour() const { return colour; }
    void paint (juce::Graphics& g) override;

private:
    juce::Colour colour { juce::Colours::transparentBlack };
};
