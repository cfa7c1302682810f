// The grain looper run alone in the real engine at 44.1 kHz.
#include "processor/CModule_Looper.h"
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
struct LooperHarness : OneModuleHarness
{
    explicit LooperHarness(float sampleRate = 44100.0f, float tempo = 120.0f)
        : OneModuleHarness(looperType, &CModule_Looper::create, 3, 2, sampleRate, tempo)
    {
        looper().setRandomSource(&script);
        script.otherwise(0.5);
        std::array<int32_t, 32> on {};
        on.fill(1);
        looper().triggerSequence().publish(on);
    }
    CModule_Looper& looper() { return module<CModule_Looper>(); }

    template <typename T>
    static std::array<T, 32> all(T v)
    {
        std::array<T, 32> a {};
        a.fill(v);
        return a;
    }

    // Constant inputs (left 1, right -0.5) with step 0 triggered at the given samples.
    std::vector<Signal> runDc(std::size_t n, std::initializer_list<std::size_t> stepsAt = {})
    {
        Signal t(n, 0.0f);
        for (std::size_t s : stepsAt)
            t[s] = 1.0f;
        return run({ Signal(n, 1.0f), Signal(n, -0.5f), t });
    }

    ScriptedRandom script;
};

// At 120 BPM and 44.1 kHz a "1/16" (row 9) step is 5512.5 samples: a set
// scheduled at sample 0 starts after sample 5511 and plays from 5512.
constexpr int setStart = 5512;
constexpr int slice = 5512;
constexpr float fadeOff = 0.004f * 44100.0f; // 176.4 samples
constexpr float fadeOn = 0.008f * 44100.0f;
} // namespace

