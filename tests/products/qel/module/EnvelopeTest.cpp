/*
 * Tests the ADSR envelope and the fade-in and fade-out gates through the unit test rig, checking
 * recorded samples, per-sub-block flags and the reported stage or gain. Events are sent between
 * renders, and each render appends to the recording. Later checks therefore index past the earlier
 * samples, as in out[1024 + 479].
 */
#include "UnitTestKit.h"

#include "module/UGADSR.h"
#include "module/UGFadeIn.h"
#include "module/UGFadeOut.h"

#include <gtest/gtest.h>

namespace
{
using namespace unittest;
constexpr int kADSR = 2;
constexpr int kFadeIn = 3;
constexpr int kFadeOut = 4;

// Records output 0 and sends all four stage settings before the first render, so each test starts
// from the given envelope.
struct AdsrRig : Rig
{
    AdsrRig (float attack, float decay, float sustain, float release) : Rig (kADSR)
    {
        record (0, 0);
        send (event::setAttack (attack));
        send (event::setDecay (decay));
        send (event::setSustain (sustain));
        send (event::setRelease (release));
    }
    const UGADSR& adsr() { return unit<UGADSR>(); }
    const std::vector<float>& out() { return recorded (0); }
    // Flags recorded for channel 0 in the given sub-block.
    const Recorder::InputFlags& flags (size_t subBlock) { return recorder().subBlocks[subBlock].flags[0]; }
};

TEST (UGADSR, AttackLastsExactlyItsLengthAcrossSubBlocks)
{
    // The 10 ms attack gives 480 rising samples, 48 per ms at the rig's rate; the same rate gives
    // the 480-sample release and the 1200-sample slew in later tests.
    AdsrRig rig (10.0f, 200.0f, 0.5f, 50.0f);
    rig.send (event::setGate (true));
    rig.render (512);
    const auto& out = rig.out();
    // 480 rising samples (256 + 224), then the decay falls towards 0.5.
    for (size_t i = 1; i < 480; ++i)
        ASSERT_GT (out[i], out[i - 1]) << i;
    EXPECT_GT (out[479], 0.95f);
    for (size_t i = 480; i < 512; ++i)
        ASSERT_LT (out[i], out[i - 1]) << i;
    EXPECT_EQ (rig.adsr().getStage(), UGADSR::Decay);
    // The attack starts slowly: the square of an exponential approach.
    EXPECT_LT (out[0], 0.001f);
}

TEST (UGADSR, GateOffAtLevelZeroGoesStraightToOff)
{
    AdsrRig rig (10.0f, 10.0f, 0.5f, 100.0f);
    rig.send (event::setGate (true));
    // The gate-off arrives before any sample has raised the level, so the whole first sub-block is
    // null.
    rig.send (event::setGate (false));
    rig.render (256);
    EXPECT_EQ (rig.adsr().getStage(), UGADSR::Off);
    EXPECT_TRUE (rig.flags (0).isNull);
}

TEST (UGADSR, ReleaseFallsToZeroThenOff)
{
    AdsrRig rig (1.0f, 1.0f, 0.8f, 10.0f);
    rig.send (event::setGate (true));
    // With 1 ms attack and decay, 1024 samples are enough to settle in Sustain at 0.8.
    rig.render (1024);
    ASSERT_EQ (rig.adsr().getStage(), UGADSR::Sustain);
    rig.send (event::setGate (false));
    rig.render (512); // 480 release samples, then zeros
    EXPECT_EQ (rig.adsr().getStage(), UGADSR::Off);
    const auto& out = rig.out();
    EXPECT_LT (out[1024 + 479], 0.01f);
    // The first sample after the release is exactly zero, not merely small.
    EXPECT_EQ (out[1024 + 480], 0.0f);
    rig.render (256);
    // A further render after Off flags its sub-block null.
    EXPECT_TRUE (rig.recorder().subBlocks.back().flags[0].isNull);
}

TEST (UGADSR, LegatoRestartsTheAttackOnlyAfterAGateOff)
{
    AdsrRig rig (5.0f, 5.0f, 0.6f, 5.0f);
    rig.send (event::setLegato (true));
    rig.send (event::setGate (true));
    rig.render (1024);
    ASSERT_EQ (rig.adsr().getStage(), UGADSR::Sustain);
    rig.send (event::setGate (true));
    rig.render (16);
    // In legato, a gate-on while the gate is still on keeps the Sustain stage.
    EXPECT_EQ (rig.adsr().getStage(), UGADSR::Sustain);
    rig.send (event::setGate (false));
    // 16 samples is far short of the 5 ms release, so the next gate-on comes mid-release and still
    // restarts the attack.
    rig.render (16);
    rig.send (event::setGate (true));
    rig.render (16);
    EXPECT_EQ (rig.adsr().getStage(), UGADSR::Attack);

    // Without legato every gate-on restarts the attack.
    AdsrRig plain (5.0f, 5.0f, 0.6f, 5.0f);
    plain.send (event::setGate (true));
    plain.render (1024);
    plain.send (event::setGate (true));
    plain.render (16);
    EXPECT_EQ (plain.adsr().getStage(), UGADSR::Attack);
}

TEST (UGADSR, SustainChangeSlewsOverTheSlewLength)
{
    AdsrRig rig (1.0f, 1.0f, 0.8f, 10.0f);
    rig.send (event::setGate (true));
    rig.render (1024);
    ASSERT_EQ (rig.adsr().getStage(), UGADSR::Sustain);
    // Sub-block 3 (samples 768 to 1023) is flagged static once the level holds at sustain.
    EXPECT_TRUE (rig.flags (3).isStatic);
    rig.send (event::setSustain (0.5f));
    rig.render (1280); // 1200 slew samples, 80 at 0.5
    const auto& out = rig.out();
    // Halfway through the slew the level is still above the new sustain; it ends within 0.01 of it
    // and then holds exactly 0.5.
    EXPECT_GT (out[1024 + 600], 0.5f);
    EXPECT_GE (out[1024 + 1199], 0.5f);
    EXPECT_LT (out[1024 + 1199], 0.51f);
    for (size_t i = 1024 + 1200; i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.5f) << i;
    rig.render (256);
    EXPECT_TRUE (rig.recorder().subBlocks.back().flags[0].isStatic);
    EXPECT_EQ (rig.out().back(), 0.5f);

    // A sustain of zero makes the held output null rather than static.
    rig.send (event::setSustain (0.0f));
    rig.render (256);
    EXPECT_TRUE (rig.recorder().subBlocks.back().flags[0].isNull);
}

TEST (UGADSR, StartAtZeroRestartsFromSilence)
{
    for (const bool startAtZero : { false, true })
    {
        AdsrRig rig (10.0f, 10.0f, 0.9f, 100.0f);
        rig.send (event::setStartAtZero (startAtZero));
        rig.send (event::setGate (true));
        // After 2048 samples the envelope holds near 0.9; a one-sample retrigger shows whether the
        // new attack starts from silence or from that level.
        rig.render (2048);
        rig.send (event::setGate (true));
        rig.render (1);
        if (startAtZero)
            EXPECT_LT (rig.out().back(), 0.01f);
        else
            EXPECT_GT (rig.out().back(), 0.85f);
    }
}

TEST (UGFadeIn, OpensOverTheFadeTimeThenPassesTheInput)
{
    Rig rig (kFadeIn, 44100.0f);
    rig.constant (1, 0, 0.5f);
    rig.record (0, 0);
    rig.render (256);
    // Before any gate, the fade-in outputs null.
    EXPECT_TRUE (rig.recorder().subBlocks[0].flags[0].isNull);
    rig.send (event::setGate (true));
    rig.render (1024);
    // At 44100 Hz the gain rises by 1/661.5 per sample from the first sample. Sample 660 has gain
    // 661/661.5, just under 1; sample 661 would pass 1, so it is held at full gain.
    const auto& out = rig.recorded (0);
    // Increment 1 / 661.5: the 662nd sample is at full gain.
    EXPECT_LT (out[256 + 660], 0.5f);
    EXPECT_EQ (out[256 + 661], 0.5f);
    EXPECT_NEAR (out[256], 0.5f / 661.5f, 1e-6f);
    for (size_t i = 256 + 661; i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.5f);
}

TEST (UGFadeIn, FadeTimeZeroOpensInOneSample)
{
    Rig rig (kFadeIn);
    rig.constant (1, 0, 0.25f);
    rig.record (0, 0);
    rig.send (event::setAttack (0.0f));
    rig.send (event::setGate (true));
    rig.render (4);
    EXPECT_EQ (rig.recorded (0), std::vector<float> (4, 0.25f));
}

TEST (UGFadeOut, NullUntilOpenedAndClosesFromTheGainItHas)
{
    Rig rig (kFadeOut, 44100.0f);
    rig.constant (1, 0, 1.0f);
    rig.record (0, 0);
    rig.send (event::setRelease (1.0f)); // 44.1 samples
    rig.render (64);
    EXPECT_TRUE (rig.recorder().subBlocks[0].flags[0].isNull);

    rig.send (event::setGate (true));
    rig.render (64);
    rig.send (event::setGate (false));
    rig.render (64);
    const auto& out = rig.recorded (0);
    EXPECT_EQ (out[64], 1.0f);
    // The gain falls by 1/44.1 per sample, starting with the first sample after gate-off. By
    // sample 44 it would drop below zero, so both output and gain are 0.
    EXPECT_NEAR (out[128], 1.0f - 1.0f / 44.1f, 1e-5f);
    EXPECT_EQ (out[128 + 44], 0.0f);
    EXPECT_EQ (rig.unit<UGFadeOut>().getGain(), 0.0f);

    // Open again: full level whatever the gain; the next gate-off closes at once.
    rig.send (event::setGate (true));
    rig.render (64);
    EXPECT_EQ (rig.recorded (0).back(), 1.0f);
    rig.send (event::setGate (false));
    rig.render (64);
    EXPECT_TRUE (rig.recorder().subBlocks.back().flags[0].isNull);
}

TEST (UGFadeOut, FadeTimeZeroClosesInOneSample)
{
    Rig rig (kFadeOut);
    rig.constant (1, 0, 1.0f);
    rig.record (0, 0);
    rig.send (event::setRelease (0.0f));
    rig.send (event::setGate (true));
    rig.render (4);
    rig.send (event::setGate (false));
    rig.render (4);
    const std::vector<float> expected { 1, 1, 1, 1, 0, 0, 0, 0 };
    // A zero release drops the gain to 0 on the first sample after gate-off.
    EXPECT_EQ (rig.recorded (0), expected);
}
} // namespace
