/*
 * Tests the LFO unit's shapes, smoothing and flags and the noise unit's seeding, sequence and
 * volatility flag. LFO tests drive input 0 with a phase and read the shape after an optional shape
 * event; noise tests read the unit's seed through getState and rebuild the expected first sample
 * from one linear congruential step.
 */
#include "UnitTestKit.h"

#include "module/UGLFO.h"
#include "module/UGNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <thread>

namespace
{
using namespace unittest;
// Module type ids handed to Rig.
constexpr int kLFO = 27;
constexpr int kNoise = 9;

TEST (UGLFO, ShapesAtTelltalePhases)
{
    struct Case
    {
        int shape; // -1: no event (triangle)
        float phase;
        float expected;
    };
    // The phase is held constant and the last of 256 samples is read, long enough for the smoothed
    // shapes to settle; the default triangle runs from -1 at phase 0 to +1 at 0.5, crossing 0 at
    // the quarters.
    const Case cases[] = {
        { -1, 0.0f, -1.0f }, { -1, 0.5f, 1.0f },     { -1, 0.25f, 0.0f },
        { oscillatorshape::Triangle, 0.75f, 0.0f },   { oscillatorshape::Sine, 0.0f, 0.0f },
        { oscillatorshape::Sine, 0.25f, 1.0f },       { oscillatorshape::Sine, 0.75f, -1.0f },
        // Saw and square settle on their targets through the smoothing.
        { oscillatorshape::Saw, 0.75f, 0.5f },        { oscillatorshape::Square, 0.25f, -1.0f },
        { oscillatorshape::Square, 0.6f, 1.0f },
        // Shape 2 is not an LFO shape: the triangle stays.
        { oscillatorshape::Pulse, 0.0f, -1.0f },
    };
    for (const auto& c : cases)
    {
        Rig rig (kLFO);
        rig.constant (1, 0, c.phase, Flags::Plain);
        rig.record (0, 0);
        if (c.shape >= 0)
            rig.send (event::setOscillatorShape ((oscillatorshape::Type) c.shape));
        rig.render (256);
        EXPECT_NEAR (rig.recorded (0).back(), c.expected, 1e-5f) << c.shape << " at " << c.phase;
    }
}

TEST (UGLFO, SineIsTheParabolicApproximation)
{
    Rig rig (kLFO);
    // A phase ramp in steps of 0.01, one full period per 100 samples.
    rig.source (1, 0, [] (std::int64_t k) { return (float) (k % 100) / 100.0f; });
    rig.record (0, 0);
    rig.send (event::setOscillatorShape (oscillatorshape::Sine));
    rig.render (100);
    // The 0.057 bound covers the gap between the parabola and the true sine.
    for (int k = 0; k < 100; ++k)
        EXPECT_NEAR (rig.recorded (0)[(size_t) k], std::sin (2.0 * M_PI * k / 100.0), 0.057) << k;
}

TEST (UGLFO, UnconnectedInputGivesNullOutputWhateverTheShape)
{
    for (const auto shape : { oscillatorshape::Saw, oscillatorshape::Sine, oscillatorshape::Triangle,
                              oscillatorshape::Square })
    {
        Rig rig (kLFO);
        rig.record (0, 0);
        rig.send (event::setOscillatorShape (shape));
        rig.render (64);
        // With no phase input, the first sub-block is null for every shape.
        EXPECT_TRUE (rig.recorder().subBlocks[0].flags[0].isNull) << shape;
    }
}

TEST (UGLFO, StaticPhaseGivesStaticOutputWhoseSmoothingAdvancesPerSample)
{
    Rig rig (kLFO);
    rig.constant (1, 0, 0.75f); // square target +1
    rig.record (0, 0);
    rig.send (event::setOscillatorShape (oscillatorshape::Square));
    // Two renders of 2 samples give two sub-blocks, starting at samples 0 and 2.
    rig.render (2);
    rig.render (2);
    const auto& blocks = rig.recorder().subBlocks;
    EXPECT_TRUE (blocks[0].flags[0].isStatic);
    // The static value of a sub-block is its first sample: 0.2, then after
    // two more steps 1 - 0.8^3.
    EXPECT_NEAR (rig.recorded (0)[0], 0.2f, 1e-6f);
    // The output goes 0.2, then 0.36, then 1 - 0.512 = 0.488 at sample 2, so the smoothing steps
    // on every sample even while the output is static.
    EXPECT_NEAR (rig.recorded (0)[2], 1.0f - 0.8f * 0.8f * 0.8f, 1e-6f);
}

TEST (UGNoise, SeedsComeFromOneProcessWideCounter)
{
    // Reads the counter without taking a seed; the two instances built next get first and first +
    // 1, so nothing else may create a noise unit in between.
    const uint32_t first = UGNoise::peekNextSeed();
    std::unique_ptr<Module> a (CreateModuleNoise()), b (CreateModuleNoise());
    EXPECT_EQ (static_cast<UGNoise&> (*a).getState(), first);
    EXPECT_EQ (static_cast<UGNoise&> (*b).getState(), first + 1);

    // Instances built on several threads at once never share a seed.
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::vector<uint32_t>> seeds (kThreads);
    std::vector<std::thread> threads;
    // 800 instances over 4 threads; a set of 800 distinct seeds means none were shared.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back ([&seeds, t] {
            for (int i = 0; i < kEach; ++i)
            {
                std::unique_ptr<Module> m (CreateModuleNoise());
                seeds[(size_t) t].push_back (static_cast<UGNoise&> (*m).getState());
            }
        });
    for (auto& t : threads)
        t.join();
    std::set<uint32_t> all;
    for (const auto& s : seeds)
        all.insert (s.begin(), s.end());
    EXPECT_EQ (all.size(), (size_t) (kThreads * kEach));
}

