#pragma once

// An image panel that stretches its whole image to its bounds. Message thread only.

#include "kiv/ImagePanel.h"

class ScaledImagePanel : public ImagePanel
{
public:
    void paint (juce::Graphics& g) override;
};
