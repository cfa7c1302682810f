/*
 * Checks the super-oscillator's band-limited step and slope residual tables against their defining
 * relations and their frequency response. It then runs the unit in OscRig, with a pitch on input 0
 * and outputs 0 and 1 recorded. With that setup it checks width folding, aliasing against naive
 * waveforms, duty cycle, the increment's threshold and limits, sync marks, shape changes and hard
 * sync.
 */
#include "UnitTestKit.h"

#include "module/BLStepTables.h"
#include "module/UGSuperOsc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
using namespace unittest;
constexpr int kSuperOsc = 35;
constexpr double kPi = 3.14159265358979323846;

// The band-limited step B at table entry e (t = e / 64 samples).
double stepAt (int e)
{
    // The table holds B minus a unit step at entry 256, that is t = 4 samples, so adding 1 from
    // there on rebuilds B.
    return superosc::_ddstep()[e].value + (e >= 256 ? 1.0 : 0.0);
}

// Magnitude response (dB) of the band-limited step's impulse at f (in units of
// the sample rate).
double stepResponseDb (double f)
{
    std::complex<double> sum = 0.0;
    // The forward differences form B's impulse with taps every 1/64 sample; at f = 0 the sum
    // telescopes to stepAt (4608) - stepAt (0) = 1 - 0, which is 0 dB.
    for (int e = 0; e < 4608; ++e)
        sum += (stepAt (e + 1) - stepAt (e)) * std::polar (1.0, -2.0 * kPi * f * e / 64.0);
    return 20.0 * std::log10 (std::abs (sum));
}

TEST (SuperOscTables, BandLimitedStepHasTheStatedShape)
{
    struct Spot
    {
        double t, b, tolerance;
    };
    // A tolerance of zero demands exact values; t is in samples and maps to entry t * 64, so
    // 0.671875 reads entry 43.
    const Spot spots[] = {
        { 0.0, 0.0, 0.0 },      { 0.671875, 0.0, 0.0 }, { 3.0, 0.0438, 0.002 }, { 4.0, 0.354, 0.003 },
        { 4.25, 0.502, 0.003 }, { 4.5, 0.669, 0.003 },  { 5.0, 1.0013, 0.003 }, { 5.5, 1.2016, 0.003 },
        { 7.0, 0.873, 0.003 },  { 8.0, 1.035, 0.003 },  { 71.5, 1.0, 0.0 },     { 72.0, 1.0, 0.0 },
    };
    for (const auto& s : spots)
        EXPECT_NEAR (stepAt ((int) (s.t * 64)), s.b, s.tolerance) << "t = " << s.t;
    // From 60 samples (entry 3840) to the end, the step has settled within 4e-5 of 1.
    for (int e = 60 * 64; e <= 4608; ++e)
        ASSERT_NEAR (stepAt (e), 1.0, 0.00004) << e;
    // The last entry is zero in both fields, so stepAt (4608) is exactly 1.
    EXPECT_EQ (superosc::_ddstep()[4608].value, 0.0f);
    EXPECT_EQ (superosc::_ddstep()[4608].delta, 0.0f);
    for (int e = 0; e < 4608; ++e)
        ASSERT_NEAR (superosc::_ddstep()[e].delta, stepAt (e + 1) - stepAt (e), 1e-6) << e;
}

TEST (SuperOscTables, StepResponseIsFlatThenFallsAwayAboveTheCutOff)
{
    // The response is flat within 0.002 dB up to 0.42 of the rate, then the listed points trace
    // the roll-off, and from 0.5 up to four times the rate every point stays below -72 dB.
    for (const double f : { 0.0, 0.1, 0.3, 0.42 })
        EXPECT_NEAR (stepResponseDb (f), 0.0, 0.002) << f;
    struct Point
    {
        double f, db, tolerance;
    };
    for (const Point& p : { Point { 0.44, -0.6, 0.3 }, Point { 0.46, -6.1, 0.5 }, Point { 0.48, -24.0, 2.0 },
                            Point { 0.49, -43.0, 3.0 }, Point { 0.5, -75.0, 4.0 } })
        EXPECT_NEAR (stepResponseDb (p.f), p.db, p.tolerance) << p.f;
    for (double f = 0.5; f <= 4.0; f += 0.01)
        ASSERT_LT (stepResponseDb (f), -72.0) << f;
}

