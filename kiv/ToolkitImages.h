#pragma once

// The toolkit's own images (ids 10000 to 10042) and the loading of pack images
// into an image table; the editor frame fills its table with them, and the
// effect editor adds its own images the same way. Message thread only.

#include <juce_core/juce_core.h>

#include <vector>

class BundleRegistry;
class ImageTable;

namespace toolkitimages
{
struct Entry
{
    int id;
    const char* path;
};

// The toolkit's images in loading order.
const std::vector<Entry>& table();

// Stores the pack image at the path under the id. A missing pack or item, or
// data that is no image, leaves the id unset without any message.
void addImage (ImageTable& images, const BundleRegistry& packs, int id, const juce::String& path);
// addImage for every entry of the table, in order.
void loadImages (ImageTable& images, const BundleRegistry& packs);
} // namespace toolkitimages