TEST(Looper, SchedulingNumbersAt120Bpm)
{
    const struct
    {
        const char* name;
        int lengthRow, offset;
        float tempo;
        int countdown;
        float sliceLength, start;
    } cases[] = {
        { "1/16", 9, 0, 120.0f, 5512, 5512.0f, 0.0f },
        { "1/1", 20, 0, 120.0f, 88200, 88200.0f, 0.0f },
        { "1/8t", 10, 0, 120.0f, 7350, 7350.0f, 0.0f },
        { "1/128", 0, 0, 120.0f, 689, 689.0f, 0.0f },
        { "offset 2 at 1/16", 9, 2, 120.0f, 5512, 5512.0f, 220500.0f - 11025.0f },
        // 16 x 176400 samples back, halved four times to 176400, the first value below 220500.
        { "offset 16 at 1/1, 60 BPM", 20, 16, 60.0f, 176400, 176400.0f, 220500.0f - 176400.0f },
        { "length beyond the table is the last row", 25, 0, 120.0f, 88200, 88200.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        LooperHarness h(44100.0f, c.tempo);
        h.looper().lengthSequence().publish(LooperHarness::all<int32_t>(c.lengthRow));
        h.looper().offsetSequence().publish(LooperHarness::all<int32_t>(c.offset));
        h.runDc(1, { 0 });
        ASSERT_EQ(h.looper().pendingSets().size(), 1u) << c.name;
        const auto& set = h.looper().pendingSets()[0];
        EXPECT_EQ(set.countdown, c.countdown - 1) << c.name << " (counted down once in its own sample)";
        EXPECT_EQ(set.sliceLength, c.sliceLength) << c.name;
        EXPECT_EQ(set.start, c.start) << c.name;
        EXPECT_EQ(set.repeats, 1) << c.name;
        EXPECT_FLOAT_EQ(set.ratio, 1.0f) << c.name;
        EXPECT_EQ(h.looper().getBufferLength(), 220500.0f);
    }
}

TEST(Looper, LengthDeviationStaysOnTheKindOfTheBaseRow)
{
    // Base row 9 ("1/16", straight) with length random amount 1: the deviation
    // is 20 x (r x 1)^2 with the scripted sign.
    const struct
    {
        const char* name;
        int sign;
        float deviation;
        int countdown;
    } cases[] = {
        { "to row 10 (triplet): back to row 9", +1, 1.2f, 5512 },
        { "to row 11 (dotted): row 10 does not match, stays at 9", +1, 2.2f, 5512 },
        { "to row 12 (straight)", +1, 3.2f, 11025 },
        { "to row 7 (triplet): row 6 (straight) below", -1, 1.2f, 2756 },
        { "beyond the table: row 20", +1, 15.0f, 88200 },
        { "below the table: row 0", -1, 15.0f, 689 },
    };
    for (const auto& c : cases)
    {
        LooperHarness h;
        h.send(Event(loopRandomAmountEvent).setIntegerValue(1).setFloatValue(1.0f)); // slot 1: length
        h.script.uniform(0.5).deviation(c.sign, std::sqrt(c.deviation / 20.0));
        h.runDc(1, { 0 });
        ASSERT_EQ(h.looper().pendingSets().size(), 1u) << c.name;
        EXPECT_EQ(h.looper().pendingSets()[0].countdown, c.countdown - 1) << c.name;
    }
}

TEST(Looper, DrawsHappenInTheFixedOrder)
{
    LooperHarness h;
    for (int slot = 0; slot < 10; ++slot)
        h.send(Event(loopRandomAmountEvent).setIntegerValue(slot).setFloatValue(slot == 4 || slot == 9 ? 0.5f : 1.0f));
    // With the trigger switch off the step fires when r <= amount 1.
    h.sendInt(loopTriggerOnEvent, 0);
    ScriptedRandom& s = h.script;
    s.uniform(0.9)                                 // trigger
        .deviation(+1, 0.0)                        // length: 0
        .deviation(+1, 0.0)                        // offset: 0
        .deviation(+1, std::sqrt(2.5 / 23.25))     // repeats: 1 + 2.5 -> 3
        .deviation(-1, std::sqrt(1.0 / 4.5))       // pitch decay: -1
        .deviation(+1, std::sqrt(12.0 / 18.0))     // pitch: +12 semitones
        .uniform(0.25)                             // reverse: cell off, 0.25 <= 0.5 flips it on
        .deviation(-1, std::sqrt(0.25 / 0.75))     // level: 1 - 0.25
        .deviation(+1, std::sqrt(0.3 / 1.5))       // level decay: +0.3
        .uniform(0.75);                            // sync: cell off, 0.75 > 0.5 stays off
    h.runDc(1, { 0 });
    ASSERT_EQ(h.looper().pendingSets().size(), 1u);
    const auto& set = h.looper().pendingSets()[0];
    EXPECT_EQ(s.used, 17);
    EXPECT_EQ(set.repeats, 3);
    EXPECT_NEAR(set.pitchDecay, -1.0f, 1e-5f);
    EXPECT_NEAR(set.ratio, 2.0f, 1e-3f);
    EXPECT_TRUE(set.reverse);
    EXPECT_NEAR(set.gain, 0.75f, 1e-5f);
    EXPECT_NEAR(set.levelDecay, 0.3f, 1e-5f);
    EXPECT_FALSE(set.sync);
}

TEST(Looper, TriggerCellsAndTriggerSwitch)
{
    const struct
    {
        const char* name;
        int cell;
        bool triggerOn;
        float amount;
        double r;
        bool fires;
    } cases[] = {
        { "cell on fires", 1, true, 0.0f, 0.7, true },
        { "cell off never fires", 0, true, 0.0f, 0.7, false },
        { "cell off fires on a draw of exactly 0", 0, true, 0.0f, 0.0, true },
        { "trigger off fires with the amount's probability", 1, false, 0.3f, 0.2, true },
        { "trigger off, draw above the amount", 1, false, 0.3f, 0.4, false },
    };
    for (const auto& c : cases)
    {
        LooperHarness h;
        h.looper().triggerSequence().publish(LooperHarness::all<int32_t>(c.cell));
        h.sendInt(loopTriggerOnEvent, c.triggerOn ? 1 : 0);
        h.send(Event(loopRandomAmountEvent).setIntegerValue(0).setFloatValue(c.amount));
        h.script.uniform(c.r);
        h.runDc(1, { 0 });
        EXPECT_EQ(h.looper().pendingSets().size(), c.fires ? 1u : 0u) << c.name;
    }
}

TEST(Looper, MixModes)
{
    // Mode 0 gate: silent except the repeats; fade-in 4 ms, fade-out ending at the slice end.
    {
        LooperHarness h;
        h.sendInt(loopMixModeEvent, 0);
        const auto out = h.runDc(12000, { 0 });
        EXPECT_EQ(out[0][setStart - 1], 0.0f);
        EXPECT_NEAR(out[0][setStart], 1.0f / fadeOff, 1e-5f);
        EXPECT_NEAR(out[1][setStart], -0.5f / fadeOff, 1e-5f);
        EXPECT_NEAR(out[0][setStart + 99], 100.0f / fadeOff, 1e-4f);
        EXPECT_FLOAT_EQ(out[0][setStart + 2000], 1.0f);
        // Fade-out from elapsed 5335.6 to 5512.
        EXPECT_NEAR(out[0][setStart + 5399], 1.0f - (5400.0f - (slice - fadeOff)) / fadeOff, 1e-4f);
        EXPECT_NEAR(out[0][setStart + slice - 1], 0.0f, 1e-5f);
        EXPECT_EQ(out[0][setStart + slice], 0.0f);
        EXPECT_EQ(out[0][11999], 0.0f);
        EXPECT_TRUE(h.looper().playingSet() == nullptr);
    }
    // Mode 1 mix: the dry input always passes, the repeats are added.
    {
        LooperHarness h;
        h.sendInt(loopMixModeEvent, 1);
        const auto out = h.runDc(12000, { 0 });
        EXPECT_EQ(out[0][100], 1.0f);
        EXPECT_EQ(out[1][100], -0.5f);
        EXPECT_FLOAT_EQ(out[0][setStart + 2000], 2.0f);
        EXPECT_FLOAT_EQ(out[1][setStart + 2000], -1.0f);
        EXPECT_EQ(out[0][11999], 1.0f);
    }
    // Mode 2 duck: the dry input fades out over 1.5 ms (66 samples) ahead of
    // the set, only the repeats play, then the dry input fades back in.
    {
        LooperHarness h;
        const auto out = h.runDc(11200, { 0 });
        EXPECT_EQ(out[0][setStart - 67], 1.0f);
        EXPECT_EQ(out[0][setStart - 66], 1.0f);
        EXPECT_NEAR(out[0][setStart - 65], 1.0f - 1.0f / 66.0f, 1e-5f);
        EXPECT_NEAR(out[0][setStart - 1], 1.0f - 65.0f / 66.0f, 1e-4f);
        EXPECT_FLOAT_EQ(out[0][setStart + 2000], 1.0f);
        const int end = setStart + slice; // first sample after the last repeat
        EXPECT_NEAR(out[0][end], 0.0f, 1e-5f); // the fall's float sum may stop just above 0
        EXPECT_NEAR(out[0][end + 1], 1.0f / 66.0f, 1e-5f);
        EXPECT_NEAR(out[0][end + 33], 33.0f / 66.0f, 1e-4f);
        EXPECT_EQ(out[0][end + 100], 1.0f);
    }
}

TEST(Looper, ChangingTheMixModeResetsTheDryGain)
{
    LooperHarness h;
    h.runDc(setStart + 100, { 0 }); // duck: dry gain 0 while the set plays
    h.sendInt(loopMixModeEvent, 0, 10);
    h.sendInt(loopMixModeEvent, 2, 10);
    const auto out = h.runDc(slice + 20);
    // The set ends at sample slice - 100 of this run; dry gain is 1 from there on.
    EXPECT_FLOAT_EQ(out[0][slice - 100], 1.0f);
}

TEST(Looper, WithoutCaptureBuffersItPassesDryInMode1AndSchedulesNothing)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        LooperHarness h(0.0f); // no sample rate: no buffers
        h.sendInt(loopMixModeEvent, mode);
        const auto out = h.runDc(3000, { 0, 1000, 2000 });
        EXPECT_EQ(h.looper().getBufferLength(), 0.0f);
        EXPECT_TRUE(h.looper().pendingSets().empty());
        EXPECT_EQ(h.script.used, 0);
        EXPECT_EQ(out[0][2500], mode == 1 ? 1.0f : 0.0f) << mode;
        EXPECT_EQ(out[1][2500], mode == 1 ? -0.5f : 0.0f) << mode;
    }
}

