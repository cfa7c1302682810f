#include "core/services/FileReplacement.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filesystem
{
namespace
{
// Creates a new file with a unique hidden name beside the target, readable
// and writable as the umask allows. -1 when none can be created.
int createTemporaryBeside (const juce::File& target, juce::File& temporary)
{
    const auto folder = target.getParentDirectory();
    auto& random = juce::Random::getSystemRandom();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto name = "." + target.getFileName() + "." + juce::String::toHexString (random.nextInt64()) + ".tmp";
        temporary = folder.getChildFile (name);
        const int fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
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
    juce::File temporary;
    const int fd = createTemporaryBeside (target, temporary);
    if (fd < 0)
        return false;

    bool ok = writeAll (fd, data, size);

    // The replaced file keeps its permissions.
    struct stat existing;
    if (ok && ::stat (target.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode))
        ok = ::fchmod (fd, existing.st_mode & 07777) == 0;

    // A full disk may only show when the data reaches it.
    ok = ok && ::fsync (fd) == 0;
    ok = (::close (fd) == 0) && ok;
    ok = ok && ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;

    if (! ok)
        ::unlink (temporary.getFullPathName().toRawUTF8());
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
