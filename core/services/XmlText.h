#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// XML texts from outside (files, host state, settings values). The toolkit's
// parser loops forever on a processing instruction followed by text inside an
// element, and parses the entities of a document type declaration as
// elements. Documents of this system hold neither: a text with a processing
// instruction other than a leading XML declaration, or with a document type
// declaration, is refused.
//
// The parser also recurses once per level of nesting, so that a deep document
// overflows the calling thread's stack. The deepest document this system
// writes (a settings file holding a program with its sections, or a bank of
// programs with MIDI program-change lists) nests about 8 elements; a text
// nested deeper than maxXmlDepth, or one whose nesting the scan cannot follow
// exactly as the parser would (where the parser would fail anyway), is
// refused before parsing.
inline constexpr int maxXmlDepth = 64;

bool isParsableXmlText (const juce::String& text);

// juce::parseXML of such a text; null for a refused one. Every parse of text
// from outside goes through here.
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

// The toolkit's one-line writing (TextFormat::singleLine) lays out an element
// that follows a text node as in its indented form, and writes a missing line
// break (a null pointer) where it would break a long tag, open its children or
// close it. True when some element below this one follows a text node: such an
// element must not reach that writer. Walks the tree without recursion.
bool hasElementAfterText (const juce::XmlElement& element);
