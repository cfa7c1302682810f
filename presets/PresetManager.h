#pragma once

// The current program as a document: its attributes, the text it was last
// loaded, reset or saved as (the saved text), the edited program parked during
// an A/B compare (the compare text), the bank handed over by the host, and the
// MIDI program-change list with its cache of linked programs. It writes the
// current parameter values and sections as a Program document and applies
// such documents back, resolves preset locators and checks and upgrades the
// programs it loads.
//
// It changes parameters only through the core's ParameterChanger and sections
// only through the SectionRegistry; the caller keeps the audio thread from
// rendering while a program is applied, and refreshes the process afterwards.
//
// Threads: the message thread, and host threads during a host state save or
// restore. The document operations run under one re-entrant lock;
// hasMidiProgramLinks may also be read on the audio thread. Failures to load
// are reported through the alert callback, on the calling thread.

#include "core/model/PartsetDefinitions.h"
#include "core/services/FileStamp.h"
#include "core/services/Uncopyable.h"
#include "presets/PartsetDocuments.h"
#include "presets/PresetAttributes.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class DefaultDocument;
class DirtyState;
class InternalParameter;
class ProgramParameters;
class ParameterChanger;
class ParameterManager;
class SectionRegistry;
class UndoHistory;

namespace filesystem
{
class FileSystem;
}

// One entry of the MIDI program-change list: the program that MIDI program n
// loads. A link with an empty url is no link.
struct MidiProgramLink
{
    juce::String name;
    juce::String url; // a preset locator

    bool operator== (const MidiProgramLink& other) const { return name == other.name && url == other.url; }
    bool operator!= (const MidiProgramLink& other) const { return ! operator== (other); }
};

inline constexpr int numMidiPrograms = 128;
using MidiProgramLinks = std::array<MidiProgramLink, numMidiPrograms>;

// The "MIDIProgramChangeList" element of the links: "Application", "Version" 1
// and a "Links" child with all 128 "Link" elements in slot order.
std::unique_ptr<juce::XmlElement> writeMidiProgramChangeList (const MidiProgramLinks& links);

class PresetManager : public juce::ChangeBroadcaster, private Uncopyable
{
public:
    // Shows a warning to the user; the text is one of the messages below.
    using AlertCallback = std::function<void (const juce::String& message)>;

    static constexpr const char* notForThisProductMessage =
        "Preset could not be loaded because it was not created for Velmora.";
    static constexpr const char* newerVersionMessage =
        "Preset could not be loaded because it was created with a newer version of Velmora.";
    static constexpr const char* upgradeFailedMessage =
        "Velmora preset could not be loaded because the specified file does not appear to contain valid program data.";
    static constexpr const char* notAProgramMessage =
        "Velmora preset could not be loaded because the preset file does not appear to contain valid preset data.";

    // None of the objects is owned; all must outlive the manager. The author of
    // new programs is read from the settings.
    PresetManager (juce::PropertySet* settings, DirtyState* dirtyState, ParameterManager* parameterManager,
                   ParameterChanger* parameterChanger, UndoHistory* undoHistory, filesystem::FileSystem* fileSystem,
                   DefaultDocument* defaultDocument, SectionRegistry* sectionRegistry, int formatVersion);
    ~PresetManager() override;

    // Where refusals of a loaded program are reported; without one they are silent.
    void setAlertCallback (AlertCallback callback);

    PresetAttributes& getAttributes() { return attributes; }

    juce::String getSavedProgramText() const;
    void setSavedProgramText (const juce::String& text);
    juce::String getCompareText() const;
    void setCompareText (const juce::String& text);
    void clearCompareText();
    juce::String getHostBankText() const;
    void setHostBankText (const juce::String& text);

    // The program text a locator names, or the empty text.
    juce::String resolveLocator (const juce::String& locator) const;

    // The current program: parameters first, then the sections, then (when
    // asked and some link is set) the MIDI program-change list.
    std::unique_ptr<juce::XmlElement> createProgramXml (bool includeMidiList) const;
    // createProgramXml as one line of XML without declaration.
    juce::String getProgramText (bool includeMidiList) const;

    // Checks a program's product and version and upgrades an older one in
    // place; false, after an alert, when it is refused.
    bool acceptProgramXml (juce::XmlElement& program);
    // Parses, accepts and applies a program text. False for a text that is not
    // XML (silently) and for a refused or inapplicable program (with an alert).
    bool loadProgramText (const juce::String& text, const juce::String& locator, bool rememberAsSaved,
                          bool clearCompare, bool readMidiList);
    // Loads the program a locator names, unless it is the current program and
    // unchanged. A locator that names nothing changes nothing and returns
    // false; one that names a text leaves the document clean whatever came of it.
    bool loadPresetByLocator (const juce::String& locator, bool readMidiList);

