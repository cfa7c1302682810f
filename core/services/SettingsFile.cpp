#include "core/services/SettingsFile.h"

#include "core/services/FileReplacement.h"
#include "core/services/XmlText.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Another process holds the lock only while it reads and writes the small
// file. One that keeps it longer is stopped or stuck: the changes then wait in
// memory rather than the message thread waiting for it.
constexpr int lockWaitMilliseconds = 100;
// When the object is destroyed there is no later save to wait for.
constexpr int closingLockWaitMilliseconds = 1000;
// How soon a save put off by a held lock is tried again.
constexpr int retryMilliseconds = 500;

// The toolkit's inter-process lock is a lock on a file, which POSIX holds per
// process: two holders within one process would not exclude each other, and
// the first to let go would free the other's. So one holder at a time here.
std::mutex& processWideMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Takes the mutex if it comes free by the given time. Polled: holders keep it
// for a moment only.
bool lockBy (std::mutex& mutex, std::chrono::steady_clock::time_point until)
{
    while (! mutex.try_lock())
    {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

// The file's real path, the same whatever links lead to it: the file's own
// when it exists, else its nearest existing folder's followed by the rest.
juce::String realPathOf (const juce::File& file)
{
    juce::String rest;
    for (auto part = file;; part = part.getParentDirectory())
    {
        if (char* resolved = ::realpath (part.getFullPathName().toRawUTF8(), nullptr))
        {
            const juce::String path (juce::CharPointer_UTF8 (resolved), std::strlen (resolved));
            std::free (resolved);
            return (path == "/" ? juce::String() : path) + rest;
        }
        if (part.isRoot() || part.getParentDirectory() == part)
            return file.getFullPathName();
        rest = "/" + part.getFileName() + rest;
    }
}

// A lock on the folder that holds the file (its nearest existing folder
// before the first save), taken on the folder itself: every path to it, a
// bind mount or another mount namespace (a sandboxed host with temporary
// folders of its own) included, meets the same lock. Each holder opens the
// folder anew, so holders within one process exclude each other too.
class FolderLock
{
public:
    FolderLock (const juce::File& file, std::chrono::steady_clock::time_point until)
    {
        auto folder = file.getParentDirectory();
        while (! folder.isDirectory() && folder.getParentDirectory() != folder)
            folder = folder.getParentDirectory();
        fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A folder that cannot be opened leaves the named lock alone to keep
        // holders apart.
        if (fd < 0)
        {
            locked = true;
            return;
        }
        while (! (locked = ::flock (fd, LOCK_EX | LOCK_NB) == 0))
        {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= until)
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    ~FolderLock()
    {
        if (fd >= 0)
            ::close (fd); // lets go of the lock
    }

    FolderLock (const FolderLock&) = delete;
    FolderLock& operator= (const FolderLock&) = delete;

    bool isLocked() const { return locked; }

private:
    int fd = -1;
    bool locked = false;
};

// Holds the locks of the settings file for one scope, once they could be
// taken within the given time: the toolkit's inter-process lock, named after
// the file's real path (so that every path to one file takes the one lock, as
// earlier versions of Velmora do), and the lock on the file's folder. For a
// link, the file it names: also while that file is set aside.
class FileLock
{
public:
    FileLock (const juce::File& settingsFile, int waitMilliseconds)
    {
        const auto file = filesystem::fileReplacedBy (settingsFile);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (waitMilliseconds);
        if (! lockBy (processWideMutex(), until))
            return;
        lock = std::make_unique<juce::InterProcessLock> ("Velmora.settings."
                                                         + juce::String::toHexString (realPathOf (file).hashCode64()));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (until - std::chrono::steady_clock::now());
        if (lock->enter ((int) std::max<std::int64_t> (0, left.count())))
        {
            folderLock = std::make_unique<FolderLock> (file, until);
            locked = folderLock->isLocked();
            if (! locked)
                lock->exit();
        }
        if (! locked)
            processWideMutex().unlock();
    }

    ~FileLock()
    {
        if (! locked)
            return;
        folderLock.reset();
        lock->exit();
        processWideMutex().unlock();
    }

    bool isLocked() const { return locked; }

private:
    std::unique_ptr<juce::InterProcessLock> lock;
    std::unique_ptr<FolderLock> folderLock;
    bool locked = false;
};

// Moves the file (or whatever is there) to the first free name of
// "<name>.damaged", "<name>.damaged-2", ...: a copy set aside earlier is never
// replaced. A link stays: the file it names is moved, beside itself, and the
// next save writes through the link. None when it cannot be moved, with the
// error.
juce::File setFileAside (const juce::File& settingsFile, int& error)
{
    const auto file = filesystem::fileReplacedBy (settingsFile);
    const auto from = file.getFullPathName();
    for (int number = 1; number < 100000; ++number)
    {
        const auto aside = file.getSiblingFile (file.getFileName() + ".damaged"
                                                + (number > 1 ? "-" + juce::String (number) : juce::String()));
        const auto to = aside.getFullPathName();
        if (::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
            return aside;
        error = errno;
        if (error == EEXIST)
            continue;
        if (error != EINVAL && error != ENOSYS)
            return {};
        // A file system without the no-replace rename: the file lock keeps
        // other Velmora processes out between the test and the rename.
        struct stat there;
        if (::lstat (to.toRawUTF8(), &there) == 0)
            continue;
        if (::rename (from.toRawUTF8(), to.toRawUTF8()) == 0)
            return aside;
        error = errno;
        return {};
    }
    error = EEXIST;
    return {};
}

// A mark's text: its id, then on lines of their own the keys removed from
// the file since the copy with that id was put in its place.
juce::String markId (const juce::String& mark) { return mark.upToFirstOccurrenceOf ("\n", false, false); }

juce::StringArray keysRemovedUnder (const juce::String& mark)
{
    juce::StringArray removed;
    removed.addTokens (mark.fromFirstOccurrenceOf ("\n", false, false), "\n", {});
    removed.removeEmptyStrings();
    return removed;
}

juce::String describeError (int error)
{
    return juce::String (std::generic_category().message (error));
}

// The toolkit's properties-file layout: a value that is itself XML (the
// audio set-up) is stored as the child element of its VALUE element. The
// mark, when there is one, is a value like the others.
juce::String toFileText (const juce::StringPairArray& keys, const juce::String& mark)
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
    if (mark.isNotEmpty())
    {
        auto* value = root.createNewChildElement ("VALUE");
        value->setAttribute ("name", SettingsFile::markKey);
        value->setAttribute ("val", mark);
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


SettingsFile::Found SettingsFile::read (const juce::File& file, const Reader& reader, juce::StringPairArray& keys,
                                        juce::String* why, juce::String* mark)
{
    const auto failed = [why] (int error) {
        if (why != nullptr)
            *why = describeError (error);
        return Found::unreadable;
    };
    // Not blocking: a named pipe in the file's place is no settings document.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Found::nothing : failed (errno);
    const struct Closer
    {
        int fd;
        ~Closer() { ::close (fd); }
    } closer { fd };

    struct stat status;
    if (::fstat (fd, &status) != 0)
        return failed (errno);
    if (! S_ISREG (status.st_mode) || status.st_size > largestFile)
        return Found::notADocument;

    juce::MemoryBlock content;
    char buffer[16384];
    for (;;)
    {
        const auto count = ::read (fd, buffer, sizeof (buffer));
        if (count == 0)
            break;
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return failed (errno);
        content.append (buffer, (size_t) count);
        if ((juce::int64) content.getSize() > largestFile)
            return Found::notADocument;
    }

    juce::StringPairArray document (false);
    if (! reader (content, document))
        return Found::notADocument;
    if (mark != nullptr)
        *mark = document[markKey];
    document.remove (juce::StringRef (markKey));
    keys = document;
    return Found::document;
}

SettingsFile::SettingsFile (const juce::File& fileToUse, Reader readerToUse, int delay)
    : juce::PropertySet (false), file (fileToUse), reader (std::move (readerToUse)), millisecondsBeforeSaving (delay)
{
    if (file == juce::File())
        return;
    {
        const FileLock lock (file, lockWaitMilliseconds);
        const juce::ScopedLock sl (getLock());
        const auto stamp = FileStamp::of (file);
        juce::StringPairArray keys (false);
        juce::String mark;
        bool setAside = false;
        const auto found = lock.isLocked() ? readUnderLock (keys, mark, setAside)
                                           : read (file, reader, keys, nullptr, &mark);
        // This copy is the file as read now, whatever mark it carries.
        if (found == Found::document)
        {
            getAllProperties() = keys;
            shown = keys;
            seen = stamp;
            holdMark (mark);
        }
    }
    deliverMessages();
}

SettingsFile::~SettingsFile()
{
    stopTimer();
    if (needsToBeSaved() && ! saveWaiting (closingLockWaitMilliseconds))
        std::cerr << "Velmora could not save its last changes to its settings file " << file.getFullPathName()
                  << std::endl;
    stopTimer();
    // What no reporter was told goes to the standard error stream.
    const juce::ScopedLock sl (reporterLock);
    for (const auto& message : untold)
        std::cerr << message.first << std::endl;
}

bool SettingsFile::save()
{
    return saveWaiting (lockWaitMilliseconds);
}

bool SettingsFile::saveWaiting (int waitMilliseconds)
{
    stopTimer();
    if (file == juce::File())
        return false;
    bool locked = false;
    bool saved = false;
    {
        const FileLock lock (file, waitMilliseconds);
        locked = lock.isLocked();
        if (locked)
        {
            saved = saveUnderLock();
        }
        else
        {
            // Another holder keeps the file: nothing is read or written now,
            // and this object shows its edits until a later save.
            const juce::ScopedLock sl (getLock());
            applyEditsLocally();
        }
    }
    if (locked)
        noteSaveResult (saved);
    else if (millisecondsBeforeSaving >= 0)
        startTimer (retryMilliseconds);
    deliverMessages();
    return saved;
}

bool SettingsFile::isNewMark (const juce::String& mark) const
{
    const auto id = markId (mark);
    return id.isNotEmpty() && markHeld.has_value() && ! marksSeen.contains (id);
}

void SettingsFile::holdMark (const juce::String& mark)
{
    markHeld = mark;
    if (markId (mark).isNotEmpty())
        marksSeen.addIfNotAlreadyThere (markId (mark));
}

juce::StringPairArray SettingsFile::underFileKeys (const juce::StringPairArray& onDisk, const juce::String& mark) const
{
    juce::StringPairArray keys = const_cast<SettingsFile*> (this)->getAllProperties();
    // What was removed from the file since its copy was put in place stays removed.
    for (const auto& key : keysRemovedUnder (mark))
        keys.remove (juce::StringRef (key));
    for (int i = 0; i < onDisk.size(); ++i)
        keys.set (onDisk.getAllKeys()[i], onDisk.getAllValues()[i]);
    return keys;
}

bool SettingsFile::hasPendingEdit (const juce::String& key) const
{
    return std::any_of (pendingEdits.begin(), pendingEdits.end(), [&] (const auto& edit) { return edit.first == key; });
}

juce::StringPairArray SettingsFile::mergeOver (const juce::StringPairArray& onDisk) const
{
    const auto& keys = const_cast<SettingsFile*> (this)->getAllProperties();
    juce::StringPairArray merged = onDisk;
    // Keys set or removed here since the file was last written; a key with
    // an edit pending takes the edit instead.
    for (const auto& key : changedKeys)
    {
        if (hasPendingEdit (key))
            continue;
        if (keys.containsKey (key))
            merged.set (key, keys[key]);
        else
            merged.remove (juce::StringRef (key));
    }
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
    shown = keys;
}

void SettingsFile::noteChangedKeys()
{
    const auto& keys = getAllProperties();
    for (int i = 0; i < keys.size(); ++i)
    {
        const auto& key = keys.getAllKeys()[i];
        if (! shown.containsKey (key) || shown[key] != keys.getAllValues()[i])
            changedKeys.addIfNotAlreadyThere (key);
    }
    for (const auto& key : shown.getAllKeys())
        if (! keys.containsKey (key))
            changedKeys.addIfNotAlreadyThere (key);
    shown = keys;
}

SettingsFile::Found SettingsFile::readUnderLock (juce::StringPairArray& keys, juce::String& mark, bool& setAside)
{
    juce::String why;
    auto found = read (file, reader, keys, &why, &mark);
    setAside = false;
    if (found == Found::notADocument)
    {
        int error = 0;
        const auto aside = setFileAside (file, error);
        if (aside != juce::File())
        {
            tell (getSetAsideMessage (aside), Topic::setAside);
            setAside = true;
            found = Found::nothing;
            // The other processes learn of it from the copy written in its place.
            markOfSetAside = juce::Uuid().toString();
        }
        else
        {
            why = "it is not a settings file, and it could not be moved aside: " + describeError (error);
            found = Found::unreadable;
        }
    }

    const juce::ScopedLock sl (reporterLock);
    if (found != Found::unreadable)
    {
        cannotReadTold = false;
    }
    else if (! cannotReadTold)
    {
        // Told once, until the file can be read again; a save that fails
        // because of it is not told again.
        cannotReadTold = true;
        failureTold = true;
        untold.emplace_back (getCannotReadMessage (why), Topic::cannotRead);
    }
    return found;
}

bool SettingsFile::saveUnderLock()
{
    const juce::ScopedLock sl (getLock());
    auto& keys = getAllProperties();

    juce::StringPairArray onDisk (false);
    juce::String mark;
    bool setAside = false;
    const auto found = readUnderLock (onDisk, mark, setAside);
    if (found == Found::unreadable)
    {
        applyEditsLocally();
        return false;
    }

    // A file that is gone (deleted, or set aside) gets this object's whole
    // copy; otherwise the changes apply to what the file holds now, under the
    // file's mark.
    juce::StringPairArray merged (false);
    if (found == Found::document)
    {
        merged = mergeOver (isNewMark (mark) ? underFileKeys (onDisk, mark) : onDisk);
        // Keys this save removes are noted under the file's mark, so that a
        // copy written back under it later does not bring them back.
        if (markId (mark).isNotEmpty())
        {
            auto removed = keysRemovedUnder (mark);
            for (const auto& key : onDisk.getAllKeys())
                if (! merged.containsKey (key))
                    removed.addIfNotAlreadyThere (key);
            mark = markId (mark) + (removed.isEmpty() ? juce::String() : "\n" + removed.joinIntoString ("\n"));
        }
    }
    else
    {
        // A whole copy where no file was. One held before carries the mark
        // it held (the others take it in); one of an object that never held
        // the file's copy (it started without the file) may lack what the
        // others hold, which a fresh mark tells them to write back.
        applyEditsLocally();
        merged = keys;
        mark = markHeld.has_value() ? *markHeld : juce::Uuid().toString();
    }
    // The copy put in the place of a file this object set aside carries a
    // fresh mark, also when another writer's copy took the place first (with
    // the keys that copy notes as removed).
    if (markOfSetAside.isNotEmpty())
        mark = markOfSetAside + mark.fromFirstOccurrenceOf ("\n", true, false);

    // A copy the reader would refuse as too large is not written: its next
    // read would set it aside. The file stays as it was.
    const auto text = toFileText (merged, mark);
    const bool written = (juce::int64) text.getNumBytesAsUTF8() <= largestFile
                         && file.getParentDirectory().createDirectory().wasOk()
                         && filesystem::replaceFileText (file, text);
    // This object goes on with what it wrote or would have written; after a
    // failure, its changes are still its own to save.
    keys = merged;
    shown = merged;
    editsAppliedHere = pendingEdits.size();
    if (! written)
        return false;

    changedKeys.clear();
    changed = false;
    holdMark (mark);
    markOfSetAside = {};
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
    {
        const juce::ScopedLock sl (getLock());
        pendingEdits.emplace_back (key, std::move (edit));
        changed = true;
    }
    return saveWaiting (lockWaitMilliseconds);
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
    std::optional<bool> savedInItsPlace;
    {
        // Without the lock, only a settings document is taken in; anything
        // else waits for a read under the lock.
        const FileLock lock (file, lockWaitMilliseconds);
        const juce::ScopedLock sl (getLock());
        const auto stamp = FileStamp::of (file);
        if (stamp == seen || ! stamp.exists)
            return;
        juce::StringPairArray onDisk (false);
        juce::String mark;
        bool setAside = false;
        const auto found = lock.isLocked() ? readUnderLock (onDisk, mark, setAside)
                                           : read (file, reader, onDisk, nullptr, &mark);
        if (found == Found::document && isNewMark (mark))
        {
            // Another writer set the file aside and wrote its own copy (maybe
            // only its defaults) in its place: this copy goes back under it,
            // once the lock is held. Until then it is not taken in.
            if (lock.isLocked())
                savedInItsPlace = saveUnderLock();
        }
        else if (found == Found::document)
        {
            getAllProperties() = mergeOver (onDisk);
            shown = getAllProperties();
            editsAppliedHere = pendingEdits.size();
            seen = stamp;
            holdMark (mark);
        }
        else if (setAside)
        {
            // The file read is kept aside; this object's copy takes its place.
            savedInItsPlace = saveUnderLock();
        }
        else if (found == Found::unreadable && lock.isLocked())
        {
            seen = stamp; // read again once it changes
        }
    }
    if (savedInItsPlace.has_value())
        noteSaveResult (*savedInItsPlace);
    deliverMessages();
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

void SettingsFile::setAsChange (const juce::String& key, const juce::String& value)
{
    const juce::ScopedLock sl (getLock());
    setValue (key, value);
    noteChange (key);
}

void SettingsFile::removeAsChange (const juce::String& key)
{
    const juce::ScopedLock sl (getLock());
    removeValue (key);
    noteChange (key);
}

void SettingsFile::noteChange (const juce::String& key)
{
    {
        const juce::ScopedLock sl (getLock());
        changedKeys.addIfNotAlreadyThere (key);
        changed = true;
    }
    if (millisecondsBeforeSaving >= 0 && file != juce::File())
        startTimer (juce::jmax (1, millisecondsBeforeSaving));
}

void SettingsFile::propertyChanged()
{
    {
        const juce::ScopedLock sl (getLock());
        noteChangedKeys();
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
    {
        const juce::ScopedLock sl (reporterLock);
        reporters.emplace_back (owner, std::move (reporter));
    }
    deliverMessages();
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

juce::String SettingsFile::getSetAsideMessage (const juce::File& aside) const
{
    return "Velmora could not read its settings file " + file.getFullPathName()
           + ": it is damaged or is not a settings file.\nThe file was kept as " + aside.getFullPathName()
           + ". Velmora goes on with the settings it had (its defaults when it has just started) and saves them in "
             "the file's place.";
}

juce::String SettingsFile::getCannotReadMessage (const juce::String& why) const
{
    return "Velmora cannot read its settings file " + file.getFullPathName() + " (" + why
           + ").\nThe file stays as it is, and nothing is written over it. Until it can be read, Velmora goes on with "
             "the settings it had (its defaults when it has just started), and changes to them are not saved.";
}

void SettingsFile::noteSaveResult (bool saved)
{
    const juce::ScopedLock sl (reporterLock);
    if (saved || failureTold)
    {
        failureTold = failureTold && ! saved;
        return;
    }
    failureTold = true;
    untold.emplace_back (getSaveFailedMessage(), Topic::saveFailed);
}

void SettingsFile::tell (const juce::String& message, Topic topic)
{
    const juce::ScopedLock sl (reporterLock);
    untold.emplace_back (message, topic);
}

void SettingsFile::deliverMessages()
{
    FailureReporter reporter;
    std::vector<std::pair<juce::String, Topic>> messages;
    {
        const juce::ScopedLock sl (reporterLock);
        if (reporters.empty() || untold.empty())
            return;
        reporter = reporters.back().second;
        messages.swap (untold);
    }
    // Told outside every lock: the reporter may show a window.
    for (const auto& [message, topic] : messages)
        reporter (message, topic);
}
