// The gate envelope and the balance stage, each run alone in the real
// engine at 44.1 kHz.
#include "processor/CModule_2Balance2.h"
#include "processor/CModule_GateEnvelope.h"
#include "processor/OwnModuleTypes.h"
#include "harness/OneModuleHarness.h"
#include "harness/ScriptedRandom.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace ownmodule;
using Signal = OneModuleHarness::Signal;

namespace
{
struct GateHarness : OneModuleHarness
{
    // Trigger on, every cell as given, depth scale 1, the given depth and slew everywhere.
    GateHarness(int cell, float depth, float slew) : OneModuleHarness(gateEnvelopeType, &CModule_GateEnvelope::create, 1, 1)
    {
        // The module draws its random numbers from the harness's script, so each test chooses
        // every draw and can count how many were used.
        gate().setRandomSource(&script);
        // Unscripted draws get 0.5 from here, so tests that script nothing still run with a fixed
        // value.
        script.otherwise(0.5);
        std::array<int32_t, 32> cells {};
        cells.fill(cell);
        gate().triggerSequence().publish(cells);
        std::array<float, 32> values {};
        values.fill(depth);
        gate().depthSequence().publish(values);
        values.fill(slew);
        gate().slewSequence().publish(values);
        sendFloat(gateDepthScaleEvent, 1.0f);
    }
    CModule_GateEnvelope& gate() { return module<CModule_GateEnvelope>(); }
    // Each pair is (sample index, step index): the trigger signal carries that step at that
    // sample. The method returns only the first output channel.
    Signal steps(std::size_t n, std::initializer_list<std::pair<std::size_t, int>> at) { return run({ triggers(n, at) })[0]; }
    ScriptedRandom script;
};
} // namespace

TEST(GateEnvelope, FallsToTheDepthAtTheStepSlewAndHolds)
{
    // Slew 0.5: b = 0.25, a full swing lasts 500 ms (22050 samples).
    GateHarness h(1, 0.0f, 0.5f);
    const auto out = h.steps(23000, { { 0, 0 } });
    // With b = 0.25 the level moves 1000 / (44100 x 2000 x 0.25) ≈ 4.5e-5 per sample, so a swing
    // from 1 to 0 takes 22050 samples. Sample 0 has already taken one step.
    const float rate = 1000.0f / (44100.0f * 2000.0f * 0.25f);
    EXPECT_FLOAT_EQ(out[0], 1.0f - rate);
    // After 11025 steps of that rate the level is 1 - 0.5 = 0.5.
    EXPECT_NEAR(out[11024], 0.5f, 1e-3f);
    EXPECT_GT(out[22040], 0.0f);
    // Past 22050 samples the level has reached the depth of 0 and stays there.
    EXPECT_EQ(out[22100], 0.0f);
    EXPECT_EQ(out[22999], 0.0f);
    // fire draw, then depth deviation (sign, r), then slew deviation (sign, r)
    EXPECT_EQ(h.script.used, 5);
}

TEST(GateEnvelope, CellsOffNeverMove)
{
    GateHarness h(0, 0.0f, 0.5f);
    const auto out = h.steps(1000, { { 0, 0 }, { 500, 1 } });
    EXPECT_EQ(out[999], 1.0f);
    // Each of the two triggered steps makes one fire draw. With the cell off there are no depth or
    // slew deviation draws.
    EXPECT_EQ(h.script.used, 2) << "only the fire draws";
}

