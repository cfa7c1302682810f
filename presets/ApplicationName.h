#pragma once

#include <juce_core/juce_core.h>

// True when the text (a document's "Application" attribute) names this
// product, ignoring case. Any thread.
inline bool isApplicationName (const juce::String& text)
{
    return text.equalsIgnoreCase ("Velmora");
}
