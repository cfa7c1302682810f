// Step counter, sequence lookups, delay-time lookup and master grid, each
// run alone in the real engine.
#include "processor/CModule_ArrayLookup.h"
#include "processor/CModule_LinearArrayLookup.h"
#include "processor/CModule_Step.h"
#include "processor/MetaModule.h"
#include "processor/OwnModuleTypes.h"
#include "harness/OneModuleHarness.h"
#include "harness/ScriptedRandom.h"
#include "voice/AudioStream.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace ownmodule;
using Signal = OneModuleHarness::Signal;

namespace
{
// The phase of a phasor running through `cycles` cycles of `perCycle` samples.
Signal phaseRamp(int cycles, int perCycle)
{
    // Each cycle yields i / perCycle for i from 0 to perCycle - 1, so the phase never reaches 1
    // and drops back to 0 at each new cycle. For example, with perCycle 100 the phase runs 0,
    // 0.01, …, 0.99 and then returns to 0.
    Signal phase;
    for (int c = 0; c < cycles; ++c)
        for (int i = 0; i < perCycle; ++i)
            phase.push_back((float) i / (float) perCycle);
    return phase;
}

// (sample, output value) of every sample with a trigger.
std::vector<std::pair<int, int>> firedSteps(const Signal& out)
{
    // The step counter writes the step index plus one on a step's first sample and 0 elsewhere, so
    // step 0 can't be mistaken for a sample without a trigger.
    std::vector<std::pair<int, int>> fired;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] != 0.0f)
            fired.emplace_back((int) i, (int) out[i]);
    return fired;
}

// The step counter takes a single phase input and has a single output carrying the step marks.
struct StepHarness : OneModuleHarness
{
    StepHarness() : OneModuleHarness(stepType, &CModule_Step::create, 1, 1) {}
    // The step count and the steps per cycle go in as separate events, before any block is run.
    void setClock(int count, float perCycle)
    {
        sendInt(stepCountEvent, count);
        sendFloat(stepsPerCycleEvent, perCycle);
    }
};

std::array<float, 32> sequenceOf(std::initializer_list<float> values)
{
    // Value-initialised, so every slot after the listed values reads 0.
    std::array<float, 32> s {};
    std::size_t i = 0;
    for (float v : values)
        s[i++] = v;
    return s;
}
} // namespace

TEST(StepCounter, OneStepPerCycleFiresAtEveryWrap)
{
    StepHarness h;
    h.setClock(1, 1.0f);
    // 100 samples per cycle over 3 cycles means wraps at samples 100 and 200.
    const auto out = h.run({ phaseRamp(3, 100) })[0];
    // The integer step stays 0: the first sample and each wrap (last scaled
    // phase 0.99 > 0 + 0.95) start the step.
    const std::vector<std::pair<int, int>> expected { { 0, 1 }, { 100, 1 }, { 200, 1 } };
    // The value 1 is step 0 plus one.
    EXPECT_EQ(firedSteps(out), expected);
}

TEST(StepCounter, StartOffsetRotatesTheSteps)
{
    // An offset of 40 is above the last step, and referenceSteps below clamps it to count - 1 = 7,
    // which gives the same rotation as offset 7.
    const struct
    {
        int offset;
        std::vector<int> values; // step index + 1 for the 8 steps of a cycle
    } cases[] = {
        { 0, { 1, 2, 3, 4, 5, 6, 7, 8 } },
        { 3, { 4, 5, 6, 7, 8, 1, 2, 3 } },
        { 40, { 8, 1, 2, 3, 4, 5, 6, 7 } }, // counts as 7
    };
    for (const auto& c : cases)
    {
        StepHarness h;
        // Eight steps over the 80-sample ramp give one step per 10 samples, so step i starts at
        // sample 10 * i.
        h.setClock(8, 8.0f);
        h.sendInt(startOffsetEvent, c.offset);
        const auto fired = firedSteps(h.run({ phaseRamp(1, 80) })[0]);
        ASSERT_EQ(fired.size(), 8u) << c.offset;
        for (std::size_t i = 0; i < 8; ++i)
        {
            EXPECT_EQ(fired[i].first, (int) i * 10) << c.offset;
            EXPECT_EQ(fired[i].second, c.values[i]) << "offset " << c.offset << " step " << i;
        }
        // The play position holds the last started step plus one, here the value of the eighth
        // step.
        EXPECT_EQ(h.module<CModule_Step>().getPlayPosition(), c.values[7]);
    }
}