TEST(GateEnvelope, AStepThatDoesNotFireRisesBackToOne)
{
    GateHarness h(1, 0.5f, 0.5f);
    std::array<int32_t, 32> cells {};
    cells[0] = 1; // step 1 off
    h.gate().triggerSequence().publish(cells);
    auto out = h.steps(12000, { { 0, 0 } });
    // Only step 0 fires, so the level falls to the depth of 0.5 in 11025 samples and holds there
    // until sample 11999.
    EXPECT_EQ(out[11999], 0.5f);
    // Rise over (1 x 0.5^2) x 2000 ms from 1 to ... rate 1000 / (2000 x 0.25 x sr).
    out = h.steps(12000, { { 0, 1 } });
    const float rate = 1000.0f / (2000.0f * 0.25f * 44100.0f);
    EXPECT_FLOAT_EQ(out[0], 0.5f + rate);
    EXPECT_NEAR(out[5000], 0.5f + 5001.0f * rate, 1e-3f);
    // Rising 0.5 at the same rate takes 11025 samples, and the level stops at 1.
    EXPECT_EQ(out[11999], 1.0f);

    // A firing step while rising starts a new fall from the current level.
    out = h.steps(100, { { 0, 1 } });
    // Step 1 does not fire, and the level is already at 1.
    EXPECT_FLOAT_EQ(out[0], 1.0f); // open and not firing: nothing changes
    h.steps(12000, { { 0, 0 } });
    out = h.steps(2000, { { 0, 1 }, { 1000, 0 } });
    // Step 1 rises during samples 0 to 999, then step 0 fires at sample 1000 and the level turns
    // downward.
    EXPECT_GT(out[999], out[998]);
    EXPECT_LT(out[1001], out[1000]);
}

TEST(GateEnvelope, SlewZeroMovesByFiveHundredthsPerSample)
{
    GateHarness h(1, 0.0f, 0.0f);
    std::array<int32_t, 32> cells {};
    cells[0] = 1;
    h.gate().triggerSequence().publish(cells);
    auto out = h.steps(30, { { 0, 0 } });
    // At slew 0 the level moves 0.05 per sample, so sample 18 is 1 - 19 x 0.05 = 0.05.
    EXPECT_FLOAT_EQ(out[0], 0.95f);
    EXPECT_NEAR(out[18], 0.05f, 1e-5f);
    EXPECT_EQ(out[21], 0.0f); // the ramp's last sample may pass the target by less than a step
    out = h.steps(30, { { 0, 1 } });
    EXPECT_FLOAT_EQ(out[0], 0.05f);
    EXPECT_NEAR(out[18], 0.95f, 1e-5f);
    EXPECT_EQ(out[21], 1.0f);
}

TEST(GateEnvelope, RateTable)
{
    // (slew after scale, deviation) -> level change per sample.
    const float sr = 44100.0f;
    const struct
    {
        const char* name;
        bool falling;
        float slewScale, slew, randomAmount;
        int sign;
        double r;
        float rate;
    } cases[] = {
        { "fall b = 0.25", true, 1.0f, 0.5f, 0.0f, 1, 0.5, -1000.0f / (sr * 2000.0f * 0.25f) },
        { "fall b above 1 is 2000 ms", true, 4.0f, 1.0f, 0.0f, 1, 0.5, -1000.0f / (sr * 2000.0f) },
        { "fall b below 0", true, 1.0f, 0.1f, 1.0f, -1, 0.5, -0.05f },
        { "rise o = 0.25", false, 1.0f, 0.5f, 0.0f, 1, 0.5, 1000.0f / (2000.0f * 0.25f * sr) },
        { "rise with deviation 7.5 (amount 0.1)", false, 1.0f, 0.5f, 0.1f, 1, 0.9999999,
          1000.0f / (2000.0f * (0.25f + 7.5f) * sr) },
        { "rise o above 1000", false, 2000.0f, 1.0f, 0.0f, 1, 0.5, 1000.0f / (2000000.0f * sr) },
        { "rise o below 0", false, 1.0f, 0.1f, 1.0f, -1, 0.5, 0.05f },
    };
    for (const auto& c : cases)
    {
        // Rising cases use slew 0 here so the fall set up below reaches 0 quickly.
        GateHarness h(1, 0.0f, c.falling ? c.slew : 0.0f);
        if (! c.falling)
        {
            // Twenty samples at 0.05 per sample reach 0 well within these 30.
            h.steps(30, { { 0, 0 } }); // fall at 0.05 per sample, then hold at 0
            // With every cell off, the next step does not fire, so the level rises. The new slew
            // then applies to that rise.
            h.gate().triggerSequence().publish(std::array<int32_t, 32> {});
            std::array<float, 32> slews {};
            slews.fill(c.slew);
            h.gate().slewSequence().publish(slews);
            h.script.uniform(0.5).deviation(c.sign, c.r); // no fire; slew deviation
        }
        else
        {
            h.script.uniform(0.5).deviation(1, 0.0).deviation(c.sign, c.r); // fire; depth, slew deviations
        }
        h.sendFloat(gateSlewScaleEvent, c.slewScale);
        h.sendFloat(gateSlewRandomEvent, c.randomAmount);
        const auto out = h.steps(2, { { 0, 0 } });
        // The change from sample 0 to sample 1 is the per-sample rate. The tolerance is 0.1% of
        // the rate plus a small absolute margin.
        EXPECT_NEAR(out[1] - out[0], c.rate, std::fabs(c.rate) * 1e-3f + 2e-7f) << c.name;
        // The check confirms that the module used exactly the scripted draws, no more and no
        // fewer.
        EXPECT_EQ(h.script.remaining(), 0u) << c.name;
    }
}

