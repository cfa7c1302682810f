#pragma once

#include "core/services/FileStamp.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// A settings file that several processes share (hosts, the standalone
// program): each holds its own copy of the keys, and a save never drops what
// another process wrote since this one last read the file. Every save and
// every edit holds the file's lock, one lock per file whatever path leads to
// it (links, bind mounts and sandboxes included): a save reads the file
// afresh, lays over it only the keys this object changed (set or removed,
// even back to an earlier value) since it last wrote the file, writes the
// result in one atomic replacement and keeps it as its own copy.
//
// The lock is waited for only briefly. When another holder keeps it longer
// (a process stopped in the middle of its save), nothing is read or written:
// the changes and edits wait in this object and are applied under the lock,
// to what the file holds then, at a later save (a moment later on the message
// thread, at the next change, or when the object is destroyed).
//
// A key that holds a list is changed by an edit (editValue): an addition or a
// removal applied at once, under the lock, to the value the file holds then,
// never a whole list written later from an older copy. An edit that cannot
// be written yet is kept and applied again, to the file's value of that
// moment, at each later save until one succeeds.
//
// A file that is not a settings document (damaged, another kind of file, too
// large, a folder) never replaces this object's copy: under the lock it is
// moved aside beside the file (for a link, beside the file it names), under a
// name no earlier copy has (".damaged", ".damaged-2", ...), and this object's
// copy is saved in its place. The copy put in the file's place carries a
// fresh mark (a value under the reserved key markKey, which earlier versions
// read and keep as an ordinary key), also when another writer's copy took the
// place first, and so does a whole copy written where no file was by an
// object that never held the file's copy: what the other processes learn of
// it travels in the file itself, whatever becomes of the kept copy. An object
// that holds a copy read from or written to the file before, and reads a mark
// it has never seen, does not take the file in as it is (it may hold only the
// other writer's defaults and changes) but writes its copy back under the
// file's keys, once. Every save that merges into the file keeps the file's
// mark and notes in it the keys it removes: a copy written back under that
// mark later leaves them removed. A file that cannot be opened or read (no
// permission) stays as it is and is never written over; this object goes on
// with its copy (the defaults when it has just been opened).
//
// What goes wrong is told once (to the last reporter added; kept until one is
// added, and written to the standard error stream when none was by the time
// the object goes): a failed save until a save succeeds again, a file that
// cannot be read until it can, and every file set aside, naming its copy.
//
// Saves come a moment after the last change (on the message thread) and when
// the object is destroyed. Any thread: the key table is guarded by the
// property set's lock, saves are serialised within the process.
class SettingsFile : public juce::PropertySet, private juce::Timer
{
public:
    // Reads the keys of a settings document from the file's bytes. False
    // when the bytes are not a settings document.
    using Reader = std::function<bool (const juce::MemoryBlock& content, juce::StringPairArray& keys)>;

    // What a read of the file found.
    enum class Found
    {
        nothing, // no file
        document, // a settings document: its keys
        notADocument, // anything else: not a regular file, too large, or bytes the reader refuses
        unreadable // a file that could not be opened or read (no permission, an error of the disk)
    };

    // The key of the mark that a copy put in the place of a file set aside,
    // or written by an object that never held the file's copy, carries. It is
    // never among the keys of the property set.
    static constexpr const char* markKey = "SetAsideMark";

    // Reads the keys of the file with the reader, without any lock: a file is
    // only ever replaced whole, so a read sees one version of it. Nothing is
    // changed on the disk. For an unreadable file, why (when given) gets the
    // reason. The mark is left out of the keys; mark (when given) gets it, or
    // the empty text.
    static Found read (const juce::File& file, const Reader& reader, juce::StringPairArray& keys,
                       juce::String* why = nullptr, juce::String* mark = nullptr);

    // The largest file read as a settings document, and written as one.
    static constexpr juce::int64 largestFile = 1024 * 1024;

    // Gets the key's value as the file holds it then (none when the key is
    // missing) and gives the new value (none removes the key). Called under
    // the file's lock, maybe again at a later save: it must only add, remove
    // or rename items, and must not use the settings itself.
    using Edit = std::function<std::optional<juce::String> (const std::optional<juce::String>& value)>;

    // What a message tells of. Each file set aside is told: a message about
    // one supersedes the message about a copy set aside before it.
    enum class Topic
    {
        saveFailed,
        cannotRead,
        setAside
    };

    // Told of a failed save or a file that cannot be read; the text says what
    // failed, where a file set aside went and what happens next.
    using FailureReporter = std::function<void (const juce::String& message, Topic topic)>;