TEST (SuperOscTables, SlopeResidualIsTheRunningSumOfTheStep)
{
    const float* slope = superosc::_ddslope();
    double sum = 0.0;
    for (int e = 0; e < 4569; ++e)
    {
        sum += stepAt (e) / 64.0;
        // Dividing by 64 integrates over samples; subtracting the ideal ramp that starts at t = 4
        // leaves the residual, e.g. at entry 320 the ramp term is 1.
        ASSERT_NEAR (slope[e], sum - std::max (0.0, e / 64.0 - 4.0), 1e-5) << e;
    }
    // The residual is near zero at entry 4568 and exactly zero from 4569 to the table's end.
    EXPECT_NEAR (slope[4568], 0.0, 0.002);
    for (int e = 4569; e <= 4608; ++e)
        EXPECT_EQ (slope[e], 0.0f);
}

TEST (UGSuperOsc, WidthFoldsIntoTheRangeByMirroring)
{
    struct Case
    {
        float width, increment, expected;
    };
    // Width is mirrored at increment and at 1 - increment until it lies between them: -0.75 with
    // increment 0.1 reflects to 0.95, then at 0.9 to 0.85.
    const Case cases[] = {
        { 0.0f, 0.01f, 0.02f },  // an unconnected width: a high part of two samples
        { 0.5f, 0.01f, 0.5f },   { 0.99f, 0.01f, 0.99f }, { 1.0f, 0.01f, 0.98f }, { 0.005f, 0.01f, 0.015f },
        { 1.3f, 0.1f, 0.5f },    { -0.75f, 0.1f, 0.85f }, { 2.6f, 0.1f, 0.8f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (UGSuperOsc::_wrapwidth (c.width, c.increment), c.expected, 1e-5f) << c.width;
}

struct OscRig : Rig
{
    // The constant with id 1 drives input 0 at the pitch for hz; recorder channels 0 and 1 take
    // the audio and sync outputs.
    OscRig (oscillatorshape::Type shape, float hz, float rate = 44100.0f) : Rig (kSuperOsc, rate)
    {
        constant (1, 0, pitchFor (hz));
        record (0, 0);
        record (1, 1);
        send (event::setOscillatorShape (shape));
    }
};

// Energy of x[from, from + n) above 0.46 of the rate (Hann window).
double energyAboveCutOff (const std::vector<float>& x, size_t from, size_t n)
{
    double total = 0.0;
    // Bins run from 0.46 n up to n / 2; for n = 4096 that is bins 1884 to 2048.
    for (size_t bin = (size_t) (0.46 * (double) n); bin <= n / 2; ++bin)
    {
        std::complex<double> sum = 0.0;
        for (size_t k = 0; k < n; ++k)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * kPi * (double) k / (double) n);
            sum += w * x[from + k] * std::polar (1.0, -2.0 * kPi * (double) (bin * k) / (double) n);
        }
        total += std::norm (sum);
    }
    return total;
}

TEST (UGSuperOsc, SawAndPulseAliasFarLessThanTheNaiveWaveforms)
{
    const float rate = 44100.0f;
    for (const auto shape : { oscillatorshape::Saw, oscillatorshape::Pulse })
    {
        OscRig rig (shape, 2793.0f, rate);
        rig.constant (2, 2, 0.3f);
        // The first 2048 samples are left out of the measured window.
        rig.renderBlocks (6144, 512);
        const float inc = rig.unit<UGSuperOsc>().getIncrement();
        // The naive waveform at the same increment.
        std::vector<float> naive (6144);
        double phase = 0.0;
        for (float& v : naive)
        {
            v = shape == oscillatorshape::Saw ? (float) (1.0 - 2.0 * phase) : (phase < 0.3 ? 1.0f : -1.0f);
            phase += inc;
            phase -= std::floor (phase);
        }
        const double bandLimited = energyAboveCutOff (rig.recorded (0), 2048, 4096);
        const double plain = energyAboveCutOff (naive, 2048, 4096);
        // The band-limited energy above the cut-off must be under a thousandth of the naive
        // waveform's.
        EXPECT_LT (bandLimited, plain / 1000.0) << shape << ": " << bandLimited << " vs " << plain;
    }
}

TEST (UGSuperOsc, PulseWidthSetsTheDutyCycle)
{
    struct Case
    {
        float width, mean;
    };
    // A pulse of plus or minus 1, high for width of the period, has mean 2 * width - 1, so 0.7
    // gives 0.4.
    for (const Case c : { Case { 0.5f, 0.0f }, Case { 0.7f, 0.4f }, Case { 0.3f, -0.4f } })
    {
        OscRig rig (oscillatorshape::Pulse, 441.0f);
        rig.constant (2, 2, c.width);
        rig.renderBlocks (44100, 512);
        double mean = 0.0;
        const auto& out = rig.recorded (0);
        for (size_t i = 4410; i < out.size(); ++i)
            mean += out[i];
        EXPECT_NEAR (mean / (double) (out.size() - 4410), c.mean, 0.01) << c.width;
    }
}

