#include "core/plugin/CorePresetLibrary.h"

#include "core/plugin/PluginCore.h"
#include "presets/PartsetManager.h"
#include "presets/PresetManager.h"
#include "presets/PresetNavigator.h"

#include <stdexcept>

CorePresetLibrary::CorePresetLibrary (PluginCore& coreToUse) : core (coreToUse) {}

juce::ChangeBroadcaster* CorePresetLibrary::getPresetBroadcaster()
{
    return core.getPresetManager();
}

PresetAttributes* CorePresetLibrary::getAttributes()
{
    auto* presets = core.getPresetManager();
    return presets != nullptr ? &presets->getAttributes() : nullptr;
}

juce::String CorePresetLibrary::getProgramText (bool includeMidiList)
{
    auto* presets = core.getPresetManager();
    return presets != nullptr ? presets->getProgramText (includeMidiList) : juce::String();
}

juce::String CorePresetLibrary::getSavedProgramText()
{
    auto* presets = core.getPresetManager();
    return presets != nullptr ? presets->getSavedProgramText() : juce::String();
}

void CorePresetLibrary::setSavedProgramText (const juce::String& text)
{
    if (auto* presets = core.getPresetManager())
        presets->setSavedProgramText (text);
}

juce::String CorePresetLibrary::getCompareText()
{
    auto* presets = core.getPresetManager();
    return presets != nullptr ? presets->getCompareText() : juce::String();
}

void CorePresetLibrary::setCompareText (const juce::String& text)
{
    if (auto* presets = core.getPresetManager())
        presets->setCompareText (text);
}

void CorePresetLibrary::clearCompareText()
{
    if (auto* presets = core.getPresetManager())
        presets->clearCompareText();
}

void CorePresetLibrary::loadProgramText (const juce::String& text, const juce::String& locator, bool rememberAsSaved,
                                         bool clearCompare, bool flag)
{
    if (auto* presets = core.getPresetManager())
        presets->loadProgramText (text, locator, rememberAsSaved, clearCompare, flag);
}

juce::String CorePresetLibrary::getHostBankText()
{
    auto* presets = core.getPresetManager();
    return presets != nullptr ? presets->getHostBankText() : juce::String();
}

MidiProgramLinks CorePresetLibrary::getMidiProgramLinks()
{
    auto* presets = core.getPresetManager();
    return presets != nullptr ? presets->getMidiProgramLinks() : MidiProgramLinks();
}

void CorePresetLibrary::setMidiProgramLinks (const MidiProgramLinks& links)
{
    if (auto* presets = core.getPresetManager())
        presets->setMidiProgramLinks (links);
}

bool CorePresetLibrary::hasMidiProgramLinks()
{
    auto* presets = core.getPresetManager();
    return presets != nullptr && presets->hasMidiProgramLinks();
}

void CorePresetLibrary::parseMidiProgramList()
{
    if (auto* presets = core.getPresetManager())
        presets->parseMidiProgramList();
}

juce::String CorePresetLibrary::createPartsetXml (const PartsetDescriptor& descriptor, const juce::String& name)
{
    auto* presets = core.getPresetManager();
    return presets != nullptr ? presets->createPartsetXml (descriptor, name) : juce::String();
}

void CorePresetLibrary::setPresetList (const juce::StringArray& locators)
{
    if (auto* navigator = core.getPresetNavigator())
        navigator->setPresetList (locators);
}

PartsetDescriptor CorePresetLibrary::getPartsetDescriptor (int partsetId)
{
    auto* partsets = core.getPartsetManager();
    if (partsets == nullptr)
        throw std::runtime_error ("Invalid partsetId");
    return partsets->getDescriptor (partsetId);
}

juce::StringArray CorePresetLibrary::getDeletedFactoryPartsets (const juce::String& category)
{
    auto* partsets = core.getPartsetManager();
    return partsets != nullptr ? partsets->getDeletedFactoryPartsets (category) : juce::StringArray();
}

void CorePresetLibrary::setDeletedFactoryPartsets (const juce::String& category, const juce::StringArray& names)
{
    if (auto* partsets = core.getPartsetManager())
        partsets->setDeletedFactoryPartsets (category, names);
}

juce::String CorePresetLibrary::getFactoryPartsetsText (const juce::String& category)
{
    auto* partsets = core.getPartsetManager();
    return partsets != nullptr ? partsets->getFactoryPartsetsText (category) : juce::String();
}

void CorePresetLibrary::notifyPresetLoaderThread()
{
    core.notifyPresetLoaderThread();
}
