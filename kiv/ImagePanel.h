#pragma once

// A widget that shows one image of the image table, unscaled at its top left.
// It paints a private copy of the image, so that code may draw into the copy
// without changing the table. Clicks go through it to its children.
// Message thread only.

#include "kiv/Widget.h"

class ImagePanel : public Widget
{
public:
    ImagePanel();

    // The default size is the size given to createWidget.
    void initialise (int width, int height) override;
    void paint (juce::Graphics& g) override;

    // Shows the table's image of the id (a null image when the id is missing).
    void setImage (int imageId);
    void refreshPaintImage();
    // A cleared image of the panel's current size to draw into.
    void createEmptyImage();
    juce::Image& getPaintImage() { return paintImage; }

private:
    juce::Image sourceImage, paintImage;
};
