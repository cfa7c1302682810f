#include "kiv/ImagePanel.h"

#include "kiv/ImageTable.h"

ImagePanel::ImagePanel()
{
    setInterceptsMouseClicks (false, true);
}

void ImagePanel::initialise (int width, int height)
{
    setDefaultSize (width, height);
}

void ImagePanel::paint (juce::Graphics& g)
{
    if (paintImage.isValid())
        g.drawImageAt (paintImage, 0, 0);
}

void ImagePanel::setImage (int imageId)
{
    // Without an image table the panel shows nothing. The paint image is a copy of the table's
    // image, so drawing into it never reaches the table.
    sourceImage = getImageTable() != nullptr ? getImageTable()->getImage (imageId) : juce::Image();
    refreshPaintImage();
    repaint();
}

void ImagePanel::refreshPaintImage()
{
    paintImage = sourceImage.createCopy();
}

void ImagePanel::createEmptyImage()
{
    // A panel without area gets a null image (JUCE makes no empty bitmaps).
    sourceImage = getWidth() > 0 && getHeight() > 0 ? juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true)
                                                    : juce::Image();
    // Both images are replaced, so anything drawn into the paint image before is discarded.
    refreshPaintImage();
}
