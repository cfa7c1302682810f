/*
 * Tests the two filter units: the DL filter's coefficient tables, how cutoff and resonance map
 * onto them, and its sound, flags, event handling and glide, then the general filter's high-pass,
 * low-pass and notch responses. Each test builds a fresh Rig for one unit type, feeds its numbered
 * inputs from sources or constants, renders samples and checks the recorded output, its
 * per-sub-block flags or values read back from the unit. On the DL filter, input 0 carries audio,
 * input 1 the cutoff pitch and input 2 the resonance.
 */
#include "UnitTestKit.h"

#include "module/DLFilterTables.h"
#include "module/UGDLFilter.h"
#include "module/UGGenFilter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace unittest;
// Module type ids handed to Rig; a kDLFilter rig is read back as UGDLFilter and a kGenFilter rig
// as UGGenFilter.
constexpr int kDLFilter = 24;
constexpr int kGenFilter = 34;
constexpr double kPi = 3.14159265358979323846;

// The phase is formed in double from the absolute sample index, so long renders split into blocks
// build up no drift.
float sine (double hz, double rate, std::int64_t k)
{
    return (float) std::sin (2.0 * kPi * hz * (double) k / rate);
}

// Root mean square over [from, to); callers skip the first samples so the filter's onset transient
// is left out, and to must exceed from or the division is by zero.
double rms (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) v[i] * v[i];
    return std::sqrt (sum / (double) (to - from));
}

TEST (DLFilterTables, HoldTheTunedRowsAndVarySmoothlyBetweenThem)
{
    struct Spot
    {
        dlfilter::Coefficient c;
        int resonanceRow;
        int column;
        float value;
    };
    // Each table holds 11 rows of 11 floats: row r, column c sits at c + 11 * r, so row 10 starts
    // at 110.
    const Spot spots[] = {
        { dlfilter::F1, 0, 0, 8.643e-07f }, { dlfilter::F1, 0, 1, 0.624f },   { dlfilter::F1, 5, 2, 1.214f },
        { dlfilter::F1, 10, 3, 1.515f },    { dlfilter::F1, 10, 10, 1.515f }, { dlfilter::Q1, 0, 0, 2.107f },
        { dlfilter::Q1, 5, 1, 1.296f },     { dlfilter::Q1, 10, 2, 0.7027f }, { dlfilter::Q1, 10, 9, 0.4822f },
        { dlfilter::F2, 0, 10, 0.4646f },   { dlfilter::F2, 5, 1, 0.235f },   { dlfilter::F2, 5, 10, 1.759f },
        { dlfilter::F2, 10, 8, 1.901f },    { dlfilter::Q2, 0, 4, 3.0f },     { dlfilter::Q2, 5, 1, 0.3661f },
        { dlfilter::Q2, 10, 0, 0.2017f },   { dlfilter::Q2, 10, 1, 0.001697f }, { dlfilter::Q2, 10, 10, 0.000531f },
    };
    for (const auto& s : spots)
        EXPECT_FLOAT_EQ (dlfilter::table (s.c)[s.column + 11 * s.resonanceRow], s.value)
            << s.c << " row " << s.resonanceRow << " column " << s.column;

    // Section 1 is tuned only up to ratio 0.3; F2 at full resonance follows
    // 2 sin (pi ratio / 2) within 0.2 % up to its ceiling.
    for (int r = 0; r <= 10; ++r)
        for (int c = 4; c <= 10; ++c)
            EXPECT_EQ (dlfilter::table (dlfilter::F1)[c + 11 * r], dlfilter::table (dlfilter::F1)[3 + 11 * r]);
    // Column c stands for ratio c / 10, so column 5 of row 10 is compared with 2 sin (pi / 4),
    // about 1.414.
    for (int c = 1; c <= 8; ++c)
        EXPECT_NEAR (dlfilter::table (dlfilter::F2)[c + 110] / (2.0 * std::sin (kPi * c / 20.0)), 1.0, 0.002) << c;

    // Interior rows lie between the tuned rows around them, every value positive.
    for (int c = 0; c < 4; ++c)
    {
        // Casts 0 through 3 to Coefficient to walk the four tables.
        const float* t = dlfilter::table ((dlfilter::Coefficient) c);
        for (int col = 0; col <= 10; ++col)
            for (int r = 0; r < 10; ++r)
            {
                // Rows 0, 5 and 10 are the tuned anchors; rows 0 to 4 are checked against rows 0
                // and 5, rows 5 to 9 against rows 5 and 10 (row 7, for example, uses a = row 5 and
                // b = row 10).
                const int anchor = r < 5 ? 0 : 5;
                const float a = t[col + 11 * anchor], b = t[col + 11 * (anchor + 5)], v = t[col + 11 * r];
                EXPECT_GT (v, 0.0f);
                // The 0.9999 and 1.0001 factors leave room for float rounding at the anchors
                // themselves.
                EXPECT_GE (v, std::min (a, b) * 0.9999f) << c << " " << col << " " << r;
                EXPECT_LE (v, std::max (a, b) * 1.0001f) << c << " " << col << " " << r;
                // Monotone between anchors.
                if (r % 5 != 4)
                {
                    // The next row is not below this one exactly when the upper anchor is not
                    // below the lower one, so equal anchors demand a non-decreasing run. Rows 4
                    // and 9 are left out.
                    EXPECT_EQ (t[col + 11 * (r + 1)] >= v, b >= a) << c << " " << col << " " << r;
                }
            }
    }
}