TEST(StepCounter, RandomOrderIgnoresOffsetAndMayRepeat)
{
    StepHarness h;
    ScriptedRandom script;
    h.module<CModule_Step>().setRandomSource(&script);
    // Each step draws once, an answer below the step count of 4, and the marks are those draws
    // plus one: 3, 3, 1, 4. The offset of 3 has no effect, and a step may follow itself.
    script.below(2, 4).below(2, 4).below(0, 4).below(3, 4);
    h.setClock(4, 4.0f);
    h.sendInt(startOffsetEvent, 3);
    h.sendInt(randomOrderEvent, 1);
    const auto fired = firedSteps(h.run({ phaseRamp(1, 40) })[0]);
    const std::vector<std::pair<int, int>> expected { { 0, 3 }, { 10, 3 }, { 20, 1 }, { 30, 4 } };
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(script.used, 4);
}

TEST(StepCounter, PlayPositionIsAnAtomicIntReadByTheEditorAndClearedByReset)
{
    StepHarness h;
    h.setClock(4, 4.0f);
    // The editor reads the module's UI state object as a plain 32-bit int, without going through
    // the audio thread.
    auto* position = static_cast<const int32_t*>(h.renderer.getModuleUIStateObject(OneModuleHarness::chain, OneModuleHarness::moduleId));
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(*position, 0);
    h.run({ phaseRamp(1, 40) }); // steps 0, 1, 2, 3 start
    EXPECT_EQ(*position, 4);
    // A held phase of 0.6 scaled by 4 steps is 2.4, which is step 2, so the position becomes 3.
    h.run({ Signal(10, 0.6f) }); // step 2 starts again
    EXPECT_EQ(*position, 3);
    // The reset clears the shown position to 0, yet a phase still inside step 2 starts no new
    // step. A new mark appears only once the phase moves on to 0.8 * 4 = 3.2, which is step 3.
    h.renderer.reset();
    h.run({ Signal(10, 0.6f) }); // still in step 2: no new step
    EXPECT_EQ(*position, 0);
    h.run({ Signal(10, 0.8f) }); // step 3 starts
    EXPECT_EQ(*position, 4);
}

namespace
{
// The marks of the step counter worked out sample by sample: a sub-block of
// a static phase holds its first sample throughout (host blocks are cut into
// sub-blocks of at most AudioStream::maxSubBlock).
Signal referenceSteps(const Signal& phase, float perCycle, int count, int offset, std::size_t block, bool isStatic)
{
    Signal out(phase.size(), 0.0f);
    // Starting far below any real phase makes the first sample's integer part differ, so the first
    // sample always fires.
    float last = -100.0f;
    for (std::size_t start = 0; start < phase.size(); start += block)
        for (std::size_t i = start; i < std::min(phase.size(), start + block); ++i)
        {
            // A static input holds the sample at the start of its sub-block for the whole
            // sub-block.
            const float now = (isStatic ? phase[start] : phase[i]) * perCycle;
            // A step starts when the integer step changes, or when the scaled phase falls by more
            // than 0.95 without changing it. With one step per cycle, 0.99 followed by 0 fires. A
            // small fall such as 0.3 to 0.29 does not.
            if ((int) now != (int) last || last > now + 0.95f)
                out[i] = (float) (((int) now + std::min(offset, count - 1)) % count + 1);
            last = now;
        }
    return out;
}
} // namespace

