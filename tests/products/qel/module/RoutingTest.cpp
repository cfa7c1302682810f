/*
 * Tests the routing units of the Graph harness (Copy, SelectIn, LinearCrossfade, constants and
 * ChainState), checking both the rendered samples and the null, static or varying flags each unit
 * reports. Each test builds a fresh Graph, adds units by type and numeric id, wires host inputs or
 * constants into unit inputs, points outputs at a unit and renders blocks of seeded noise. Samples
 * are compared exactly wherever a unit should pass or select values unchanged. Units put on a
 * feedback cycle by addWithFeedback must enter Z mode, and their expected samples carry small 1e-8
 * additions.
 */
#include "GraphHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qeltest;

namespace
{
// Id of the unit under test; other units here use ids such as 3, 4, 6 and 7 so they do not clash
// with it.
constexpr int kUnit = 5;
constexpr int kN = 64;

// Returns n pseudo-random samples in [-1, 1) from a linear congruential generator, so a given seed
// always yields the same block and different seeds give unrelated channels.
std::vector<float> noise (int n, unsigned seed)
{
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        // Keeps the top 24 bits of the state: seed >> 8 lies in [0, 2^24), dividing by 2^24 gives
        // [0, 1), and doubling then subtracting 1 maps that to [-1, 1).
        x = (float) (seed >> 8) / 16777216.0f * 2.0f - 1.0f;
    }
    return v;
}

// Two Copy units wired from the host inputs to outputs 0 and 1 must reproduce the noise bit for
// bit at lengths of 1000, 256 and 17 samples.
TEST (RoutingUnits, PassThroughGraphIsBitExact)
{
    Graph g;
    g.add (type::Copy, 3);
    g.add (type::Copy, 4);
    // As used here, the five arguments are stage, source unit, source output, target unit and
    // target input.
    g.connect (kPre, kHostIn0, 0, 3, 0);
    g.connect (kPre, kHostIn1, 0, 4, 0);
    g.output (0, 3);
    g.output (1, 4);
    for (int n : { 1000, 256, 17 })
    {
        // The seeds differ per side and per length, so swapped channels or data left over from an
        // earlier length would not compare equal.
        const auto left = noise (n, 1u + (unsigned) n);
        const auto right = noise (n, 99u + (unsigned) n);
        const auto out = g.renderBoth (n, left, right);
        EXPECT_EQ (out[0], left) << n;
        EXPECT_EQ (out[1], right) << n;
    }
}

// A Copy must report the flags of its source (null for a constant 0, static for a nonzero
// constant, varying for the host input) while its samples equal that source.
TEST (RoutingUnits, CopyFollowsItsInputFlags)
{
    struct Case
    {
        const char* name;
        float constant; // source value; NaN: the host input
        Flags expected;
    };
    // NaN marks the host-input case in the table; isnan is needed to detect it because NaN never
    // compares equal, even to itself.
    const float host = std::numeric_limits<float>::quiet_NaN();
    for (const auto& c : { Case { "null", 0.0f, kNullFlags }, Case { "static", 0.25f, kStaticFlags }, Case { "varying", host, kVaryingFlags } })
    {
        Graph g;
        g.add (type::Copy, kUnit);
        if (std::isnan (c.constant))
            g.connect (kPre, kHostIn0, 0, kUnit, 0);
        else
        {
            // The constant sits on id 6 and feeds input 0 of the Copy through the three-argument
            // connect.
            g.addConstant (6, c.constant);
            g.connect (6, kUnit, 0);
        }
        g.output (0, kUnit);
        const auto in = noise (kN, 5);
        const auto out = g.render (kN, in);
        EXPECT_EQ (g.flags (kUnit), c.expected) << c.name;
        for (int k = 0; k < kN; ++k)
            ASSERT_EQ (out[(size_t) k], std::isnan (c.constant) ? in[(size_t) k] : c.constant) << c.name;
    }
}

