#pragma once

// The preset library as the editor frame uses it, over the core's preset
// manager, preset navigator and partset registry. Whichever call gives the
// current program MIDI program links starts the core's preset loader, which
// program changes need. Message thread only.

#include "kiv/PresetLibraryAccess.h"

class PluginCore;

class CorePresetLibrary : public PresetLibraryAccess
{
public:
    // The core is borrowed and outlives every editor.
    explicit CorePresetLibrary (PluginCore& core);

    juce::ChangeBroadcaster* getPresetBroadcaster() override;
    PresetAttributes* getAttributes() override;
    juce::String getProgramText (bool includeMidiList) override;
    juce::String getSavedProgramText() override;
    void setSavedProgramText (const juce::String& text) override;
    juce::String getCompareText() override;
    void setCompareText (const juce::String& text) override;
    void clearCompareText() override;
    void loadProgramText (const juce::String& text, const juce::String& locator, bool rememberAsSaved,
                          bool clearCompare, bool readMidiList) override;
    juce::String getHostBankText() override;
    MidiProgramLinks getMidiProgramLinks() override;
    void setMidiProgramLinks (const MidiProgramLinks& links) override;
    bool hasMidiProgramLinks() override;
    void parseMidiProgramList() override;
    juce::String createPartsetXml (const PartsetDescriptor& descriptor, const juce::String& name) override;
    void setPresetList (const juce::StringArray& locators) override;
    PartsetDescriptor getPartsetDescriptor (int partsetId) override;
    juce::StringArray getDeletedFactoryPartsets (const juce::String& category) override;
    void setDeletedFactoryPartsets (const juce::String& category, const juce::StringArray& names) override;
    void changeDeletedFactoryPartsets (const juce::String& category, const juce::StringArray& before,
                                       const juce::StringArray& after) override;
    juce::String getFactoryPartsetsText (const juce::String& category) override;
    void notifyPresetLoaderThread() override;

private:
    // Starts the preset loader when the current program has links.
    void startLoaderWhenLinked();

    PluginCore& core;
};
