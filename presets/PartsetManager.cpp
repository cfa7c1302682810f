/*
 * Holds the partset descriptors keyed by id and, for each category name, the factory partsets text
 * and the deleted factory locators. The deleted lists live in factoryContent only when no settings
 * were given; with settings, every read and change goes through AppSettings, and the local list is
 * created but never changed.
 */
#include "presets/PartsetManager.h"

#include "core/services/AppSettings.h"
#include "core/services/FileSystem.h"

#include <stdexcept>

namespace
{
const char* const partsetsFolder = "Partsets";
}

PartsetManager::PartsetManager (juce::PropertySet* settingsToUse, filesystem::FileSystem* fileSystemToUse)
    : settings (settingsToUse), fileSystem (fileSystemToUse)
{
}

PartsetManager::~PartsetManager() = default;

void PartsetManager::addDescriptor (int partsetId, const PartsetDescriptor& descriptor)
{
    const auto& category = descriptor.getName();
    // Creates the category's entry, without which getDeletedFactoryPartsets returns an empty list
    // even when settings are present.
    factoryContent[category];
    // A second descriptor with the same id replaces the first.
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
    // The index is reached by walking the container from its beginning, so the cost grows with the
    // index.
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
    auto& deleted = factoryContent[category].deleted;
    if (settings == nullptr)
    {
        deleted = locators;
        return;
    }
    // Turns the full new list into a change: with {a, b} deleted before and {b, c} given now,
    // removed is {a}, and the whole new list is passed as added.
    juce::StringArray removed;
    for (const auto& locator : getDeletedFactoryPartsets (category))
        if (! locators.contains (locator))
            removed.add (locator);
    AppSettings::changeDeletedFactoryPartsets (settings, category, locators, removed);
}

void PartsetManager::changeDeletedFactoryPartsets (const juce::String& category, const juce::StringArray& added,
                                                   const juce::StringArray& removed)
{
    auto& deleted = factoryContent[category].deleted;
    if (settings != nullptr)
    {
        AppSettings::changeDeletedFactoryPartsets (settings, category, added, removed);
        return;
    }
    for (const auto& locator : removed)
        deleted.removeString (locator);
    for (const auto& locator : added)
        deleted.addIfNotAlreadyThere (locator);
}

juce::StringArray PartsetManager::getDeletedFactoryPartsets (const juce::String& category) const
{
    const auto found = factoryContent.find (category);
    if (found == factoryContent.end())
        return {};
    // A category never seen by this manager gives an empty list, even when settings are present.
    return settings != nullptr ? AppSettings::getDeletedFactoryPartsets (settings, category) : found->second.deleted;
}
