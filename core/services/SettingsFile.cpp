#include "core/services/SettingsFile.h"

#include "core/services/FileReplacement.h"
#include "core/services/XmlText.h"

#include <algorithm>
#include <iostream>
#include <mutex>

namespace
{
// Another process holds the lock only while it reads or writes the small
// file; one that does not let go within this time is not waited for longer,
// and the file is then read and written without it.
constexpr int lockWaitMilliseconds = 5000;

// The toolkit's inter-process lock is a lock on a file, which POSIX holds per
// process: two holders within one process would not exclude each other, and
// the first to let go would free the other's. So one holder at a time here.
std::mutex& processWideMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Holds the inter-process lock named after the settings file for one scope.
class FileLock
{
public:
    explicit FileLock (const juce::File& file)
        : lock ("Velmora.settings." + juce::String::toHexString (file.getFullPathName().hashCode64()))
    {
        locked = lock.enter (lockWaitMilliseconds);
    }

    ~FileLock()
    {
        if (locked)
            lock.exit();
    }

private:
    std::lock_guard<std::mutex> inProcess { processWideMutex() };
    juce::InterProcessLock lock;
    bool locked = false;
};

// The toolkit's properties-file layout: a value that is itself XML (the
// audio set-up) is stored as the child element of its VALUE element.
juce::String toFileText (const juce::StringPairArray& keys)
{
    juce::XmlElement root ("PROPERTIES");
    for (int i = 0; i < keys.size(); ++i)
    {
        auto* value = root.createNewChildElement ("VALUE");
        value->setAttribute ("name", keys.getAllKeys()[i]);
        const auto& text = keys.getAllValues()[i];
        if (auto element = text.startsWithChar ('<') ? parseXmlText (text) : nullptr)
            value->addChildElement (element.release());
        else
            value->setAttribute ("val", text);
    }
    return root.toString();
}

void applyEdit (juce::StringPairArray& keys, const juce::String& key, const SettingsFile::Edit& edit)
{
    const auto current = keys.containsKey (key) ? std::optional<juce::String> (keys[key]) : std::nullopt;
    if (const auto value = edit (current))
        keys.set (key, *value);
    else
        keys.remove (juce::StringRef (key));
}
} // namespace

SettingsFile::SettingsFile (const juce::File& fileToUse, Reader readerToUse, int delay)
    : juce::PropertySet (false), file (fileToUse), reader (std::move (readerToUse)), millisecondsBeforeSaving (delay)
{
    if (file == juce::File())
        return;
    const FileLock lock (file);
    juce::StringPairArray keys (false);
    if (reader (file, keys))
    {
        getAllProperties() = keys;
        stored = keys;
        seen = FileStamp::of (file);
    }
}

SettingsFile::~SettingsFile()
{
    stopTimer();
    saveIfNeeded();
}

bool SettingsFile::save()
{
    stopTimer();
    if (file == juce::File())
        return false;
    bool saved = false;
    {
        const FileLock lock (file);
        saved = saveUnderLock();
    }
    noteSaveResult (saved);
    return saved;
}

bool SettingsFile::hasPendingEdit (const juce::String& key) const
{
    return std::any_of (pendingEdits.begin(), pendingEdits.end(), [&] (const auto& edit) { return edit.first == key; });
}

juce::StringPairArray SettingsFile::mergeOver (const juce::StringPairArray& onDisk) const
{
    const auto& keys = const_cast<SettingsFile*> (this)->getAllProperties();
    juce::StringPairArray merged = onDisk;
    // Keys set or removed here since the file was last read or written; a
    // key with an edit pending takes the edit instead.
    for (int i = 0; i < keys.size(); ++i)
    {
        const auto& key = keys.getAllKeys()[i];
        const auto& value = keys.getAllValues()[i];
        if (! hasPendingEdit (key) && (! stored.containsKey (key) || stored[key] != value))
            merged.set (key, value);
    }
    for (const auto& key : stored.getAllKeys())
        if (! keys.containsKey (key) && ! hasPendingEdit (key))
            merged.remove (juce::StringRef (key));
    for (const auto& [key, edit] : pendingEdits)
        applyEdit (merged, key, edit);
    return merged;
}

