#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

// Reading whole files of the user library. Locators in presets, program-change
// lists, host state and settings name files that are then read whole, on the
// message thread or the search thread: only regular files are read, and only
// up to a size far above any real bank, checked before reading. A FIFO or a
// device with a preset's name would otherwise block the reading thread.
// Any thread.
namespace libraryfile
{
// The largest file read (64 MiB); the factory bank is a few hundred kilobytes.
inline constexpr std::int64_t maxFileSize = std::int64_t (64) * 1024 * 1024;

// Replaces the content by the whole file. False, with the content emptied, when
// nothing exists at the path, when it is not a regular file (a folder, FIFO,
// socket or device; a link counts as what it points to), when it is larger than
// maxBytes, or when it cannot be read. With a stop flag, the file is read in
// pieces and the read gives up (false) once the flag is set, so that a search
// asked to stop does not go on through a large file on a slow mount.
bool readWholeFile (const juce::File& file, juce::MemoryBlock& content, std::int64_t maxBytes = maxFileSize,
                    const std::atomic<bool>* stop = nullptr);

// The library files this process saved: every save of a file counts, in
// whichever instance it was made. A reader that keeps what it read of a file
// notes the count before reading and reads the file again once the count
// moved.
void noteSaved (const juce::File& file);
std::uint64_t getSaveCount (const juce::File& file);
} // namespace libraryfile
