/*
 * Drives the mixer unit in a Rig whose sources, constants and feedback feed numbered inputs while
 * a recorder captures output 0. It checks which inputs count as active, the output's null,
 * volatile and static flags, and the summed samples, including across sub-blocks and on a feedback
 * cycle.
 */
#include "UnitTestKit.h"

#include "module/UGMixer.h"

#include <gtest/gtest.h>

namespace
{
using namespace unittest;
constexpr int kMixer = 21;

TEST (UGMixer, SumsTheInputsThatCarrySignal)
{
    struct Case
    {
        const char* name;
        std::vector<int> connected; // inputs fed by source id input + 1
        Flags flags;
        int active;
        bool outputNull;
    };
    // The "all 32" case lists no inputs; its active count of 32 makes the loop below connect every
    // input from 0 to 31.
    const Case cases[] = {
        { "nothing connected", {}, Flags::Plain, 0, true },
        { "inputs 3 and 17", { 3, 17 }, Flags::Plain, 2, false },
        { "static inputs", { 0, 5 }, Flags::Static, 2, false },
        { "null sources drop out", { 1, 2 }, Flags::Null, 0, true },
        { "all 32", {}, Flags::Plain, 32, false },
    };
    for (const auto& c : cases)
    {
        Rig rig (kMixer);
        std::vector<int> inputs = c.connected;
        if (c.active == 32)
            for (int i = 0; i < 32; ++i)
                inputs.push_back (i);
        float expected = 0.0f;
        for (int i : inputs)
        {
            // Input i carries (i + 1) / 64, and k / 1024 on top unless static.
            const float level = (float) (i + 1) / 64.0f;
            if (c.flags == Flags::Static)
                rig.constant (i + 1, i, level);
            else
                rig.source (i + 1, i, [level] (std::int64_t k) { return level + (float) k / 1024.0f; }, c.flags);
            // A null source adds nothing, so expected stays 0 for that case and the output is
            // expected to be null.
            if (c.flags != Flags::Null)
                expected += level;
        }
        rig.record (0, 0);
        rig.render (64);
        EXPECT_EQ (rig.unit<UGMixer>().getActiveCount(), c.active) << c.name;
        const auto& flags = rig.recorder().subBlocks[0].flags[0];
        EXPECT_EQ (flags.isNull, c.outputNull) << c.name;
        EXPECT_TRUE (flags.isVolatile) << c.name; // even over a null output
        if (c.outputNull)
            continue;
        EXPECT_FALSE (flags.isStatic) << c.name;
        // Each non-static input ramps by 1/1024 per sample, so the sum ramps by the input count
        // over 1024; for inputs 3 and 17 the start is 4/64 + 18/64 = 0.34375 and the slope is
        // 2/1024.
        const float perSample = c.flags == Flags::Static ? 0.0f : (float) inputs.size() / 1024.0f;
        for (int k = 0; k < 64; ++k)
            ASSERT_NEAR (rig.recorded (0)[(size_t) k], expected + perSample * (float) k, 1e-5f) << c.name << " " << k;
    }
}

TEST (UGMixer, NullSourceDropsOutForThatSubBlockOnly)
{
    Rig rig (kMixer);
    rig.constant (1, 0, 0.25f);
    auto& second = rig.constant (2, 1, 0.5f);
    rig.record (0, 0);
    rig.render (8);
    // The flags change between renders: the middle block drops the 0.5 input to give 0.25, and the
    // third block brings it back to 0.75.
    second.flags = Flags::Null;
    rig.render (8);
    second.flags = Flags::Static;
    rig.render (8);
    const auto& out = rig.recorded (0);
    EXPECT_EQ (out[0], 0.75f);
    EXPECT_EQ (out[8], 0.25f);
    EXPECT_EQ (out[16], 0.75f);
}

TEST (UGMixer, OnAFeedbackCycleEachSampleAddsTheLastOutput)
{
    // y[k] = x[k] + y[k - 1]: an integrator run sample by sample.
    Rig rig (kMixer);
    rig.constant (1, 0, 1.0f);
    rig.feedback (0, 1);
    rig.record (0, 0);
    rig.render (300);
    // A second render checks that the running sum carries across calls, so sample 300 is 301.
    rig.render (100);
    const auto& out = rig.recorded (0);
    for (size_t k = 0; k < out.size(); ++k)
        ASSERT_EQ (out[k], (float) (k + 1)) << k;
}
} // namespace
