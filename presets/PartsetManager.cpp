#include "presets/PartsetManager.h"

#include "core/services/AppSettings.h"
#include "core/services/FileSystem.h"

#include <set>
#include <stdexcept>

namespace
{
const char* const partsetsFolder = "Partsets";
}

PartsetManager::PartsetManager (juce::PropertySet* settingsToUse, filesystem::FileSystem* fileSystemToUse)
    : settings (settingsToUse), fileSystem (fileSystemToUse)
{
}

PartsetManager::~PartsetManager()
{
    writeDeletedLists();
}

void PartsetManager::writeDeletedLists()
{
    std::set<juce::String> written;
    for (const auto& [id, descriptor] : descriptors)
    {
        juce::ignoreUnused (id);
        const auto& category = descriptor.getName();
        if (! written.insert (category).second)
            continue;
        AppSettings::setDeletedFactoryPartsets (settings, category, getDeletedFactoryPartsets (category));
    }
}

void PartsetManager::addDescriptor (int partsetId, const PartsetDescriptor& descriptor)
{
    const auto& category = descriptor.getName();
    if (descriptors.find (partsetId) == descriptors.end())
        factoryContent[category].deleted = AppSettings::getDeletedFactoryPartsets (settings, category);

    descriptors.insert_or_assign (partsetId, descriptor);

    // Only the folder's creation matters here; the browser asks for the path itself.
    if (fileSystem != nullptr)
        fileSystem->dataFolder (juce::String (partsetsFolder) + "/" + category);
}

PartsetDescriptor PartsetManager::getDescriptor (int partsetId) const
{
    const auto found = descriptors.find (partsetId);
    if (found == descriptors.end())
        throw std::runtime_error ("Invalid partsetId");
    return found->second;
}

int PartsetManager::getPartsetIdAt (int index) const
{
    if (! juce::isPositiveAndBelow (index, (int) descriptors.size()))
        throw std::runtime_error ("Invalid partset index");
    return std::next (descriptors.begin(), index)->first;
}

void PartsetManager::setFactoryPartsetsText (const juce::String& category, const juce::String& text)
{
    factoryContent[category].factoryText = text;
}

juce::String PartsetManager::getFactoryPartsetsText (const juce::String& category) const
{
    const auto found = factoryContent.find (category);
    return found == factoryContent.end() ? juce::String() : found->second.factoryText;
}

void PartsetManager::setDeletedFactoryPartsets (const juce::String& category, const juce::StringArray& locators)
{
    factoryContent[category].deleted = locators;
}

juce::StringArray PartsetManager::getDeletedFactoryPartsets (const juce::String& category) const
{
    const auto found = factoryContent.find (category);
    return found == factoryContent.end() ? juce::StringArray() : found->second.deleted;
}
