#pragma once

// A plain widget of a given default size that holds the place of a widget
// class still to come: it takes no parameters and no clicks and draws only a
// faint outline, so that the layout can be seen. Message thread only.

#include "kiv/Widget.h"

template <int width, int height>
class StandInWidget : public Widget
{
public:
    StandInWidget() { setInterceptsMouseClicks (false, false); }

    void initialise (int, int) override { setDefaultSize (width, height); }

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0x30ffffff));
        g.drawRect (getLocalBounds());
    }
};
