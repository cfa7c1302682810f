#pragma once

// Shared by the fuzz harnesses: the input as text, and a temporary folder.

#include "core/services/Utf8Text.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

#include <unistd.h>

namespace fuzzinput
{
// As the readers of files and host state make text of bytes.
inline juce::String text (const std::uint8_t* data, std::size_t size) { return textFromUtf8Bytes (data, size); }

inline juce::MemoryBlock bytes (const std::uint8_t* data, std::size_t size)
{
    return juce::MemoryBlock (data, size);
}

// A folder of this process for the files a harness writes.
inline juce::File scratchFolder()
{
    static const juce::File folder = [] {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("velmora-fuzz-" + juce::String ((int) getpid()));
        f.createDirectory();
        return f;
    }();
    return folder;
}
} // namespace fuzzinput
