#pragma once

// The curves that give a normalised parameter value (0..1) its meaning, their
// inverses, and the number format of value texts. One family of curves,
// chosen by a small type number, serves both the engine scaling (the plain
// value handed to the effect process) and the display scaling (texts, text
// entry, plain values for widgets). All arithmetic is single precision.

#include <juce_core/juce_core.h>

namespace scaling
{
enum Type
{
    null = 0,
    linear = 1,
    squared = 2,
    squareroot = 3,
    cubed = 4,
    cuberoot = 5,
    enumerated = 6,
    logarithm = 7,
    describedDiscrete = 8,
    describedContinuous = 9
};

// "null", "linear", ... "described"; "" for a type outside 0..9.
juce::String getName (int type);

// Types whose display value is a number on a curve: 1 to 5 and 7.
bool isCurve (int type);

// The step of a stepped value: min(M, trunc((M + 1) * n)) with M = trunc(max).
int stepOf (float normalised, float max);

// Plain value of n on the curve of type over min..max; 0 for "null" and for
// types outside the table. Types 8 and 9 use the linear curve.
float toPlain (int type, float normalised, float min, float max);

// Inverse of the curves 1 to 5 and 7 for r = (x - min) / (max - min): r^0.5,
// r^2, r^(1/3), r^3 or r itself. Other types return r.
float fromRatio (int type, float r);

// x rounded half away from zero at the given decimals and printed with
// "%.*f"; a value that rounds to zero prints without a minus sign.
juce::String formatNumber (float x, int decimals);

// A text prepared for matching against step texts: lower case, leading white
// space removed, and every blank, "+" and character of ignoredCharacters removed.
juce::String prepareStepText (const juce::String& text, const juce::String& ignoredCharacters);
} // namespace scaling
