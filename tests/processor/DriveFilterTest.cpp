// The drive (saturator and bitcrusher) and the saturating filter, each run
// alone in the real engine at 44.1 kHz.
#include "processor/CModule_Drive.h"
#include "processor/CModule_StereoSatFilter.h"
#include "processor/OwnModuleTypes.h"
#include "harness/OneModuleHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace ownmodule;
using Signal = OneModuleHarness::Signal;

namespace
{
// Wraps the drive module in the harness with three inputs and two outputs. drive() sends the same
// signal to both audio inputs and a constant d, one value per sample, to the third input. Outputs
// come back in order, so out[0] and out[1] are the two channels.
struct DriveHarness : OneModuleHarness
{
    DriveHarness() : OneModuleHarness(driveType, &CModule_Drive::create, 3, 2) {}
    std::vector<Signal> drive(const Signal& left, float d) { return run({ left, left, Signal(left.size(), d) }); }
};

// Each sample is amplitude · sin(2π · hz · i / sampleRate), computed in double and then narrowed
// to float. For example, 1000 Hz at 44.1 kHz gives one period every 44.1 samples.
Signal sine(std::size_t n, float hz, float amplitude, float sampleRate = 44100.0f)
{
    Signal s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = amplitude * (float) std::sin(2.0 * M_PI * hz * (double) i / sampleRate);
    return s;
}

// Returns the largest absolute value from index from to the end, so a start-up stretch can be
// skipped. It returns 0 when from is at or past the end.
float peak(const Signal& s, std::size_t from)
{
    float p = 0.0f;
    for (std::size_t i = from; i < s.size(); ++i)
        p = std::max(p, std::fabs(s[i]));
    return p;
}
} // namespace

TEST(Drive, SmallSignalsAtDrive1PassTheFiltersOnly)
{
    {
        DriveHarness h;
        // 4000 samples of DC give the filters time to settle, and the last output divided by the
        // input level is the gain at DC.
        const auto out = h.drive(Signal(4000, 0.001f), 1.0f);
        EXPECT_NEAR(out[0][3999] / 0.001f, 1.021f, 0.001f);
        // Both inputs carry the same signal, so the two channels must match exactly.
        EXPECT_EQ(out[0][3999], out[1][3999]);
    }
    {
        DriveHarness h;
        const auto out = h.drive(sine(8820, 1000.0f, 0.01f), 1.0f);
        // The peak is taken from sample 4410 (0.1 s) on, which skips the filters' start-up.
        EXPECT_NEAR(peak(out[0], 4410) / 0.01f, 1.022f, 0.002f);
    }
}

TEST(Drive, SaturatesWithMakeUpGain)
{
    DriveHarness h;
    // The input is DC 0.5 at drive 16, and the check is on the last of 4000 samples.
    const auto out = h.drive(Signal(4000, 0.5f), 16.0f);
    // v = 8: clipped to about 1 + atan(4 x 8 - 1) per oversampled value, scaled by 2 / (1 + atan(15)).
    EXPECT_GT(out[0][3999], 1.0f);
    // The upper bound works out to 2 · 2.5385 / 2.5042, about 2.03.
    EXPECT_LT(out[0][3999], 2.0f * (1.0f + std::atan(31.0f)) / (1.0f + std::atan(15.0f)));
}

TEST(Drive, DecaysTowardsZeroAfterSilence)
{
    DriveHarness h;
    h.drive(sine(4410, 440.0f, 0.8f), 10.0f);
    // The harness keeps the module's state between calls. This second call therefore starts from
    // the state left by 0.1 s of a loud sine, and after one second of silence the output must be
    // finite and below 1e-5.
    const auto out = h.drive(Signal(44100, 0.0f), 10.0f);
    EXPECT_LT(std::fabs(out[0].back()), 1e-5f);
    EXPECT_TRUE(std::isfinite(out[0].back()));
}

TEST(Drive, BitcrusherSteps)
{
    // Each case gives an input, a drive and the exact crush() result. At drive 1 the step is 0.5,
    // and a tie rounds up in magnitude: 0.25 gives 0.5 and 0.2 gives 0. Negative inputs mirror
    // positive ones. At 3.2857144 the step is 0.25. Drive 30.72 and 33 both give 2^-14.
    const struct
    {
        float v, d, expected;
    } cases[] = {
        { 0.3f, 1.0f, 0.5f },  { -0.3f, 1.0f, -0.5f }, { 0.2f, 1.0f, 0.0f },  { -0.2f, 1.0f, 0.0f },
        { 0.25f, 1.0f, 0.5f }, { 0.8f, 1.0f, 1.0f },   { 0.3f, 3.2857144f, 0.25f }, { 0.4f, 3.2857144f, 0.5f },
        // 29.7 / 2.2857144 = 12.99...: step 2^-13; 30.72 and above: step 2^-14.
        { 0.3f, 30.7f, std::floor(0.3f * 8192.0f + 0.5f) / 8192.0f },
        { 0.3f, 30.72f, std::floor(0.3f * 16384.0f + 0.5f) / 16384.0f },
        { 0.3f, 33.0f, std::floor(0.3f * 16384.0f + 0.5f) / 16384.0f },
        { -0.3f, 33.0f, -std::floor(0.3f * 16384.0f + 0.5f) / 16384.0f },
    };
    // The comparisons are exact, and a failure prints the input and drive.
    for (const auto& c : cases)
        EXPECT_EQ(CModule_Drive::crush(c.v, c.d), c.expected) << c.v << " at drive " << c.d;

    DriveHarness h;
    // Mode 1 selects the bitcrusher. Left 0.3 and right -0.3 at drive 1 must come out as ±0.5,
    // which shows that each channel is crushed on its own.
    h.sendInt(driveModeEvent, 1);
    const auto out = h.run({ Signal(4, 0.3f), Signal(4, -0.3f), Signal(4, 1.0f) });
    EXPECT_EQ(out[0][3], 0.5f);
    EXPECT_EQ(out[1][3], -0.5f);
}