    // Reads the file (without the lock when another holder keeps it: a file
    // that is not a settings document is then left for the next save). An
    // empty file: defaults, never saved. A negative delay: no delayed save.
    SettingsFile (const juce::File& file, Reader reader, int millisecondsBeforeSaving);
    ~SettingsFile() override;

    const juce::File& getFile() const { return file; }

    // Merges this object's changes into the file now. False when the file
    // cannot be read or written, its lock is held elsewhere, or the result
    // would be larger than the largest file; the changes are then kept for
    // the next save.
    bool save();

    // save() when anything changed since the last save.
    bool saveIfNeeded();
    bool needsToBeSaved() const;

    // Applies the edit to the key at once: under the lock, to the file's
    // value of this moment, together with this object's other unsaved
    // changes, and writes the file. False when it cannot be written yet (the
    // lock is held elsewhere, a full disk): the edit then holds in this
    // object's copy and is applied again at the next save.
    bool editValue (const juce::String& key, Edit edit);

    // Sets or removes the key as a change made here: the next save lays it
    // over what the file holds then, also when this object's copy held that
    // value already or lacked the key (another process may have changed it
    // since this object last read the file), so the change made last wins.
    void setAsChange (const juce::String& key, const juce::String& value);
    void removeAsChange (const juce::String& key);

    // Takes in what another process or object wrote since this object last
    // read or wrote the file; unsaved changes of this object stay over it. A
    // file that did not change is not read again; one that is not a settings
    // document is set aside and this object's copy is saved in its place.
    void refresh();

    // Reporters of failed saves and of files that cannot be read, by owner;
    // the last one added is told, and is told at once what no one was told yet.
    void addFailureReporter (const void* owner, FailureReporter reporter);
    void removeFailureReporter (const void* owner);

    // The text told when a save fails.
    juce::String getSaveFailedMessage() const;

protected:
    void propertyChanged() override;

private:
    void timerCallback() override;
    // save() with the longest wait for the lock given.
    bool saveWaiting (int lockWaitMilliseconds);
    bool saveUnderLock();
    // Reads the file holding its lock: sets aside a file that is not a
    // settings document (found then as nothing) and tells what goes wrong.
    // The mark gets the document's mark.
    Found readUnderLock (juce::StringPairArray& keys, juce::String& mark, bool& setAside);
    // The file's keys with this object's unsaved changes laid over them.
    juce::StringPairArray mergeOver (const juce::StringPairArray& onDisk) const;
    bool hasPendingEdit (const juce::String& key) const;
    // Whether a document carries a mark this object never read or wrote,
    // while it holds a copy of its own: that copy then goes back under the
    // file's keys.
    bool isNewMark (const juce::String& mark) const;
    // The mark of the copy this object now holds, read or written.
    void holdMark (const juce::String& mark);
    // This object's copy, less the keys removed under the file's mark, with
    // the file's keys laid over it.
    juce::StringPairArray underFileKeys (const juce::StringPairArray& onDisk, const juce::String& mark) const;
    // Applies to this object's copy the pending edits it does not show yet.
    void applyEditsLocally();
    // Notes which keys the copy changed since it was last noted.
    void noteChangedKeys();
    // Notes the key as changed here and starts the delayed save.
    void noteChange (const juce::String& key);
    // After a save: tells a first failure, forgets a success.
    void noteSaveResult (bool saved);
    void tell (const juce::String& message, Topic topic);
    // Hands what is to be told to the reporter; outside every lock.
    void deliverMessages();
    juce::String getSetAsideMessage (const juce::File& aside) const;
    juce::String getCannotReadMessage (const juce::String& why) const;

    const juce::File file;
    const Reader reader;
    const int millisecondsBeforeSaving;
    bool changed = false;
    // The keys set or removed here since the file was last written.
    juce::StringArray changedKeys;
    // The copy as it was when its changes were last noted.
    juce::StringPairArray shown { false };
    // Edits not written yet, in order.
    std::vector<std::pair<juce::String, Edit>> pendingEdits;
    // How many of them this object's copy shows.
    size_t editsAppliedHere = 0;
    // The file as this object last read or wrote it.
    FileStamp seen;
    // The mark of the document this object's copy was last read from or
    // written to, with its removed keys (the empty text for one without a
    // mark); none while the copy has come from no document (no file, or one
    // that could not be read).
    std::optional<juce::String> markHeld;
    // The ids of every mark this object's copy was read from or written with.
    juce::StringArray marksSeen;
    // The fresh mark this object's copy carries into the place of the file it
    // set aside, until it is written there.
    juce::String markOfSetAside;

    juce::CriticalSection reporterLock;
    std::vector<std::pair<const void*, FailureReporter>> reporters;
    std::vector<std::pair<juce::String, Topic>> untold;
    bool failureTold = false;
    bool cannotReadTold = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
