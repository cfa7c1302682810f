#pragma once

// Decoded images by integer id. The editor frame fills it from the resource
// packs; widgets look images up when they paint. A lookup returns a copy that
// shares the pixel data. Message thread only.

#include <juce_graphics/juce_graphics.h>

#include <map>

class ImageTable
{
public:
    // The image stored under the id; a null image when none is.
    juce::Image getImage (int id) const;
    // The same image made unique, so that the caller may draw into it without
    // changing the table's copy.
    juce::Image getUniqueImage (int id) const;
    // Stores the image under the id, replacing an earlier one.
    void setImage (const juce::Image& image, int id);

private:
    std::map<int, juce::Image> images;
};