// On a feedback cycle with host input 0, the Copy runs in Z mode and each output sample is the
// input plus 1e-8, twice; the parentheses set the order of the two float additions so the
// bit-exact comparison matches.
TEST (RoutingUnits, CopyOnFeedbackCycleAddsTheGuard)
{
    Graph g;
    g.addWithFeedback (type::Copy, kUnit, 0, kPre, kHostIn0);
    g.output (0, kUnit);
    const auto in = noise (kN, 7);
    const auto out = g.render (kN, in);
    ASSERT_TRUE (g.module (kUnit)->isZMode());
    for (int k = 0; k < kN; ++k)
        ASSERT_EQ (out[(size_t) k], (in[(size_t) k] + 1e-8f) + 1e-8f);
}

// Without the check, an all-zero host block is reported as varying. With it, a block is null only
// when every sample is zero: negative zero counts as zero, and a single 1e-30 or NaN sample makes
// the block varying.
TEST (RoutingUnits, BufferNullCheck)
{
    struct Case
    {
        const char* name;
        bool check;
        int spikeAt; // -1: silence; else a sample of 1e-30 (or -0 at 0 when negative zero)
        float spike;
        Flags expected;
    };
    const std::vector<Case> cases {
        { "check on, silence", true, -1, 0.0f, kNullFlags },
        { "check on, negative zero is zero", true, 3, -0.0f, kNullFlags },
        { "check on, one tiny sample", true, 200, 1e-30f, kVaryingFlags },
        { "check on, NaN is not zero", true, 0, std::numeric_limits<float>::quiet_NaN(), kVaryingFlags },
        { "check off, silence stays varying", false, -1, 0.0f, kVaryingFlags },
    };
    for (const auto& c : cases)
    {
        Graph g;
        g.add (type::Copy, kUnit);
        g.connect (kPre, kHostIn0, 0, kUnit, 0);
        g.output (0, kUnit);
        if (c.check)
            g.send (event::setNullBufferCheck (true).toPre (kHostIn0));
        // Three identical blocks show that the verdict is made again on each block, not only on
        // the first.
        for (int block = 0; block < 3; ++block)
        {
            std::vector<float> in (256, 0.0f);
            if (c.spikeAt >= 0)
                in[(size_t) c.spikeAt] = c.spike;
            g.render (256, in);
            EXPECT_EQ (g.flags (kHostIn0, 0, kPre), c.expected) << c.name << " block " << block;
        }
    }
}

// A constant of 2e-7 renders as exact zeros and reports null, while 0.25 sent later renders as
// 0.25 and reports static. Two ChainState units then give -2 and 0 on the outputs of the one in
// the pre stage, and -1 on the other.
TEST (RoutingUnits, StaticAndChainState)
{
    {
        Graph g;
        g.addConstant (kUnit, 2e-7f);
        g.output (0, kUnit);
        EXPECT_EQ (g.render (kN), std::vector<float> (kN, 0.0f));
        EXPECT_EQ (g.flags (kUnit), kNullFlags);
        g.sendValue (kUnit, 0.25f);
        EXPECT_EQ (g.render (kN), std::vector<float> (kN, 0.25f));
        EXPECT_EQ (g.flags (kUnit), kStaticFlags);
    }
    {
        Graph g;
        // The same ChainState type is added once with kPre as the third argument and once without,
        // and is read through Copy units 3 and 4.
        g.add (type::ChainState, 7, kPre);
        g.add (type::ChainState, kUnit);
        g.add (type::Copy, 3);
        g.add (type::Copy, 4);
        g.connect (kPre, 7, 0, 3, 0);
        g.connect (kPre, 7, 1, 4, 0);
        g.output (0, 3);
        g.output (1, 4);
        const auto out = g.renderBoth (kN);
        EXPECT_EQ (out[0], std::vector<float> (kN, -2.0f));
        EXPECT_EQ (out[1], std::vector<float> (kN, 0.0f));
        EXPECT_EQ (g.flags (7, 0, kPre), kStaticFlags);
        // Re-pointing output 0 at kUnit between renders reads the second ChainState without
        // rebuilding the graph.
        g.output (0, kUnit);
        EXPECT_EQ (g.render (kN), std::vector<float> (kN, -1.0f));
    }
}

