/*
 * Forwards each preset-library call of the editor frame to the core's preset manager, preset
 * navigator or partset manager, fetched from the core on every call. Calls that can give the
 * current program MIDI program links (a load that reads the MIDI list, setting links, parsing the
 * list) then go through startLoaderWhenLinked, so that later program changes find the loader
 * running.
 */
#include "core/plugin/CorePresetLibrary.h"

#include "core/plugin/PluginCore.h"
#include "presets/PartsetManager.h"
#include "presets/PresetManager.h"
#include "presets/PresetNavigator.h"

// The core makes its preset manager, navigator and partset manager before any
// editor and keeps them until it goes.
CorePresetLibrary::CorePresetLibrary (PluginCore& coreToUse) : core (coreToUse) {}

// The preset manager itself is the broadcaster, so listeners hear its own change messages.
juce::ChangeBroadcaster* CorePresetLibrary::getPresetBroadcaster() { return core.getPresetManager(); }

// Points into the manager's attributes and stays valid only as long as the core keeps that
// manager.
PresetAttributes* CorePresetLibrary::getAttributes() { return &core.getPresetManager()->getAttributes(); }

juce::String CorePresetLibrary::getProgramText (bool includeMidiList)
{
    return core.getPresetManager()->getProgramText (includeMidiList);
}

juce::String CorePresetLibrary::getSavedProgramText() { return core.getPresetManager()->getSavedProgramText(); }

void CorePresetLibrary::setSavedProgramText (const juce::String& text)
{
    core.getPresetManager()->setSavedProgramText (text);
}

juce::String CorePresetLibrary::getCompareText() { return core.getPresetManager()->getCompareText(); }

void CorePresetLibrary::setCompareText (const juce::String& text) { core.getPresetManager()->setCompareText (text); }

void CorePresetLibrary::clearCompareText() { core.getPresetManager()->clearCompareText(); }

void CorePresetLibrary::loadProgramText (const juce::String& text, const juce::String& locator, bool rememberAsSaved,
                                         bool clearCompare, bool readMidiList)
{
    core.getPresetManager()->loadProgramText (text, locator, rememberAsSaved, clearCompare, readMidiList);
    // Only a load that read the MIDI list can have brought links, so no other load starts the
    // loader here.
    if (readMidiList)
        startLoaderWhenLinked();
}

juce::String CorePresetLibrary::getHostBankText() { return core.getPresetManager()->getHostBankText(); }

MidiProgramLinks CorePresetLibrary::getMidiProgramLinks() { return core.getPresetManager()->getMidiProgramLinks(); }

void CorePresetLibrary::setMidiProgramLinks (const MidiProgramLinks& links)
{
    core.getPresetManager()->setMidiProgramLinks (links);
    // Starts the loader only if the program then has links. Clearing links does not stop a loader
    // already running.
    startLoaderWhenLinked();
}

bool CorePresetLibrary::hasMidiProgramLinks() { return core.getPresetManager()->hasMidiProgramLinks(); }

void CorePresetLibrary::parseMidiProgramList()
{
    core.getPresetManager()->parseMidiProgramList();
    startLoaderWhenLinked();
}

juce::String CorePresetLibrary::createPartsetXml (const PartsetDescriptor& descriptor, const juce::String& name)
{
    return core.getPresetManager()->createPartsetXml (descriptor, name);
}

void CorePresetLibrary::setPresetList (const juce::StringArray& locators)
{
    core.getPresetNavigator()->setPresetList (locators);
}

PartsetDescriptor CorePresetLibrary::getPartsetDescriptor (int partsetId)
{
    // Nothing is caught here, unlike PluginCore::loadPartset, which wraps this lookup in a catch
    // of std::runtime_error.
    return core.getPartsetManager()->getDescriptor (partsetId);
}

juce::StringArray CorePresetLibrary::getDeletedFactoryPartsets (const juce::String& category)
{
    return core.getPartsetManager()->getDeletedFactoryPartsets (category);
}

void CorePresetLibrary::setDeletedFactoryPartsets (const juce::String& category, const juce::StringArray& names)
{
    core.getPartsetManager()->setDeletedFactoryPartsets (category, names);
}

void CorePresetLibrary::changeDeletedFactoryPartsets (const juce::String& category, const juce::StringArray& before,
                                                      const juce::StringArray& after)
{
    // Only what the browser changed: another instance may have changed the
    // list while the browser was open.
    juce::StringArray added, removed;
    // Example: before {A, B} and after {B, C} give added {C} and removed {A}. B is not passed, so
    // its state stays as the manager now holds it. Names compare case-sensitively.
    for (const auto& name : after)
        if (! before.contains (name))
            added.add (name);
    for (const auto& name : before)
        if (! after.contains (name))
            removed.add (name);
    core.getPartsetManager()->changeDeletedFactoryPartsets (category, added, removed);
}

juce::String CorePresetLibrary::getFactoryPartsetsText (const juce::String& category)
{
    return core.getPartsetManager()->getFactoryPartsetsText (category);
}

// Starts the loader even without links. The core's call only starts the thread, which does nothing
// when it already runs.
void CorePresetLibrary::notifyPresetLoaderThread() { core.notifyPresetLoaderThread(); }

void CorePresetLibrary::startLoaderWhenLinked()
{
    // Asked on every call rather than cached, since the links belong to whichever program is
    // current now.
    if (core.getPresetManager()->hasMidiProgramLinks())
        core.notifyPresetLoaderThread();
}