// The step test runs several samples at a time: its marks must be those of
// testing sample by sample, for any sub-block length (shorter than one group,
// groups and a tail) and a static phase, on uneven ramps, scattered phases
// with many steps, a held phase, small jumps back and values on step edges.
TEST(StepCounter, StepsMatchASampleBySampleReference)
{
    Signal phase;
    // A 61-sample period lines up with none of the tested block lengths.
    for (int i = 0; i < 150; ++i)
        phase.push_back((float) (i % 61) / 61.0f);
    uint32_t seed = 12345u;
    for (int i = 0; i < 150; ++i)
    {
        // A linear congruential step. Its top 24 bits scaled by 2^-24 give phases in [0, 1) that
        // jump across many steps.
        seed = seed * 1664525u + 1013904223u;
        phase.push_back((float) (seed >> 8) * 0x1p-24f);
    }
    // A held phase must not start any step after its first sample.
    phase.insert(phase.end(), 20, 0.5f);
    // 0.0625 lies exactly on a step edge at 16 steps per cycle, and 0.0624 lies just below it.
    // 0.999 to 0.0 is a wrap, and 0.3 to 0.29 is a small fall back.
    for (float v : { 0.3f, 0.29f, 0.3f, 0.0625f, 0.0624f, 0.125f, 0.999f, 0.0f, 0.9f, 0.96f, 0.01f })
        phase.push_back(v);

    // 7.5 steps per cycle makes the step edges fall between the phase values.
    for (const float perCycle : { 1.0f, 7.5f, 16.0f })
        for (const bool isStatic : { false, true })
            for (const int block : { 1, 3, 4, 5, 8, 31, 32, 37, 512 })
            {
                StepHarness h;
                h.setClock(16, perCycle);
                h.sendInt(startOffsetEvent, 3);
                if (isStatic)
                    h.markInputStatic(0);
                const auto out = h.run({ phase }, block)[0];
                // Blocks longer than the engine's sub-block are cut, and a static input holds only
                // within each cut, so the reference has to use the same length.
                const auto subBlock = (std::size_t) std::min(block, AudioStream::maxSubBlock);
                const auto expected = referenceSteps(phase, perCycle, 16, 3, subBlock, isStatic);
                for (std::size_t i = 0; i < phase.size(); ++i)
                    ASSERT_EQ(out[i], expected[i]) << "steps per cycle " << perCycle << (isStatic ? ", static" : "")
                                                   << ", block " << block << ", sample " << i;
            }
}

namespace
{
// The two inputs are the trigger signal and the multiplier, and there is one output.
struct LookupHarness : OneModuleHarness
{
    LookupHarness() : OneModuleHarness(arrayLookupType, &CModule_ArrayLookup::create, 2, 1)
    {
        // The script is a member and is built before the constructor body runs, so the module's
        // pointer to it stays valid for the harness's whole life.
        module<CModule_ArrayLookup>().setRandomSource(&script);
    }
    CModule_ArrayLookup& lookup() { return module<CModule_ArrayLookup>(); }
    ScriptedRandom script;
};
} // namespace

TEST(ArrayLookup, StepValueIsRandomisedClampedScaledAndOffset)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Every case follows clamp(value + randomAmount * (2r - 1), minimum, maximum) * scale *
    // multiplier + offset. For example, "clamped to maximum" gives 1 * 2 * 0.5 + 0.1 = 1.1, and
    // "feedback" gives 0.98 + 0.2 * 0.98, which is clamped to 0.99. NaN and infinity enter as 0.
    const struct
    {
        const char* name;
        float value, randomAmount;
        double r;
        float minimum, maximum, scale, multiplier, offset, expected;
    } cases[] = {
        { "plain", 0.5f, 0.0f, 0.9, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.5f },
        { "clamped to maximum", 1.2f, 0.0f, 0.0, 0.0f, 1.0f, 2.0f, 0.5f, 0.1f, 1.1f },
        { "clamped to minimum", -0.3f, 0.0f, 0.0, 0.0f, 1.0f, 1.0f, 1.0f, 0.25f, 0.25f },
        { "deviation up", 0.5f, 0.2f, 0.75, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.6f },
        { "deviation down", 0.5f, 0.2f, 0.0, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.3f },
        { "feedback never above 0.99", 0.98f, 0.2f, 0.99, 0.0f, 0.99f, 1.0f, 1.0f, 0.0f, 0.99f },
        { "cutoff range", 1.0f, 0.0f, 0.5, 0.0f, 1.0f, 1.68f, 1.0f, -0.4f, 1.28f },
        { "pan range", -1.0f, 0.0f, 0.5, -1.0f, 1.0f, 1.0f, 1.0f, 0.0f, -1.0f },
        { "drive range", 0.5f, 0.0f, 0.5, 0.0f, 1.0f, 32.0f, 1.0f, 1.0f, 17.0f },
        { "NaN counts as 0", nan, 0.0f, 0.5, 0.0f, 1.0f, 1.0f, 1.0f, 0.1f, 0.1f },
        { "infinity counts as 0", inf, 0.0f, 0.5, -1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        LookupHarness h;
        // The trigger at sample 2 selects slot 2, which is where the tested value is placed.
        h.lookup().sequence().publish(sequenceOf({ 0.0f, 0.0f, c.value }));
        h.script.uniform(c.r);
        h.sendFloat(randomAmountEvent, c.randomAmount);
        h.sendFloat(lookupMinimumEvent, c.minimum);
        h.sendFloat(lookupMaximumEvent, c.maximum);
        h.sendFloat(lookupScaleEvent, c.scale);
        h.sendFloat(lookupOffsetEvent, c.offset);
        const auto out = h.run({ triggers(8, { { 2, 2 } }), Signal(8, c.multiplier) })[0];
        EXPECT_FLOAT_EQ(out[0], c.offset) << c.name << ": before the first step the output is the offset";
        EXPECT_FLOAT_EQ(out[2], c.expected) << c.name;
        EXPECT_FLOAT_EQ(out[7], c.expected) << c.name;
        // Exactly one random draw is made for the one step.
        EXPECT_EQ(h.script.used, 1) << c.name;
    }
}

