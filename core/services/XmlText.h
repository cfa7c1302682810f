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
// overflows the calling thread's stack (a host's, the search thread's). The
// deepest document this system writes nests five elements (a bank whose
// program holds its MIDI program-change list: Bank, Program,
// MIDIProgramChangeList, Links, Link); the bound is more than ten times that,
// and at that depth the parser's recursion takes a few tens of kilobytes of
// stack, which any thread has. A text with an element deeper than
// maxXmlDepth, or one whose nesting the scan cannot follow exactly as the
// parser would (where the parser would fail anyway), is refused before
// parsing, by a scan that does not recurse.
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
