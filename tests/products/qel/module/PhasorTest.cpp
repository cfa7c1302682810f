#include "GraphHarness.h"
#include "module/UGPhasorTempo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace qeltest;

namespace
{
constexpr int kUnit = 5;

// Distance of two phases on the circle.
double phaseDistance (double a, double b)
{
    const double d = std::fabs (a - b);
    return std::fmin (d, 1.0 - d);
}

Graph tempoGraph (float rate = 48000.0f)
{
    Graph g (rate);
    g.add (type::PhasorTempo, kUnit);
    g.add (type::Copy, 6);
    g.connect (kPost, kUnit, 1, 6, 0);
    g.output (0, kUnit);
    g.output (1, 6);
    return g;
}

TEST (PhasorTempo, DefaultsAdvanceOneQuarterPerPeriod)
{
    auto g = tempoGraph();
    const auto out = g.renderBoth (64);
    EXPECT_EQ (g.flags (kUnit, 0), kVolatileFlags);
    EXPECT_EQ (g.flags (kUnit, 1), kStaticFlags);
    for (int k = 0; k < 64; ++k)
    {
        EXPECT_EQ (out[1][(size_t) k], (float) (1.0 / 24000.0));
        EXPECT_EQ (out[0][(size_t) k], (float) (k / 24000.0));
    }
}

TEST (PhasorTempo, IncrementIsCappedAtHalfASample)
{
    auto g = tempoGraph();
    g.send (event::setDenominator (100000).toPost (kUnit));
    const auto out = g.renderBoth (4);
    EXPECT_EQ (out[1][0], 0.5f);
    EXPECT_EQ (out[0], (std::vector<float> { 0.0f, 0.5f, 0.0f, 0.5f }));
}

TEST (PhasorTempo, FollowsTheSongPositionWhenPlaybackStarts)
{
    struct Case
    {
        const char* name;
        int syncMode;
        double firstPpq; // song position while stopped, before playback starts
        double ppq;
        float expectedFirst;
    };
    const double drift = 64.0 / 96000.0; // 64 samples at a period of 4 quarters
    const std::vector<Case> cases {
        { "mode 0 jumps to 6.5 quarters of 4", 0, 0.0, 6.5, 0.625f },
        { "mode 1 jumps to 6.5 quarters of 4", 1, 0.0, 6.5, 0.625f },
        { "mode 1 within 1/32 keeps its phase", 1, 6.5, 6.5, (float) (0.625 + drift) },
        { "mode 0 within 1/32 without pending resync keeps its phase", 0, 6.5, 6.5, (float) (0.625 + drift) },
        { "pre-roll gives phase 0", 0, 2.0, -3.0, 0.0f },
    };
    for (const auto& c : cases)
    {
        auto g = tempoGraph();
        g.send (event::setNumerator (1).toPost (kUnit));
        g.send (event::setDenominator (1).toPost (kUnit));
        if (c.syncMode == 1)
            g.send (event::setSyncMode (1).toPost (kUnit));
        g.renderer.setPPQPosition (c.firstPpq);
        g.render (64); // stopped: the pending resync takes the phase from the position
        g.renderer.setPPQPosition (c.ppq);
        g.renderer.setPlayStatus (true, false);
        const auto out = g.render (64);
        EXPECT_NEAR (out[0], c.expectedFirst, 1e-6f) << c.name;
    }
}

TEST (PhasorTempo, NumeratorEventResyncsAtItsOffset)
{
    auto g = tempoGraph();
    g.renderer.setPlayStatus (true, false);
    g.send (event::setNumerator (2).toPost (kUnit).at (128));
    const auto out = g.render (256);
    EXPECT_EQ (out[127], (float) (127 / 24000.0));
    // 128 samples at 120 BPM are 128 / 24000 quarters, of a period of 2 quarters.
    EXPECT_NEAR (out[128], 128.0 / 48000.0, 1e-7);
    EXPECT_NEAR (out[129] - out[128], 1.0 / 48000.0, 1e-7);
}

TEST (PhasorTempo, SyncModeOneCorrectsDriftWhilePlaying)
{
    auto g = tempoGraph();
    g.send (event::setSyncMode (1).toPost (kUnit));
    g.renderer.setPlayStatus (true, false);
    g.render (64);
    // The host jumps by half a quarter (half a period): corrected at the next block.
    g.renderer.setPPQPosition (10.5);
    EXPECT_NEAR (g.render (64)[0], 0.5f, 1e-6f);
    // Mode 0 does not follow a jump while playing.
    auto h = tempoGraph();
    h.renderer.setPlayStatus (true, false);
    h.render (64);
    h.renderer.setPPQPosition (10.5);
    EXPECT_NEAR (h.render (64)[0], 64.0f / 24000.0f, 1e-6f);
}

// The tempo phase advances by runs inside a binade; every phase must be the
// one of adding the increment sample by sample, bit for bit, whatever the
// block lengths: increments of real tempos, one halfway between two units of
// the upper binades, ones below half a unit, the largest; starts at 0, near
// a binade's top, just below 1, on an odd multiple of the unit.
TEST (PhasorTempo, AdvanceMatchesOneAdditionPerSample)
{
    const double increments[] = { 1.0 / (4.0 * 22050.0), 120.0 / 60.0 / 48000.0 / 3.0, 1.0 / 7.0, 0.5,
                                  3.0 * std::ldexp (1.0, -54), std::ldexp (1.0, -60), 1e-9 + std::ldexp (1.0, -40) };
    // 0.75 + 2^-53: an odd multiple of its unit, where a halfway increment rounds
    // up once and down after.
    // Far below 2^-53 the unit of p's binade is tiny: 1e-290 and 2^-899
    // sit on both sides of where the runs start.
    const double starts[] = { 0.0,        0.4999999999, std::nextafter (1.0, 0.0), 1e-7, 0.123456789, 0.75 + std::ldexp (1.0, -53),
                              1e-290,     std::ldexp (1.0, -899) };
    for (double increment : increments)
        for (double start : starts)
            for (int block : { 256, 37, 1 })
            {
                double expectedPhase = start, phase = start;
                std::vector<float> out ((std::size_t) block);
                for (int done = 0; done < 20000; done += block)
                {
                    UGPhasorTempo::advance (phase, increment, out.data(), block);
                    for (int k = 0; k < block; ++k)
                    {
                        const float expected = (float) expectedPhase;
                        ASSERT_EQ (std::memcmp (&expected, &out[(std::size_t) k], sizeof expected), 0)
                            << "increment " << increment << ", start " << start << ", block " << block << ", at " << done + k;
                        expectedPhase += increment;
                        if (expectedPhase >= 1.0)
                            expectedPhase -= 1.0;
                    }
                    ASSERT_EQ (std::memcmp (&expectedPhase, &phase, sizeof phase), 0) << increment << " " << start << " " << block;
                }
            }
}

TEST (PhasorHz, StaticFrequencyRunsAndWraps)
{
    for (float frequency : { 1000.0f, -1000.0f, 12345.0f, 30000.0f })
    {
        Graph g;
        g.add (type::PhasorHz, kUnit);
        g.addConstant (6, frequency);
        g.connect (6, kUnit, 0);
        g.add (type::Copy, 7);
        g.connect (kPost, kUnit, 1, 7, 0);
        g.output (0, kUnit);
        g.output (1, 7);
        const float increment = std::fmin (std::fabs (frequency / 48000.0f), 0.5f);
        double expected = 0.0;
        for (int block = 0; block < 3; ++block)
        {
            const auto out = g.renderBoth (200);
            EXPECT_EQ (g.flags (kUnit, 1), kStaticFlags);
            EXPECT_EQ (g.flags (kUnit, 0), kVolatileFlags);
            for (int k = 0; k < 200; ++k)
            {
                ASSERT_LT (phaseDistance (out[0][(size_t) k], expected), 1e-4) << frequency << " block " << block << " at " << k;
                ASSERT_LT (out[0][(size_t) k], 1.0f);
                ASSERT_FLOAT_EQ (out[1][(size_t) k], increment);
                expected = std::fmod (expected + increment, 1.0);
            }
        }
    }
}

TEST (PhasorHz, IncrementChangesOnlyBeyondTheThreshold)
{
    Graph g;
    g.add (type::PhasorHz, kUnit);
    g.connect (kPre, kHostIn0, 0, kUnit, 0);
    g.add (type::Copy, 7);
    g.connect (kPost, kUnit, 1, 7, 0);
    g.output (0, 7);
    const auto out = g.render (3, { 480.0f, 480.00003f, 960.0f });
    EXPECT_FLOAT_EQ (out[0], 480.0f / 48000.0f);
    EXPECT_EQ (out[1], out[0]);
    EXPECT_FLOAT_EQ (out[2], 960.0f / 48000.0f);

    // After a rate change the next sample recomputes, unless it lies within
    // the threshold of -100.
    Graph h;
    h.add (type::PhasorHz, kUnit);
    h.connect (kPre, kHostIn0, 0, kUnit, 0);
    h.output (0, kUnit);
    EXPECT_EQ (h.render (3, std::vector<float> (3, -100.0f)), std::vector<float> (3, 0.0f));
}

TEST (PhasorHz, FeedbackRun)
{
    Graph g;
    g.addWithFeedback (type::PhasorHz, kUnit, 0, kPre, kHostIn0);
    g.output (0, kUnit);
    const auto out = g.render (100, std::vector<float> (100, 4800.0f));
    ASSERT_TRUE (g.module (kUnit)->isZMode());
    for (int k = 0; k < 100; ++k)
        ASSERT_LT (phaseDistance (out[(size_t) k], std::fmod (k * 0.1, 1.0)), 1e-4) << k;
}

TEST (PhasorTuned, RunsAtTheTunersFrequencyAndSyncs)
{
    Graph g;
    g.add (type::PhasorTuned, kUnit);
    g.addConstant (6, 5.0f / 64.0f); // note 69: 440 Hz
    g.connect (6, kUnit, 0);
    g.add (type::PhasorHz, 7);
    g.addConstant (8, 1000.0f);
    g.connect (8, 7, 0);
    g.add (type::Copy, 9);
    g.connect (kPost, kUnit, 1, 9, 0);
    g.output (0, kUnit);
    g.output (1, 9);
    // Without sync: starts at 0.5 and advances by 440 / 48000.
    auto out = g.renderBoth (64);
    const float increment = 440.0f / 48000.0f;
    EXPECT_FLOAT_EQ (out[1][0], increment);
    EXPECT_EQ (out[0][0], 0.5f);
    EXPECT_NEAR (out[0][10], 0.5f + 10 * increment, 1e-5f);

    // Synced to a 1000 Hz phasor: each time it wraps, the phase takes its value.
    g.connect (kPost, 7, 0, kUnit, 1);
    g.add (type::Copy, 10);
    g.connect (kPost, 7, 0, 10, 0);
    g.output (1, 10);
    out = g.renderBoth (256);
    int wraps = 0;
    for (int k = 1; k < 256; ++k)
        if (out[1][(size_t) k] < out[1][(size_t) k - 1])
        {
            ASSERT_EQ (out[0][(size_t) k], out[1][(size_t) k]) << k;
            ++wraps;
        }
    EXPECT_GE (wraps, 4);
}
} // namespace

