// A NaN or infinite input sample (a faulty plug-in upstream, a broken file)
// leaves the effect's output finite from the next block on: each own module
// with state alone, and the whole graph in several routings, feedback
// through the delay included.
#include "processor/CModule_ArrayLookup.h"
#include "processor/CModule_Drive.h"
#include "processor/CModule_LinearArrayLookup.h"
#include "processor/CModule_Looper.h"
#include "processor/CModule_StereoSatFilter.h"
#include "processor/OwnModuleTypes.h"
#include "processor/ParameterTable.h"
#include "harness/EffectHarness.h"
#include "harness/OneModuleHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace ownmodule;
using Signal = OneModuleHarness::Signal;

namespace
{
constexpr int kBlock = 512;
constexpr std::size_t kBadAt = 10;

const float kBadValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() };

Signal sine(std::size_t n, double step, float amplitude)
{
    Signal s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = amplitude * (float) std::sin(step * (double) i);
    return s;
}

// Index of the first sample at or after `from` that is not finite, or -1.
long firstNotFinite(const Signal& s, std::size_t from)
{
    for (std::size_t i = from; i < s.size(); ++i)
        if (! std::isfinite(s[i]))
            return (long) i;
    return -1;
}

double secondHalfEnergy(const Signal& s)
{
    double e = 0.0;
    for (std::size_t i = s.size() / 2; i < s.size(); ++i)
        e += (double) s[i] * s[i];
    return e;
}

template <typename M>
M& moduleOf(OneModuleHarness& h)
{
    return h.module<M>();
}

// One own module run on inputs whose input `badInput` carries the bad value
// at sample 10 of the first block, alone or on a feedback cycle.
struct ModuleCase
{
    const char* name;
    std::function<std::vector<Signal>(std::vector<Signal> inputs, bool onCycle)> render;
    std::vector<Signal> inputs;
    int badInput;
};

std::vector<Signal> renderSatFilter(std::vector<Signal> in, bool onCycle)
{
    OneModuleHarness h(stereoSatFilterType, &CModule_StereoSatFilter::create, 4, 2, 44100.0f, 120.0f, onCycle);
    return h.run(in, kBlock);
}

std::vector<Signal> renderDrive(std::vector<Signal> in, bool onCycle)
{
    OneModuleHarness h(driveType, &CModule_Drive::create, 3, 2, 44100.0f, 120.0f, onCycle);
    return h.run(in, kBlock);
}

std::vector<Signal> renderLookup(std::vector<Signal> in, bool onCycle)
{
    OneModuleHarness h(arrayLookupType, &CModule_ArrayLookup::create, 2, 1, 44100.0f, 120.0f, onCycle);
    std::array<float, 32> steps {};
    steps.fill(0.5f);
    moduleOf<CModule_ArrayLookup>(h).sequence().publish(steps);
    h.sendFloat(eventtype::SetLag, 0.01f);
    return h.run(in, kBlock);
}

std::vector<Signal> renderDelayTime(std::vector<Signal> in, bool onCycle)
{
    OneModuleHarness h(linearArrayLookupType, &CModule_LinearArrayLookup::create, 3, 1, 44100.0f, 120.0f, onCycle);
    std::array<float, 32> steps {};
    steps.fill(0.5f);
    moduleOf<CModule_LinearArrayLookup>(h).sequence().publish(steps);
    h.sendFloat(eventtype::SetLag, 100.0f);
    return h.run(in, kBlock);
}

// Mix mode 1 (dry plus repeats): the set scheduled at sample 0 plays the
// first 5512 recorded samples from sample 5512 on, the bad one included.
std::vector<Signal> renderLooper(std::vector<Signal> in, bool onCycle)
{
    OneModuleHarness h(looperType, &CModule_Looper::create, 3, 2, 44100.0f, 120.0f, onCycle);
    std::array<int32_t, 32> on {};
    on.fill(1);
    moduleOf<CModule_Looper>(h).triggerSequence().publish(on);
    h.sendInt(loopMixModeEvent, 1);
    return h.run(in, kBlock);
}

