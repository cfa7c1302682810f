#include "presets/LibraryFile.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace libraryfile
{
namespace
{
// Closes the descriptor when it goes out of scope.
struct Descriptor
{
    explicit Descriptor (int d) : fd (d) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;
    const int fd;
};

// The most read at once when a stop flag is to be watched.
constexpr size_t stoppablePiece = 64 * 1024;

// Reads to the end of the file. The size from fstat is only the first guess:
// a file that grows while it is read is followed up to maxBytes, and fails
// beyond that.
bool readAll (int fd, juce::MemoryBlock& content, std::int64_t expected, std::int64_t maxBytes,
              const std::atomic<bool>* stop)
{
    content.setSize ((size_t) expected, false);
    size_t total = 0;
    for (;;)
    {
        if (stop != nullptr && stop->load())
            return false;
        if (total == content.getSize())
        {
            if ((std::int64_t) total >= maxBytes)
            {
                char extra;
                const auto n = ::read (fd, &extra, 1);
                if (n < 0 && errno == EINTR)
                    continue;
                return n == 0;
            }
            const auto grown = juce::jmax ((std::int64_t) total * 2, (std::int64_t) total + 65536);
            content.setSize ((size_t) juce::jmin (maxBytes, grown), false);
        }
        auto piece = content.getSize() - total;
        if (stop != nullptr)
            piece = std::min (piece, stoppablePiece);
        const auto n = ::read (fd, static_cast<char*> (content.getData()) + total, piece);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
        {
            content.setSize (total, false);
            return true;
        }
        total += (size_t) n;
    }
}
} // namespace

bool readWholeFile (const juce::File& file, juce::MemoryBlock& content, std::int64_t maxBytes,
                    const std::atomic<bool>* stop)
{
    content.reset();

    const auto path = file.getFullPathName();
    const auto isSmallRegularFile = [maxBytes] (const struct stat& info) {
        return S_ISREG (info.st_mode) && (std::int64_t) info.st_size <= maxBytes;
    };

    // Checked by name first, so that no device is ever opened (opening some has
    // effects of its own), then again on the open descriptor, in case the entry
    // was replaced in between; opening without blocking keeps a FIFO that
    // slipped through from waiting for a writer.
    struct stat info;
    if (::stat (path.toRawUTF8(), &info) != 0 || ! isSmallRegularFile (info))
        return false;

    const Descriptor descriptor (::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (descriptor.fd < 0 || ::fstat (descriptor.fd, &info) != 0 || ! isSmallRegularFile (info))
        return false;

    if (! readAll (descriptor.fd, content, (std::int64_t) info.st_size, maxBytes, stop))
    {
        content.reset();
        return false;
    }
    return true;
}
namespace
{
std::mutex& saveCountLock()
{
    static std::mutex lock;
    return lock;
}

std::map<juce::String, std::uint64_t>& saveCounts()
{
    static std::map<juce::String, std::uint64_t> counts;
    return counts;
}
} // namespace

void noteSaved (const juce::File& file)
{
    const std::lock_guard<std::mutex> lock (saveCountLock());
    ++saveCounts()[file.getFullPathName()];
}

std::uint64_t getSaveCount (const juce::File& file)
{
    const std::lock_guard<std::mutex> lock (saveCountLock());
    const auto found = saveCounts().find (file.getFullPathName());
    return found == saveCounts().end() ? 0 : found->second;
}
} // namespace libraryfile
