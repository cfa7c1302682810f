// The effect's own module set: type ids and ports, and the random draws,
// fast power of two and table hand-over the modules share.
#include "processor/CModule_2Balance2.h"
#include "processor/CModule_ArrayLookup.h"
#include "processor/CModule_Drive.h"
#include "processor/CModule_GateEnvelope.h"
#include "processor/CModule_LinearArrayLookup.h"
#include "processor/CModule_Looper.h"
#include "processor/CModule_StereoSatFilter.h"
#include "processor/CModule_Step.h"
#include "processor/MetaModule.h"
#include "processor/ModuleRandom.h"
#include "processor/OwnModuleTypes.h"
#include "processor/OwnModules.h"
#include "processor/SequenceTable.h"
#include "voice/Renderer.h"
#include "harness/OneModuleHarness.h"
#include "harness/ScriptedRandom.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

TEST(OwnModuleSet, TypesPortsAndSampleRateCalls)
{
    const struct
    {
        int type, inputs, outputs;
        bool sampleRateCalls;
        bool (*isClass)(Module*);
    } cases[] = {
        { 53456, 1, 1, false, [](Module* m) { return dynamic_cast<CModule_Step*>(m) != nullptr; } },
        { 53457, 2, 1, false, [](Module* m) { return dynamic_cast<CModule_ArrayLookup*>(m) != nullptr; } },
        { 53458, 3, 1, false, [](Module* m) { return dynamic_cast<CModule_LinearArrayLookup*>(m) != nullptr; } },
        { 53459, 1, 7, true, [](Module* m) { return dynamic_cast<MetaModule*>(m) != nullptr; } },
        { 53460, 3, 2, false, [](Module* m) { return dynamic_cast<CModule_Drive*>(m) != nullptr; } },
        { 53461, 1, 1, false, [](Module* m) { return dynamic_cast<CModule_GateEnvelope*>(m) != nullptr; } },
        { 53462, 3, 2, true, [](Module* m) { return dynamic_cast<CModule_Looper*>(m) != nullptr; } },
        { 53463, 3, 2, false, [](Module* m) { return dynamic_cast<CModule_2Balance2*>(m) != nullptr; } },
        { 53464, 4, 2, true, [](Module* m) { return dynamic_cast<CModule_StereoSatFilter*>(m) != nullptr; } },
    };
    Renderer renderer;
    registerOwnModules(renderer);
    int id = 10;
    for (const auto& c : cases)
    {
        renderer.addModuleToChain(c.type, -2, id);
        Module* m = renderer.getModule(-2, id++);
        ASSERT_NE(m, nullptr) << c.type;
        EXPECT_TRUE(c.isClass(m)) << c.type;
        EXPECT_EQ(m->getInputs(), c.inputs) << c.type;
        EXPECT_EQ(m->getOutputs(), c.outputs) << c.type;
        EXPECT_EQ(m->isSampleRateReceiver(), c.sampleRateCalls) << c.type;
        EXPECT_FALSE(m->isStartProcessReceiver()) << c.type;
        EXPECT_FALSE(m->isAlwaysEnabled()) << c.type;
        EXPECT_EQ(m->getUIStateObject() != nullptr, c.type == 53456) << c.type;
    }
}

namespace
{
// The trigger helpers every sequenced module shares.
struct TriggerHelpers : OwnModule<1, 1>
{
    using OwnModule::fill;
    using OwnModule::lastStartedStep;
    using OwnModule::stepInGroupsWhileNoneLands;
};
} // namespace