// A selector below 0.5 passes input 0. Otherwise input 1 is passed, or the unit's value when input
// 1 is unconnected. A NaN selector falls to that second branch because NaN < 0.5 is false.
TEST (RoutingUnits, SelectIn)
{
    // Varying A, input 1 unconnected, value 3, selector 0, 1, 0.49, 0.5, NaN.
    {
        Graph g;
        g.add (type::SelectIn, kUnit);
        g.connect (kPre, kHostIn0, 0, kUnit, 0);
        // The selector arrives on input 2 from host input 1, so input 1 of the unit stays
        // unconnected.
        g.connect (kPre, kHostIn1, 0, kUnit, 2);
        g.sendValue (kUnit, 3.0f);
        g.output (0, kUnit);
        const std::vector<float> a { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f };
        const std::vector<float> selector { 0.0f, 1.0f, 0.49f, 0.5f, std::numeric_limits<float>::quiet_NaN() };
        // Tracing selectors 0, 1, 0.49, 0.5 and NaN gives A 0.1, value 3, A 0.3, value 3 and value
        // 3.
        EXPECT_EQ (g.render (5, a, selector), (std::vector<float> { 0.1f, 3.0f, 0.3f, 3.0f, 3.0f }));
        EXPECT_EQ (g.flags (kUnit), kVaryingFlags);
    }
    // A unconnected as well: null whatever the selector.
    {
        Graph g;
        g.add (type::SelectIn, kUnit);
        g.connect (kPre, kHostIn1, 0, kUnit, 2);
        g.sendValue (kUnit, 3.0f);
        g.output (0, kUnit);
        // The empty list leaves host input 0 unread; even the samples with selector 1, which gave
        // the value 3 above, render 0.
        EXPECT_EQ (g.render (4, {}, { 1.0f, 1.0f, 0.0f, 1.0f }), std::vector<float> (4, 0.0f));
        EXPECT_EQ (g.flags (kUnit), kNullFlags);
    }
    // Static selector: one choice for the sub-block.
    struct Case
    {
        const char* name;
        float selector;
        bool aStatic;
        bool bConnected;
        Flags expected;
    };
    // Flags are static only when no varying input is connected. A static selector picking static A
    // still reports varying while B is a connected host input, and picking the value still reports
    // varying while A is one.
    const std::vector<Case> cases {
        { "static A chosen, B varying", 0.0f, true, true, kVaryingFlags },
        { "varying A chosen", 0.2f, false, true, kVaryingFlags },
        { "B chosen", 0.7f, true, true, kVaryingFlags },
        { "value chosen", 0.7f, false, false, kVaryingFlags },
        { "all static", 0.0f, true, false, kStaticFlags },
    };
    const auto a = noise (kN, 3);
    const auto b = noise (kN, 4);
    for (const auto& c : cases)
    {
        Graph g;
        g.add (type::SelectIn, kUnit);
        if (c.aStatic)
        {
            g.addConstant (6, 0.3f);
            g.connect (6, kUnit, 0);
        }
        else
            g.connect (kPre, kHostIn0, 0, kUnit, 0);
        if (c.bConnected)
            g.connect (kPre, kHostIn1, 0, kUnit, 1);
        g.addConstant (7, c.selector);
        g.connect (7, kUnit, 2);
        g.sendValue (kUnit, -4.0f);
        g.output (0, kUnit);
        const auto out = g.render (kN, a, b);
        EXPECT_EQ (g.flags (kUnit), c.expected) << c.name;
        for (int k = 0; k < kN; ++k)
        {
            const float chosenA = c.aStatic ? 0.3f : a[(size_t) k];
            // Mirrors the rule above: a selector below 0.5 gives A; otherwise B when connected, or
            // the sent -4.
            const float expected = c.selector < 0.5f ? chosenA : (c.bConnected ? b[(size_t) k] : -4.0f);
            ASSERT_EQ (out[(size_t) k], expected) << c.name << " at " << k;
        }
    }
}