TEST(Looper, BuffersFollowTheSampleRate)
{
    LooperHarness h(0.0f);
    h.renderer.setSampleRate(48000.0f);
    EXPECT_EQ(h.looper().getBufferLength(), 240000.0f);
    h.sendInt(loopMixModeEvent, 0);
    const auto out = h.runDc(6100, { 0 });
    EXPECT_GT(out[0][6050], 0.0f); // 1/16 at 120 BPM and 48 kHz: 6000 samples
}

TEST(Looper, FadesPerRepeat)
{
    // Fade off, three repeats: fade-in only on the first, fade-out only on the last.
    {
        LooperHarness h;
        h.sendInt(loopMixModeEvent, 0);
        h.looper().repeatsSequence().publish(LooperHarness::all<int32_t>(3));
        const auto out = h.runDc(setStart + 3 * slice + 10, { 0 });
        EXPECT_NEAR(out[0][setStart + 9], 10.0f / fadeOff, 1e-5f);
        EXPECT_EQ(out[0][setStart + slice + 9], 1.0f);
        EXPECT_EQ(out[0][setStart + 2 * slice - 1], 1.0f);
        EXPECT_NEAR(out[0][setStart + 3 * slice - 1], 0.0f, 1e-5f);
    }
    // Fade on: every repeat fades in and out over 8 ms along a square law.
    {
        LooperHarness h;
        h.sendInt(loopMixModeEvent, 0);
        h.sendInt(loopFadeEvent, 1);
        h.looper().repeatsSequence().publish(LooperHarness::all<int32_t>(2));
        const auto out = h.runDc(setStart + 2 * slice + 10, { 0 });
        const float in100 = (100.0f / fadeOn) * (100.0f / fadeOn);
        EXPECT_NEAR(out[0][setStart + 99], in100, 1e-5f);
        EXPECT_NEAR(out[0][setStart + slice + 99], in100, 1e-5f);
        const float y = 1.0f - (5400.0f - (slice - fadeOn)) / fadeOn;
        EXPECT_NEAR(out[0][setStart + 5399], y * y, 1e-4f);
        EXPECT_NEAR(out[0][setStart + slice - 1], 0.0f, 1e-5f);
    }
}

