#pragma once

#include <juce_core/juce_core.h>

// The product name that documents carry in their "Application" attribute.
inline constexpr const char* applicationName = "Velmora";

// True when the text names this product, ignoring case. Any thread.
inline bool isApplicationName (const juce::String& text)
{
    return text.equalsIgnoreCase (applicationName);
}