std::vector<ModuleCase> moduleCases()
{
    constexpr std::size_t n = 16 * kBlock;
    const Signal left = sine(n, 0.03, 0.5f), right = sine(n, 0.05, 0.4f);
    // Steps at 0 and at the bad sample, so that the lookups take it into
    // their targets; a later step gives them a target from good inputs again.
    const Signal steps = triggers(n, { { 0, 0 }, { kBadAt, 1 }, { 3 * kBlock, 2 } });
    const Signal stepAt0 = triggers(n, { { 0, 0 } });
    return {
        { "filter, left input", renderSatFilter, { left, right, Signal(n, 0.3f), Signal(n, 0.6f) }, 0 },
        { "filter, resonance", renderSatFilter, { left, right, Signal(n, 0.3f), Signal(n, 0.6f) }, 3 },
        { "saturator, right input", renderDrive, { left, right, Signal(n, 4.0f) }, 1 },
        { "saturator, drive", renderDrive, { left, right, Signal(n, 4.0f) }, 2 },
        { "lookup smoothing, multiplier", renderLookup, { steps, Signal(n, 1.0f) }, 1 },
        { "delay time glide, scale", renderDelayTime, { steps, Signal(n, 125.0f), Signal(n, 1.0f) }, 2 },
        { "delay time glide, note length", renderDelayTime, { steps, Signal(n, 125.0f), Signal(n, 1.0f) }, 1 },
        { "looper, recorded input", renderLooper, { left, right, stepAt0 }, 0 },
    };
}
} // namespace

TEST(NonFiniteRecovery, OwnModulesAreFiniteFromTheBlockAfterABadSample)
{
    for (bool onCycle : { false, true })
        for (const auto& c : moduleCases())
        {
            SCOPED_TRACE(onCycle ? "on a feedback cycle" : "alone");
            const auto reference = c.render(c.inputs, onCycle);
            for (float bad : kBadValues)
            {
                auto in = c.inputs;
                in[(std::size_t) c.badInput][kBadAt] = bad;
                const auto out = c.render(in, onCycle);
                for (std::size_t k = 0; k < out.size(); ++k)
                {
                    EXPECT_EQ(firstNotFinite(out[k], kBlock), -1) << c.name << " after " << bad << ", output " << k;
                    EXPECT_GT(secondHalfEnergy(out[k]), 0.5 * secondHalfEnergy(reference[k]))
                        << c.name << " after " << bad << ": output " << k << " follows its input again";
                }
            }
        }
}

TEST(NonFiniteRecovery, TheOtherFilterChannelIsUntouched)
{
    // The right channel's state never saw the bad sample: it goes on exactly as without it.
    constexpr std::size_t n = 4 * kBlock;
    const std::vector<Signal> in { sine(n, 0.03, 0.5f), sine(n, 0.05, 0.4f), Signal(n, 0.3f), Signal(n, 0.6f) };
    auto bad = in;
    bad[0][kBadAt] = std::numeric_limits<float>::quiet_NaN();
    const auto reference = renderSatFilter(in, false), out = renderSatFilter(bad, false);
    EXPECT_EQ(out[1], reference[1]);
    // and the left channel, cleared, follows its input again
    EXPECT_NEAR(out[0].back(), reference[0].back(), 0.05f);
}

namespace
{
using effecttest::EffectHarness;
using Flows = std::vector<RoutingState::Flow>;

constexpr int kIn = RoutingState::inputNode, kOut = RoutingState::outputNode;
constexpr int kLoop = 0, kFltr1 = 1, kFltr2 = 2, kDstrt = 3, kGate = 4, kPan = 5, kDly = 6;
constexpr int kGraphBlock = 256;

struct Routing
{
    const char* name;
    Flows flows;
};

template <typename Lookup>
void fill(Lookup* lookup, float value)
{
    ASSERT_NE(lookup, nullptr);
    std::array<float, 32> steps {};
    steps.fill(value);
    lookup->sequence().publish(steps);
}

// Step tables the harness does not hand over: open filters, some drive, the
// delay sending everything back with strong feedback.
void fillSequences(EffectHarness& fx)
{
    fill(fx.refs.fltr1Cutoff, 0.8f);
    fill(fx.refs.fltr1Resonance, 0.5f);
    fill(fx.refs.fltr2Cutoff, 0.9f);
    fill(fx.refs.fltr2Resonance, 0.2f);
    fill(fx.refs.drive, 0.3f);
    fill(fx.refs.panPosition, 0.2f);
    fill(fx.refs.delaySend, 1.0f);
    fill(fx.refs.delayTime, 3.0f / 7.0f);
    fill(fx.refs.delayFeedback, 0.9f);
}
} // namespace