// F1, Q1, F2, Q2 and the output gain of a fresh low-pass filter at hz and resonance.
std::vector<float> coefficientsAt (float hz, float resonance)
{
    Rig rig (kDLFilter);
    rig.render (1);
    auto& filter = rig.unit<UGDLFilter>();
    // Overwrites whatever the one-sample render computed; with no type event the filter is in its
    // default routing.
    filter.CalculateCoefficients (hz, resonance);
    return { filter.getCoefficient (dlfilter::F1), filter.getCoefficient (dlfilter::Q1), filter.getCoefficient (dlfilter::F2),
             filter.getCoefficient (dlfilter::Q2), filter.getOutputGain() };
}

TEST (UGDLFilter, CoefficientsAndGainAtGridPoints)
{
    struct Case
    {
        filtertype::Type type;
        float hz, resonance;
        float f1, q1, f2, q2, gain;
    };
    // At 48000 Hz, 2400 Hz is ratio 2400 / 24000 = 0.1, column 1, and resonance 0.5 is row 5, so
    // F2 and Q2 equal the table spots 0.235 and 0.3661; only the output gain differs by type.
    const Case cases[] = {
        { filtertype::LowPass, 2400.0f, 0.5f, 0.7044f, 1.296f, 0.235f, 0.3661f, 0.08f },
        { filtertype::HighPass, 2400.0f, 0.5f, 0.7044f, 1.296f, 0.235f, 0.3661f, 0.12f },
        { filtertype::BandPass, 2400.0f, 0.5f, 0.7044f, 1.296f, 0.235f, 0.3661f, 0.12f },
    };
    for (const auto& c : cases)
    {
        Rig rig (kDLFilter);
        // Sent before the first render so the type is in place when the coefficients are read.
        rig.send (event::setFilterType (c.type));
        rig.render (1);
        auto& filter = rig.unit<UGDLFilter>();
        filter.CalculateCoefficients (c.hz, c.resonance);
        EXPECT_NEAR (filter.getCoefficient (dlfilter::F1), c.f1, 2e-4f) << c.hz;
        EXPECT_NEAR (filter.getCoefficient (dlfilter::Q1), c.q1, 2e-4f) << c.hz;
        EXPECT_NEAR (filter.getCoefficient (dlfilter::F2), c.f2, 2e-4f) << c.hz;
        EXPECT_NEAR (filter.getCoefficient (dlfilter::Q2), c.q2, 2e-4f) << c.hz;
        // The gain is a fixed value per type, hence a far tighter tolerance than the interpolated
        // coefficients.
        EXPECT_NEAR (filter.getOutputGain(), c.gain, 1e-6f) << c.hz;
    }

    // A resonance above 0.98 counts as 0.98; a cutoff at half the rate or above as ratio 1.
    EXPECT_EQ (coefficientsAt (30000.0f, 1.5f), coefficientsAt (24000.0f, 0.98f));
    EXPECT_EQ (coefficientsAt (2400.0f, 0.99f), coefficientsAt (2400.0f, 0.98f));
    // Ratio 1 at resonance 0 lands on row 0, column 10; F2 there is the 0.4646 spot checked above.
    const auto top = coefficientsAt (24000.0f, 0.0f);
    EXPECT_NEAR (top[0], 1.495f, 1e-4f);
    EXPECT_NEAR (top[2], 0.4646f, 1e-4f);
    EXPECT_NEAR (top[3], 2.358f, 1e-4f);
}

