// The effect rendered through its whole graph: a new program passes the input
// at about 0 dB (also through the plug-in core and the effect process), the
// output crossfade selects the buses, and the master grid switches a block on
// its steps.

#include "core/plugin/PluginCore.h"
#include "harness/EffectHarness.h"
#include "harness/EffectPlugin.h"
#include "processor/PluginProcess.h"
#include "processor/CModule_ArrayLookup.h"
#include "processor/MetaModule.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using effecttest::EffectHarness;

namespace
{
constexpr float kRate = 48000.0f;

struct Signal
{
    std::vector<float> left, right;
};

// Two different sines, so that a swapped or mixed channel shows.
Signal sines (int n)
{
    Signal s { std::vector<float> ((std::size_t) n), std::vector<float> ((std::size_t) n) };
    for (int i = 0; i < n; ++i)
    {
        s.left[(std::size_t) i] = 0.5f * std::sin (2.0f * 3.14159265f * 440.0f * (float) i / kRate);
        s.right[(std::size_t) i] = 0.25f * std::sin (2.0f * 3.14159265f * 660.0f * (float) i / kRate);
    }
    return s;
}

Signal render (EffectHarness& fx, const Signal& in, int block = 256)
{
    const int n = (int) in.left.size();
    Signal out { std::vector<float> ((std::size_t) n), std::vector<float> ((std::size_t) n) };
    for (int start = 0; start < n; start += block)
    {
        const int len = std::min (block, n - start);
        fx.render (in.left.data() + start, in.right.data() + start, out.left.data() + start, out.right.data() + start, len);
    }
    return out;
}

double rms (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) x[(std::size_t) i] * x[(std::size_t) i];
    return std::sqrt (sum / std::max (1, to - from));
}

double maxDifference (const std::vector<float>& a, const std::vector<float>& b, float gain, int from, int to)
{
    double worst = 0.0;
    for (int i = from; i < to; ++i)
        worst = std::max (worst, std::fabs ((double) a[(std::size_t) i] - gain * (double) b[(std::size_t) i]));
    return worst;
}
} // namespace

TEST (EffectRender, NewProgramPassesTheInputAtAboutZeroDecibels)
{
    EffectHarness fx;
    const auto in = sines ((int) kRate);
    const auto out = render (fx, in);
    // after the 50 ms glide of the output volume
    const int from = (int) (0.1f * kRate), to = (int) kRate;
    const float gain = (float) std::pow (10.0, -0.0049 / 20.0);
    EXPECT_LT (maxDifference (out.left, in.left, gain, from, to), 1e-4);
    EXPECT_LT (maxDifference (out.right, in.right, gain, from, to), 1e-4);
    EXPECT_NEAR (20.0 * std::log10 (rms (out.left, from, to) / rms (in.left, from, to)), 0.0, 0.01);
}

TEST (EffectRender, OutputCrossfadeSelectsTheBuses)
{
    struct Case
    {
        int bus;
        float crossfade, gain;
    } cases[] = { { 0, 0.0f, 1.0f }, { 0, 1.0f, 0.0f }, { 0, 0.25f, 0.75f },
                  { 1, 0.0f, 0.0f }, { 1, 1.0f, 1.0f }, { 1, 0.25f, 0.25f } };
    const auto in = sines ((int) (0.4f * kRate));
    for (const auto& c : cases)
    {
        EffectHarness fx;
        fx.setRouting ({ { 7, 8, c.bus } });
        fx.setNormalised (parameterid::OutputCrossfade, c.crossfade);
        fx.setNormalised (parameterid::OutputVolume, 70.0f / 88.0f); // 0 dB exactly
        const auto out = render (fx, in);
        const int from = (int) (0.2f * kRate), to = (int) in.left.size();
        EXPECT_LT (maxDifference (out.left, in.left, c.gain, from, to), 1e-4) << "bus " << c.bus << " at " << c.crossfade;
        EXPECT_LT (maxDifference (out.right, in.right, c.gain, from, to), 1e-4) << "bus " << c.bus << " at " << c.crossfade;
    }
}