// The trigger scan tests groups of samples at once (on the floats' bits): it
// must find the same last step as testing sample by sample, for values of
// every kind (edges of 1 and 33, signed zeros and infinities, NaNs of both
// signs, subnormals) anywhere in a sub-block of any length, alone or after an
// earlier step, with a static trigger too. fill writes exactly its n samples.
TEST(OwnModule, TriggerScanAndFillMatchPlainLoops)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = { 0.0f, -0.0f, 0.99999994f, 1.0f, 1.5f, 32.0f, 32.999998f, 33.0f, 40.0f, -1.0f, -17.0f,
                             inf, -inf, nan, -nan, 1e-40f, -1e-40f, std::numeric_limits<float>::max() };
    const auto starts = [](float t) { return t >= 1.0f && t < 33.0f; };
    const float none[1] = { 5.0f };
    EXPECT_EQ(TriggerHelpers::lastStartedStep(none, 1, 0), -1);
    EXPECT_EQ(TriggerHelpers::lastStartedStep(none, 0, 0), -1);
    for (int n = 0; n <= 40; ++n)
    {
        for (const float v : values)
            for (const int at : { 0, n / 2, n - 1 })
                for (const bool earlierStep : { false, true })
                {
                    if (at < 0 || at >= n)
                        continue;
                    std::vector<float> t((std::size_t) n, 0.0f);
                    if (earlierStep)
                        t[0] = 3.0f;
                    t[(std::size_t) at] = v;
                    int expected = -1;
                    for (int i = 0; i < n; ++i)
                        if (starts(t[(std::size_t) i]))
                            expected = i;
                    EXPECT_EQ(TriggerHelpers::lastStartedStep(t.data(), 1, n), expected) << "n " << n << ", " << v << " at " << at;
                    EXPECT_EQ(TriggerHelpers::lastStartedStep(t.data(), 0, n), n > 0 && starts(t[0]) ? n - 1 : -1)
                        << "static, n " << n << ", " << v << " at " << at;
                }

        std::vector<float> out((std::size_t) n + 2, -1.0f);
        TriggerHelpers::fill(out.data() + 1, n, 0.25f);
        for (int i = 0; i < n + 2; ++i)
            ASSERT_EQ(out[(std::size_t) i], i == 0 || i == n + 1 ? -1.0f : 0.25f) << "fill of " << n << " at " << i;
    }
}

// Ramps step by groups of four while none of them lands: followed by steps
// one by one up to the landing, they must write what stepping one by one all
// the way does, wherever in a group (or the tail) the ramp lands, for a
// ramp that never lands and a NaN step.
TEST(OwnModule, RampsInGroupsMatchStepsOneByOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float start, step;
    } ramps[] = { { 0.0f, 0.1f }, { 0.05f, 0.0371f }, { 0.5f, 0.0625f }, { 0.0f, 1e-3f }, { 0.999f, 0.01f }, { 0.2f, nan } };
    for (const auto& r : ramps)
        for (int n = 0; n <= 37; ++n)
        {
            const auto next = [&](float v) { return v + r.step; };
            const auto lands = [](float v) { return (int) (v >= 1.0f); };
            // One by one from sample i on, up to the landing (held at 1).
            const auto oneByOne = [&](std::vector<float>& to, int i, float value) {
                for (; i < n; ++i)
                {
                    value = next(value);
                    if (lands(value))
                        value = 1.0f;
                    to[(std::size_t) i] = value;
                    if (lands(value))
                        break;
                }
            };
            std::vector<float> expected((std::size_t) n, -1.0f), out((std::size_t) n, -1.0f);
            oneByOne(expected, 0, r.start);
            float value = r.start;
            int i = 0;
            TriggerHelpers::stepInGroupsWhileNoneLands(out.data(), i, n, value, next, lands);
            oneByOne(out, i, value);
            for (int k = 0; k < n; ++k)
                ASSERT_EQ(std::memcmp(&out[(std::size_t) k], &expected[(std::size_t) k], sizeof(float)), 0)
                    << "start " << r.start << ", step " << r.step << ", n " << n << ", sample " << k;
        }
}

TEST(RandomDraws, DrawsFollowTheirDefinitions)
{
    ScriptedRandom script;
    RandomDraws draws;
    draws.setSource(&script);

    script.values32({ 0u, 0x80000000u, 0xFFFFFFFFu });
    EXPECT_EQ(draws.uniform(), 0.0f);
    EXPECT_EQ(draws.uniform(), 0.5f);
    EXPECT_LT(draws.uniform(), 1.0f);

    // Small values keep every bit: only 0 draws 0.
    script.values32({ 1u, 0x00FFFFFFu, 0x000000FFu });
    EXPECT_EQ(draws.uniform(), std::ldexp(1.0f, -32));
    EXPECT_EQ(draws.uniform(), std::ldexp(16777215.0f, -32));
    EXPECT_EQ(draws.uniform(), std::ldexp(255.0f, -32));

    // integer below n = (v x n) >> 32
    script.values32({ 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x55555556u });
    EXPECT_EQ(draws.below(2), 0);
    EXPECT_EQ(draws.below(2), 1);
    EXPECT_EQ(draws.below(8), 7);
    EXPECT_EQ(draws.below(3), 1);
}

