#include "voice/Tuner.h"
#include "voice/FastExp2.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST (Tuner, StandardAndC5ReferencePitches)
{
    const auto standard = TunerFactory::CreateTuner (0);
    const auto c5 = TunerFactory::CreateTuner (1);
    EXPECT_EQ (standard->getFreq (5.0f / 64.0f), 440.0f);
    // The cubic's value at 1 is one float step above 2.
    EXPECT_NEAR (c5->getFreq (5.0f / 64.0f), 880.0f, 0.001f);
    EXPECT_NEAR (standard->getFreq (0.0f), 329.6f, 0.05f);
    // Any type other than 1 is the standard tuner.
    EXPECT_EQ (TunerFactory::CreateTuner (7)->getFreq (5.0f / 64.0f), 440.0f);
}

TEST (Tuner, C5IsOneOctaveAboveStandardEverywhere)
{
    const auto standard = TunerFactory::CreateTuner (0);
    const auto c5 = TunerFactory::CreateTuner (1);
    for (int note = 0; note <= 128; ++note)
    {
        const float pitch = (note - 64) / 64.0f;
        const float f = standard->getFreq (pitch);
        EXPECT_NEAR (c5->getFreq (pitch) / f, 2.0f, 2e-6f) << note;
        // Within 0.015 % of equal temperament.
        const double exact = 440.0 * std::pow (2.0, (note - 69) / 12.0);
        EXPECT_NEAR (f / exact, 1.0, 1.6e-4) << note;
    }
}
} // namespace

// Pitches far outside the musical range need no particular result, but must
// not overflow a signed integer (the sanitizer build halts on that).
TEST (Tuner, ExtremePitchesStayDefined)
{
    const auto standard = TunerFactory::CreateTuner (0);
    const auto c5 = TunerFactory::CreateTuner (1);
    for (float pitch : { -1000.0f, -30.0f, -24.0f, 24.0f, 30.0f, 1000.0f })
    {
        (void) standard->getFreq (pitch);
        (void) c5->getFreq (pitch);
    }
    SUCCEED();
}

TEST(FastExp2, MatchesPolynomialAndPowersOfTwo)
{
    const struct
    {
        float x, expected;
    } cases[] = {
        { 0.0f, 1.0f }, { 1.0f, 2.0f }, { -1.0f, 0.5f }, { 0.5f, 1.4142135f }, { -0.5f, 0.70710677f },
        { 1.0f / 12.0f, 1.0594631f }, { 0.41666666f, 1.3348398f }, { 10.0f, 1024.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(fastExp2(c.x), c.expected, c.expected * 2e-4f) << c.x;
    // x - 0.5 = 2.5 rounds to the even 2, so f = 1 and the polynomial's value at 1 counts.
    EXPECT_FLOAT_EQ(fastExp2(3.0f), 4.0f * (((0.079440236f + 0.22449434f) + 0.69606566f) + 1.0f));
    // Results outside the normal range: subnormal, largest powers, overflow.
    EXPECT_FLOAT_EQ(fastExp2(-140.0f), std::ldexp(1.0f, -140));
    EXPECT_FLOAT_EQ(fastExp2(-126.0f), std::ldexp(1.0f, -126));
    EXPECT_FLOAT_EQ(fastExp2(127.0f), std::ldexp(1.0f, 127));
    EXPECT_TRUE(std::isinf(fastExp2(128.5f)));
    EXPECT_EQ(fastExp2(-1000.0f), 0.0f);
    EXPECT_TRUE(std::isinf(fastExp2(1000.0f)));
    EXPECT_TRUE(std::isnan(fastExp2(NAN)));
}
