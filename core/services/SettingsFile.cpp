#include "core/services/SettingsFile.h"

#include "core/services/FileReplacement.h"
#include "core/services/XmlText.h"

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
    const FileLock lock (file);
    return saveUnderLock();
}

bool SettingsFile::saveUnderLock()
{
    const juce::ScopedLock sl (getLock());
    auto& keys = getAllProperties();

    juce::StringPairArray onDisk (false);
    if (! reader (file, onDisk))
        return false;

    juce::StringPairArray merged (false);
    if (! file.existsAsFile())
    {
        // A file that is gone (deleted, or set aside as damaged) gets this
        // object's whole copy.
        merged = keys;
    }
    else
    {
        merged = onDisk;
        for (int i = 0; i < keys.size(); ++i)
        {
            const auto& key = keys.getAllKeys()[i];
            const auto& value = keys.getAllValues()[i];
            if (! stored.containsKey (key) || stored[key] != value)
                merged.set (key, value);
        }
        for (const auto& key : stored.getAllKeys())
            if (! keys.containsKey (key))
                merged.remove (juce::StringRef (key));
    }

    if (! file.getParentDirectory().createDirectory().wasOk() || ! filesystem::replaceFileText (file, toFileText (merged)))
        return false;

    keys = merged;
    stored = merged;
    changed = false;
    return true;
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
