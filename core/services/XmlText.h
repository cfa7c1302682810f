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

// The toolkit's one-line writing (TextFormat::singleLine) lays out an element
// that follows a text node as in its indented form, and writes a missing line
// break (a null pointer) where it would break a long tag, open its children or
// close it. True when some element below this one follows a text node: such an
// element must not reach that writer.
bool hasElementAfterText (const juce::XmlElement& element);
