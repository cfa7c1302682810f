/*
 * Checks the free scaling functions on their own: number formatting, each curve's mapping from a
 * normalised value to a plain one and back from a ratio, enum step numbers, type names, and the
 * text preparation used when matching typed text against step texts.
 */
#include "core/model/ParameterScaling.h"

#include <gtest/gtest.h>

TEST (ParameterScaling, FormatsRoundedHalfAwayFromZero)
{
    struct Case
    {
        float value;
        int decimals;
        const char* text;
    };
    // Halves round away from zero at the last shown decimal, so 0.125 gives "0.13" and -2.5 gives
    // "-3". A negative that rounds to zero prints without a sign, and 99.995 carries into "100.0".
    const Case cases[] = {
        { 50.0f, 2, "50.00" },  { -0.004f, 2, "0.00" }, { 0.125f, 2, "0.13" },  { -0.125f, 2, "-0.13" },
        { 2.5f, 0, "3" },       { -2.5f, 0, "-3" },     { -0.4f, 0, "0" },      { 1.0f, 3, "1.000" },
        { 0.0f, 1, "0.0" },     { 99.995f, 1, "100.0" }, { 123456.7f, 2, "123456.70" },
        { 1099511627776.0f, 2, "1099511627776.00" }, // longer than 15 characters
    };

    for (const auto& c : cases)
        EXPECT_EQ (scaling::formatNumber (c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

TEST (ParameterScaling, CurvesAndInverses)
{
    // toPlain applies the curve to the normalised value and then scales into min..max. Squared 0.5
    // is 0.25 of 100, so 25.
    EXPECT_FLOAT_EQ (scaling::toPlain (scaling::linear, 0.5f, 0.0f, 100.0f), 50.0f);
    EXPECT_FLOAT_EQ (scaling::toPlain (scaling::squared, 0.5f, 0.0f, 100.0f), 25.0f);
    EXPECT_FLOAT_EQ (scaling::toPlain (scaling::squareroot, 0.25f, 0.0f, 100.0f), 50.0f);
    EXPECT_FLOAT_EQ (scaling::toPlain (scaling::cubed, 0.5f, 0.0f, 8.0f), 1.0f);
    EXPECT_NEAR (scaling::toPlain (scaling::cuberoot, 0.125f, 0.0f, 1.0f), 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ (scaling::toPlain (scaling::logarithm, 0.5f, 10.0f, 20.0f), 15.0f);
    // Type 0 and an unknown type such as 12 both give 0, whatever the range.
    EXPECT_EQ (scaling::toPlain (scaling::null, 0.5f, 10.0f, 20.0f), 0.0f);
    EXPECT_EQ (scaling::toPlain (12, 0.5f, 10.0f, 20.0f), 0.0f);

    // fromRatio inverts each curve on a 0..1 ratio: squared takes 0.25 back to 0.5, and cube root
    // takes 0.5 back to 0.125.
    EXPECT_FLOAT_EQ (scaling::fromRatio (scaling::squared, 0.25f), 0.5f);
    EXPECT_FLOAT_EQ (scaling::fromRatio (scaling::squareroot, 0.5f), 0.25f);
    EXPECT_NEAR (scaling::fromRatio (scaling::cubed, 0.125f), 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ (scaling::fromRatio (scaling::cuberoot, 0.5f), 0.125f);
    EXPECT_FLOAT_EQ (scaling::fromRatio (scaling::linear, 0.3f), 0.3f);
}

TEST (ParameterScaling, EnumSteps)
{
    EXPECT_EQ (scaling::stepOf (0.5f, 7.0f), 4);
    EXPECT_EQ (scaling::stepOf (1.0f, 7.0f), 7);
    EXPECT_EQ (scaling::stepOf (0.0f, 7.0f), 0);
    EXPECT_EQ (scaling::stepOf (0.12f, 7.0f), 0);
    EXPECT_EQ (scaling::stepOf (0.13f, 7.0f), 1);
    // The enumerated plain value uses only max: 1.0 with max 7 gives 7 even though min is 3.
    EXPECT_EQ (scaling::toPlain (scaling::enumerated, 1.0f, 3.0f, 7.0f), 7.0f); // min is not used
}

TEST (ParameterScaling, Names)
{
    const char* names[] = { "null",     "linear", "squared",   "squareroot", "cubed",
                            "cuberoot", "enum",   "logarithm", "described",  "described" };
    for (int type = 0; type < 10; ++type)
        EXPECT_EQ (scaling::getName (type), names[type]);
    EXPECT_EQ (scaling::getName (10), "");
    EXPECT_EQ (scaling::getName (-1), "");
}

TEST (ParameterScaling, PreparesStepTexts)
{
    // Preparation lowercases the text and drops spaces, '+' and the description, so "+12 dB" with
    // "db" leaves "12".
    EXPECT_EQ (scaling::prepareStepText ("  On", ""), "on");
    EXPECT_EQ (scaling::prepareStepText ("+12 dB", "db"), "12");
    EXPECT_EQ (scaling::prepareStepText ("a b+c", ""), "abc");
}
