/*
 * Both methods take the holder's lock, so a text being stored never interleaves with the lazy
 * parse of it.
 */
#include "presets/DefaultDocument.h"

#include "core/services/XmlText.h"

void DefaultDocument::setText (const juce::String& newText)
{
    const juce::ScopedLock scope (lock);
    text = newText;
}

const juce::XmlElement* DefaultDocument::getXml()
{
    const juce::ScopedLock scope (lock);
    if (element == nullptr && text.isNotEmpty())
        element = parseXmlText (text);
    return element.get();
}
