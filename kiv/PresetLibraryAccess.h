#pragma once

// What the editor frame uses of the preset library (the preset manager with
// its attributes, the preset navigator, the partset registry) and of the core's
// program-change loader. The core hands the frame one implementation; tests
// hand it fakes. Message thread only.

#include "core/model/PartsetDefinitions.h"
#include "presets/PresetManager.h"

#include <juce_events/juce_events.h>

class PresetAttributes;

class PresetLibraryAccess
{
public:
    virtual ~PresetLibraryAccess() = default;

    // Broadcasts when the current preset changes; null when there is none.
    virtual juce::ChangeBroadcaster* getPresetBroadcaster() = 0;
    // The current preset's attributes (a change broadcaster); null when there are none.
    virtual PresetAttributes* getAttributes() = 0;

    // The current program as one-line XML; empty on failure.
    virtual juce::String getProgramText (bool includeMidiList) = 0;
    virtual juce::String getSavedProgramText() = 0;
    virtual void setSavedProgramText (const juce::String& text) = 0;
    // The program text parked by A/B compare; empty when not comparing.
    virtual juce::String getCompareText() = 0;
    virtual void setCompareText (const juce::String& text) = 0;
    virtual void clearCompareText() = 0;
    // Loads a program text as the current program; invalid text is reported
    // to the user by the library and changes nothing.
    virtual void loadProgramText (const juce::String& text, const juce::String& locator, bool rememberAsSaved,
                                  bool clearCompare, bool readMidiList) = 0;
    // (readMidiList: the program's MIDI program-change list is read as well.)
    // The bank restored from the host state; empty when none.
    virtual juce::String getHostBankText() = 0;
    virtual MidiProgramLinks getMidiProgramLinks() = 0;
    virtual void setMidiProgramLinks (const MidiProgramLinks& links) = 0;
    virtual bool hasMidiProgramLinks() = 0;
    virtual void parseMidiProgramList() = 0;
    // The partset document of the current values of the descriptor's parameters.
    virtual juce::String createPartsetXml (const PartsetDescriptor& descriptor, const juce::String& name) = 0;

    // The presets that previous and next program step through.
    virtual void setPresetList (const juce::StringArray& locators) = 0;

    // Throws std::runtime_error for a partset id without kind.
    virtual PartsetDescriptor getPartsetDescriptor (int partsetId) = 0;
    virtual juce::StringArray getDeletedFactoryPartsets (const juce::String& category) = 0;
    virtual void setDeletedFactoryPartsets (const juce::String& category, const juce::StringArray& names) = 0;
    // What a partset browser changed in the category's deleted list, from the
    // list it opened with to the one it closed with. A library shared with
    // other instances applies only that difference, to its list as it is then.
    virtual void changeDeletedFactoryPartsets (const juce::String& category, const juce::StringArray& before,
                                               const juce::StringArray& after)
    {
        juce::ignoreUnused (before);
        setDeletedFactoryPartsets (category, after);
    }
    virtual juce::String getFactoryPartsetsText (const juce::String& category) = 0;

    // Wakes the core's program-change loader after the list changed.
    virtual void notifyPresetLoaderThread() = 0;
};
