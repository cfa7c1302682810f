#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Tells whether a file changed since it was last looked at, without reading
// it: its device and inode (a save that replaces the file makes a new one),
// size, and modification and status-change times to the nanosecond. Any
// thread.
struct FileStamp
{
    bool exists = false;
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0, changedNanoseconds = 0;

    // The file as it is now; a file that is not there gives exists false.
    static FileStamp of (const juce::File& file);

    bool operator== (const FileStamp& other) const;
    bool operator!= (const FileStamp& other) const { return ! operator== (other); }
};
