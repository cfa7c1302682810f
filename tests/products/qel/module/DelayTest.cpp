#include "GraphHarness.h"
#include "module/DelayLineModule.h"
#include "module/UGDelay.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qeltest;

namespace
{
constexpr int kUnit = 5;
constexpr int kTime = 6;
constexpr int kFeedback = 7;

// A delay or echo on host input 0 with a constant delay time (ms), at a rate
// of 40 samples per ms, configured with the given maximum.
Graph delayGraph (int unitType, float ms, int maximumMs = 100, float feedback = 0.0f)
{
    Graph g (40000.0f);
    g.add (unitType, kUnit);
    g.renderer.setModuleParameter (kPost, kUnit, ConfigParam { 0, maximumMs });
    g.connect (kPre, kHostIn0, 0, kUnit, 0);
    g.addConstant (kTime, ms);
    g.connect (kTime, kUnit, 1);
    if (unitType == type::Echo)
    {
        g.addConstant (kFeedback, feedback);
        g.connect (kFeedback, kUnit, 2);
    }
    g.output (0, kUnit);
    return g;
}

std::vector<float> impulse (int n, int at = 0)
{
    std::vector<float> v ((size_t) n, 0.0f);
    v[(size_t) at] = 1.0f;
    return v;
}

// Positions of the nonzero samples, with their values.
std::vector<std::pair<int, float>> peaks (const std::vector<float>& v, float above = 1e-6f)
{
    std::vector<std::pair<int, float>> p;
    for (size_t k = 0; k < v.size(); ++k)
        if (std::fabs (v[k]) > above)
            p.emplace_back ((int) k, v[k]);
    return p;
}

std::vector<float> renderImpulse (Graph& g, int total, int blockSize = 256)
{
    std::vector<float> all;
    auto in = impulse (total);
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        const auto block = g.render (n, std::vector<float> (in.begin() + start, in.begin() + start + n));
        all.insert (all.end(), block.begin(), block.end());
    }
    return all;
}

TEST (Delay, ImpulseResponses)
{
    struct Case
    {
        const char* name;
        float ms;
        int maximumMs;
        std::vector<std::pair<int, float>> expected;
    };
    const std::vector<Case> cases {
        { "time 0 passes through", 0.0f, 100, { { 0, 1.0f } } },
        { "10 ms is 400 samples", 10.0f, 100, { { 400, 1.0f } } },
        { "longer than the line aliases", 15.0f, 10, { { 200, 1.0f } } }, // 600 samples on a line of 400
    };
    for (const auto& c : cases)
    {
        auto g = delayGraph (type::Delay, c.ms, c.maximumMs);
        EXPECT_EQ (peaks (renderImpulse (g, 1200)), c.expected) << c.name;
        EXPECT_EQ (g.flags (kUnit), kVolatileFlags) << c.name;
    }
}

TEST (Delay, PassesSignalUnchangedAtTimeZero)
{
    auto g = delayGraph (type::Delay, 0.0f);
    const auto in = ramp (200, -1.0f, 0.01f);
    EXPECT_EQ (g.render (200, in), in);
}

TEST (Delay, VaryingTimeInterpolates)
{
    Graph g (40000.0f);
    g.add (type::Delay, kUnit);
    g.renderer.setModuleParameter (kPost, kUnit, ConfigParam { 0, 100 });
    g.connect (kPre, kHostIn0, 0, kUnit, 0);
    g.connect (kPre, kHostIn1, 0, kUnit, 1);
    g.output (0, kUnit);
    // A ramp delayed by 2.5 samples (0.0625 ms) is the ramp 2.5 lower.
    const auto in = ramp (64, 0.0f, 1.0f);
    const auto out = g.render (64, in, std::vector<float> (64, 0.0625f));
    for (int k = 4; k < 64; ++k)
        ASSERT_FLOAT_EQ (out[(size_t) k], (float) k - 2.5f) << k;
}

