#pragma once

#include "core/services/Uncopyable.h"

#include <juce_core/juce_core.h>

#include <memory>

// The factory bank: the text of the pack item "plugin/default.xml", parsed when
// first needed. The core owns it and sets the text once at start; the preset
// manager, the navigator, the search and the browsers read the bank element.
// Threads: any; the first parse happens once under the holder's lock.
class DefaultDocument : private Uncopyable
{
public:
    DefaultDocument() = default;

    // Stores the text. A bank that has already been parsed stays as it is.
    void setText (const juce::String& text);

    // The bank element, owned by the holder and never changed once parsed; none
    // while the text is empty or not XML (the next call tries again).
    const juce::XmlElement* getXml();

private:
    juce::CriticalSection lock;
    juce::String text;
    std::unique_ptr<juce::XmlElement> element;
};