TEST(Looper, LevelDecayPerRepeat)
{
    const struct
    {
        const char* name;
        float level, levelDecay;
        int repeats;
        std::vector<float> middles; // output in the middle of each repeat
    } cases[] = {
        { "-1 halves", 1.0f, -1.0f, 3, { 1.0f, 0.5f, 0.25f } },
        { "+1 grows by 1.5 up to 4", 1.0f, 1.0f, 5, { 1.0f, 1.5f, 2.25f, 3.375f, 4.0f } },
        { "from 0 restarts at 0.1 x decay", 0.0f, 0.5f, 3, { 0.0f, 0.05f, 0.0625f } },
    };
    for (const auto& c : cases)
    {
        LooperHarness h;
        h.sendInt(loopMixModeEvent, 0);
        h.looper().repeatsSequence().publish(LooperHarness::all<int32_t>(c.repeats));
        h.looper().levelSequence().publish(LooperHarness::all<float>(c.level));
        h.looper().levelDecaySequence().publish(LooperHarness::all<float>(c.levelDecay));
        const auto out = h.runDc((std::size_t) (setStart + c.repeats * slice), { 0 });
        for (int k = 0; k < c.repeats; ++k)
            EXPECT_NEAR(out[0][(std::size_t) (setStart + k * slice + slice / 2)], c.middles[(std::size_t) k], 1e-5f)
                << c.name << " repeat " << k;
    }
}