TEST(GateEnvelope, TriggerSwitchOffFiresWithTheRandomAmountsProbability)
{
    const struct
    {
        double r;
        float amount;
        bool fires;
    } cases[] = { { 0.0, 0.0f, true }, { 0.1, 0.0f, false }, { 0.3, 0.4f, true }, { 0.5, 0.4f, false } };
    for (const auto& c : cases)
    {
        GateHarness h(1, 0.0f, 0.0f);
        h.sendInt(gateTriggerOnEvent, 0);
        h.sendFloat(gateTriggerRandomEvent, c.amount);
        h.script.uniform(c.r);
        const auto out = h.steps(2, { { 0, 0 } });
        // A step that fires starts a fall, so sample 1 drops below 1.
        EXPECT_EQ(out[1] < 1.0f, c.fires) << c.r << " " << c.amount;
    }
}

TEST(Balance, GainsFollowThePosition)
{
    const struct
    {
        float position, left, right;
    } cases[] = {
        { 0.0f, 1.0f, 1.0f },
        { -1.0f, 1.3333334f, 0.0f },
        { 1.0f, 0.0f, 1.3333334f },
        { 0.5f, 0.5833333f, 1.25f },
        { -0.5f, 1.25f, 0.5833333f },
    };
    for (const auto& c : cases)
    {
        OneModuleHarness h(balanceType, &CModule_2Balance2::create, 3, 2);
        // The inputs are left 0.5, right -2 and the position. The last of the four samples is
        // checked.
        const auto out = h.runConstant(4, { 0.5f, -2.0f, c.position });
        EXPECT_FLOAT_EQ(out[0][3], 0.5f * c.left) << c.position;
        EXPECT_FLOAT_EQ(out[1][3], -2.0f * c.right) << c.position;
    }
}

TEST(Balance, MovingPositionChangesTheGainsPerSample)
{
    OneModuleHarness h(balanceType, &CModule_2Balance2::create, 3, 2);
    // Position -1, 0 and 1 on three consecutive samples. Each sample's gains match the static
    // cases, so the gains follow the position with no smoothing.
    const auto out = h.run({ Signal(3, 1.0f), Signal(3, 1.0f), Signal { -1.0f, 0.0f, 1.0f } });
    EXPECT_FLOAT_EQ(out[0][0], 1.3333334f);
    EXPECT_FLOAT_EQ(out[0][1], 1.0f);
    EXPECT_FLOAT_EQ(out[0][2], 0.0f);
    EXPECT_FLOAT_EQ(out[1][2], 1.3333334f);
}
