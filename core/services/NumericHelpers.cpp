/*
 * Value helpers with no shared state. The three stepped-attribute rewrites all go through one
 * internal rescale and differ only in attribute names and whether a step mapping applies.
 */
#include "core/services/NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

bool isNearlyEqual (float a, float b)
{
    // Both sides are widened to double, so the difference of two large floats cannot overflow to
    // infinity.
    return std::abs ((double) a - (double) b) < (double) 1.0e-6f;
}

float stepToNormalised (int step, int maxStep)
{
    return (float) step / (float) maxStep;
}

bool normalisedToBool (float value, int maxStep)
{
    // min(maxStep, trunc(p)) > 0 holds exactly when maxStep > 0 and p >= 1;
    // written so that no out-of-range float reaches an integer conversion.
    const float product = (float) (maxStep + 1) * value;
    // Example: maxStep 3 and value 0.25 give product 1.0, which is true; value 0.2 gives 0.8,
    // which is false.
    return maxStep > 0 && product >= 1.0f;
}

namespace
{
bool rescale (juce::XmlElement& element, const juce::String& sourceName, const juce::String& targetName,
              int oldSteps, int newSteps, const std::function<int (int)>* map)
{
    if (! element.hasAttribute (sourceName))
        return false;

    const auto value = (float) element.getDoubleAttribute (sourceName, 0.0);
    float scaled = value * (float) oldSteps;
    // NaN becomes step 0. The clamps at -1e9 and 1e9 keep the float in int range before the cast,
    // and the bound oldSteps - 1 puts value 1.0 on the last step: with oldSteps 4, trunc(4.0) = 4
    // is cut to 3.
    if (std::isnan (scaled))
        scaled = 0.0f;
    scaled = std::max (scaled, -1.0e9f);

    const int step = std::min (oldSteps - 1, (int) std::min (std::trunc (scaled), 1.0e9f));
    const int mapped = map != nullptr ? (*map) (step) : step;
    // Example: step 3 with newSteps 7 is written as 3 / 6 = 0.5.
    element.setAttribute (targetName, (double) mapped / (double) (newSteps - 1));
    return true;
}
} // namespace

bool rescaleSteppedAttribute (juce::XmlElement& element, const juce::String& name, int oldSteps, int newSteps,
                              const std::function<int (int)>& map)
{
    return rescale (element, name, name, oldSteps, newSteps, &map);
}

bool rescaleSteppedAttributeTo (juce::XmlElement& element, const juce::String& sourceName,
                                const juce::String& targetName, int oldSteps, int newSteps)
{
    return rescale (element, sourceName, targetName, oldSteps, newSteps, nullptr);
}

bool rescaleSteppedAttributePlain (juce::XmlElement& element, const juce::String& name, int oldSteps, int newSteps)
{
    return rescale (element, name, name, oldSteps, newSteps, nullptr);
}

juce::MemoryBlock copyMemoryBlock (const juce::MemoryBlock& block)
{
    return juce::MemoryBlock (block.getData(), block.getSize());
}

juce::String formatTrimmed (float value)
{
    const float scaled = value * 10000.0f;
    // Rounds half away from zero at four decimals: 1.23456 scales to about 12345.6, rounds to
    // 12346 and gives 1.2346.
    const float rounded = scaled >= 0.0f ? std::floor (scaled + 0.5f) : std::ceil (scaled - 0.5f);
    float result = rounded / 10000.0f;
    if (result == 0.0f)
        result = 0.0f; // no "-0"

    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.*f", 4, (double) result);
    juce::String text (buffer);

    // Zeros are stripped only after a separator, so "2.5000" becomes "2.5" and "3.0000" becomes
    // "3". A comma is accepted because snprintf prints the C locale's decimal point.
    if (text.containsAnyOf (".,"))
    {
        while (text.endsWithChar ('0'))
            text = text.dropLastCharacters (1);
        if (text.endsWithChar ('.') || text.endsWithChar (','))
            text = text.dropLastCharacters (1);
    }
    return text;
}

int roundDownToMultiple (int a, int b)
{
    // Integer division truncates toward zero, so a negative a moves up: a = -7 and b = 3 give -6.
    return b * (a / b);
}

void noOperation()
{
}

// Maps 0..128 onto -1..1: 64 gives 0 and 0 gives -1.
float toBipolarBy64 (float x)
{
    return x / 64.0f - 1.0f;
}

float toUnipolarBy64 (float x)
{
    return x / 64.0f;
}