TEST(Drive, SaturatorResumesWithItsStatesAfterTheBitcrusher)
{
    const Signal a = sine(1000, 300.0f, 0.4f), b = sine(1000, 700.0f, 0.3f);
    // Both harnesses get the same history. Only withCrusher then runs 500 samples of a different
    // loud sine in bitcrusher mode and switches back. Bit-identical output on b shows that the
    // saturator's state is the same as in the harness that never left it.
    DriveHarness withCrusher, without;
    withCrusher.drive(a, 8.0f);
    without.drive(a, 8.0f);
    withCrusher.sendInt(driveModeEvent, 1);
    withCrusher.drive(sine(500, 1000.0f, 0.9f), 8.0f);
    withCrusher.sendInt(driveModeEvent, 0);
    EXPECT_EQ(withCrusher.drive(b, 8.0f), without.drive(b, 8.0f));
}

namespace
{
struct FilterHarness : OneModuleHarness
{
    // Four inputs: left, right, cutoff and resonance. With the default of -1 the module keeps its
    // initial response. Otherwise event 15 selects the type.
    explicit FilterHarness(int type = -1) : OneModuleHarness(stereoSatFilterType, &CModule_StereoSatFilter::create, 4, 2)
    {
        if (type >= 0)
        {
            // Select the response, then end the morph with a reset.
            sendInt(15, type);
            // A one-sample run lets the type event take effect before the reset.
            filter(Signal(1, 0.0f), 0.0f, 0.0f);
            renderer.reset();
        }
    }
    // The cutoff is held constant for the whole signal. The overload below takes a per-sample
    // cutoff, so a test can step it mid-signal.
    std::vector<Signal> filter(const Signal& in, float cutoff, float resonance)
    {
        return run({ in, in, Signal(in.size(), cutoff), Signal(in.size(), resonance) });
    }
    std::vector<Signal> filter(const Signal& in, const Signal& cutoff, float resonance)
    {
        return run({ in, in, cutoff, Signal(in.size(), resonance) });
    }
};

// Three sines at 0.05, 0.31 and 1.7 radians per sample, with amplitudes 0.3, 0.2 and 0.1, cover
// low to high frequencies with a peak of at most 0.6.
Signal testSignal(std::size_t n)
{
    Signal s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = 0.3f * (float) std::sin(0.05 * (double) i) + 0.2f * (float) std::sin(0.31 * (double) i + 1.0)
               + 0.1f * (float) std::sin(1.7 * (double) i);
    return s;
}

constexpr float cutoff = 0.2f, resonance = 0.6f;
} // namespace

TEST(SatFilter, TypeChangeMorphsThroughBandpass)
{
    const Signal in = testSignal(1200);
    const auto lp = FilterHarness(0).filter(in, cutoff, resonance)[0];
    const auto bp = FilterHarness(2).filter(in, cutoff, resonance)[0];
    const auto hp = FilterHarness(1).filter(in, cutoff, resonance)[0];
    // The two ends of the morph must differ, or the checks below would prove nothing.
    ASSERT_NE(lp, hp);

    // Maps a morph position p from 0 (lowpass) through 1 (bandpass) to 2 (highpass), linear on
    // each half. For example, p = 1.5 gives 2bp + 1.5hp − 1.5bp − hp = 0.5bp + 0.5hp.
    auto expected = [&](std::size_t k, float p) {
        return p <= 1.0f ? lp[k] + p * (bp[k] - lp[k]) : 2.0f * bp[k] + p * (hp[k] - bp[k]) - hp[k];
    };

    {
        // Lowpass to highpass at sample 100: 0.0025 per sample, 800 samples to position 2.
        FilterHarness h(0);
        // The third argument is the sample offset of the event within the next run.
        h.sendInt(15, 1, 100);
        const auto out = h.filter(in, cutoff, resonance);
        EXPECT_EQ(out[0][99], lp[99]);
        // At sample k the position is 0.0025 · (k − 99). So 100 gives 0.0025, 498 gives 0.9975 and
        // 897 gives 1.995.
        for (std::size_t k : { 100u, 300u, 498u, 700u, 897u })
            EXPECT_NEAR(out[0][k], expected(k, 0.0025f * (float) (k - 99)), 2e-4f) << k;
        // The morph reaches 2 after 800 samples, and from then on the output is exactly the
        // highpass reference.
        for (std::size_t k : { 950u, 1199u })
            EXPECT_EQ(out[0][k], hp[k]) << k;
        EXPECT_EQ(out[0], out[1]);
    }
    {
        // A second change during the morph reverses from the current position.
        FilterHarness h(0);
        h.sendInt(15, 1, 100);
        h.sendInt(15, 0, 300);
        const auto out = h.filter(in, cutoff, resonance);
        // At 299 the position is 0.0025 · 200 = 0.5, and from there it falls back. At 400 it is
        // 0.2475, and it reaches 0 by about sample 500, so 600 is pure lowpass.
        EXPECT_NEAR(out[0][299], expected(299, 0.5f), 2e-4f);
        EXPECT_NEAR(out[0][400], expected(400, 0.5f - 0.0025f * 101.0f), 2e-4f);
        EXPECT_EQ(out[0][600], lp[600]);
    }
    {
        // Bandpass from highpass moves down.
        FilterHarness h(1);
        h.sendInt(15, 2, 0);
        const auto out = h.filter(in, cutoff, resonance);
        // Starting at 2, the position after 200 samples is 1.5. It reaches 1 after 400 samples, so
        // sample 500 is pure bandpass.
        EXPECT_NEAR(out[0][199], expected(199, 2.0f - 0.0025f * 200.0f), 2e-4f);
        EXPECT_EQ(out[0][500], bp[500]);
    }
}