TEST (Delay, WithoutLineIsSilent)
{
    auto g = delayGraph (type::Delay, 1.0f, 0);
    EXPECT_EQ (g.render (64, ramp (64, 1.0f)), std::vector<float> (64, 0.0f));
    EXPECT_EQ (g.flags (kUnit), kNullFlags);
    auto e = delayGraph (type::Echo, 1.0f, -5, 0.5f);
    EXPECT_EQ (e.render (64, ramp (64, 1.0f)), std::vector<float> (64, 0.0f));
}

TEST (Echo, ImpulseResponses)
{
    struct Case
    {
        const char* name;
        float feedback;
        std::vector<std::pair<int, float>> expected;
    };
    const std::vector<Case> cases {
        { "feedback 0", 0.0f, { { 100, 1.0f } } },
        { "feedback 0.5", 0.5f, { { 100, 1.0f }, { 200, 0.5f }, { 300, 0.25f }, { 400, 0.125f } } },
    };
    for (const auto& c : cases)
    {
        auto g = delayGraph (type::Echo, 2.5f, 100, c.feedback); // 100 samples
        EXPECT_EQ (peaks (renderImpulse (g, 450, 64)), c.expected) << c.name;
    }
    // A delay time of 0 returns what was written one line length ago.
    auto g = delayGraph (type::Echo, 0.0f, 10, 0.0f);
    EXPECT_EQ (peaks (renderImpulse (g, 450)), (std::vector<std::pair<int, float>> { { 400, 1.0f } }));
}

TEST (Echo, SilentInputAndClearLineRenderNothing)
{
    auto g = delayGraph (type::Echo, 2.5f, 100, 0.5f);
    g.send (event::setNullBufferCheck (true).toPre (kHostIn0));
    g.render (64);
    EXPECT_EQ (g.flags (kUnit), kNullFlags);
    g.render (64, impulse (64));
    EXPECT_EQ (g.flags (kUnit), kVolatileFlags);
    // Once the input was not null, silence no longer makes the output null.
    for (int block = 0; block < 8; ++block)
        g.render (64);
    EXPECT_EQ (g.flags (kUnit), kVolatileFlags);
    // A reset clears the line and the output is null again.
    g.renderer.reset();
    g.render (64);
    g.render (64);
    EXPECT_EQ (g.flags (kUnit), kNullFlags);
}

TEST (DelayLine, SampleRateNotificationSizesTheLine)
{
    Graph g (48000.0f);
    g.add (type::Delay, kUnit);
    g.renderer.setModuleParameter (kPost, kUnit, ConfigParam { 0, 4000 });
    g.connect (kPre, kHostIn0, 0, kUnit, 0);
    g.output (0, kUnit);
    auto* delay = dynamic_cast<DelayLineModule*> (g.module (kUnit));
    ASSERT_NE (delay, nullptr);
    EXPECT_EQ (delay->getBuffer(), nullptr); // nothing before a sample rate
    g.render (64, ramp (64, 1.0f));
    EXPECT_EQ (delay->getBufferSize(), 192000.0f);
    const float* line = delay->getBuffer();
    EXPECT_EQ (line[10], 11.0f);

    g.renderer.setSampleRate (48000.2f); // the same length: contents kept
    EXPECT_EQ (delay->getBuffer(), line);
    EXPECT_EQ (line[10], 11.0f);

    g.renderer.setSampleRate (44100.0f);
    EXPECT_EQ (delay->getBufferSize(), 176400.0f);
    g.renderer.setSampleRate (48000.0f);
    EXPECT_EQ (delay->getBufferSize(), 192000.0f);
    EXPECT_EQ (delay->getBuffer()[10], 0.0f);
    EXPECT_EQ (delay->getWriteVectorStart(), 0.0f);
}

