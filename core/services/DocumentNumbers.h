#pragma once

#include <juce_core/juce_core.h>

// The number form of program, bank and partset documents, and their
// "Version" attribute. Locale-independent: the process's C locale is never
// read or changed, so documents are written and read the same way in any
// host and on any thread.

namespace documentnumber
{
// The float widened to double, written as C's "%.20g" with "." as the
// decimal point: 0.5 -> "0.5", 1 -> "1", 1e-7f -> "1.0000000116860974231e-07".
// Reading the text back with parse gives the same float bit for bit (not for
// NaN and infinities, written "nan" and "inf", which parse refuses).
juce::String format (float value);

// As format, for a double (written as it is, not narrowed).
juce::String formatDouble (double value);

// Reads a decimal number (optional sign, digits, optional point and digits,
// optional exponent; surrounding white space allowed) as a double. Returns
// false and leaves result alone when the text is anything else, including
// "nan" and "inf".
bool parseDouble (const juce::String& text, double& result);

// parseDouble narrowed to float; the fallback when the text is not a number.
float parse (const juce::String& text, float fallback);
} // namespace documentnumber

// The element's "Version" attribute: the leading integer of its text, 0 when
// it is missing or does not start with one.
int getVersionAttribute (const juce::XmlElement& element);

// Writes the "Version" attribute as a decimal integer.
void setVersionAttribute (juce::XmlElement& element, int version);
