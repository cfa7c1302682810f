/*
 * Keeps packs by name and resolves an address by splitting it at its first "/": the part before
 * picks the pack, and the rest is looked up inside that pack. Text loading and the listings build
 * on this look-up.
 */
#include "core/services/BundleRegistry.h"

#include "core/services/Utf8Text.h"

#include <cstring>
#include <iostream>
#include <stdexcept>

void BundleRegistry::addBundle (const std::string& name, std::uint32_t byteCount, const char* bytes)
{
    // The pack is built before insertion, so a bad header throws even when the name is already
    // taken.
    Bundle bundle (byteCount, bytes);
    bundles.try_emplace (name, bundle);
}

FileLocator BundleRegistry::findResource (const std::string& address) const
{
    // Only the first slash splits, so "plugin/sub/a.xml" looks up "sub/a.xml" in pack "plugin".
    const auto slash = address.find ('/');
    if (slash == std::string::npos)
        throw std::runtime_error ("No bundle specified for " + address);

    const auto bundle = bundles.find (address.substr (0, slash));
    if (bundle == bundles.end())
        throw std::runtime_error ("Could not find file " + address);
    return bundle->second.findFile (address.substr (slash + 1));
}

FileLocator BundleRegistry::getResource (const juce::String& address) const
{
    return findResource (address.toStdString());
}

juce::String BundleRegistry::loadText (const juce::String& address) const
{
    const FileLocator item = getResource (address);
    return textFromUtf8Bytes (item.data, item.size);
}

void BundleRegistry::dumpAll() const
{
    dumpAll (std::cout);
}

void BundleRegistry::dumpAll (std::ostream& out) const
{
    for (const auto& [name, bundle] : bundles)
    {
        out << "In bundle " << name << "\n";
        bundle.dump (out);
    }
}