TEST(ArrayLookup, SmoothingFollowsTheTargetExceptRightAfterAReset)
{
    LookupHarness h;
    h.lookup().sequence().publish(sequenceOf({ 1.0f, 0.0f }));
    // One draw for each of the three steps across both runs.
    h.script.uniform(0.5).uniform(0.5).uniform(0.5);
    h.sendFloat(23, 0.5f);
    // The first output takes the target at once (jump), later targets are approached by half per sample.
    auto out = h.run({ triggers(4, { { 0, 0 }, { 1, 1 } }), Signal(4, 1.0f) })[0];
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    EXPECT_FLOAT_EQ(out[2], 0.25f);
    EXPECT_FLOAT_EQ(out[3], 0.125f);

    // After the reset the first step jumps to its target again, and with no later trigger the
    // output stays there.
    h.renderer.reset();
    out = h.run({ triggers(2, { { 0, 0 } }), Signal(2, 1.0f) })[0];
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
}

TEST(ArrayLookup, SmoothingDecaysToExactlyZero)
{
    // The block callback runs with flush-to-zero and denormals-are-zero; a
    // decay towards 0 must end at 0 there (a tiny value times the coefficient
    // flushes to 0 and would leave the value where it is) and, without the
    // flags, must not end on a subnormal value either.
    for (const bool noDenormals : { true, false })
    {
        for (const float coefficient : { 0.5f, 0.01f, 0.001f })
        {
            // Created inside the loop, so the flags are set only for the "with" half and are
            // cleared at the end of each pass.
            std::optional<juce::ScopedNoDenormals> flags;
            if (noDenormals)
            {
                flags.emplace();
                ASSERT_TRUE(juce::FloatVectorOperations::areDenormalsDisabled());
            }
            LookupHarness h;
            h.lookup().sequence().publish(sequenceOf({ 1.0f, 0.0f }));
            // Answers any number of draws, since a trigger is not counted here.
            h.script.otherwise(0.5);
            h.sendFloat(eventtype::SetLag, coefficient);
            // At coefficient 0.001 each sample keeps 0.999 of the value. Falling from 1 below the
            // smallest normal float takes about 87,000 samples, which is well within 200,000.
            const std::size_t n = 200000;
            const auto out = h.run({ triggers(n, { { 0, 0 }, { 1, 1 } }), Signal(n, 1.0f) })[0];
            std::size_t firstZero = n;
            for (std::size_t i = 0; i < n && firstZero == n; ++i)
                if (out[i] == 0.0f)
                    firstZero = i;
            const auto what = std::to_string(coefficient) + (noDenormals ? " with" : " without") + " the flags";
            ASSERT_LT(firstZero, n) << what;
            // No sample may be subnormal, and once the output reaches 0 it has to stay at exactly
            // 0.
            for (std::size_t i = 0; i < n; ++i)
            {
                ASSERT_NE(std::fpclassify(out[i]), FP_SUBNORMAL) << what << " at " << i;
                if (i >= firstZero)
                {
                    ASSERT_EQ(out[i], 0.0f) << what << " at " << i;
                }
            }
            // The landing is far below anything audible: the last value before it is tiny.
            EXPECT_LT(std::fabs(out[firstZero - 1]), 1e-20f) << what;
        }
    }
}

