#pragma once

// A line of text. setText and setFont resize the label to its text (position
// unchanged); the text is drawn over the whole label with an ellipsis when it
// does not fit. BigLabel is the status bar's bold dark variant. Clicks go
// through to the children. Message thread only.

#include "kiv/Widget.h"

class MetroTextLabel : public Widget
{
public:
    MetroTextLabel();

    // Colour, font and justification of the toolkit's text labels; the default
    // size stays 0 x 0.
    void initialise (int width, int height) override;
    void paint (juce::Graphics& g) override;

    // Width of the text in the font, height of the font (truncated).
    void fitToText();
    void setText (const juce::String& newText);
    void setFont (const juce::Font& newFont);
    void setColour (juce::Colour newColour);
    void setJustification (int flags);

    const juce::String& getText() const { return text; }
    const juce::Font& getFont() const { return font; }
    juce::Colour getColour() const { return colour; }
    int getJustification() const { return justification; }

private:
    juce::Font font;
    juce::String text;
    juce::Colour colour { juce::Colours::transparentBlack };
    int justification = juce::Justification::centredLeft;
};

class BigLabel : public MetroTextLabel
{
public:
    // "Arial" 13 bold in 0xff1d1d1d.
    void initialise (int width, int height) override;
};
