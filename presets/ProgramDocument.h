#pragma once

#include "core/services/DocumentNumbers.h" // documentnumber::format/parse, getVersionAttribute, setVersionAttribute

#include <juce_core/juce_core.h>

// The text form of program, bank and partset documents, and picking one
// program out of a bank. Pure functions: any thread.

// The element as one line of XML without a declaration (UTF-8 when stored).
// Line breaks in attribute values and text are written as character
// references, so the text stays on one line and reads back to the same values.
juce::String toOneLineText (const juce::XmlElement& element);

// Program n, counted from 1, of a document whose root is exactly "Bank" or
// "Partsets", as one-line text. Every child element counts whatever its name.
// The empty text when the document is empty or cannot be parsed, the root is
// anything else, or n is 0 or below or past the last child.
juce::String getChildProgramText (const juce::String& documentText, int n);

// As getChildProgramText on an already parsed document element.
juce::String getChildProgramText (const juce::XmlElement& document, int n);
