#include "core/services/FileReplacement.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filesystem
{
namespace
{
// How many symbolic links are followed before giving up (as the system does).
constexpr int maximumLinks = 40;

// The folder that holds the file, reached without symbolic links: a link's
// "../" leads from where the link really lies, as the system takes it, also
// when the link's folder was reached through a link.
juce::File realFolder (const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    char* const real = ::realpath (folder.getFullPathName().toRawUTF8(), nullptr);
    if (real == nullptr)
        return folder;
    const juce::File resolved (juce::String::fromUTF8 (real));
    ::free (real);
    return resolved;
}

// The file a save replaces: the target itself, or, when it is a symbolic link
// (a chain of them), the file the link names, existing or not; so the link
// stays and its target takes the new content. A loop of links stays the
// target, whose rename then replaces the link.
juce::File resolveLinks (const juce::File& target)
{
    auto file = target;
    for (int i = 0; i < maximumLinks; ++i)
    {
        struct stat info;
        if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return file;
        char buffer[4096];
        const auto length = ::readlink (file.getFullPathName().toRawUTF8(), buffer, sizeof (buffer) - 1);
        if (length <= 0)
            return file;
        const auto linked = juce::String::fromUTF8 (buffer, (int) length);
        file = realFolder (file).getChildFile (linked);
    }
    return target;
}

// The temporary files of saves: hidden, short whatever the target's name (a
// name the file system allows for the target must fit for its temporary file
// too), and recognised by their form when a dead save left one behind. Saves
// here lock theirs and name them ".velmora-save-<hex>.tmp"; earlier versions
// of Velmora wrote ".velmora-<hex>.tmp" without a lock.
constexpr const char* temporaryPrefix = ".velmora-";
constexpr const char* lockedTemporaryPrefix = ".velmora-save-";
constexpr const char* temporarySuffix = ".tmp";

// An unlocked temporary file of an earlier version's save may belong to a
// save still going on; one this old belongs to none.
constexpr time_t unlockedLeftoverSeconds = 60 * 60;

juce::String newTemporaryName()
{
    // Saves may run on several threads at once; the toolkit's shared
    // generator is not safe for that, so each thread draws from its own.
    thread_local juce::Random random;
    return lockedTemporaryPrefix + juce::String::toHexString (random.nextInt64()) + temporarySuffix;
}

bool isTemporaryName (const juce::String& name)
{
    return name.startsWith (temporaryPrefix) && name.endsWith (temporarySuffix);
}

// A temporary file that no save can still be writing: one of a save here
// whose lock could be taken, or an earlier version's that is old enough.
bool isDead (const juce::String& name, const struct stat& file)
{
    return name.startsWith (lockedTemporaryPrefix) || ::time (nullptr) - file.st_mtime >= unlockedLeftoverSeconds;
}

// An open file descriptor, closed with its owner.
class Descriptor
{
public:
    explicit Descriptor (int fdToOwn = -1) : fd (fdToOwn) {}
    ~Descriptor() { reset(); }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    int get() const { return fd; }
    bool isOpen() const { return fd >= 0; }

    void reset (int fdToOwn = -1)
    {
        if (fd >= 0)
            ::close (fd);
        fd = fdToOwn;
    }

private:
    int fd;
};

bool sameFile (const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporary files of saves that died (killed, or their machine
// lost power) before their file took the target's place. A live save holds
// a lock on its file from before it has a name until after the name is gone,
// whichever process it runs in: a file whose lock can be taken belongs to no
// save any more. Earlier versions' saves took no lock: their files are
// removed only once older than any save takes.
void removeLeftovers (int folder)
{
    const int listed = ::openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR* entries = ::fdopendir (listed);
    if (entries == nullptr)
    {
        ::close (listed);
        return;
    }
    while (const auto* entry = ::readdir (entries))
    {
        const auto name = juce::String::fromUTF8 (entry->d_name);
        if (! isTemporaryName (name))
            continue;
        const Descriptor file (::openat (folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened, named;
        // Removed only while locked, and only when the name still leads to
        // the file locked (not to a file a save put there meanwhile).
        if (file.isOpen() && ::flock (file.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat (file.get(), &opened) == 0
            && S_ISREG (opened.st_mode) && isDead (name, opened)
            && ::fstatat (folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile (opened, named))
            ::unlinkat (folder, entry->d_name, 0);
    }
    ::closedir (entries);
}

// Waits for the lock that marks a temporary file as a live save's; a signal
// that arrives meanwhile does not leave the file unlocked.
void lock (int fd)
{
    while (::flock (fd, LOCK_EX) != 0 && errno == EINTR)
    {
    }
}

bool writeAll (int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        const auto written = ::write (fd, bytes, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        size -= (size_t) written;
    }
    return true;
}

// Writes the content, gives the file its permissions and flushes it: a full
// disk may only show when the data reaches it.
bool fill (int fd, const void* data, size_t size, const std::optional<mode_t>& mode)
{
    return writeAll (fd, data, size) && (! mode.has_value() || ::fchmod (fd, *mode) == 0) && ::fsync (fd) == 0;
}

// Gives the unnamed file a temporary name in the folder. Linking a file by
// its descriptor needs a privilege; the link of /proc/self/fd does not.
bool nameUnnamed (int folder, int fd, juce::String& name)
{
    const auto byProcess = "/proc/self/fd/" + juce::String (fd);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        name = newTemporaryName();
        if (::linkat (fd, "", folder, name.toRawUTF8(), AT_EMPTY_PATH) == 0
            || ::linkat (AT_FDCWD, byProcess.toRawUTF8(), folder, name.toRawUTF8(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

enum class Written
{
    whole,
    failed,
    unnamed // the file system cannot link an unnamed file
};

// Where the file system allows it, the content goes to an unnamed file that
// gets a name only once it is whole: a save killed while it writes leaves
// nothing behind.
Written writeUnnamed (int folder, const void* data, size_t size, const std::optional<mode_t>& mode,
                      Descriptor& temporary, juce::String& name)
{
    temporary.reset (::openat (folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (! temporary.isOpen())
        return Written::unnamed;
    lock (temporary.get());
    if (! fill (temporary.get(), data, size, mode))
        return Written::failed;
    if (! nameUnnamed (folder, temporary.get(), name))
    {
        temporary.reset();
        return Written::unnamed;
    }
    return Written::whole;
}

// Elsewhere, a new file under a temporary name, locked before it is written;
// a file that a clean-up removed before the lock was taken is not used.
Written writeNamed (int folder, const void* data, size_t size, const std::optional<mode_t>& mode,
                    Descriptor& temporary, juce::String& name)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        name = newTemporaryName();
        temporary.reset (::openat (folder, name.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (! temporary.isOpen())
        {
            if (errno == EEXIST)
                continue;
            return Written::failed;
        }
        struct stat info;
        lock (temporary.get());
        if (::fstat (temporary.get(), &info) == 0 && info.st_nlink == 0)
            continue;
        if (fill (temporary.get(), data, size, mode))
            return Written::whole;
        ::unlinkat (folder, name.toRawUTF8(), 0);
        return Written::failed;
    }
    return Written::failed;
}

std::atomic<void (*)()> beforeReplacing { nullptr };
std::atomic<bool> namedTemporaryFilesOnly { false };
} // namespace

bool replaceFileContent (const juce::File& target, const void* data, size_t size)
{
    const auto file = resolveLinks (target);
    // Every step in the folder goes through its handle, so that a save into
    // a folder renamed meanwhile still removes its own temporary file.
    const Descriptor folder (::open (file.getParentDirectory().getFullPathName().toRawUTF8(),
                                     O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (! folder.isOpen())
        return false;
    removeLeftovers (folder.get());

    // The replaced file keeps its permissions, but its owner can always read
    // and write what was just saved.
    std::optional<mode_t> mode;
    struct stat existing;
    if (::stat (file.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode))
        mode = (mode_t) ((existing.st_mode & 07777) | S_IRUSR | S_IWUSR);

    Descriptor temporary;
    juce::String name;
    auto written = namedTemporaryFilesOnly.load() ? Written::unnamed
                                                  : writeUnnamed (folder.get(), data, size, mode, temporary, name);
    if (written == Written::unnamed)
        written = writeNamed (folder.get(), data, size, mode, temporary, name);
    if (written != Written::whole)
        return false;

    if (auto* hook = beforeReplacing.load())
        hook();

    // The target is named by its path: a folder renamed meanwhile refuses the save.
    bool ok = ::renameat (folder.get(), name.toRawUTF8(), AT_FDCWD, file.getFullPathName().toRawUTF8()) == 0;
    if (! ok)
        ::unlinkat (folder.get(), name.toRawUTF8(), 0);
    else
        ::fsync (folder.get()); // the new name survives a power cut
    // The lock goes only now that the temporary name is gone.
    temporary.reset();
    return ok;
}

juce::File fileReplacedBy (const juce::File& target)
{
    return resolveLinks (target);
}

void setBeforeReplacingHook (void (*hook)())
{
    beforeReplacing.store (hook);
}

void setNamedTemporaryFilesOnly (bool namedOnly)
{
    namedTemporaryFilesOnly.store (namedOnly);
}

bool replaceFileText (const juce::File& target, const juce::String& text)
{
    return replaceFileContent (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String withXmlExtension (const juce::String& path)
{
    return path.endsWithIgnoreCase (".xml") ? path : path + ".xml";
}
} // namespace filesystem
