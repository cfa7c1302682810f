// The resource packs by name, and item look-up by address: the pack's name, "/" and
// the item's path inside the pack ("plugin/default.xml"). Names are compared exactly.
// Packs are added while the core is built; afterwards the registry is only read, from
// any thread, without a lock.
#pragma once

#include "core/services/Bundle.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>

namespace juce
{
class ImageFileFormat;
}

class BundleRegistry
{
public:
    // Reads the pack's header (its std::runtime_error reaches the caller) and adds it
    // under the name; when the name is taken, the pack added first stays.
    void addBundle (const std::string& name, std::uint32_t byteCount, const char* bytes);

    // Throws std::runtime_error "No bundle specified for <address>" without a "/",
    // "Could not find file <address>" for an unknown pack, and the pack's own errors.
    FileLocator findResource (const std::string& address) const;
    FileLocator getResource (const juce::String& address) const;

    // The item's bytes as UTF-8 text, up to its end or its first zero byte.
    juce::String loadText (const juce::String& address) const;

    // The item decoded as an image (PNG in our packs); an item of 4 bytes or fewer, or
    // bytes no image format knows, gives an invalid image. A template so that the core
    // builds without the graphics module; the GUI code that calls it includes that module.
    template <typename ImageFormat = juce::ImageFileFormat>
    auto loadImage (const juce::String& address) const
    {
        const FileLocator item = getResource (address);
        if (item.size <= 4)
            return decltype (ImageFormat::loadFrom (item.data, std::size_t {})) {};
        return ImageFormat::loadFrom (item.data, std::size_t (item.size));
    }

    // Diagnostic listing of every pack, in name order.
    void dumpAll() const;
    void dumpAll (std::ostream& out) const;

private:
    std::map<std::string, Bundle> bundles;
};