TEST(SatFilter, ResetOrSampleRateChangeDuringAMorphJumpsToTheTarget)
{
    const Signal in = testSignal(600);
    const auto hp = FilterHarness(1).filter(in, cutoff, resonance)[0];
    {
        FilterHarness h(0);
        h.sendInt(15, 1);
        // 600 samples take the morph only to position 1.5, so the reset or rate change below
        // happens mid-morph.
        h.filter(in, cutoff, resonance);
        h.renderer.reset();
        EXPECT_EQ(h.filter(in, cutoff, resonance)[0], hp);
    }
    {
        FilterHarness ref(1), h(0);
        h.sendInt(15, 1);
        h.filter(in, cutoff, resonance);
        ref.renderer.setSampleRate(48000.0f);
        h.renderer.setSampleRate(48000.0f);
        // The reference was already at highpass when the rate changed. Equality shows that the
        // rate change ends the morph at its target.
        EXPECT_EQ(h.filter(in, cutoff, resonance)[0], ref.filter(in, cutoff, resonance)[0]);
    }
}

TEST(SatFilter, CoefficientFollowsOnlyCutoffMovesAboveTheThreshold)
{
    const Signal in = testSignal(400);
    const auto steady = FilterHarness().filter(in, 0.5f, resonance)[0];
    Signal cutoffSignal(400, 0.5f);
    std::fill(cutoffSignal.begin() + 200, cutoffSignal.end(), 0.5f + 0.00003f);
    // A cutoff step of 0.00003 at sample 200 leaves the output bit-identical, while a step of
    // 0.0001 changes the later samples. The threshold therefore lies between the two.
    EXPECT_EQ(FilterHarness().filter(in, cutoffSignal, resonance)[0], steady);
    std::fill(cutoffSignal.begin() + 200, cutoffSignal.end(), 0.5f + 0.0001f);
    const auto moved = FilterHarness().filter(in, cutoffSignal, resonance)[0];
    EXPECT_EQ(moved[199], steady[199]);
    EXPECT_NE(moved[399], steady[399]);
}

TEST(SatFilter, FrequencyIsLimitedTo10HzAndJustBelowNyquist)
{
    const Signal in = testSignal(400);
    // Cutoff inputs of 3, 5 and 1000 give identical output, as do -3, -5 and -1000, so the value
    // is clamped at both ends.
    EXPECT_EQ(FilterHarness().filter(in, 3.0f, resonance)[0], FilterHarness().filter(in, 5.0f, resonance)[0]);
    EXPECT_EQ(FilterHarness().filter(in, 3.0f, resonance)[0], FilterHarness().filter(in, 1000.0f, resonance)[0]);
    EXPECT_EQ(FilterHarness().filter(in, -3.0f, resonance)[0], FilterHarness().filter(in, -1000.0f, resonance)[0]);
    EXPECT_EQ(FilterHarness().filter(in, -3.0f, resonance)[0], FilterHarness().filter(in, -5.0f, resonance)[0]);
    const auto top = FilterHarness().filter(in, 3.0f, resonance)[0];
    for (float v : top)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(SatFilter, LowpassPassesDcAndHighpassBlocksIt)
{
    const Signal dc(8000, 0.25f);
    // Resonance 0 and 8000 samples of DC 0.25 let both responses settle before the last sample is
    // checked.
    const auto lp = FilterHarness(0).filter(dc, 0.3f, 0.0f)[0];
    const auto hp = FilterHarness(1).filter(dc, 0.3f, 0.0f)[0];
    EXPECT_NEAR(lp.back(), 0.25f, 0.01f);
    EXPECT_NEAR(hp.back(), 0.0f, 0.01f);
}