TEST (UGNoise, LinearCongruentialSequenceInMinusOneToOne)
{
    Rig rig (kNoise);
    rig.record (0, 0);
    const uint32_t seed = rig.unit<UGNoise>().getState();
    rig.render (4096);
    const auto& out = rig.recorded (0);
    // One step s * 69069 + 1, wrapping modulo 2^32, read as a signed 32-bit value and divided by
    // 2^31.
    uint32_t s = seed * 69069u + 1u;
    EXPECT_EQ (out[0], (float) (int32_t) s / 2147483648.0f);
    float lo = 1, hi = -1;
    double mean = 0;
    for (float v : out)
    {
        lo = std::min (lo, v);
        hi = std::max (hi, v);
        mean += v;
    }
    EXPECT_GE (lo, -1.0f);
    EXPECT_LT (hi, 1.0f);
    // The mean over 4096 samples stays within 0.05 of zero.
    EXPECT_NEAR (mean / (double) out.size(), 0.0, 0.05);
    EXPECT_TRUE (rig.recorder().subBlocks[0].flags[0].isVolatile);
}

TEST (UGNoise, VolatilityOffKeepsTheSamplesButNotTheFlag)
{
    Rig rig (kNoise);
    rig.record (0, 0);
    const uint32_t seed = rig.unit<UGNoise>().getState();
    // Volatility is switched off before the first render.
    rig.send (event::setVolatility (false));
    rig.render (8);
    EXPECT_FALSE (rig.recorder().subBlocks[0].flags[0].isVolatile);
    // The first sample is the same one the volatile unit would give.
    EXPECT_EQ (rig.recorded (0)[0], (float) (int32_t) (seed * 69069u + 1u) / 2147483648.0f);
    rig.send (event::setVolatility (true));
    rig.render (8);
    // Sub-block 1 is the second render, after volatility is back on.
    EXPECT_TRUE (rig.recorder().subBlocks[1].flags[0].isVolatile);
}
} // namespace
