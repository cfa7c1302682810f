#pragma once

#include "core/services/FileStamp.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// A settings file that several processes share (hosts, the standalone
// program): each holds its own copy of the keys, and a save never drops what
// another process wrote since this one last read the file. Every read and
// every save takes the toolkit's inter-process lock on the file; a save reads
// the file afresh, lays over it only the keys this object changed (set or
// removed) since it last read or wrote the file, writes the result in one
// atomic replacement and keeps it as its own copy.
//
// A key that holds a list is changed by an edit (editValue): an addition or a
// removal applied at once, under the lock, to the value the file holds then,
// never a whole list written later from an older copy. An edit that cannot
// be written yet is kept and applied again, to the file's value of that
// moment, at each later save until one succeeds.
//
// A failed save is told once (to the last failure reporter added, else to the
// standard error stream) until a save succeeds again; the changes stay in
// memory and are saved at the next change.
//
// Saves come a moment after the last change (on the message thread) and when
// the object is destroyed. Any thread: the key table is guarded by the
// property set's lock, saves are serialised within the process.
class SettingsFile : public juce::PropertySet, private juce::Timer
{
public:
    // Reads the keys of the file into keys (none when it does not exist).
    // False when the file is there but cannot be read: it is then not written
    // over either.
    using Reader = std::function<bool (const juce::File& file, juce::StringPairArray& keys)>;

    // Gets the key's value as the file holds it then (none when the key is
    // missing) and gives the new value (none removes the key). Called under
    // the file's lock, maybe again at a later save: it must only add, remove
    // or rename items, and must not use the settings itself.
    using Edit = std::function<std::optional<juce::String> (const std::optional<juce::String>& value)>;

    // Told of a failed save; the text says what failed and what happens next.
    using FailureReporter = std::function<void (const juce::String& message)>;

    // Reads the file. An empty file: defaults, never saved. A negative delay:
    // no delayed save.
    SettingsFile (const juce::File& file, Reader reader, int millisecondsBeforeSaving);
    ~SettingsFile() override;

    const juce::File& getFile() const { return file; }

    // Merges this object's changes into the file now. False when the file
    // cannot be read or written; the changes are then kept for the next save.
    bool save();

    // save() when anything changed since the last save.
    bool saveIfNeeded();
    bool needsToBeSaved() const;

    // Applies the edit to the key at once: under the lock, to the file's
    // value of this moment, together with this object's other unsaved
    // changes, and writes the file. False when it cannot be written: the
    // edit then holds in this object's copy and is applied again at the next
    // save.
    bool editValue (const juce::String& key, Edit edit);

    // Takes in what another process or object wrote since this object last
    // read or wrote the file; unsaved changes of this object stay over it. A
    // file that did not change is not read again.
    void refresh();

    // Reporters of failed saves, by owner; the last one added is told.
    void addFailureReporter (const void* owner, FailureReporter reporter);
    void removeFailureReporter (const void* owner);

    // The text told when a save fails.
    juce::String getSaveFailedMessage() const;

protected:
    void propertyChanged() override;

private:
    void timerCallback() override;
    bool saveUnderLock();
    // The file's keys with this object's unsaved changes laid over them.
    juce::StringPairArray mergeOver (const juce::StringPairArray& onDisk) const;
    bool hasPendingEdit (const juce::String& key) const;
    // Applies to this object's copy the pending edits it does not show yet.
    void applyEditsLocally();
    // After a save: tells a first failure, forgets a success.
    void noteSaveResult (bool saved);

    const juce::File file;
    const Reader reader;
    const int millisecondsBeforeSaving;
    // The keys as this object last read or wrote them in the file.
    juce::StringPairArray stored { false };
    bool changed = false;
    // Edits not written yet, in order.
    std::vector<std::pair<juce::String, Edit>> pendingEdits;
    // How many of them this object's copy shows.
    size_t editsAppliedHere = 0;
    // The file as this object last read or wrote it.
    FileStamp seen;

    juce::CriticalSection reporterLock;
    std::vector<std::pair<const void*, FailureReporter>> reporters;
    bool failureTold = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