TEST(ArrayLookup, ATableReplacedBetweenStepsIsTakenAtTheNextStep)
{
    LookupHarness h;
    h.script.uniform(0.5).uniform(0.5);
    h.lookup().sequence().publish(sequenceOf({ 0.25f }));
    auto out = h.run({ triggers(4, { { 0, 0 } }), Signal(4, 1.0f) })[0];
    EXPECT_FLOAT_EQ(out[3], 0.25f);
    // The new table arrives while the output holds 0.25. The held value does not change until the
    // trigger at sample 2 reads from the new table.
    h.lookup().sequence().publish(sequenceOf({ 0.75f }));
    out = h.run({ triggers(4, { { 2, 0 } }), Signal(4, 1.0f) })[0];
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    EXPECT_FLOAT_EQ(out[2], 0.75f);
}

namespace
{
struct DelayTimeHarness : OneModuleHarness
{
    // The three inputs are triggers, the length of a sixteenth in milliseconds, and a third
    // control, with one output time in milliseconds. A sixteenth of 125 ms is 120 BPM.
    DelayTimeHarness() : OneModuleHarness(linearArrayLookupType, &CModule_LinearArrayLookup::create, 3, 1)
    {
        module<CModule_LinearArrayLookup>().setRandomSource(&script);
    }
    CModule_LinearArrayLookup& lookup() { return module<CModule_LinearArrayLookup>(); }

    // The time the output settles on after a step with sequence value f.
    float settle(float f, float sixteenth, float d, double r = 0.5)
    {
        lookup().sequence().publish(sequenceOf({ f }));
        script.uniform(r);
        sendFloat(23, 0.0f); // no glide time: the per-sample limit alone bounds the glide
        // Five seconds is enough: at the limit of 1 ms per ms, the widest glide of 2000 ms
        // finishes in two seconds, so the last sample is the settled target.
        const std::size_t n = 44100 * 5;
        const auto out = run({ triggers(n, { { 0, 0 } }), Signal(n, sixteenth), Signal(n, d) })[0];
        return out.back();
    }
    ScriptedRandom script;
};
} // namespace

TEST(DelayTimeLookup, FreeAndSyncedTimes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Free times follow 1999.9 * f^2.5 + 0.1, running from 0.1 ms to 2000 ms. Deviation acts on f,
    // and a negative result is dropped: 0.25 + 0.5 * (2 * 0.75 - 1) = 0.5. Synced times use row
    // int(f * 14), capped at row 14. For example, 9.5 / 14 gives row 9, which is 500 ms.
    const struct
    {
        const char* name;
        bool sync;
        float value, randomAmount;
        double r;
        float sixteenth, d, expected;
    } cases[] = {
        { "free 0", false, 0.0f, 0.0f, 0.5, 125.0f, 1.0f, 0.1f },
        { "free 1", false, 1.0f, 0.0f, 0.5, 125.0f, 1.0f, 2000.0f },
        { "free 0.5", false, 0.5f, 0.0f, 0.5, 125.0f, 1.0f, 1999.9f * std::pow(0.5f, 2.5f) + 0.1f },
        { "free above 2000 clamped", false, 1.0f, 0.0f, 0.5, 125.0f, 2.0f, 2000.0f },
        { "free negative deviation counts as 0", false, 0.5f, 0.4f, 0.0, 125.0f, 1.0f,
          1999.9f * std::pow(0.5f, 2.5f) + 0.1f },
        { "free positive deviation", false, 0.25f, 0.5f, 0.75, 125.0f, 1.0f, 1999.9f * std::pow(0.5f, 2.5f) + 0.1f },
        { "free NaN counts as 0", false, nan, 0.0f, 0.5, 125.0f, 1.0f, 0.1f },
        { "sync 1/32", true, 0.0f, 0.0f, 0.5, 125.0f, 1.0f, 62.5f },
        { "sync 1/16 (row 3)", true, 3.5f / 14.0f, 0.0f, 0.5, 125.0f, 1.0f, 125.0f },
        { "sync 1/4 (row 9)", true, 9.5f / 14.0f, 0.0f, 0.5, 125.0f, 1.0f, 500.0f },
        { "sync 1/1 (row 14)", true, 1.0f, 0.0f, 0.5, 125.0f, 1.0f, 2000.0f },
        { "sync beyond the table is row 14", true, 3.0f, 0.0f, 0.5, 125.0f, 1.0f, 2000.0f },
        { "sync 1/1 at 30 BPM is limited to the line", true, 1.0f, 0.0f, 0.5, 500.0f, 1.0f, 4000.0f },
        { "sync NaN counts as 0", true, nan, 0.0f, 0.5, 125.0f, 1.0f, 62.5f },
    };
    // The sync mode and random amount are set before settle, which publishes the table and
    // triggers the step.
    for (const auto& c : cases)
    {
        DelayTimeHarness h;
        h.sendInt(delaySyncEvent, c.sync ? 1 : 0);
        h.sendFloat(randomAmountEvent, c.randomAmount);
        EXPECT_FLOAT_EQ(h.settle(c.value, c.sixteenth, c.d, c.r), c.expected) << c.name;
        EXPECT_EQ(h.script.used, 1) << c.name;
    }
}