TEST(NonFiniteRecovery, TheWholeEffectIsFiniteFromTheBlockAfterABadSample)
{
    const std::vector<Routing> routings {
        { "filters and distortion in series", { { kIn, kFltr1, 0 }, { kFltr1, kFltr2, 0 }, { kFltr2, kDstrt, 0 }, { kDstrt, kOut, 0 } } },
        { "every block in series",
          { { kIn, kLoop, 0 }, { kLoop, kFltr1, 0 }, { kFltr1, kFltr2, 0 }, { kFltr2, kDstrt, 0 }, { kDstrt, kGate, 0 },
            { kGate, kPan, 0 }, { kPan, kDly, 0 }, { kDly, kOut, 0 } } },
        { "every block in parallel on both buses",
          { { kIn, kLoop, 0 }, { kIn, kFltr1, 0 }, { kIn, kFltr2, 0 }, { kIn, kDstrt, 0 }, { kIn, kGate, 0 }, { kIn, kPan, 0 },
            { kIn, kDly, 0 }, { kLoop, kOut, 0 }, { kFltr1, kOut, 0 }, { kFltr2, kOut, 1 }, { kDstrt, kOut, 1 },
            { kGate, kOut, 0 }, { kPan, kOut, 1 }, { kDly, kOut, 0 } } },
        { "delay with feedback", { { kIn, kDly, 0 }, { kDly, kOut, 0 } } },
        { "filter and delay in a loop", { { kIn, kFltr1, 0 }, { kFltr1, kDly, 0 }, { kDly, kFltr1, 0 }, { kDly, kOut, 0 } } },
        { "distortion feeding itself", { { kIn, kDstrt, 0 }, { kDstrt, kDstrt, 0 }, { kDstrt, kOut, 0 } } },
    };
    constexpr int n = 48000; // one second: the delay's default time is 250 ms
    const Signal left = sine((std::size_t) n, 0.03, 0.3f), right = sine((std::size_t) n, 0.05, 0.3f);
    for (const auto& r : routings)
    {
        for (float bad : kBadValues)
        {
            for (const bool bothSides : { false, true })
            {
                EffectHarness fx;
                fx.setRouting(r.flows);
                fillSequences(fx);
                fx.setNormalised(parameterid::DlyFdbk, 1.0f); // strongest feedback
                fx.setNormalised(parameterid::OutputCrossfade, 0.5f);
                Signal inLeft = left, inRight = right, outLeft((std::size_t) n), outRight((std::size_t) n);
                // The bad sample arrives in the second block, after the engine has started.
                inLeft[kGraphBlock + kBadAt] = bad;
                if (bothSides)
                    inRight[kGraphBlock + kBadAt] = bad;
                for (int start = 0; start < n; start += kGraphBlock)
                    fx.render(inLeft.data() + start, inRight.data() + start, outLeft.data() + start, outRight.data() + start,
                              std::min(kGraphBlock, n - start));
                const std::string what = std::string(r.name) + " after " + std::to_string(bad) + (bothSides ? " on both sides" : " on the left");
                EXPECT_EQ(firstNotFinite(outLeft, 2 * kGraphBlock), -1) << what;
                EXPECT_EQ(firstNotFinite(outRight, 2 * kGraphBlock), -1) << what;
                double energy = 0.0;
                for (int i = n - 48000 / 4; i < n; ++i)
                    energy += (double) outLeft[(std::size_t) i] * outLeft[(std::size_t) i];
                EXPECT_GT(energy, 1e-3) << what << ": the effect goes on with its input";
            }
        }
    }
}
