#pragma once

#include "core/services/SettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// The user's settings: one XML properties file per user, shared by the
// standalone program and every plug-in instance, at
// ($XDG_CONFIG_HOME, else ~/.config)/Brenik/Velmora.xml.
//
// Every part reads and writes the settings only through these accessors. Each
// takes the settings (which may be absent) and knows its key's name, type and
// default. With absent settings the writers do nothing and the readers return
// their defaults (but getDefaultPreset returns the empty text).
// The file is shared between processes (SettingsFile): a save writes only the
// keys this process changed, so another process's changes stay. The list keys
// are changed by additions and removals that reach the file at once, applied
// to what it holds then (SettingsFile::editValue), and their readers take in
// first what the file gained meanwhile (SettingsFile::refresh). On a property
// set that is not a settings file the same changes apply to the set alone.
// Threads: the message thread and the thread that constructs or destroys the
// core; the property set guards its key table with its own lock.
namespace AppSettings
{
// Screen position of the standalone main window.
struct WindowPosition
{
    int x = 0;
    int y = 0;
    bool operator== (const WindowPosition& other) const { return x == other.x && y == other.y; }
};

// Version written into every settings file that is opened.
inline constexpr const char* currentVersion = "1.4.1";

// The default categories offered for tagging programs.
inline constexpr const char* defaultPresetCategories = "Delay,Distortion,Filter,Gate,Generative,Looper,Pan,Random";

// The factory program loaded at start when "DefaultPreset" is missing or empty.
inline constexpr const char* factoryDefaultPreset = "[Fact]/5";

// Opens the user's settings file, takes over older files when it does not
// exist yet and applies the version stamp. Never fails: a file that is not a
// settings document is set aside and one that cannot be read is left alone
// (SettingsFile); both give empty settings.
std::unique_ptr<SettingsFile> openSettingsFile();

// The one settings object of this process for the user's settings file: the
// first caller opens it (as openSettingsFile does), later callers share it
// while any holder keeps it, and the last holder to let go writes it. So every
// plug-in instance in a process sees the others' changes and none overwrites
// them with an older copy. Any thread; the property set locks its own table.
std::shared_ptr<SettingsFile> openSharedSettingsFile();

// The same at an explicit place, taking over the given older files (in order,
// later ones win) when the file does not exist yet.
std::unique_ptr<SettingsFile> openSettingsFileAt (const juce::File& file, const juce::Array<juce::File>& olderFiles);

// The reader of settings files (SettingsFile::Reader): a "PROPERTIES" document
// in UTF-8 (malformed bytes read as U+FFFD) with no null byte. A value stored
// as XML that cannot be read back as one line is left out.
bool readSettingsDocument (const juce::MemoryBlock& content, juce::StringPairArray& keys);

// Where openSettingsFile looks: the settings file, and the older files it takes over.
juce::File getSettingsFileLocation();
juce::Array<juce::File> getOlderSettingsFileLocations();

// What a value is written on. The musician's own act is a change even when
// it sets the value this copy holds: on the shared file it is kept over what
// the file holds at the next save (SettingsFile::setAsChange), since another
// process may have changed it meanwhile. A write made on an event (a device
// notification, the window placed by the program or the window system) is a
// change only when the value differs from the one this copy holds, so that a
// process the musician did not touch never replaces what they chose in
// another.
enum class Cause
{
    musician,
    event
};

// Sets or removes a key, as the cause says; on a plain property set it is
// set or removed. The writers below and the MIDI mappings write through these.
void setValue (juce::PropertySet* settings, const juce::String& key, const juce::String& value,
               Cause cause = Cause::musician);
void removeValue (juce::PropertySet* settings, const juce::String& key);

WindowPosition getWindowPosition (const juce::PropertySet* settings);
void setWindowPosition (juce::PropertySet* settings, WindowPosition position, Cause cause);
bool hasWindowPosition (const juce::PropertySet* settings);

juce::String getLibraryRoot (const juce::PropertySet* settings);

juce::String getAuthor (const juce::PropertySet* settings);
void setAuthor (juce::PropertySet* settings, const juce::String& author);

juce::String getDefaultPreset (const juce::PropertySet* settings);
void setDefaultPreset (juce::PropertySet* settings, const juce::String& locator);

juce::StringArray getDeletedFactoryPresets (const juce::PropertySet* settings);
void setDeletedFactoryPresets (juce::PropertySet* settings, const juce::StringArray& locators);

// Adds the locators not in the list yet (ignoring case) / empties the list,
// at once in the shared file.
void addDeletedFactoryPresets (juce::PropertySet* settings, const juce::StringArray& locators);
void clearDeletedFactoryPresets (juce::PropertySet* settings);

juce::StringArray getDeletedFactoryPartsets (const juce::PropertySet* settings, const juce::String& category);
// An empty list removes the key.
void setDeletedFactoryPartsets (juce::PropertySet* settings, const juce::String& category,
                                const juce::StringArray& names);

// Adds the names not in the list yet (exact comparison) and removes the given
// ones (exact comparison), at once in the shared file; the key is removed when
// the list becomes empty.
void changeDeletedFactoryPartsets (juce::PropertySet* settings, const juce::String& category,
                                   const juce::StringArray& added, const juce::StringArray& removed);

juce::StringArray getPresetCategories (const juce::PropertySet* settings);
void setPresetCategories (juce::PropertySet* settings, const juce::StringArray& categories);
// At once in the shared file, on the list it holds then (the default
// categories when the key is missing or empty). Adding: false when a category
// equal ignoring case is there already. Renaming: as renameCategory (false
// when the new name is taken or the old one is gone). Removing: every entry
// equal ignoring case.
bool addPresetCategory (juce::PropertySet* settings, const juce::String& name);
bool renamePresetCategory (juce::PropertySet* settings, const juce::String& oldName, const juce::String& newName);
void removePresetCategory (juce::PropertySet* settings, const juce::String& name);

// A new element owned by the caller; none when the key is missing or not XML.
std::unique_ptr<juce::XmlElement> getAudioSetup (const juce::PropertySet* settings);
void setAudioSetup (juce::PropertySet* settings, const juce::XmlElement* state, Cause cause);

bool isModalPresetBrowser (const juce::PropertySet* settings);

int getCarbonAUInterface (const juce::PropertySet* settings);
} // namespace AppSettings