TEST(DelayTimeLookup, GlidesLinearlyAndNeverFasterThanOneMillisecondPerMillisecond)
{
    DelayTimeHarness h;
    // The first settle gives a known starting time for the glide checks.
    ASSERT_FLOAT_EQ(h.settle(0.5f, 125.0f, 1.0f), 1999.9f * std::pow(0.5f, 2.5f) + 0.1f);
    const float from = 1999.9f * std::pow(0.5f, 2.5f) + 0.1f;

    // Glide time 10 ms to a target 1 ms higher: 1/441 ms per sample, 441 samples.
    h.lookup().sequence().publish(sequenceOf({ std::pow((from + 1.0f - 0.1f) / 1999.9f, 0.4f) }));
    // The inverse of the free curve, ((t - 0.1) / 1999.9)^0.4, puts the new target 1 ms above the
    // current time.
    h.script.uniform(0.5);
    h.sendFloat(23, 10.0f);
    // 10 ms at 44100 Hz is 441 samples.
    auto out = h.run({ triggers(600, { { 0, 0 } }), Signal(600, 125.0f), Signal(600, 1.0f) })[0];
    const float target = out.back();
    // The glide already moves on the trigger sample, so sample k lies k + 1 steps from the start.
    const float step = (target - from) / 441.0f;
    EXPECT_NEAR(out[0], from + step, 1e-3f);
    // (single-precision sums near 354 ms round each step by up to 1.5e-5 ms)
    EXPECT_NEAR(out[220], from + 221.0f * step, 5e-3f);
    EXPECT_LT(out[430], target);
    // From sample 441 on, the output rests exactly on the target.
    EXPECT_EQ(out[445], target);

    // A long glide time and a far target: the step is limited to 1000 / 44100 ms.
    h.lookup().sequence().publish(sequenceOf({ 1.0f }));
    // The second glide starts from the first target, 1 ms above the settled time.
    h.script.uniform(0.5);
    h.sendFloat(23, 1000.0f);
    out = h.run({ triggers(100, { { 0, 0 } }), Signal(100, 125.0f), Signal(100, 1.0f) })[0];
    EXPECT_NEAR(out[99] - out[98], 1000.0f / 44100.0f, 1e-3f);
    // After 100 samples at the limit, the output has moved 100 * 1000 / 44100, about 2.27 ms.
    EXPECT_NEAR(out[99], target + 100.0f * 1000.0f / 44100.0f, 0.01f);
}

TEST(DelayTimeLookup, ATargetWithinTheToleranceIsTakenAtOnce)
{
    DelayTimeHarness h;
    // Settling on f = 0 gives the lowest free time, 0.1 ms.
    const float from = h.settle(0.0f, 125.0f, 1.0f);
    ASSERT_FLOAT_EQ(from, 0.1f);
    h.lookup().sequence().publish(sequenceOf({ 0.0f }));
    h.script.uniform(0.5);
    h.sendFloat(23, 1000.0f);
    // A step to a target equal to the current time, even with a long glide time, must leave the
    // output exactly where it is.
    const auto out = h.run({ triggers(3, { { 0, 0 } }), Signal(3, 125.0f), Signal(3, 1.0f) })[0];
    EXPECT_EQ(out[0], 0.1f);
    EXPECT_EQ(out[2], 0.1f);
}