TEST(RandomDraws, SquaredDeviationTakesSignThenUniform)
{
    ScriptedRandom script;
    RandomDraws draws;
    draws.setSource(&script);
    script.deviation(-1, 0.5).deviation(+1, 0.25);
    EXPECT_FLOAT_EQ(draws.squaredDeviation(0.5f, 20.0f), -20.0f * 0.0625f);
    EXPECT_FLOAT_EQ(draws.squaredDeviation(1.0f, 12.0f), 12.0f * 0.0625f);
    EXPECT_EQ(script.used, 4);
}

TEST(RandomDraws, FlipDraw)
{
    struct Case
    {
        bool cell, enabled;
        float amount;
        double r;
        bool expected;
    };
    const Case cases[] = {
        { true, true, 0.0f, 0.0, true },    // cell on, amount 0: always fires
        { true, true, 0.3f, 0.2, false },   // r below the amount flips it off
        { true, true, 0.3f, 0.31, true },
        { false, true, 0.0f, 0.0, true },   // cell off fires only on a draw of exactly 0
        { false, true, 0.0f, 0.1, false },
        { false, true, 0.0f, std::ldexp(1.0, -32), false }, // the smallest draw above 0
        { true, false, 0.4f, 0.4, true },   // switch off: fires with probability amount
        { true, false, 0.4f, 0.41, false },
    };
    for (const auto& c : cases)
    {
        ScriptedRandom script;
        RandomDraws draws;
        draws.setSource(&script);
        script.uniform(c.r);
        EXPECT_EQ(draws.flipDraw(c.cell, c.enabled, c.amount), c.expected)
            << c.cell << " " << c.enabled << " " << c.amount << " " << c.r;
        EXPECT_EQ(script.used, 1);
    }
}

TEST(RandomDraws, OwnGeneratorsAreIndependent)
{
    RandomDraws a, b;
    int same = 0;
    for (int i = 0; i < 32; ++i)
        same += a.below(1 << 20) == b.below(1 << 20) ? 1 : 0;
    EXPECT_LT(same, 4);
}

TEST(SequenceTable, ReaderSeesNewestWholeTable)
{
    SequenceTable<float, 32> table(0.5f);
    EXPECT_EQ(table.current()[31], 0.5f);
    std::array<float, 32> a {}, b {};
    a.fill(1.0f);
    b.fill(2.0f);
    table.publish(a);
    table.publish(b);
    EXPECT_EQ(table.current()[0], 2.0f);
    EXPECT_EQ(table.current()[31], 2.0f);
    a.fill(3.0f);
    table.publish(a.data());
    EXPECT_EQ(table.current()[7], 3.0f);
}

TEST(SequenceTable, ATableDecidedEarlierButPublishedLaterIsDropped)
{
    SequenceTable<float, 32> table(0.0f);
    std::array<float, 32> older {}, newer {};
    older.fill(1.0f);
    newer.fill(2.0f);
    const auto first = nextSequenceTableStamp();
    const auto second = nextSequenceTableStamp();
    table.publish(newer, second);
    table.publish(older, first); // before the reader took the newer one
    EXPECT_EQ(table.current()[0], 2.0f);
    table.publish(older, first); // after it
    EXPECT_EQ(table.current()[31], 2.0f);
    table.publish(older); // a new stamp
    EXPECT_EQ(table.current()[0], 1.0f);
    // Dropped tables hand their slots back: publishing goes on.
    for (int i = 0; i < 20; ++i)
        table.publish(newer, first);
    table.publish(newer);
    EXPECT_EQ(table.current()[0], 2.0f);
}

TEST(SequenceTable, ConcurrentWritersNeverShowAHalfCopiedTable)
{
    // Three writers publish tables whose values are all equal; the reader
    // must never see two different values in one table.
    SequenceTable<int32_t, 224> table(0);
    std::atomic<bool> stop { false };
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w)
        writers.emplace_back([&table, &stop, w] {
            std::array<int32_t, 224> values {};
            for (int32_t round = 1; ! stop.load(); ++round)
            {
                values.fill(round * 4 + w);
                table.publish(values);
            }
        });
    int torn = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const auto& t = table.current();
        const int32_t first = t[0];
        for (int32_t v : t)
            torn += v != first ? 1 : 0;
    }
    stop = true;
    for (auto& t : writers)
        t.join();
    EXPECT_EQ(torn, 0);
}