// The value sent to the unit is the crossfade position: it is clamped to [0, 1] and is 0.5 when no
// event is sent. At 0 and 1 the output must equal A or B bit for bit, and with A unconnected it is
// 0.25 times B. For x = 0.5 and y = 1 at 0.3 the expected value is 0.5 + 0.3 x 0.5 = 0.65.
TEST (RoutingUnits, LinearCrossfade)
{
    const auto a = noise (kN, 11);
    const auto b = noise (kN, 12);
    struct Case
    {
        const char* name;
        bool sendOffset;
        float offset;
        bool aConnected;
        std::function<float (float, float)> expected;
    };
    const std::vector<Case> cases {
        { "no event: half and half", false, 0.0f, true, [] (float x, float y) { return x + 0.5f * (y - x); } },
        { "offset 0: A bit for bit", true, 0.0f, true, [] (float x, float) { return x; } },
        { "offset 1: B bit for bit", true, 1.0f, true, [] (float, float y) { return y; } },
        { "offset 1.7: B", true, 1.7f, true, [] (float, float y) { return y; } },
        { "offset -3: A", true, -3.0f, true, [] (float x, float) { return x; } },
        { "offset 0.3", true, 0.3f, true, [] (float x, float y) { return x + 0.3f * (y - x); } },
        { "A null, offset 0.25: 0.25 x B", true, 0.25f, false, [] (float, float y) { return 0.25f * y; } },
    };
    for (const auto& c : cases)
    {
        Graph g;
        g.add (type::LinearCrossfade, kUnit);
        if (c.aConnected)
            g.connect (kPre, kHostIn0, 0, kUnit, 0);
        g.connect (kPre, kHostIn1, 0, kUnit, 1);
        if (c.sendOffset)
            g.sendValue (kUnit, c.offset);
        g.output (0, kUnit);
        const auto out = g.render (kN, a, b);
        EXPECT_EQ (g.flags (kUnit), kVaryingFlags) << c.name; // never static
        for (int k = 0; k < kN; ++k)
            ASSERT_EQ (out[(size_t) k], c.expected (c.aConnected ? a[(size_t) k] : 0.0f, b[(size_t) k])) << c.name << " at " << k;
    }
}

// With A = 1, B = 3 and the position on input 2: -1 clamps to 0 and gives 1, 0.25 gives 1 + 0.25 x
// 2 = 1.5, 1 and 5 give 3, and NaN is taken as 0 and gives 1.
TEST (RoutingUnits, LinearCrossfadeVaryingPositionClamps)
{
    Graph g;
    g.add (type::LinearCrossfade, kUnit);
    g.addConstant (6, 1.0f);
    g.addConstant (7, 3.0f);
    g.connect (6, kUnit, 0);
    g.connect (7, kUnit, 1);
    g.connect (kPre, kHostIn0, 0, kUnit, 2);
    g.sendValue (kUnit, 0.0f);
    g.output (0, kUnit);
    const std::vector<float> position { -1.0f, 0.0f, 0.25f, 1.0f, 5.0f, std::numeric_limits<float>::quiet_NaN() };
    EXPECT_EQ (g.render (6, position), (std::vector<float> { 1.0f, 1.0f, 1.5f, 3.0f, 3.0f, 1.0f }));
    EXPECT_EQ (g.flags (kUnit), kVaryingFlags);
}