namespace
{
// A tuned phasor whose pitch or sync input lies on a feedback cycle runs
// sample by sample and gives what the same graph gives per block.
TEST (PhasorTuned, FeedbackRunMatchesBlockRun)
{
    const std::vector<float> pitch (128, 5.0f / 64.0f);
    std::vector<float> sync (128);
    for (int k = 0; k < 128; ++k)
        sync[(size_t) k] = (float) std::fmod (k * 0.03, 1.0);
    for (int feedbackInput : { 0, 1 })
    {
        Graph block;
        block.add (type::PhasorTuned, kUnit);
        block.connect (kPre, kHostIn0, 0, kUnit, 0);
        block.connect (kPre, kHostIn1, 0, kUnit, 1);
        block.output (0, kUnit);

        Graph z;
        z.addWithFeedback (type::PhasorTuned, kUnit, feedbackInput, kPre, feedbackInput == 0 ? kHostIn0 : kHostIn1);
        z.connect (kPre, feedbackInput == 0 ? kHostIn1 : kHostIn0, 0, kUnit, 1 - feedbackInput);
        z.output (0, kUnit);
        for (int round = 0; round < 2; ++round)
        {
            const auto expected = block.render (128, pitch, sync);
            const auto out = z.render (128, pitch, sync);
            ASSERT_TRUE (z.module (kUnit)->isZMode());
            for (int k = 0; k < 128; ++k)
                ASSERT_NEAR (out[(size_t) k], expected[(size_t) k], 1e-5f) << feedbackInput << " at " << k;
        }
    }
}
} // namespace