TEST (UGDLFilter, NanControlsCountAsTheLowestCutoffAndResonance)
{
    const float nan = std::nanf ("");
    // Cutoff and resonance both at zero give the reference every NaN combination must match
    // exactly.
    const auto lowest = coefficientsAt (0.0f, 0.0f);
    EXPECT_EQ (coefficientsAt (nan, 0.0f), lowest);
    EXPECT_EQ (coefficientsAt (0.0f, nan), lowest);
    EXPECT_EQ (coefficientsAt (nan, nan), lowest);
}

// With one control static and the other varying slowly, the coefficients are
// taken once per control interval; the static control must be read at its
// only valid sample, not from stale samples further along its buffer.
TEST (UGDLFilter, StaticCutoffBesideAVaryingResonanceIsReadAtItsFirstSample)
{
    Rig rig (kDLFilter);
    // A full-scale alternating input, so the filter has high-frequency content to work on.
    rig.source (1, 0, [] (std::int64_t k) { return k % 2 == 0 ? 0.5f : -0.5f; });
    const float early = pitchFor (200.0f), late = pitchFor (5000.0f);
    auto& cutoff = rig.source (2, 1, [&] (std::int64_t k) { return k < 256 ? early : late; });
    rig.source (3, 2, [] (std::int64_t) { return 0.3f; });
    rig.record (0, 0);
    rig.render (256); // the cutoff buffer now holds the early pitch throughout
    // From here on only the first sample of the cutoff buffer counts; that sample is k = 256, the
    // late pitch, while the rest of the buffer still holds the early one.
    cutoff.flags = Flags::Static;
    rig.render (256);
    EXPECT_EQ (rig.unit<UGDLFilter>().getSmoothedCutoff(), late);
}

TEST (UGDLFilter, LowPassAndHighPassSeparateLowFromHighTones)
{
    const double rate = 48000.0;
    struct Case
    {
        filtertype::Type type;
        double hz;
    };
    // Renders a 2000 Hz cutoff at resonance 0.3 for 8192 samples in 512-sample blocks and measures
    // only the second half, after the filter has settled.
    auto level = [&] (filtertype::Type type, double hz) {
        Rig rig (kDLFilter);
        rig.source (1, 0, [&] (std::int64_t k) { return sine (hz, rate, k); });
        rig.constant (2, 1, pitchFor (2000.0f));
        rig.constant (3, 2, 0.3f);
        rig.record (0, 0);
        rig.send (event::setFilterType (type));
        rig.renderBlocks (8192, 512);
        return rms (rig.recorded (0), 4096, 8192);
    };
    // A factor of 20 is about 26 dB between the passed and the blocked tone.
    EXPECT_GT (level (filtertype::LowPass, 200.0), 20.0 * level (filtertype::LowPass, 15000.0));
    EXPECT_GT (level (filtertype::HighPass, 15000.0), 20.0 * level (filtertype::HighPass, 200.0));
    const double band = level (filtertype::BandPass, 2000.0);
    // The band-pass is checked with a looser factor of 5 on both sides of the centre.
    EXPECT_GT (band, 5.0 * level (filtertype::BandPass, 100.0));
    EXPECT_GT (band, 5.0 * level (filtertype::BandPass, 20000.0));
}

TEST (UGDLFilter, KeepsRingingOnSilenceForTwoSubBlocksThenGoesNull)
{
    Rig rig (kDLFilter);
    // An impulse every 7 samples keeps the resonant filter ringing when the input stops.
    auto& in = rig.source (1, 0, [] (std::int64_t k) { return k % 7 == 0 ? 1.0f : 0.0f; });
    rig.constant (2, 1, pitchFor (1000.0f));
    rig.constant (3, 2, 0.5f);
    rig.record (0, 0);
    rig.render (256);
    // Four 256-sample blocks of null input follow.
    in.flags = Flags::Null;
    rig.renderBlocks (256 * 4, 256);
    in.flags = Flags::Plain;
    rig.render (256);
    const auto& blocks = rig.recorder().subBlocks;
    // One live block, four silent ones and one live again make 6 sub-blocks.
    ASSERT_EQ (blocks.size(), 6u);
    // The first two silent blocks still render the decaying tail; only the next two are null, and
    // the plain input revives the output.
    const bool expectNull[] = { false, false, false, true, true, false };
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        EXPECT_EQ (blocks[b].flags[0].isNull, expectNull[b]) << b;
        EXPECT_EQ (blocks[b].flags[0].isVolatile, ! expectNull[b]) << b;
    }
    // The ringing goes on in the silent sub-blocks that still render.
    EXPECT_GT (rms (rig.recorded (0), 256, 768), 1e-4);
}

