/*
 * Maps normalised values onto the scaling curves and back, and shapes value texts. toPlain goes
 * from a normalised value to a plain one; fromRatio undoes the curve once the caller has reduced a
 * plain value to a ratio against min..max; formatNumber and prepareStepText prepare texts for
 * display and for step matching.
 */
#include "core/model/ParameterScaling.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace scaling
{
namespace
{
const float oneThird = 1.0f / 3.0f;

float power (float x, float exponent)
{
    // The power is taken in double, and the result is narrowed to float once.
    return (float) std::pow ((double) x, (double) exponent);
}
} // namespace

juce::String getName (int type)
{
    static const char* const names[] = { "null",     "linear", "squared",   "squareroot", "cubed",
                                         "cuberoot", "enum",   "logarithm", "described",  "described" };
    // isPositiveAndBelow keeps the index inside the table; types 8 and 9 share one name.
    return juce::isPositiveAndBelow (type, 10) ? juce::String (names[type]) : juce::String();
}

bool isCurve (int type)
{
    return (type >= linear && type <= cuberoot) || type == logarithm;
}

int stepOf (float normalised, float max)
{
    // Example: max 3 and n 0.5 give 4 * 0.5 = 2, so step 2. With n 1.0 the product is 4, and jmin
    // clamps it to the last step, 3. A max of 3.9 also truncates to 3.
    const int m = (int) max;
    const float scaled = (float) (m + 1) * normalised;
    return juce::jmin (m, (int) scaled);
}

float toPlain (int type, float n, float min, float max)
{
    switch (type)
    {
        case linear:
        case logarithm:
        case describedDiscrete:
        case describedContinuous:
            // Logarithm uses the linear map here, like the described types.
            return min + (max - min) * n;
        case squared:
            return min + n * n * (max - min);
        case squareroot:
            return min + power (n, 0.5f) * (max - min);
        case cubed:
            return min + n * n * n * (max - min);
        case cuberoot:
            return min + power (n, oneThird) * (max - min);
        // min is ignored; the result is the step number itself.
        case enumerated:
            return (float) stepOf (n, max);
        default:
            return 0.0f;
    }
}

float fromRatio (int type, float r)
{
    switch (type)
    {
        case squared:
            return power (r, 0.5f);
        case squareroot:
            return r * r;
        case cubed:
            return power (r, oneThird);
        case cuberoot:
            return r * r * r;
        default:
            return r;
    }
}

juce::String formatNumber (float x, int decimals)
{
    const float s = (float) std::pow (10.0, (double) decimals);
    const float w = x * s;
    // Rounds half away from zero by hand. With 0 decimals, 1.5 gives floor(2.0) = 2 and -1.5 gives
    // ceil(-2.0) = -2. With 2 decimals, -0.004 gives -0.4 and ceil(-0.9), which is -0.
    const float r = w >= 0.0f ? std::floor (w + 0.5f) : std::ceil (w - 0.5f);
    float y = r / s;
    if (y == 0.0f)
        y = 0.0f; // turns -0 into +0

    // A first call with a null buffer measures the length. The buffer gets one extra byte for the
    // terminator, which resize then drops.
    const int length = std::snprintf (nullptr, 0, "%.*f", decimals, (double) y);
    if (length <= 0)
        return {};
    std::string text ((size_t) length + 1, '\0');
    std::snprintf (text.data(), text.size(), "%.*f", decimals, (double) y);
    text.resize ((size_t) length);
    return juce::String (text);
}

juce::String prepareStepText (const juce::String& text, const juce::String& ignoredCharacters)
{
    return text.toLowerCase().trimStart().removeCharacters (ignoredCharacters + " +");
}
} // namespace scaling
