/*
 * Table-driven checks of the numeric helpers: the near-equality tolerance and its NaN handling,
 * conversion between steps and normalised values, rescaling a stepped value stored in an XML
 * attribute, trimmed number formatting, and a few small conversions. Each table loop streams its
 * inputs into the failure message, so a failing row names itself.
 */
#include "core/services/NumericHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (NumericHelpers, IsNearlyEqualUsesOneMillionthTolerance)
{
    // NaN compares unequal to everything, itself included, so every row holding it expects false.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { float a, b; bool equal; };
    // The rows bracket the tolerance. A gap of 0.0000005 is near and a gap of 0.000002 is not. A
    // gap of exactly 1e-6 is not near, so the comparison is strict.
    const Case cases[] = {
        { 0.5f, 0.5f, true },
        { 0.5f, 0.5000005f, true },
        { 0.5f, 0.500002f, false },
        { 0.0f, 1.0e-6f, false }, // the tolerance itself is not "near"
        { 1.0f, 0.0f, false },
        { nan, 0.5f, false },
        { 0.5f, nan, false },
        { nan, nan, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isNearlyEqual (c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

TEST (NumericHelpers, StepToNormalised)
{
    EXPECT_FLOAT_EQ (stepToNormalised (3, 7), 3.0f / 7.0f);
    EXPECT_FLOAT_EQ (stepToNormalised (7, 7), 1.0f);
    // Zero of zero steps divides 0 by 0 and yields NaN, which the helper does not guard against.
    EXPECT_TRUE (std::isnan (stepToNormalised (0, 0)));
}

TEST (NumericHelpers, NormalisedToBool)
{
    struct Case { float value; int maxStep; bool on; };
    // 0.25 of 3 steps is on while 0.24 is not. Negative values, NaN and a maxStep of 0 all read as
    // off, and a huge value reads as on.
    const Case cases[] = {
        { 0.49f, 1, false }, { 0.5f, 1, true }, { 1.0f, 1, true }, { 0.0f, 1, false },
        { 0.24f, 3, false }, { 0.25f, 3, true }, { -1.0f, 1, false }, { 1.0e30f, 1, true },
        { std::numeric_limits<float>::quiet_NaN(), 1, false }, { 1.0f, 0, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (normalisedToBool (c.value, c.maxStep), c.on) << c.value << " of " << c.maxStep;
}

TEST (NumericHelpers, RescaleSteppedAttribute)
{
    struct Case { const char* stored; double expected; };
    // Each expected value is the mapped step over 7. "0.5" lands on step 3, giving 3/7.
    const Case cases[] = {
        { "1.0", 6.0 / 7.0 }, // step 6 of 0..6 (clamped), written over 0..7
        { "0.5", 3.0 / 7.0 },
        { "0", 0.0 },
        { "garbage", 0.0 }, // not a number reads as 0
    };
    for (const auto& c : cases)
    {
        juce::XmlElement element ("P");
        element.setAttribute ("v", c.stored);
        // The call reports true whenever the attribute exists, even when its text is not a number.
        EXPECT_TRUE (rescaleSteppedAttribute (element, "v", 7, 8, [] (int step) { return step; }));
        EXPECT_NEAR (element.getDoubleAttribute ("v"), c.expected, 1e-9) << c.stored;
    }

    juce::XmlElement element ("P");
    element.setAttribute ("v", "0.5");
    // The mapper 6 - step takes step 3 to 6 - 3 = 3, so the value stays 3/7. Whatever the mapper
    // returns is what gets written.
    EXPECT_TRUE (rescaleSteppedAttribute (element, "v", 7, 8, [] (int step) { return 6 - step; }));
    EXPECT_NEAR (element.getDoubleAttribute ("v"), 3.0 / 7.0, 1e-9);

    // An absent attribute gives false and is not created.
    EXPECT_FALSE (rescaleSteppedAttribute (element, "missing", 7, 8, [] (int step) { return step; }));
    EXPECT_FALSE (element.hasAttribute ("missing"));

    element.setAttribute ("huge", "1e30");
    // A stored value far out of range is clamped to the top, 1.0.
    EXPECT_TRUE (rescaleSteppedAttributePlain (element, "huge", 4, 4));
    EXPECT_NEAR (element.getDoubleAttribute ("huge"), 1.0, 1e-9);

    element.setAttribute ("src", "1.0");
    // The To variant reads one attribute and writes another, leaving the source text as it was.
    EXPECT_TRUE (rescaleSteppedAttributeTo (element, "src", "dst", 7, 8));
    EXPECT_EQ (element.getStringAttribute ("src"), "1.0");
    EXPECT_NEAR (element.getDoubleAttribute ("dst"), 6.0 / 7.0, 1e-9);
}

TEST (NumericHelpers, FormatTrimmed)
{
    struct Case { float value; const char* text; };
    const Case cases[] = {
        { 2.5f, "2.5" }, { 3.0f, "3" }, { 0.12345f, "0.1235" }, { -0.00001f, "0" },
        { -1.25f, "-1.25" }, { 100.0f, "100" }, { 0.0f, "0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatTrimmed (c.value), juce::String (c.text)) << c.value;
}

TEST (NumericHelpers, SmallConversions)
{
    EXPECT_EQ (roundDownToMultiple (17, 5), 15);
    // Rounding goes toward zero: -17 gives -15, not -20.
    EXPECT_EQ (roundDownToMultiple (-17, 5), -15);
    EXPECT_FLOAT_EQ (toBipolarBy64 (64.0f), 0.0f);
    EXPECT_FLOAT_EQ (toBipolarBy64 (0.0f), -1.0f);
    EXPECT_FLOAT_EQ (toUnipolarBy64 (32.0f), 0.5f);

    juce::MemoryBlock original ("abc", 3);
    auto copy = copyMemoryBlock (original);
    EXPECT_EQ (copy, original);
    // The copy matches the original's bytes but lives in separate storage.
    EXPECT_NE (copy.getData(), original.getData());
}