// A varying position with NaN, zeros of both signs and infinities in every
// lane of the four-sample steps and in the samples after them, one side
// varying and the other static: the float expression's result every sample.
TEST (RoutingUnits, LinearCrossfadeVaryingPositionClampsInEverySample)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float specials[] = { nan, -0.0f, 0.0f, inf, -inf, 0.3f, 1.0f, 0.7f, -2.0f, 4.0f, 0.5f };
    // NaN and both zeros fail p > 0 and give +0; infinity gives 1 and minus infinity gives 0.
    const auto plainClamp = [] (float p) { return p > 0.0f ? (p < 1.0f ? p : 1.0f) : 0.0f; };
    for (bool varyingA : { true, false })
        for (int n : { 1, 3, 4, 8, 11, 13, 37 })
        {
            const auto signal = noise (n, 31u + (unsigned) n);
            std::vector<float> position ((size_t) n);
            for (int k = 0; k < n; ++k)
                position[(size_t) k] = specials[(size_t) k % (sizeof specials / sizeof specials[0])];
            Graph g;
            g.add (type::LinearCrossfade, kUnit);
            g.addConstant (6, -1.5f);
            // varyingA swaps which side takes the host signal and which takes the constant -1.5.
            g.connect (kPre, kHostIn0, 0, kUnit, varyingA ? 0 : 1);
            g.connect (6, kUnit, varyingA ? 1 : 0);
            g.connect (kPre, kHostIn1, 0, kUnit, 2);
            g.sendValue (kUnit, 0.0f);
            g.output (0, kUnit);
            const auto out = g.render (n, signal, position);
            for (int k = 0; k < n; ++k)
            {
                const float a = varyingA ? signal[(size_t) k] : -1.5f, b = varyingA ? -1.5f : signal[(size_t) k];
                // Adding the sent offset 0 to the position turns -0 into +0, because -0 plus +0 is
                // +0.
                const float expected = a + plainClamp (position[(size_t) k] + 0.0f) * (b - a);
                ASSERT_EQ (out[(size_t) k], expected) << "A varying " << varyingA << ", n " << n << ", at " << k;
                // The sign of zero is checked on its own because ASSERT_EQ treats -0 and +0 as
                // equal.
                ASSERT_EQ (std::signbit (out[(size_t) k]), std::signbit (expected)) << "A varying " << varyingA << ", n " << n << ", at " << k;
            }
        }
}

// SelectIn and LinearCrossfade run through process(1) on a feedback cycle.
TEST (RoutingUnits, SelectAndCrossfadeInFeedbackRun)
{
    // With a static 0.75 on input 2, SelectIn must pass B and LinearCrossfade must give x + 0.75(y
    // - x), where A arrives through the feedback cycle as the host sample plus 1e-8. Two blocks
    // check that Z mode and the results hold on the second render too.
    const auto a = noise (kN, 21);
    const auto b = noise (kN, 22);
    for (int unitType : { type::SelectIn, type::LinearCrossfade })
    {
        Graph g;
        g.addWithFeedback (unitType, kUnit, 0, kPre, kHostIn0);
        g.connect (kPre, kHostIn1, 0, kUnit, 1);
        g.addConstant (6, 0.75f); // selector B / crossfade position
        g.connect (6, kUnit, 2);
        g.sendValue (kUnit, 0.0f);
        g.output (0, kUnit);
        for (int block = 0; block < 2; ++block)
        {
            const auto out = g.render (kN, a, b);
            ASSERT_TRUE (g.module (kUnit)->isZMode());
            for (int k = 0; k < kN; ++k)
            {
                const float x = a[(size_t) k] + 1e-8f, y = b[(size_t) k];
                const float expected = unitType == type::SelectIn ? y : x + 0.75f * (y - x);
                ASSERT_FLOAT_EQ (out[(size_t) k], expected) << unitType << " at " << k;
            }
        }
    }
}
} // namespace