TEST (UGDLFilter, TypeEventOutsideTheThreeKeepsTheRouting)
{
    auto run = [] (std::vector<filtertype::Type> types) {
        Rig rig (kDLFilter);
        rig.source (1, 0, [] (std::int64_t k) { return sine (3000.0, 48000.0, k); });
        rig.constant (2, 1, pitchFor (2000.0f));
        rig.constant (3, 2, 0.4f);
        rig.record (0, 0);
        for (auto t : types)
            rig.send (event::setFilterType (t));
        rig.render (512);
        return rig.recorded (0);
    };
    // Notch is not one of the DL filter's three types, so the output must equal, sample for
    // sample, a run that only asked for high-pass.
    EXPECT_EQ (run ({ filtertype::HighPass, filtertype::Notch }), run ({ filtertype::HighPass }));
}

TEST (UGDLFilter, StateThatRanAwayIsRepairedAtTheNextBlock)
{
    Rig rig (kDLFilter);
    // A single NaN input at sample 10 drives the filter state to NaN.
    rig.source (1, 0, [] (std::int64_t k) { return k == 10 ? NAN : 0.5f; });
    rig.constant (2, 1, pitchFor (1000.0f));
    rig.constant (3, 2, 0.5f);
    rig.record (0, 0);
    rig.render (64);
    // The bad state lasts to the end of the first block.
    EXPECT_TRUE (std::isnan (rig.recorded (0)[63]));
    rig.render (64);
    // From the next block on, every sample is finite again.
    for (size_t i = 64; i < 128; ++i)
        ASSERT_TRUE (std::isfinite (rig.recorded (0)[i])) << i;
}

TEST (UGDLFilter, StaticAudioInputInZModeGivesZeros)
{
    // The zero output must hold whether the audio input is unconnected or a constant.
    for (const bool connected : { false, true })
    {
        Rig rig (kDLFilter);
        if (connected)
            rig.constant (1, 0, 0.7f);
        rig.constant (2, 1, pitchFor (1000.0f));
        rig.feedback (0, 2); // resonance from its own output: Z mode
        rig.record (0, 0);
        rig.render (300);
        // Exact zeros, not just small values, for all 300 samples.
        for (float v : rig.recorded (0))
            ASSERT_EQ (v, 0.0f);
    }
}

TEST (UGDLFilter, CutoffGlideClosesLargeDistancesProportionally)
{
    Rig rig (kDLFilter);
    rig.source (1, 0, [] (std::int64_t) { return 0.1f; });
    rig.constant (2, 1, 12.0f, Flags::Volatile);
    rig.constant (3, 2, 0.5f, Flags::Volatile);
    rig.record (0, 0);
    auto& filter = rig.unit<UGDLFilter>();
    rig.render (1);
    // The glide starts at 0, so the first step is 0.0085 * 12 = 0.102.
    EXPECT_NEAR (filter.getSmoothedCutoff(), 0.102f, 1e-6f);
    float previous = filter.getSmoothedCutoff();
    // 0.85 % of the remaining distance per step while it is 1 or more ...
    while (12.0f - previous >= 1.0f)
    {
        rig.render (1);
        const float s = filter.getSmoothedCutoff();
        // Each step is 0.85 % of the distance left; from 0.102 the next step is 0.0085 * 11.898,
        // about 0.101.
        ASSERT_NEAR (s - previous, 0.0085f * (12.0f - previous), 1e-5f);
        previous = s;
    }
    // ... then a fixed 0.0085 per step.
    rig.render (1);
    // Once less than 1 is left, the step no longer shrinks with the distance.
    EXPECT_NEAR (filter.getSmoothedCutoff() - previous, 0.0085f, 1e-5f);
}

