/*
 * Stretches the whole paint image over the component's bounds, ignoring its aspect ratio.
 */
#include "kiv/ScaledImagePanel.h"

void ScaledImagePanel::paint (juce::Graphics& g)
{
    const auto& image = getPaintImage();
    if (image.isValid())
        g.drawImage (image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight(), false);
}
