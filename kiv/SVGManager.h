#pragma once

// Vector drawings from the resource packs, decoded once per pack path and
// handed out as copies. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

class BundleRegistry;

class SVGManager
{
public:
    // The registry is borrowed and must outlive the manager.
    explicit SVGManager (BundleRegistry* packs);
    ~SVGManager();

    // A new copy of the drawing at the pack path, owned by the caller. The
    // first request reads and decodes the item; later ones copy the cached
    // drawing. Throws the registry's std::runtime_error for a missing item and
    // std::runtime_error "SVG could not be loaded." for data that is not an
    // SVG document; nothing is cached then.
    juce::DrawableComposite* getSVG (const juce::String& path);

private:
    BundleRegistry* registry;
    std::map<juce::String, std::unique_ptr<juce::DrawableComposite>> cache;

    JUCE_DECLARE_NON_COPYABLE (SVGManager)
};