TEST (UGGenFilter, HighPassBlocksDcDownToTheOffsetFixedPoint)
{
    const float rate = 48000.0f;
    const float hz = 200.0f;
    Rig rig (kGenFilter, rate);
    rig.source (1, 0, [] (std::int64_t) { return 0.8f; });
    rig.constant (2, 1, pitchFor (hz));
    rig.record (0, 0);
    rig.send (event::setFilterType (filtertype::HighPass));
    rig.renderBlocks (48000, 512);
    // Uses the tuner's frequency for the pitch, so the expectation matches what the unit receives
    // rather than exactly 200 Hz.
    const double omega = 2.0 * kPi * Tuner_Standard().getFreq (pitchFor (hz));
    const double K = 2.0 * rate;
    // The output does not settle at 0: the expected value is the fixed point of an offset of 1e-8,
    // e.g. about 3.9e-7 with omega near 1257 and K = 96000.
    EXPECT_NEAR (rig.recorded (0).back(), 1e-8 * (K + omega) / (2.0 * omega), 1e-7);
    // The first sample from rest is 0.8 K / (K + omega), about 0.79 for these numbers.
    EXPECT_NEAR (rig.recorded (0)[0], 0.8f * K / (K + omega), 1e-4);
}

TEST (UGGenFilter, LowPassPassesDcAndDampsHighTones)
{
    Rig rig (kGenFilter);
    rig.source (1, 0, [] (std::int64_t) { return 0.5f; });
    rig.constant (2, 1, pitchFor (500.0f));
    rig.record (0, 0);
    rig.renderBlocks (4800, 480);
    // After 4800 samples the DC level passes within 1e-4.
    EXPECT_NEAR (rig.recorded (0).back(), 0.5f, 1e-4f);

    Rig high (kGenFilter);
    high.source (1, 0, [] (std::int64_t k) { return sine (12000.0, 48000.0, k); });
    high.constant (2, 1, pitchFor (500.0f));
    high.record (0, 0);
    high.renderBlocks (4800, 480);
    // The unfiltered sine would have an rms of about 0.707; over the second half it must fall
    // below 0.05.
    EXPECT_LT (rms (high.recorded (0), 2400, 4800), 0.05);
}

TEST (UGGenFilter, NotchAtAQuarterOfTheRateRemovesThatSine)
{
    const float rate = 44100.0f;
    // Level of a sine at hz through a notch of radius 1 at a quarter of the rate.
    auto throughNotch = [rate] (double hz, float* coefficients) {
        Rig rig (kGenFilter, rate);
        rig.source (1, 0, [&] (std::int64_t k) { return sine (hz, rate, k); });
        // A cutoff of rate / 4 is 11025 Hz; input 2 set to 1 gives the notch radius 1.
        rig.constant (2, 1, pitchFor (rate / 4.0f));
        rig.constant (3, 2, 1.0f);
        rig.record (0, 0);
        rig.send (event::setFilterType (filtertype::Notch));
        rig.renderBlocks (4410, 441);
        auto& notch = rig.unit<UGGenFilter>();
        coefficients[0] = notch.getB0();
        coefficients[1] = notch.getB1();
        coefficients[2] = notch.getB2();
        // Starts at sample 4 so the onset, before the delayed taps hold input, is left out.
        return rms (rig.recorded (0), 4, 4410);
    };
    float b[3];
    EXPECT_LT (throughNotch (rate / 4.0, b), 1e-3);
    EXPECT_NEAR (b[0], 0.5f, 1e-6f);
    // b0 and b2 are 0.5 and b1 only near zero, within 1e-4.
    EXPECT_NEAR (b[1], 0.0f, 1e-4f);
    EXPECT_NEAR (b[2], 0.5f, 1e-6f);
    // A tone an octave lower passes.
    EXPECT_GT (throughNotch (rate / 8.0, b), 0.4);
}

TEST (UGGenFilter, TypeEventClearsTheStateAtOnce)
{
    Rig rig (kGenFilter);
    rig.source (1, 0, [] (std::int64_t) { return 1.0f; });
    rig.constant (2, 1, pitchFor (100.0f));
    rig.record (0, 0);
    // With no type event, 2000 samples of DC 1 through the 100 Hz filter bring the output above
    // 0.5.
    rig.render (2000);
    ASSERT_GT (rig.recorded (0).back(), 0.5f);
    // Asks again for the low-pass it already is; the state is still cleared.
    rig.send (event::setFilterType (filtertype::LowPass));
    rig.render (1);
    // From silence: the first output of a low-pass is (x + 0) b0 only.
    EXPECT_LT (rig.recorded (0).back(), 0.05f);
}
} // namespace
