// Units with recursive state return to finite output one block after a NaN or
// infinite input sample, alone and on a feedback cycle.
#include "GraphHarness.h"
#include "voice/FiniteState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace qeltest;

namespace
{
constexpr int kUnit = 5;
constexpr int kBlock = 256;
constexpr int kDLFilter = 24, kGenFilter = 34;

std::vector<float> sine (int n, int offset)
{
    std::vector<float> v ((size_t) n);
    for (int k = 0; k < n; ++k)
        v[(size_t) k] = 0.5f * std::sin (0.05f * (float) (offset + k));
    return v;
}

// Unit with its input 0 on host input 0 and the given constants on inputs 1, 2, ...
Graph unitOnInput (int unitType, std::vector<float> controls, int maximumDelayMs = 0)
{
    Graph g;
    g.add (unitType, kUnit);
    if (maximumDelayMs > 0)
        g.renderer.setModuleParameter (kPost, kUnit, ConfigParam { 0, maximumDelayMs });
    g.connect (kPre, kHostIn0, 0, kUnit, 0);
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const int id = 10 + (int) i;
        g.addConstant (id, controls[i]);
        g.connect (id, kUnit, 1 + (int) i);
    }
    g.output (0, kUnit);
    return g;
}

// A delay line in a loop: host input + 0.5 x the line's output go into the
// line (1 ms), so the loop runs sample by sample in Z mode and a bad sample
// circles through the line and the adder's unit-delay input.
Graph delayLoop()
{
    constexpr int adder = 20, gain = 21, time = 22, half = 23;
    Graph g;
    g.add (type::Add4, adder);
    g.add (type::Delay, kUnit);
    g.renderer.setModuleParameter (kPost, kUnit, ConfigParam { 0, 100 });
    g.add (type::Multiply, gain);
    g.addConstant (time, 1.0f);
    g.addConstant (half, 0.5f);
    g.connect (kPre, kHostIn0, 0, adder, 0);
    g.connect (gain, adder, 1);
    g.connect (adder, kUnit, 0);
    g.connect (time, kUnit, 1);
    g.connect (kUnit, gain, 0);
    g.connect (half, gain, 1);
    g.output (0, kUnit);
    return g;
}
} // namespace

TEST (FiniteState, ClearsAllValuesWhenAnyIsNotFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    struct Case
    {
        float a, b;
        bool cleared;
    } cases[] = { { 1.0f, -2.0f, false }, { big, big, false }, { -0.0f, 1e-45f, false },
                  { nan, 1.0f, true },    { 1.0f, inf, true }, { -inf, 0.0f, true } };
    for (const auto& c : cases)
    {
        float a = c.a, b = c.b;
        EXPECT_EQ (finitestate::clearIfNotFinite (a, b), c.cleared) << c.a << " " << c.b;
        if (c.cleared)
        {
            EXPECT_EQ (a, 0.0f);
            EXPECT_EQ (b, 0.0f);
        }
        else
        {
            EXPECT_EQ (a, c.a);
            EXPECT_EQ (b, c.b);
        }
    }

    finitestate::WriteWatch watch;
    watch.see (big);
    watch.see (-big);
    EXPECT_FALSE (watch.takeNotFinite());
    watch.see (inf);
    watch.see (1.0f);
    EXPECT_TRUE (watch.takeNotFinite());
    EXPECT_FALSE (watch.takeNotFinite()) << "taking resets the watch";

    // A run seen at once: a bad sample anywhere in it, in the partial sums or
    // in the tail after them, and runs of every length around eight.
    for (int n = 1; n <= 19; ++n)
        for (int badAt = -1; badAt < n; ++badAt)
            for (float bad : { nan, inf, -inf })
            {
                std::vector<float> run ((std::size_t) n, -big);
                if (badAt >= 0)
                    run[(std::size_t) badAt] = bad;
                watch.seeAll (run.data(), n);
                EXPECT_EQ (watch.takeNotFinite(), badAt >= 0) << n << " samples, bad at " << badAt;
                // Copied and seen in one pass: the same verdict, every sample copied.
                std::vector<float> copy ((std::size_t) n + 1, 7.0f);
                watch.copyAndSeeAll (copy.data(), run.data(), n);
                EXPECT_EQ (watch.takeNotFinite(), badAt >= 0) << n << " samples copied, bad at " << badAt;
                EXPECT_EQ (std::memcmp (copy.data(), run.data(), sizeof (float) * (std::size_t) n), 0) << n;
                EXPECT_EQ (copy[(std::size_t) n], 7.0f) << n;
            }
}

TEST (NonFiniteRecovery, EveryRecursiveUnitIsFiniteOneBlockAfterABadSample)
{
    struct Case
    {
        const char* name;
        std::function<Graph()> make;
    };
    const std::vector<Case> cases {
        // 10 ms: the bad sample would come out of the line two blocks later.
        { "delay", [] { return unitOnInput (type::Delay, { 10.0f }, 100); } },
        { "echo with feedback", [] { return unitOnInput (type::Echo, { 2.0f, 0.9f }, 100); } },
        { "delay on a feedback loop", delayLoop },
        { "smoother", [] { return unitOnInput (type::Smoother, {}); } },
        { "resonant filter", [] { return unitOnInput (kDLFilter, { 0.3f, 0.7f }); } },
        { "first-order filter", [] { return unitOnInput (kGenFilter, { 0.3f }); } },
    };
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (const auto& c : cases)
    {
        for (float value : bad)
        {
            auto g = c.make();
            g.render (kBlock, sine (kBlock, 0));
            auto in = sine (kBlock, kBlock);
            in[10] = value;
            g.render (kBlock, in);
            double energy = 0.0;
            for (int block = 2; block < 8; ++block)
            {
                const auto out = g.render (kBlock, sine (kBlock, block * kBlock));
                for (int k = 0; k < kBlock; ++k)
                    ASSERT_TRUE (std::isfinite (out[(size_t) k])) << c.name << " after " << value << ", block " << block << " sample " << k;
                for (float v : out)
                    energy += (double) v * v;
            }
            EXPECT_GT (energy, 1.0) << c.name << " after " << value << ": the unit goes on with its input";
        }
    }
}

TEST (NonFiniteRecovery, InertiaReturnsToFiniteValuesAfterANonFiniteTarget)
{
    Graph g;
    g.add (type::InertiaV, kUnit);
    g.output (0, kUnit);
    g.send (event::setSlewUpTime (10.0f).toPost (kUnit));
    g.sendValue (kUnit, std::numeric_limits<float>::infinity());
    g.render (kBlock);
    auto out = g.render (kBlock);
    for (float v : out)
        ASSERT_TRUE (std::isfinite (v));
    g.sendValue (kUnit, 0.5f);
    out = g.render (4 * kBlock);
    EXPECT_FLOAT_EQ (out.back(), 0.5f) << "it glides to the next target again";
}
