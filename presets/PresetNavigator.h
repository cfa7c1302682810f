#pragma once

#include "core/services/Uncopyable.h"

#include <juce_core/juce_core.h>

#include <memory>

class DefaultDocument;

namespace filesystem
{
class FileSystem;
}

// The list behind the previous-preset and next-preset commands: the presets
// the preset browser showed when it was closed with OK, or else the presets
// around the current one (the factory bank, or the current program's folder).
// Message thread.
class PresetNavigator : private Uncopyable
{
public:
    PresetNavigator (const filesystem::FileSystem& fileSystem, DefaultDocument& defaultDocument);

    // Replaces the cached list by a copy of the given locators.
    void setPresetList (const juce::StringArray& locators);

    // The locator before or after the current one, wrapping around at both
    // ends; the empty text when there is nothing to step through. The cached
    // list is used while it holds the current locator (ignoring case); otherwise
    // it is rebuilt around the current locator first.
    juce::String getPreviousPreset (const juce::String& current);
    juce::String getNextPreset (const juce::String& current);

private:
    // The list for a locator: every factory program (deleted ones included) for
    // anything but a user locator; else the presets of the current program's
    // folder in search order. None when there is no factory bank.
    std::unique_ptr<juce::StringArray> buildPresetList (const juce::String& current) const;

    // The list for stepping from current, rebuilt when needed; may be null.
    const juce::StringArray* listFor (const juce::String& current);

    const filesystem::FileSystem& fileSystem;
    DefaultDocument& defaultDocument;
    std::unique_ptr<juce::StringArray> cachedList;
};
