#include "voice/Tuner.h"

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