// On a feedback cycle the delay's output carries the denormal guard and its
// impulse response is unchanged.
TEST (Delay, FeedbackRun)
{
    Graph g (40000.0f);
    g.addWithFeedback (type::Delay, kUnit, 0, kPre, kHostIn0);
    g.renderer.setModuleParameter (kPost, kUnit, ConfigParam { 0, 100 });

    g.addConstant (kTime, 1.0f);
    g.connect (kTime, kUnit, 1);
    g.output (0, kUnit);
    const auto out = renderImpulse (g, 300, 100);
    ASSERT_TRUE (g.module (kUnit)->isZMode());
    EXPECT_EQ (peaks (out, 1e-4f), (std::vector<std::pair<int, float>> { { 40, 1.0f } }));
    EXPECT_FLOAT_EQ (out[10], 1e-8f);  // an unwritten part of the line, plus the delay's guard
    EXPECT_FLOAT_EQ (out[100], 2e-8f); // the adder's guard delayed, plus the delay's own
}
} // namespace

namespace
{
TEST (Echo, FeedbackRun)
{
    Graph g (40000.0f);
    g.addWithFeedback (type::Echo, kUnit, 0, kPre, kHostIn0);
    g.renderer.setModuleParameter (kPost, kUnit, ConfigParam { 0, 100 });
    g.addConstant (kTime, 1.0f);
    g.connect (kTime, kUnit, 1);
    g.addConstant (kFeedback, 0.5f);
    g.connect (kFeedback, kUnit, 2);
    g.output (0, kUnit);
    const auto out = renderImpulse (g, 130, 64);
    ASSERT_TRUE (g.module (kUnit)->isZMode());
    EXPECT_EQ (peaks (out, 1e-4f), (std::vector<std::pair<int, float>> { { 40, 1.0f }, { 80, 0.5f }, { 120, 0.25f } }));
}
} // namespace

