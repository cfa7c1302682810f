#include "core/services/FileReplacement.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filesystem
{
namespace
{
// How many symbolic links are followed before giving up (as the system does).
constexpr int maximumLinks = 40;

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
        file = file.getParentDirectory().getChildFile (linked);
    }
    return target;
}

// Creates a new file with a unique hidden name beside the target, readable
// and writable as the umask allows. -1 when none can be created. The name is
// short whatever the target's: a name the file system allows for the target
// must fit for its temporary file too.
int createTemporaryBeside (const juce::File& target, juce::File& temporary)
{
    const auto folder = target.getParentDirectory();
    auto& random = juce::Random::getSystemRandom();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto name = ".velmora-" + juce::String::toHexString (random.nextInt64()) + ".tmp";
        temporary = folder.getChildFile (name);
        const int fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Makes a rename in the folder last through a power cut. A file system that
// cannot sync a folder has nothing more to do.
void syncFolder (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync (fd);
    ::close (fd);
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
} // namespace

bool replaceFileContent (const juce::File& target, const void* data, size_t size)
{
    const auto file = resolveLinks (target);
    juce::File temporary;
    const int fd = createTemporaryBeside (file, temporary);
    if (fd < 0)
        return false;

    bool ok = writeAll (fd, data, size);

    // The replaced file keeps its permissions.
    struct stat existing;
    if (ok && ::stat (file.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode))
        ok = ::fchmod (fd, existing.st_mode & 07777) == 0;

    // A full disk may only show when the data reaches it.
    ok = ok && ::fsync (fd) == 0;
    ok = (::close (fd) == 0) && ok;
    ok = ok && ::rename (temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0;

    if (! ok)
        ::unlink (temporary.getFullPathName().toRawUTF8());
    else
        syncFolder (file.getParentDirectory());
    return ok;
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
