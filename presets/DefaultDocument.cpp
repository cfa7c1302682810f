#include "presets/DefaultDocument.h"

void DefaultDocument::setText (const juce::String& newText)
{
    const juce::ScopedLock scope (lock);
    text = newText;
}

const juce::XmlElement* DefaultDocument::getXml()
{
    const juce::ScopedLock scope (lock);
    if (element == nullptr && text.isNotEmpty())
        element = juce::parseXML (text);
    return element.get();
}