TEST (UGSuperOsc, IncrementFollowsThePitchWithinLimits)
{
    OscRig rig (oscillatorshape::Saw, 441.0f);
    auto& pitch = *static_cast<SignalSource*> (rig.renderer.getModule (-2, 1));
    auto& osc = rig.unit<UGSuperOsc>();
    rig.render (16);
    const float base = osc.getIncrement();
    // 441 Hz at 44100 Hz gives 0.01 per sample.
    EXPECT_NEAR (base, 0.01f, 0.00001f);
    const float p = pitchFor (441.0f);
    // A pitch change of 0.00003 stays under the unit's threshold and keeps the increment, while
    // 0.0001 moves it; extreme pitches clamp it to 0.5 and 0.00001.
    pitch.signal = [p] (std::int64_t) { return p + 0.00003f; };
    rig.render (16);
    EXPECT_EQ (osc.getIncrement(), base);
    pitch.signal = [p] (std::int64_t) { return p + 0.0001f; };
    rig.render (16);
    EXPECT_NE (osc.getIncrement(), base);
    pitch.signal = [] (std::int64_t) { return 4.0f; };
    rig.render (16);
    EXPECT_EQ (osc.getIncrement(), 0.5f);
    pitch.signal = [] (std::int64_t) { return -4.0f; };
    rig.render (16);
    EXPECT_EQ (osc.getIncrement(), 0.00001f);
}

TEST (UGSuperOsc, WrapExactlyOnASampleSignalsTheTinySyncMark)
{
    OscRig rig (oscillatorshape::Saw, 30000.0f); // held at increment 0.5
    rig.render (8);
    const auto& sync = rig.recorded (1);
    // At increment 0.5 the phase wraps exactly on each odd-indexed sample, and only there does the
    // sync output carry 1e-20.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (sync[i], i % 2 == 1 ? 1e-20f : 0.0f) << i;
}

TEST (UGSuperOsc, ShapeChangeStartsAtTheZeroCrossing)
{
    OscRig rig (oscillatorshape::Saw, 1000.0f);
    rig.render (100);
    rig.send (event::setOscillatorShape (oscillatorshape::Sine));
    rig.render (100);
    const auto& out = rig.recorded (0);
    // The sine begins at its zero crossing, so one phase step later it reads sin (2 pi 1000 /
    // 44100).
    EXPECT_EQ (out[100], 0.0f);
    EXPECT_NEAR (out[101], std::sin (2.0 * kPi * 1000.0 / 44100.0), 1e-3);
    // The saw after its reset: 4 samples of delay, then from 0 downwards.
    OscRig saw (oscillatorshape::Saw, 441.0f);
    saw.render (16);
    EXPECT_NEAR (saw.recorded (0)[4], 0.0f, 0.01f);
    EXPECT_LT (saw.recorded (0)[8], saw.recorded (0)[5]);
}

TEST (UGSuperOsc, HardSyncRestartsWithTheDrivingOscillator)
{
    const float rate = 44100.0f;
    OscRig rig (oscillatorshape::Saw, 250.0f, rate);
    // The driving oscillator, at 100 Hz: its sync output feeds input 1.
    rig.renderer.addModuleToChain (kSuperOsc, -2, 50);
    rig.renderer.addModuleToChain (Rig::kSourceType, -2, 51);
    static_cast<SignalSource*> (rig.renderer.getModule (-2, 51))->signal = [p = pitchFor (100.0f)] (std::int64_t) {
        return p;
    };
    static_cast<SignalSource*> (rig.renderer.getModule (-2, 51))->flags = Flags::Static;
    rig.renderer.connectModules (-2, 51, 0, -2, 50, 0);
    rig.renderer.connectModules (-2, 50, 1, -2, rig.unitId, 1);
    rig.renderer.connectModules (-2, 50, 1, -1, Rig::kRecorderId, 2);
    rig.renderBlocks (44100, 512);

    const auto& slaveSync = rig.recorded (1);
    const auto& masterSync = rig.recorded (2);
    int restarts = 0, wraps = 0;
    std::vector<int> wrapsPerPeriod;
    for (size_t i = 0; i < masterSync.size(); ++i)
    {
        // Each nonzero driving sync sample is a restart, where the driven unit must repeat the
        // same sync value; the first restart only starts the count.
        if (masterSync[i] != 0.0f)
        {
            ASSERT_EQ (slaveSync[i], masterSync[i]) << i;
            if (restarts++ > 0)
                wrapsPerPeriod.push_back (wraps);
            wraps = 0;
        }
        else if (slaveSync[i] != 0.0f)
        {
            ++wraps;
        }
    }
    EXPECT_NEAR (restarts, 100, 1);
    // 2.5 periods per driving period, cut at each restart: always two wraps.
    for (int w : wrapsPerPeriod)
        ASSERT_EQ (w, 2);
}
} // namespace
