#pragma once

// The dark strip behind the editor's header bar, with three separator lines:
// at x 60, offset + 202 and offset + 363. Clicks on the strip itself go to the
// component beneath it; its children take their own. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class HeaderComponent : public juce::Component
{
public:
    explicit HeaderComponent (int offset);

    void paint (juce::Graphics& g) override;

    // The x positions of the three separators.
    std::array<int, 3> getSeparatorPositions() const { return { 60, offset + 202, offset + 363 }; }

private:
    int offset;
};