TEST(Looper, RaisedPitchWithAndWithoutSync)
{
    // +12 semitones reads the slice twice as fast.
    {
        LooperHarness h;
        h.sendInt(loopMixModeEvent, 1);
        h.looper().pitchSequence().publish(LooperHarness::all<float>(12.0f));
        h.looper().syncSequence().publish(LooperHarness::all<int32_t>(1));
        h.looper().repeatsSequence().publish(LooperHarness::all<int32_t>(2));
        const auto out = h.runDc(setStart + 2 * slice + 10, { 0 });
        EXPECT_FLOAT_EQ(out[0][setStart + 1000], 2.0f);
        // Sync: the slice is used up after half the window; the rest is dry.
        EXPECT_EQ(out[0][setStart + slice / 2 + 10], 1.0f);
        EXPECT_EQ(out[0][setStart + slice - 1], 1.0f);
        // The second repeat starts with the window.
        EXPECT_FLOAT_EQ(out[0][setStart + slice + 1000], 2.0f);
    }
    {
        LooperHarness h;
        h.sendInt(loopMixModeEvent, 0);
        h.looper().pitchSequence().publish(LooperHarness::all<float>(12.0f));
        h.looper().repeatsSequence().publish(LooperHarness::all<int32_t>(2));
        h.runDc(setStart + slice / 2 + 10, { 0 });
        ASSERT_NE(h.looper().playingSet(), nullptr);
        EXPECT_EQ(h.looper().playingSet()->repeatIndex, 1) << "without sync the repeat restarts after half the slice";
    }
}

TEST(Looper, ANewSetReplacesThePlayingOneAfterItFadedOut)
{
    LooperHarness h;
    h.sendInt(loopMixModeEvent, 0);
    const auto out = h.runDc(setStart + 4000, { 0, 3000 });
    // The second set starts 3000 samples after the first; the first one's
    // fade-out was re-timed to end there.
    const int second = 3000 + setStart;
    EXPECT_FLOAT_EQ(out[0][setStart + 1000], 1.0f);
    EXPECT_LT(out[0][second - 1], 0.01f);
    EXPECT_NEAR(out[0][second], 1.0f / fadeOff, 1e-5f);
    ASSERT_NE(h.looper().playingSet(), nullptr);
    EXPECT_TRUE(h.looper().pendingSets().empty());
}

TEST(Looper, ResetSilencesAtOnceAndEmptiesBothLists)
{
    LooperHarness h;
    h.sendInt(loopMixModeEvent, 0);
    h.runDc(setStart + 1000, { 0, setStart });
    ASSERT_NE(h.looper().playingSet(), nullptr);
    ASSERT_FALSE(h.looper().pendingSets().empty());
    h.renderer.reset();
    const auto out = h.run({ Signal(10, 0.0f), Signal(10, 0.0f), Signal(10, 0.0f) });
    EXPECT_EQ(out[0][0], 0.0f);
    EXPECT_EQ(h.looper().playingSet(), nullptr);
    EXPECT_TRUE(h.looper().pendingSets().empty());
    EXPECT_EQ(h.looper().getWritePosition(), 10.0f);
}

TEST(Looper, RendersWithoutHeapAllocation)
{
    LooperHarness h;
    h.runDc(20000, { 0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 12000 });
    EXPECT_EQ(h.renderAllocations, 0u);
}

TEST(Looper, ReverseReadsTheSliceBackwards)
{
    // The input is a ramp, so each output sample names the capture index it was read from.
    for (int reverse = 0; reverse < 2; ++reverse)
    {
        LooperHarness h;
        h.sendInt(loopMixModeEvent, 0);
        h.looper().reverseSequence().publish(LooperHarness::all<int32_t>(reverse));
        const std::size_t n = setStart + 3000;
        Signal ramp(n), t(n, 0.0f);
        for (std::size_t i = 0; i < n; ++i)
            ramp[i] = (float) i * 1e-4f;
        t[0] = 1.0f;
        const auto out = h.run({ ramp, ramp, t });
        // Output k of the set reads position k: index k forwards, slice length - k backwards.
        for (int k : { 1000, 2000, 2999 })
            EXPECT_NEAR(out[0][(std::size_t) (setStart + k)], (float) (reverse ? slice - k : k) * 1e-4f, 1e-5f)
                << (reverse ? "reverse " : "forward ") << k;
    }
}
