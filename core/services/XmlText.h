#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// XML texts from outside (files, host state, settings values). The toolkit's
// parser loops forever on a processing instruction followed by text inside an
// element, and parses the entities of a document type declaration as
// elements. Documents of this system hold neither: a text with a processing
// instruction other than a leading XML declaration, or with a document type
// declaration, is refused.
bool isParsableXmlText (const juce::String& text);

// juce::parseXML of such a text; null for a refused one.
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);
