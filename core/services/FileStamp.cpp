/*
 * Fills a FileStamp from one stat call on the path, which follows symbolic links, so a link's
 * stamp describes the file it names. Equality compares every field.
 */
#include "core/services/FileStamp.h"

#include <sys/stat.h>

FileStamp FileStamp::of (const juce::File& file)
{
    FileStamp stamp;
    struct stat info;
    // Any stat failure, not only a missing file, leaves the default stamp: exists false and every
    // other field zero, so two such stamps compare equal.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = (std::uint64_t) info.st_dev;
    stamp.inode = (std::uint64_t) info.st_ino;
    stamp.size = (std::int64_t) info.st_size;
    stamp.modifiedSeconds = (std::int64_t) info.st_mtim.tv_sec;
    stamp.modifiedNanoseconds = (std::int64_t) info.st_mtim.tv_nsec;
    stamp.changedSeconds = (std::int64_t) info.st_ctim.tv_sec;
    stamp.changedNanoseconds = (std::int64_t) info.st_ctim.tv_nsec;
    return stamp;
}

bool FileStamp::operator== (const FileStamp& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size
           && modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds
           && changedSeconds == other.changedSeconds && changedNanoseconds == other.changedNanoseconds;
}
