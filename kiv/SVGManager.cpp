#include "kiv/SVGManager.h"

#include "core/services/BundleRegistry.h"

#include <stdexcept>

SVGManager::SVGManager (BundleRegistry* packs) : registry (packs) {}

SVGManager::~SVGManager() = default;

juce::DrawableComposite* SVGManager::getSVG (const juce::String& path)
{
    auto cached = cache.find (path);
    if (cached == cache.end())
    {
        const FileLocator item = registry->getResource (path);
        // Whatever the data decodes to is owned here, so a drawable of another
        // kind (a decoded bitmap) is freed on the way out.
        std::unique_ptr<juce::Drawable> drawable = juce::Drawable::createFromImageData (item.data, item.size);
        auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get());
        if (composite == nullptr)
            throw std::runtime_error ("SVG could not be loaded.");
        drawable.release();
        cached = cache.emplace (path, std::unique_ptr<juce::DrawableComposite> (composite)).first;
    }

    std::unique_ptr<juce::Drawable> copy = cached->second->createCopy();
    auto* composite = dynamic_cast<juce::DrawableComposite*> (copy.get());
    if (composite != nullptr)
        copy.release();
    return composite;
}