TEST(DelayTimeLookup, OutputsZeroUntilTheFirstStep)
{
    DelayTimeHarness h;
    const auto out = h.run({ Signal(10, 0.0f), Signal(10, 125.0f), Signal(10, 1.0f) })[0];
    EXPECT_EQ(out[9], 0.0f);
    // Without a trigger, no random draw is made either.
    EXPECT_EQ(h.script.used, 0);
}

TEST(DelaySyncTable, NoteLengthsAt120Bpm)
{
    // 16 x sixteenth / divisions: the length of each note value at 120 BPM.
    const float expected[delaySyncRows] = { 62.5f,     83.333336f, 93.75f,     125.0f, 166.66667f,
                                            187.5f,    250.0f,     333.33334f, 375.0f, 500.0f,
                                            666.6667f, 750.0f,     1000.0f,    1500.0f, 2000.0f };
    // Each row's length is 16 sixteenths divided by its divisions. For example, row 0 is 2000 / 32
    // = 62.5 ms.
    for (int row = 0; row < delaySyncRows; ++row)
        EXPECT_NEAR(16.0f * 125.0f / DelaySyncTable[row].divisions, expected[row], 1e-3f) << DelaySyncTable[row].label;
}

namespace
{
struct GridHarness : OneModuleHarness
{
    // A single trigger input and seven outputs, one per grid row.
    GridHarness() : OneModuleHarness(metaModuleType, &MetaModule::create, 1, 7) {}
    // Cells are stored row by row in 32 steps, so row k at a given step is index k * 32 + step.
    // Earlier columns stay set because the whole grid is published each time.
    void setColumn(int step, std::initializer_list<int> rows)
    {
        int k = 0;
        for (int on : rows)
            grid[(std::size_t) (k++ * 32 + step)] = on;
        module<MetaModule>().grid().publish(grid);
    }
    // 7 rows of 32 steps.
    std::array<int32_t, 224> grid {};
};
} // namespace

TEST(MasterGrid, RowsRampOnAndOffIn8Milliseconds)
{
    GridHarness h;
    // After the step-0 trigger, rows 0, 2 and 6 ramp up and the others stay at 0.
    h.setColumn(0, { 1, 0, 1, 0, 0, 0, 1 });
    h.setColumn(1, { 1, 1, 0, 0, 0, 0, 1 });
    auto out = h.run({ triggers(400, { { 0, 0 } }) });
    // 125 / 44100 per sample: 352.8 samples to full level, reached on the 353rd.
    EXPECT_FLOAT_EQ(out[0][0], 125.0f / 44100.0f);
    EXPECT_LT(out[0][351], 1.0f);
    EXPECT_EQ(out[0][352], 1.0f);
    EXPECT_EQ(out[1][399], 0.0f);
    EXPECT_EQ(out[2][352], 1.0f);
    EXPECT_EQ(out[6][399], 1.0f);

    // Step 1 switches row 1 on, switches row 2 off, and leaves rows 0 and 6 on.
    out = h.run({ triggers(400, { { 0, 1 } }) });
    EXPECT_EQ(out[0][0], 1.0f) << "a row whose cell keeps its value does not move";
    EXPECT_FLOAT_EQ(out[1][0], 125.0f / 44100.0f);
    EXPECT_FLOAT_EQ(out[2][0], 1.0f - 125.0f / 44100.0f);
    EXPECT_EQ(out[2][352], 0.0f);
    EXPECT_EQ(out[3][0], 0.0f);
}

TEST(MasterGrid, OutputsZeroUntilTheFirstMasterStep)
{
    GridHarness h;
    h.setColumn(0, { 1, 1, 1, 1, 1, 1, 1 });
    // Column 0 has every row on, but without a trigger no row leaves 0.
    const auto out = h.run({ Signal(50, 0.0f) });
    for (const auto& row : out)
        EXPECT_EQ(row[49], 0.0f);
}
