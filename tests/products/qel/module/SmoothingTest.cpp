/*
 * Tests units that carry state from one sample to the next: the InertiaV glide, the Smoother, the
 * State transport outputs and SampleAndHold. Each test builds a Graph, sends configuration events
 * to a unit with toPost, sets targets with sendValue and renders. It then compares samples with
 * values worked out from the slew times, and checks the flags reported after each block. In the
 * default Graph, 100 ms corresponds to 4800 samples, and the expected sample counts below follow
 * from that.
 */
#include "GraphHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qeltest;

namespace
{
constexpr int kUnit = 5;

// Renders `total` samples in host blocks of 256 and returns them.
std::vector<float> renderLong (Graph& g, int total, std::vector<Flags>* flagsPerBlock = nullptr, int flagsOf = kUnit)
{
    std::vector<float> all;
    while ((int) all.size() < total)
    {
        // The final block is shorter when total is not a multiple of 256.
        const int n = std::min (256, total - (int) all.size());
        const auto block = g.render (n);
        all.insert (all.end(), block.begin(), block.end());
        if (flagsPerBlock)
            flagsPerBlock->push_back (g.flags (flagsOf));
    }
    return all;
}

Graph inertiaGraph()
{
    Graph g;
    g.add (type::InertiaV, kUnit);
    g.output (0, kUnit);
    return g;
}

// A slew-up time of 100 ms gives 4800 samples for the rise from 0 to 1, so each sample adds 1/4800
// and sample 2400 is 0.5. The glide ends near sample 4800, inside block 18, so that block is
// varying and block 19 is static.
TEST (InertiaV, GlidesLinearlyInTheSlewTime)
{
    auto g = inertiaGraph();
    g.render (256); // first run at target 0
    EXPECT_EQ (g.flags (kUnit), kNullFlags);

    g.send (event::setSlewUpTime (100.0f).toPost (kUnit));
    g.sendValue (kUnit, 1.0f);
    std::vector<Flags> flags;
    const auto out = renderLong (g, 5120, &flags);
    EXPECT_EQ (out[0], 0.0f); // the first sample of the glide is the value before
    EXPECT_NEAR (out[1], 1.0f / 4800.0f, 1e-7f);
    EXPECT_NEAR (out[2400], 0.5f, 1e-3f);
    // Finds the first sample at or above 1; the loop needs the glide to finish within the 5120
    // rendered samples.
    int arrival = 0;
    while (out[(size_t) arrival] < 1.0f)
        ++arrival;
    EXPECT_NEAR (arrival, 4800, 1);
    for (size_t k = (size_t) arrival; k < out.size(); ++k)
        ASSERT_EQ (out[k], 1.0f);
    EXPECT_EQ (flags[18], kVaryingFlags); // samples 4608-4863: the glide ends here
    EXPECT_EQ (flags[19], kStaticFlags);
}

// In this mode a slew time covers the whole change, whatever its size. The rise from 0.5 to 1
// takes 10 ms (480 samples) and the fall from 1 to 0 takes 20 ms (960 samples), which ends before
// sample 1000.
TEST (InertiaV, RiseAndFallTimes)
{
    auto g = inertiaGraph();
    g.send (event::setSlewUpTime (10.0f).toPost (kUnit));
    g.send (event::setSlewDownTime (20.0f).toPost (kUnit));
    g.sendValue (kUnit, 0.5f);
    // For up[240] to be 0.75, the output must stand at 0.5 when the change arrives, so a value
    // sent before the first render applies without a glide.
    g.render (64);
    g.sendValue (kUnit, 1.0f);
    auto up = renderLong (g, 1024);
    EXPECT_NEAR (up[240], 0.75f, 1e-4f); // 480 samples for 0.5
    g.sendValue (kUnit, 0.0f);
    auto down = renderLong (g, 1024);
    EXPECT_NEAR (down[480], 0.5f, 1e-4f); // 960 samples for 1
    EXPECT_EQ (down[1000], 0.0f);
    g.render (64);
    EXPECT_EQ (g.flags (kUnit), kNullFlags);
}

// In quadratic mode the 0.5 step takes 120 samples and still moves linearly along the way,
// reaching 0.25 at sample 60 and exactly 0.5 by sample 125.
TEST (InertiaV, QuadraticModeAndResets)
{
    // Mode 1: a change of d takes slew time x d x d ms (10 x 0.25 = 2.5 ms, 120 samples).
    auto g = inertiaGraph();
    g.send (event::setInertiaMode (inertiamode::Quadratic).toPost (kUnit));
    g.send (event::setSlewUpTime (10.0f).toPost (kUnit));
    g.render (16);
    g.sendValue (kUnit, 0.5f);
    auto out = g.render (256);
    EXPECT_NEAR (out[60], 0.25f, 1e-4f);
    EXPECT_EQ (out[125], 0.5f);

    // A reset jumps to the target with start at target, and leaves a glide
    // running without it.
    for (bool startAtTarget : { true, false })
    {
        auto h = inertiaGraph();
        h.send (event::setSlewUpTime (100.0f).toPost (kUnit));
        h.send (event::setStartAtTarget (startAtTarget).toPost (kUnit));
        h.render (16);
        h.sendValue (kUnit, 1.0f);
        h.render (16);
        h.renderer.reset();
        out = h.render (16);
        if (startAtTarget)
            EXPECT_EQ (out, std::vector<float> (16, 1.0f));
        else
            EXPECT_NEAR (out[0], 16.0f / 4800.0f, 1e-6f);
    }
}

TEST (InertiaV, ZeroSlewArrivesOneSampleAfterTheChange)
{
    auto g = inertiaGraph();
    g.send (event::setSlewUpTime (0.0f).toPost (kUnit));
    g.sendValue (kUnit, 0.25f);
    g.render (16);
    // The third argument places the change at sample 5 of the next block.
    g.sendValue (kUnit, 0.75f, 5);
    const auto out = g.render (16);
    EXPECT_EQ (out[4], 0.25f);
    EXPECT_EQ (out[5], 0.25f);
    EXPECT_EQ (out[6], 0.75f);
}

TEST (InertiaV, NullTargetsAndStartAtTarget)
{
    // Targets of 0 and 5e-7 both report null, so a value that small counts as zero.
    for (float target : { 0.0f, 5e-7f })
    {
        auto g = inertiaGraph();
        g.sendValue (kUnit, target);
        g.render (32);
        EXPECT_EQ (g.flags (kUnit), kNullFlags) << target;
    }
    // An event of type 26 alone neither starts nor stops a glide.
    auto g = inertiaGraph();
    g.send (event::setSlewUpTime (10.0f).toPost (kUnit));
    g.sendValue (kUnit, 0.5f);
    g.render (32);
    g.send (event::setStartAtTarget (false).toPost (kUnit));
    g.render (32);
    EXPECT_EQ (g.flags (kUnit), kStaticFlags);
    g.sendValue (kUnit, 1.0f);
    g.render (32);
    // This event arrives in the middle of a 480-sample glide from 0.5 to 1 that began 32 samples
    // earlier, and it leaves the glide running: the output still rises and stays under 1.
    g.send (event::setStartAtTarget (true).toPost (kUnit));
    const auto out = g.render (32);
    EXPECT_EQ (g.flags (kUnit), kVaryingFlags);
    EXPECT_GT (out[31], out[0]);
    EXPECT_LT (out[31], 1.0f);
}

// With a lag of 1, each output equals its input plus 1e-8. With 0.5 on a static 1, the output
// covers half the remaining distance each sample: 0.5, 0.75, 0.875.
TEST (Smoother, LagsAndGoesNull)
{
    Graph g;
    g.add (type::Smoother, kUnit);
    g.connect (kPre, kHostIn0, 0, kUnit, 0);
    g.send (event::setLag (1.0f).toPost (kUnit));
    g.output (0, kUnit);
    const std::vector<float> in { 0.5f, -0.25f, 1.0f, 0.0f };
    const auto out = g.render (4, in);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (out[(size_t) k], in[(size_t) k] + 1e-8f);

    // Coefficient 0.5 on a static input; then a null input with a small last
    // output gives a null output.
    Graph h;
    h.add (type::Smoother, kUnit);
    h.addConstant (6, 1.0f);
    h.connect (6, kUnit, 0);
    h.send (event::setLag (0.5f).toPost (kUnit));
    h.output (0, kUnit);
    const auto lag = h.render (3);
    EXPECT_FLOAT_EQ (lag[0], 0.5f);
    EXPECT_FLOAT_EQ (lag[1], 0.75f);
    EXPECT_FLOAT_EQ (lag[2], 0.875f);
    EXPECT_EQ (h.flags (kUnit), kVaryingFlags);
    h.sendValue (6, 0.0f);
    // One block after the input drops to 0 the output still reports varying; the second block
    // reports null.
    h.render (256);
    EXPECT_EQ (h.flags (kUnit), kVaryingFlags); // still decaying
    h.render (256);
    EXPECT_EQ (h.flags (kUnit), kNullFlags);
}

// The same 0.5 lag on a feedback cycle runs in Z mode; ASSERT_FLOAT_EQ compares within a few ulps
// rather than exactly.
TEST (Smoother, FeedbackRun)
{
    Graph g;
    g.addWithFeedback (type::Smoother, kUnit, 0, kPre, kHostIn0);
    g.send (event::setLag (0.5f).toPost (kUnit));
    g.output (0, kUnit);
    const auto out = g.render (3, { 1.0f, 1.0f, 1.0f });
    ASSERT_TRUE (g.module (kUnit)->isZMode());
    EXPECT_FLOAT_EQ (out[0], 0.5f);
    EXPECT_FLOAT_EQ (out[1], 0.75f);
    EXPECT_FLOAT_EQ (out[2], 0.875f);
}

// State outputs 0 to 4 give the tempo, 15000 divided by the tempo, play and record as 1 or 0, and
// the sample rate. A tempo of 0 is reported as 120, so output 1 is then 125.
TEST (State, TransportSignals)
{
    struct Case
    {
        float tempo;
        bool playing;
        bool recording;
        float expectedTempo;
    };
    for (const auto& c : { Case { 120.0f, true, false, 120.0f }, Case { 0.0f, false, true, 120.0f }, Case { 150.0f, false, false, 150.0f } })
    {
        // The rate given to the Graph is the value output 4 reports.
        Graph g (44100.0f);
        g.add (type::State, kUnit);
        for (int i = 0; i < 5; ++i)
            g.add (type::Copy, 10 + i);
        for (int i = 0; i < 5; ++i)
            g.connect (kPost, kUnit, i, 10 + i, 0);
        g.renderer.setTempo (c.tempo);
        g.renderer.setPlayStatus (c.playing, c.recording);
        std::vector<float> values;
        for (int i = 0; i < 5; ++i)
        {
            // Each output in turn is routed through its Copy to output 0 and read at the last of 8
            // samples, with its flags checked as static.
            g.output (0, 10 + i);
            values.push_back (g.render (8)[7]);
            EXPECT_EQ (g.flags (kUnit, i), kStaticFlags);
        }
        EXPECT_EQ (values[0], c.expectedTempo);
        EXPECT_FLOAT_EQ (values[1], 15000.0f / c.expectedTempo);
        EXPECT_EQ (values[2], c.playing ? 1.0f : 0.0f);
        EXPECT_EQ (values[3], c.recording ? 1.0f : 0.0f);
        EXPECT_EQ (values[4], 44100.0f);
    }
}

// Before any lag event, a tempo change jumps straight to the new value. After one, the output
// moves by the lag each sample: a lag of 0.5 from 120 to 121 gives 120, 120.5, then 121, and a lag
// of 1 from 120 to 130 reaches 130 at sample 10.
TEST (State, GlideOnlyAfterTheFirstLagEvent)
{
    Graph g;
    g.add (type::State, kUnit);
    g.output (0, kUnit);
    g.renderer.setTempo (120.0f);
    g.render (16);
    g.send (event::setLag (0.5f).toPost (kUnit));
    g.renderer.setTempo (121.0f);
    auto out = g.render (16);
    EXPECT_EQ (out[0], 120.0f);
    EXPECT_EQ (out[1], 120.5f);
    for (int k = 2; k < 16; ++k)
        EXPECT_EQ (out[(size_t) k], 121.0f);
    EXPECT_EQ (g.flags (kUnit), kVaryingFlags);
    g.render (16);
    // Once the target is reached, the next block reports static again.
    EXPECT_EQ (g.flags (kUnit), kStaticFlags);

    // Tempo changed before glide was enabled: the slew starts from the value
    // of the last reset (120).
    Graph h;
    h.add (type::State, kUnit);
    h.output (0, kUnit);
    h.renderer.setTempo (120.0f);
    h.render (16);
    h.renderer.setTempo (130.0f);
    EXPECT_EQ (h.render (16)[0], 130.0f);
    h.send (event::setLag (1.0f).toPost (kUnit));
    out = h.render (16);
    EXPECT_EQ (out[0], 120.0f);
    EXPECT_EQ (out[1], 121.0f);
    EXPECT_EQ (out[10], 130.0f);
}

// With the default threshold, the trigger rising from -1 to 1 at samples 1 and 4 takes 20 and 50
// and holds them; the output is 0 before the first crossing.
TEST (SampleAndHold, SamplesOnUpwardCrossings)
{
    Graph g;
    g.add (type::SampleAndHold, kUnit);
    g.connect (kPre, kHostIn0, 0, kUnit, 0);
    g.connect (kPre, kHostIn1, 0, kUnit, 1);
    g.output (0, kUnit);
    const std::vector<float> signal { 10.0f, 20.0f, 30.0f, 40.0f, 50.0f, 60.0f };
    EXPECT_EQ (g.render (6, signal, { -1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f }),
               (std::vector<float> { 0.0f, 20.0f, 20.0f, 20.0f, 50.0f, 50.0f }));
    // Rising exactly to the threshold does not fire; above it does.
    g.sendValue (kUnit, 0.5f);
    // The trigger ended the last block at 1, so -1 is a fall. Going from -1 to 0.5 only reaches
    // the threshold and does not fire; 0.5 to 0.6 crosses it and takes 3.
    EXPECT_EQ (g.render (3, { 1.0f, 2.0f, 3.0f }, { -1.0f, 0.5f, 0.6f }), (std::vector<float> { 50.0f, 50.0f, 3.0f }));
}

// A static trigger of 1 over a threshold of 0.5 does not fire, even from the starting trigger of
// 0, so the output stays 0 and null.
TEST (SampleAndHold, StaticTriggerHolds)
{
    Graph g;
    g.add (type::SampleAndHold, kUnit);
    g.connect (kPre, kHostIn0, 0, kUnit, 0);
    g.addConstant (6, 1.0f);
    g.connect (6, kUnit, 1);
    g.sendValue (kUnit, 0.5f); // previous trigger 0 is below, the static 1 above
    g.output (0, kUnit);
    EXPECT_EQ (g.render (8, ramp (8, 1.0f)), std::vector<float> (8, 0.0f));
    EXPECT_EQ (g.flags (kUnit), kNullFlags);
}

// On a feedback cycle in Z mode, triggers rising at samples 1 and 3 take 2 and 4, and sample 0
// stays 0.
TEST (SampleAndHold, FeedbackRun)
{
    Graph g;
    g.addWithFeedback (type::SampleAndHold, kUnit, 0, kPre, kHostIn0);
    g.connect (kPre, kHostIn1, 0, kUnit, 1);
    g.output (0, kUnit);
    const auto out = g.render (4, { 1.0f, 2.0f, 3.0f, 4.0f }, { -1.0f, 1.0f, -1.0f, 1.0f });
    ASSERT_TRUE (g.module (kUnit)->isZMode());
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_FLOAT_EQ (out[1], 2.0f);
    EXPECT_FLOAT_EQ (out[2], 2.0f);
    EXPECT_FLOAT_EQ (out[3], 4.0f);
}
} // namespace
