#include "core/plugin/CorePresetLibrary.h"

#include "core/plugin/PluginCore.h"
#include "presets/PresetNavigator.h"

#include <stdexcept>

// The preset manager and the partset registry join the core with the preset
// library; until then the operations below that need them have nothing to
// work on.

CorePresetLibrary::CorePresetLibrary (PluginCore& coreToUse) : core (coreToUse) {}

juce::ChangeBroadcaster* CorePresetLibrary::getPresetBroadcaster() { return nullptr; }
PresetAttributes* CorePresetLibrary::getAttributes() { return nullptr; }
juce::String CorePresetLibrary::getProgramText (bool) { return {}; }
juce::String CorePresetLibrary::getSavedProgramText() { return {}; }
void CorePresetLibrary::setSavedProgramText (const juce::String&) {}
juce::String CorePresetLibrary::getCompareText() { return {}; }
void CorePresetLibrary::setCompareText (const juce::String&) {}
void CorePresetLibrary::clearCompareText() {}
void CorePresetLibrary::loadProgramText (const juce::String&, const juce::String&, bool, bool, bool) {}
juce::String CorePresetLibrary::getHostBankText() { return {}; }
MidiProgramLinks CorePresetLibrary::getMidiProgramLinks() { return {}; }
void CorePresetLibrary::setMidiProgramLinks (const MidiProgramLinks&) {}
bool CorePresetLibrary::hasMidiProgramLinks() { return false; }
void CorePresetLibrary::parseMidiProgramList() {}
juce::String CorePresetLibrary::createPartsetXml (const PartsetDescriptor&, const juce::String&) { return {}; }

void CorePresetLibrary::setPresetList (const juce::StringArray& locators)
{
    if (auto* navigator = core.getPresetNavigator())
        navigator->setPresetList (locators);
}

PartsetDescriptor CorePresetLibrary::getPartsetDescriptor (int)
{
    throw std::runtime_error ("Invalid partsetId");
}

juce::StringArray CorePresetLibrary::getDeletedFactoryPartsets (const juce::String&) { return {}; }
void CorePresetLibrary::setDeletedFactoryPartsets (const juce::String&, const juce::StringArray&) {}
juce::String CorePresetLibrary::getFactoryPartsetsText (const juce::String&) { return {}; }
void CorePresetLibrary::notifyPresetLoaderThread() {}