// A feedback delay runs its cycle by blocks when the delay is longer than the
// sub-block; the output is the same as sample by sample (a delay that never
// offers to run by blocks), whatever the block size, also where the delay
// time moves across the sub-block length and where the run's order does not
// allow blocks.
namespace
{
class SampleBySampleDelay : public UGDelay
{
public:
    bool beginZBlock (int) override { return false; }
    static Module* create() { return new SampleBySampleDelay(); }
};

// Counts the sub-blocks it ran by blocks and those it declined.
class CountingDelay : public UGDelay
{
public:
    bool beginZBlock (int n) override
    {
        const bool byBlocks = UGDelay::beginZBlock (n);
        ++(byBlocks ? accepted : declined);
        return byBlocks;
    }
    static Module* create() { return new CountingDelay(); }
    static inline int accepted = 0, declined = 0;
};

constexpr int kSampleBySampleDelay = 900, kCountingDelay = 901;
constexpr int kSum = 10, kGain = 11, kScaled = 12, kMix = 13;

// In + gain x delayed sum, the delay time in ms from host input 1; with
// crossed, the feedback also adds the sum at its own sample, so that the
// delay cannot start the run (and the gain is lower, to stay stable). With
// gainFirst the static gain is the multiply's first operand, else its second.
Graph feedbackLoop (int delayType, bool crossed, bool gainFirst = false)
{
    Graph g (48000.0f);
    g.renderer.registerModule (kSampleBySampleDelay, &SampleBySampleDelay::create);
    g.renderer.registerModule (kCountingDelay, &CountingDelay::create);
    g.add (type::Add, kSum);
    g.add (delayType, kUnit);
    g.renderer.setModuleParameter (kPost, kUnit, ConfigParam { 0, 100 });
    g.addConstant (kGain, crossed ? 0.3f : 0.7f);
    g.connect (kPre, kHostIn0, 0, kSum, 0);
    g.connect (kSum, kUnit, 0);
    g.connect (kPre, kHostIn1, 0, kUnit, 1);
    if (crossed)
    {
        g.add (type::Add, kMix);
        g.connect (kUnit, kMix, 0);
        g.connect (kSum, kMix, 1);
        g.add (type::Multiply, kScaled);
        g.connect (kMix, kScaled, gainFirst ? 1 : 0);
    }
    else
    {
        g.add (type::Multiply, kScaled);
        g.connect (kUnit, kScaled, gainFirst ? 1 : 0);
    }
    g.connect (kGain, kScaled, gainFirst ? 0 : 1);
    g.connect (kScaled, kSum, 1);
    g.output (0, kUnit);
    g.output (1, kScaled);
    return g;
}

TEST (Delay, FeedbackRunByBlocksMatchesSampleBySample)
{
    constexpr int total = 6000;
    std::vector<float> signal (total), time (total);
    for (int k = 0; k < total; ++k)
    {
        signal[(size_t) k] = 0.5f * std::sin (0.01f * (float) k) + (k % 700 == 0 ? 1.0f : 0.0f);
        // 0.02 .. 9.98 ms: from 1 to 479 samples, across every block length here.
        time[(size_t) k] = 5.0f + 4.98f * std::sin (0.0013f * (float) k);
    }
    for (bool crossed : { false, true })
        for (bool gainFirst : { false, true })
            for (int block : { 256, 100, 37, 1 })
            {
                CountingDelay::accepted = CountingDelay::declined = 0;
                Graph byBlocks = feedbackLoop (kCountingDelay, crossed, gainFirst),
                      bySamples = feedbackLoop (kSampleBySampleDelay, crossed, gainFirst);
                for (int start = 0; start < total; start += block)
                {
                    const int n = std::min (block, total - start);
                    const std::vector<float> in0 (signal.begin() + start, signal.begin() + start + n);
                    const std::vector<float> in1 (time.begin() + start, time.begin() + start + n);
                    ASSERT_EQ (byBlocks.renderBoth (n, in0, in1), bySamples.renderBoth (n, in0, in1))
                        << "crossed " << crossed << ", gain first " << gainFirst << ", block " << block << ", at " << start;
                }
                ASSERT_TRUE (byBlocks.module (kUnit)->isZMode());
                // Both ways ran where they could; the crossed order never allows blocks.
                EXPECT_EQ (CountingDelay::accepted > 0, ! crossed) << block;
                EXPECT_EQ (CountingDelay::declined > 0, ! crossed) << block;
            }
}

// The same loop with the mixer always in it, its second input switched
// between the sum (crossed) and nothing while rendering: what the run may do
// by blocks follows each rewiring.
TEST (Delay, FeedbackRunByBlocksFollowsRewiring)
{
    Graph byBlocks = feedbackLoop (kCountingDelay, true), bySamples = feedbackLoop (kSampleBySampleDelay, true);
    constexpr int block = 64;
    const std::vector<float> time (block, 4.0f); // 192 samples, longer than the block
    CountingDelay::accepted = 0;
    for (int round = 0; round < 6; ++round)
    {
        const bool crossed = round % 2 == 1;
        for (Graph* g : { &byBlocks, &bySamples })
        {
            if (crossed)
                g->connect (kSum, kMix, 1);
            else
                g->renderer.connectModules (eventchain::NoChain, 0, 0, kPost, kMix, 1);
        }
        const int acceptedBefore = CountingDelay::accepted;
        for (int b = 0; b < 8; ++b)
        {
            std::vector<float> signal (block);
            for (int k = 0; k < block; ++k)
                signal[(size_t) k] = 0.5f * std::sin (0.01f * (float) (((round * 8) + b) * block + k));
            ASSERT_EQ (byBlocks.renderBoth (block, signal, time), bySamples.renderBoth (block, signal, time))
                << "round " << round << ", block " << b;
        }
        EXPECT_EQ (CountingDelay::accepted > acceptedBefore, ! crossed) << "round " << round;
    }
}
} // namespace
