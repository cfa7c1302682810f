#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// A settings file that several processes share (hosts, the standalone
// program): each holds its own copy of the keys, and a save never drops what
// another process wrote since this one last read the file. Every read and
// every save takes the toolkit's inter-process lock on the file; a save reads
// the file afresh, lays over it only the keys this object changed (set or
// removed) since it last read or wrote the file, writes the result in one
// atomic replacement and keeps it as its own copy.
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

protected:
    void propertyChanged() override;

private:
    void timerCallback() override;
    bool saveUnderLock();

    const juce::File file;
    const Reader reader;
    const int millisecondsBeforeSaving;
    // The keys as this object last read or wrote them in the file.
    juce::StringPairArray stored { false };
    bool changed = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