TEST (EffectRender, MasterGridSwitchesABlockOnItsSteps)
{
    // Input through the panner, held full left, to bus 0. The master grid
    // switches the panner on at even master steps and off at odd ones: the
    // right side is silent on the even steps only.
    EffectHarness fx;
    ASSERT_NE (fx.refs.panPosition, nullptr);
    ASSERT_NE (fx.refs.masterGrid, nullptr);
    fx.setRouting ({ { 7, 5, 0 }, { 5, 8, 0 } });
    std::vector<float> left (32, -1.0f);
    fx.refs.panPosition->sequence().publish (left.data());
    std::vector<int32_t> grid (7 * 32, 0);
    for (int s = 0; s < 32; s += 2)
        grid[(std::size_t) (5 * 32 + s)] = 1;
    fx.refs.masterGrid->grid().publish (grid.data());
    fx.setStep (parameterid::MasterOn, 1);

    // 120 BPM: a sixteenth-note step is 6000 samples
    constexpr int step = 6000;
    const auto in = sines (12 * step);
    const auto out = render (fx, in);
    for (int k = 2; k < 12; ++k)
    {
        const int from = k * step + 1000, to = (k + 1) * step - 1000;
        const double inRms = rms (in.right, from, to), outRms = rms (out.right, from, to);
        if (k % 2 == 0)
            EXPECT_LT (outRms, 0.01 * inRms) << "step " << k;
        else
            EXPECT_NEAR (outRms / inRms, 1.0, 0.02) << "step " << k;
        // the left side is heard on every step (panned left it is louder)
        EXPECT_GT (rms (out.left, from, to), 0.9 * rms (in.left, from, to)) << "step " << k;
    }

    // With the master off the grid has no effect: the panner stays on.
    fx.setStep (parameterid::MasterOn, 0);
    const auto after = render (fx, in);
    for (int k = 2; k < 12; ++k)
        EXPECT_LT (rms (after.right, k * step + 1000, (k + 1) * step - 1000), 0.01 * rms (in.right, k * step + 1000, (k + 1) * step - 1000))
            << "step " << k;
}

namespace
{
// A host that plays from song position 0 at 120 BPM.
class PlayingHost : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};
} // namespace

TEST (EffectRender, PluginWithItsDefaultProgramPassesTheInput)
{
    const auto plugin = effecttest::makeEffectPlugin();
    PluginCore& core = *plugin;
    PlayingHost host;
    host.info.setBpm (120.0);
    host.info.setIsPlaying (true);
    core.setPlayHead (&host);
    constexpr int block = 512;
    core.prepareToPlay (kRate, block);

    const auto in = sines ((int) kRate);
    Signal out = in;
    juce::MidiBuffer midi;
    for (int start = 0; start + block <= (int) in.left.size(); start += block)
    {
        host.info.setPpqPosition (start * 2.0 / kRate);
        float* channels[] = { out.left.data() + start, out.right.data() + start };
        juce::AudioBuffer<float> buffer (channels, 2, block);
        core.processBlock (buffer, midi);
    }
    const int from = (int) (0.1f * kRate), to = (int) kRate / block * block;
    const float gain = (float) std::pow (10.0, -0.0049 / 20.0);
    EXPECT_LT (maxDifference (out.left, in.left, gain, from, to), 1e-4);
    EXPECT_LT (maxDifference (out.right, in.right, gain, from, to), 1e-4);
    core.releaseResources();
}

TEST (EffectRender, ARoutingCycleThatOverflowsHandsTheHostOnlyFiniteSamples)
{
    // The looper and the panner feed each other at +6 dB each: the cycle's
    // gain of 4 overflows the engine within the first block.
    const std::vector<RoutingState::Flow> cycle { { 7, 0, 0 }, { 0, 5, 0 }, { 5, 0, 0 }, { 5, 8, 0 } };
    const auto in = sines ((int) kRate / 4);
    {
        EffectHarness fx;
        fx.setRouting (cycle);
        fx.setNormalised (parameterid::LoopVol, 1.0f);
        fx.setNormalised (parameterid::PanVol, 1.0f);
        const auto engineOut = render (fx, in, 512);
        ASSERT_FALSE (std::all_of (engineOut.left.begin(), engineOut.left.end(), [] (float x) { return std::isfinite (x); }))
            << "the fixture no longer overflows the engine";
    }

    const auto plugin = effecttest::makeEffectPlugin();
    PluginCore& core = *plugin;
    constexpr int block = 512;
    core.prepareToPlay (kRate, block);
    auto& params = *core.getParameterManager();
    auto routing = RoutingState::createDefault();
    for (std::size_t i = 0; i < cycle.size(); ++i)
        routing.setFlow ((int) i, cycle[i]);
    routing.setNumFlows ((int) cycle.size());
    params.setInternalValue (parameterid::Routing, routing);
    params.setValue (0, parameterid::LoopVol, 1.0f);
    params.setValue (0, parameterid::PanVol, 1.0f);

    Signal out = in;
    juce::MidiBuffer midi;
    for (int start = 0; start + block <= (int) in.left.size(); start += block)
    {
        float* channels[] = { out.left.data() + start, out.right.data() + start };
        juce::AudioBuffer<float> buffer (channels, 2, block);
        core.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << "block at " << start << ", channel " << c << ", sample " << i;
    }
    core.releaseResources();
}