    // The state of a new program: default attributes, sections and parameters,
    // no MIDI links, a clean document.
    void resetToDefaults();
    // Switches between the edited program and its saved version.
    void toggleCompare();

    // The MIDI program-change list.
    const MidiProgramLinks& getMidiProgramLinks() const { return links; }
    // Any thread, the audio thread included.
    bool hasMidiProgramLinks() const { return hasLinks.load(); }
    // Replaces all 128 links and refreshes the cache.
    void setMidiProgramLinks (const MidiProgramLinks& newLinks);
    // Reads the links from the list of the program last applied: an empty list
    // clears them all (false), an unusable one leaves them (false), and one
    // with fewer than 128 links leaves the rest as they were.
    bool parseMidiProgramList();
    // Brings the links flag up to date with the links, and the cached
    // programs: at once, or (once a filler is set) by asking for a fill, so
    // that a host's state restore reads no linked file.
    void refreshMidiProgramCache();
    // Called by each refresh that needs the cache filled; the core's loader
    // thread then fills it before it loads the program of a change.
    void setMidiProgramCacheFiller (std::function<void()> requestFill);
    // Reads the programs of the links not cached yet, each file once, without
    // holding the lock while it reads, and installs them unless the links
    // changed meanwhile. A cached program whose name no longer matches its
    // link, whose file this process saved since, or whose file changed on
    // disk since, is read again; an unchanged file is not, and a changed file
    // that cannot be used leaves the cached program. Stops early when
    // shouldStop answers true. Any thread but the audio thread; returns the
    // number of files read.
    int fillMidiProgramCache (const std::function<bool()>& shouldStop = {});
    // Before the program of link n is applied (the loader thread, at each
    // program change): reads it again only when its file was saved here or
    // changed on disk since it was read. Returns the files read.
    int refreshMidiProgram (int n);
    // A library file was saved in this process: a cached program read from it
    // is read again (on the cache filler's thread, when there is one).
    void librarySaved (const juce::File& file);
    // Applies the cached program of link n; false when there is none. The
    // links and the cache stay as they are.
    bool selectMidiProgram (int n);
    // The list text of the program last applied (empty when it had none).
    juce::String getMidiListText() const;

    // Partsets: the current values of a kind's keys as a Partset text (under
    // the lock), and applying one as a single undo step (without it).
    juce::String createPartsetXml (const PartsetDescriptor& descriptor, const juce::String& name) const;
    bool applyPartsetXml (const juce::XmlElement& element, const PartsetDescriptor& descriptor);
    juce::String resolvePartsetLocator (const juce::String& locator, const juce::String& factoryText) const;
    bool loadPartsetByLocator (const PartsetDescriptor& descriptor, const juce::String& locator,
                               const juce::String& factoryText);

private:
    bool loadProgramXml (const juce::XmlElement& program, const juce::String& locator, bool readMidiList);
    // The value a program's "Parameters" element gives every parameter (the
    // default for one it lacks), and the values of a new program.
    ProgramParameters readProgramParameters (const juce::XmlElement& parameters) const;
    std::shared_ptr<const InternalParameter> readInternalParameter (int id, const juce::XmlElement& parameters) const;
    ProgramParameters defaultParameters() const;
    // Sets every parameter to its value, after the sections were read or reset.
    void applyParameters (const ProgramParameters& values);
    void alert (const juce::String& message) const;
    int fillCache (const std::function<bool()>& shouldStop, int onlyProgram);

    // Where a cached program was read from: the file (none for factory and
    // host programs), how it was and this process's save count of it then.
    struct CachedSource
    {
        juce::File file;
        FileStamp stamp;
        std::uint64_t saveCount = 0;

        bool isStale() const;
    };

    juce::PropertySet* settings;
    DirtyState* dirtyState;
    ParameterManager* parameterManager;
    ParameterChanger* parameterChanger;
    UndoHistory* undoHistory;
    filesystem::FileSystem* fileSystem;
    DefaultDocument* defaultDocument;
    SectionRegistry* sectionRegistry;
    PresetAttributes attributes;
    const int formatVersion;

    mutable juce::CriticalSection lock;
    AlertCallback alertCallback;
    juce::String savedText, compareText, hostBankText, midiListText;
    MidiProgramLinks links;
    std::array<std::unique_ptr<juce::XmlElement>, numMidiPrograms> cachedPrograms;
    std::array<CachedSource, numMidiPrograms> cachedSources;
    std::atomic<bool> hasLinks { false };
    // Counts changes of the links, and the change the cache was last filled for.
    std::uint64_t linksGeneration = 0, cacheGeneration = 0;
    std::function<void()> requestCacheFill;
    PartsetDocuments partsets;
};
