#include "kiv/ImageTable.h"

juce::Image ImageTable::getImage (int id) const
{
    const auto found = images.find (id);
    return found == images.end() ? juce::Image() : found->second;
}

juce::Image ImageTable::getUniqueImage (int id) const
{
    juce::Image image = getImage (id);
    // Copies the pixels only when another Image still shares them, so drawing into the result
    // leaves the table's image untouched.
    image.duplicateIfShared();
    return image;
}

void ImageTable::setImage (const juce::Image& image, int id)
{
    images[id] = image;
}