void SettingsFile::applyEditsLocally()
{
    auto& keys = getAllProperties();
    for (auto i = editsAppliedHere; i < pendingEdits.size(); ++i)
        applyEdit (keys, pendingEdits[i].first, pendingEdits[i].second);
    editsAppliedHere = pendingEdits.size();
}

bool SettingsFile::saveUnderLock()
{
    const juce::ScopedLock sl (getLock());
    auto& keys = getAllProperties();

    juce::StringPairArray onDisk (false);
    if (! reader (file, onDisk))
    {
        applyEditsLocally();
        return false;
    }

    // A file that is gone (deleted, or set aside as damaged) gets this
    // object's whole copy; else the edits apply to what the file holds now.
    juce::StringPairArray merged (false);
    const bool exists = file.existsAsFile();
    if (exists)
    {
        merged = mergeOver (onDisk);
    }
    else
    {
        applyEditsLocally();
        merged = keys;
    }

    if (! file.getParentDirectory().createDirectory().wasOk() || ! filesystem::replaceFileText (file, toFileText (merged)))
    {
        // This object goes on with what it would have written; what differs
        // from the file is still its own to save.
        keys = merged;
        if (exists)
            stored = onDisk;
        editsAppliedHere = pendingEdits.size();
        return false;
    }

    keys = merged;
    stored = merged;
    changed = false;
    pendingEdits.clear();
    editsAppliedHere = 0;
    seen = FileStamp::of (file);
    return true;
}

bool SettingsFile::editValue (const juce::String& key, Edit edit)
{
    if (file == juce::File())
    {
        const juce::ScopedLock sl (getLock());
        applyEdit (getAllProperties(), key, edit);
        return false;
    }

    bool saved = false;
    {
        const FileLock lock (file);
        const juce::ScopedLock sl (getLock());
        pendingEdits.emplace_back (key, std::move (edit));
        changed = true;
        saved = saveUnderLock();
    }
    noteSaveResult (saved);
    return saved;
}

void SettingsFile::refresh()
{
    if (file == juce::File())
        return;
    {
        const juce::ScopedLock sl (getLock());
        if (FileStamp::of (file) == seen)
            return;
    }
    const FileLock lock (file);
    const juce::ScopedLock sl (getLock());
    const auto stamp = FileStamp::of (file);
    if (stamp == seen || ! stamp.exists)
        return;
    juce::StringPairArray onDisk (false);
    if (! reader (file, onDisk))
        return;
    getAllProperties() = mergeOver (onDisk);
    stored = onDisk;
    editsAppliedHere = pendingEdits.size();
    seen = stamp;
}

bool SettingsFile::saveIfNeeded()
{
    return ! needsToBeSaved() || save();
}

bool SettingsFile::needsToBeSaved() const
{
    const juce::ScopedLock sl (getLock());
    return changed;
}

void SettingsFile::propertyChanged()
{
    {
        const juce::ScopedLock sl (getLock());
        changed = true;
    }
    if (millisecondsBeforeSaving >= 0 && file != juce::File())
        startTimer (juce::jmax (1, millisecondsBeforeSaving));
}

void SettingsFile::timerCallback()
{
    saveIfNeeded();
}

void SettingsFile::addFailureReporter (const void* owner, FailureReporter reporter)
{
    const juce::ScopedLock sl (reporterLock);
    reporters.emplace_back (owner, std::move (reporter));
}

void SettingsFile::removeFailureReporter (const void* owner)
{
    const juce::ScopedLock sl (reporterLock);
    reporters.erase (std::remove_if (reporters.begin(), reporters.end(),
                                     [owner] (const auto& entry) { return entry.first == owner; }),
                     reporters.end());
}

juce::String SettingsFile::getSaveFailedMessage() const
{
    return "Velmora could not save its settings to " + file.getFullPathName()
           + ".\nYour changes stay in effect while Velmora runs, and saving is tried again at the next change.";
}

void SettingsFile::noteSaveResult (bool saved)
{
    FailureReporter reporter;
    {
        const juce::ScopedLock sl (reporterLock);
        if (saved || failureTold)
        {
            failureTold = failureTold && ! saved;
            return;
        }
        failureTold = true;
        if (! reporters.empty())
            reporter = reporters.back().second;
    }
    // Told outside every lock: the reporter may show a window.
    const auto message = getSaveFailedMessage();
    if (reporter)
        reporter (message);
    else
        std::cerr << message << std::endl;
}
