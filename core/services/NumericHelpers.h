#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Shared helpers for comparing and converting normalised parameter values.
// Every part that compares or converts parameter values uses these.
// Pure functions: any thread.

// The one tolerance for normalised values: abs(a - b) < 1e-6 (single-precision
// 1e-6, difference taken in double). False when either is not a number.
bool isNearlyEqual (float a, float b);

// step / maxStep; callers pass maxStep >= 1.
float stepToNormalised (int step, int maxStep);

// True when the value's step, min(maxStep, trunc((maxStep + 1) * value)), is not the first.
bool normalisedToBool (float value, int maxStep);

// Rewrites a stepped value stored in an XML attribute from oldSteps to
// newSteps positions: step = min(oldSteps - 1, trunc(value * oldSteps)), written
// back as map(step) / (newSteps - 1). False (and nothing changed) when the
// attribute is missing.
bool rescaleSteppedAttribute (juce::XmlElement& element, const juce::String& name, int oldSteps, int newSteps,
                              const std::function<int (int)>& map);

// As rescaleSteppedAttribute with the identity mapping, reading the source
// attribute and writing the target attribute.
bool rescaleSteppedAttributeTo (juce::XmlElement& element, const juce::String& sourceName,
                                const juce::String& targetName, int oldSteps, int newSteps);

// As rescaleSteppedAttribute with the identity mapping.
bool rescaleSteppedAttributePlain (juce::XmlElement& element, const juce::String& name, int oldSteps, int newSteps);

juce::MemoryBlock copyMemoryBlock (const juce::MemoryBlock& block);

// At most four decimals, trailing zeros (and a trailing separator) removed.
juce::String formatTrimmed (float value);

// b * (a / b) with integer division.
int roundDownToMultiple (int a, int b);

void noOperation();

float toBipolarBy64 (float x);
float toUnipolarBy64 (float x);
