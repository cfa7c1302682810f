// The faster forms of the effect's own modules against their previous
// formulation (harness/PreviousModules.h), each rendered alone in the
// engine over inputs that reach every branch: quiet, loud and far beyond
// full scale, static and moving controls, every filter type and morph,
// every drive mode. The largest difference per sample is bounded relative
// to full scale (1.0) or to the output's peak where that is larger.
#include "processor/CModule_2Balance2.h"
#include "processor/CModule_ArrayLookup.h"
#include "processor/CModule_Drive.h"
#include "processor/CModule_GateEnvelope.h"
#include "processor/CModule_LinearArrayLookup.h"
#include "processor/CModule_Looper.h"
#include "processor/CModule_StereoSatFilter.h"
#include "processor/CModule_Step.h"
#include "processor/MetaModule.h"
#include "processor/OwnModuleTypes.h"
#include "harness/OneModuleHarness.h"
#include "harness/PreviousModules.h"
#include "processor/ModuleRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace ownmodule;
using Signal = OneModuleHarness::Signal;

namespace
{
// Largest difference allowed, as a fraction of max(1, output peak).
constexpr double kBound = 1e-5;

// This is a linear congruential generator over 32-bit seeds. The top 24 bits divided by 8388608
// span 0 to just under 2, so after subtracting 1 each sample lies in [-amplitude, amplitude). A
// state whose top bits equal 8388608 gives 0. The same seed always gives the same signal.
Signal noise(std::size_t n, float amplitude, uint32_t seed)
{
    Signal s(n);
    for (auto& v : s)
    {
        seed = seed * 1664525u + 1013904223u;
        v = amplitude * ((float) (seed >> 8) / 8388608.0f - 1.0f);
    }
    return s;
}

// Sample i is offset + amplitude · sin(step · i), where step is in radians per sample. The value
// is computed in double and rounded to float.
Signal sine(std::size_t n, double step, float amplitude, float offset = 0.0f)
{
    Signal s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = offset + amplitude * (float) std::sin(step * (double) i);
    return s;
}

// Runs linearly from `from` at sample 0 to `to` at sample n - 1. It divides by n - 1, so n must be
// at least 2.
Signal ramp(std::size_t n, float from, float to)
{
    Signal s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = from + (to - from) * (float) i / (float) (n - 1);
    return s;
}

// Quiet, moderate and loud noise, a loud burst between silence, and a
// square wave of full-scale steps.
std::vector<std::pair<std::string, Signal>> audioSignals(std::size_t n)
{
    // The burst has amplitude 3, three times full scale, over the second quarter of the signal;
    // the rest is silent.
    Signal burst(n, 0.0f);
    for (std::size_t i = n / 4; i < n / 2; ++i)
        burst[i] = 3.0f * (float) std::sin(0.01 * (double) i);
    Signal square(n);
    // This square wave has a period of 600 samples: 300 at +1, then 300 at -1.
    for (std::size_t i = 0; i < n; ++i)
        square[i] = (i / 300) % 2 == 0 ? 1.0f : -1.0f;
    // Each noise signal has its own seed, so each carries its own sequence.
    return { { "quiet noise", noise(n, 1e-4f, 1) }, { "noise", noise(n, 0.5f, 2) }, { "loud noise", noise(n, 4.0f, 3) },
             { "burst", burst },                     { "square", square } };
}

// Root mean square over all samples, accumulated in double.
double rms(const Signal& s)
{
    double sum = 0.0;
    for (float v : s)
        sum += (double) v * v;
    return std::sqrt(sum / (double) s.size());
}

// The signal one float step further from zero in every sample.
Signal nudged(Signal s)
{
    // nextafter toward 2v moves a nonzero sample one representable float further from zero. A zero
    // sample stays zero because 2 · 0 is 0.
    for (auto& v : s)
        v = std::nextafter(v, 2.0f * v);
    return s;
}

struct Comparison
{
    // For example, a peak of 16 and a sample difference of 1e-4 give 1e-4 / 16 = 6.25e-6. With a
    // peak of 0.5 the divisor stays 1.
    double worst = 0.0; // largest difference relative to max(1, peak)
    // The largest absolute sample over all of the previous module's outputs.
    double peak = 0.0;
};

// Renders the same inputs and events through a current and a previous
// module of one type and compares every output sample.
struct ModulePair
{
    int typeId;
    // Factory functions for the module under test and for the one it is compared against. The two
    // may be the same factory, as in itself below, which measures one formulation against itself.
    Module* (*current)();
    Module* (*previous)();
    int inputs, outputs;

    // The previous module gets inputsBefore when given, else the same inputs.
    // setup is called for each module's harness, with true for the current one.
    Comparison compare(const std::vector<Signal>& in, const std::function<void(OneModuleHarness&, bool)>& setup,
                       int blockSize = 512, unsigned staticMask = 0, const std::vector<Signal>& inputsBefore = {}) const
    {
        // Both harnesses run at 48 kHz with the same port counts; only the factory differs.
        OneModuleHarness now(typeId, current, inputs, outputs, 48000.0f);
        OneModuleHarness before(typeId, previous, inputs, outputs, 48000.0f);
        // Bit k of staticMask marks input k static in both harnesses. For example, 0b1100 marks
        // inputs 2 and 3.
        for (int k = 0; k < inputs; ++k)
            if ((staticMask >> k) & 1u)
            {
                now.markInputStatic(k);
                before.markInputStatic(k);
            }
        // The current harness is set up first, then the previous one. The flag lets setup reach
        // each module through its own type.
        setup(now, true);
        setup(before, false);
        const auto a = now.run(in, blockSize);
        // inputsBefore lets the previous side get slightly different inputs. This is how the
        // previous formulation's own sensitivity to rounding is measured.
        const auto b = before.run(inputsBefore.empty() ? in : inputsBefore, blockSize);
        // Rendering the current module must not allocate.
        EXPECT_EQ(now.renderAllocations, 0u);
        Comparison c;
        // The peak is taken over the previous module's outputs only, so the scale does not depend
        // on the module under test.
        for (int k = 0; k < outputs; ++k)
            for (std::size_t i = 0; i < a[(std::size_t) k].size(); ++i)
                c.peak = std::max(c.peak, std::fabs((double) b[(std::size_t) k][i]));
        const double scale = std::max(1.0, c.peak);
        for (int k = 0; k < outputs; ++k)
            for (std::size_t i = 0; i < a[(std::size_t) k].size(); ++i)
            {
                const double x = a[(std::size_t) k][i], y = b[(std::size_t) k][i];
                // A NaN on one side only counts as an infinite difference. A NaN on both sides
                // counts as agreement and adds nothing.
                if (std::isnan(x) != std::isnan(y))
                    c.worst = HUGE_VAL;
                else if (! std::isnan(x))
                    c.worst = std::max(c.worst, std::fabs(x - y) / scale);
            }
        return c;
    }
};

// Setup for pairs that need no events or tables.
void noSetup(OneModuleHarness&, bool) {}
} // namespace

TEST(SameSound, SatFilterEveryTypeAndMorph)
{
    // The filter has four inputs (left, right, cutoff, resonance) and two outputs.
    const ModulePair filter { stereoSatFilterType, &CModule_StereoSatFilter::create, &previous::SatFilter::create, 4, 2 };
    constexpr std::size_t n = 6000;
    // The control sets cover static values, full resonance, a sine of amplitude 30 far past both
    // limits, slow sweeps and a very slow rise.
    const struct
    {
        const char* name;
        Signal cutoff;
        Signal resonance;
    } controls[] = {
        { "low steady", Signal(n, -0.6f), Signal(n, 0.2f) },
        { "middle steady", Signal(n, 0.2f), Signal(n, 0.6f) },
        { "high, full resonance", Signal(n, 0.7f), Signal(n, 1.0f) },
        { "beyond both limits", sine(n, 0.002, 30.0f), Signal(n, 0.0f) },
        { "sweeps", sine(n, 0.0011, 0.9f, -0.1f), sine(n, 0.0007, 0.5f, 0.5f) },
        { "slow glide below the threshold", ramp(n, 0.1f, 0.1f + 0.00003f * (float) n), Signal(n, 0.8f) },
    };
    // The type set at the start morphs from lowpass; a second change half
    // way morphs again from there.
    const auto types = [](int type) {
        // Sends `type` at sample 10 and the next type at sample 3000, halfway through the 6000
        // samples. The next type wraps, so 2 is followed by 0.
        return [type](OneModuleHarness& h, bool) {
            h.sendInt(eventtype::SetFilterType, type, 10);
            h.sendInt(eventtype::SetFilterType, (type + 1) % 3, 3000);
        };
    };
    double worst = 0.0;
    for (const auto& [signalName, audio] : audioSignals(n))
        for (const auto& c : controls)
            for (int type : { 0, 1, 2 })
            {
                const Signal right(audio.rbegin(), audio.rend());
                // 5 signals × 6 control sets × 3 types give 90 comparisons, each at the default
                // block size of 512.
                const auto r = filter.compare({ audio, right, c.cutoff, c.resonance }, types(type));
                EXPECT_LE(r.worst, kBound) << signalName << ", " << c.name << ", type " << type;
                worst = std::max(worst, r.worst);
            }

    // Static controls and short blocks.
    const Signal audio = noise(n, 0.8f, 9);
    for (int block : { 1, 32, 256 })
    {
        // Mask 0b1100 marks cutoff and resonance static. Blocks of 1, 32 and 256 samples vary
        // where each render call starts.
        const auto r = filter.compare({ audio, audio, Signal(n, 0.3f), Signal(n, 0.5f) }, noSetup, block, 0b1100);
        EXPECT_LE(r.worst, kBound) << "block " << block;
        worst = std::max(worst, r.worst);
    }
    std::printf("saturating filter: largest difference %.3g of full scale\n", worst);

    // Far beyond full scale the states grow much larger than the output,
    // which is their small difference, and the previous formulation is
    // sensitive to rounding: one float step more on every input sample moves
    // its own output by up to about 1e-4 of the peak at 16 x full scale.
    // There the bound is three times that sensitivity, measured case by case
    // (the faster form rounds differently in a few places per sample). At
    // 200 x the filter is chaotic (one float step changes the output by
    // percent, differently every time): the outputs must stay finite and
    // keep their level.
    const ModulePair itself { stereoSatFilterType, &previous::SatFilter::create, &previous::SatFilter::create, 4, 2 };
    for (const auto& c : controls)
        for (int type : { 0, 1, 2 })
        {
            const Signal left = sine(n, 0.003, 16.0f), right = sine(n, 0.0041, 16.0f);
            const auto r = filter.compare({ left, right, c.cutoff, c.resonance }, types(type));
            // Runs the previous filter against itself, once on these inputs and once on the nudged
            // ones. Its worst difference is that formulation's own rounding sensitivity for this
            // case.
            const auto sensitivity = itself.compare({ left, right, c.cutoff, c.resonance }, types(type), 512, 0,
                                                    { nudged(left), nudged(right), nudged(c.cutoff), nudged(c.resonance) });
            // The bound never falls below kBound. For example, a sensitivity of 1e-4 allows 3e-4.
            EXPECT_LE(r.worst, std::max(kBound, 3.0 * sensitivity.worst))
                << c.name << ", type " << type << ": sensitivity " << sensitivity.worst;
        }
    for (const auto& c : controls)
    {
        // Each channel runs at 200 × full scale, the two channels at different rates.
        const Signal left = sine(n, 0.003, 200.0f), right = sine(n, 0.0041, 200.0f);
        OneModuleHarness now(stereoSatFilterType, &CModule_StereoSatFilter::create, 4, 2, 48000.0f);
        OneModuleHarness before(stereoSatFilterType, &previous::SatFilter::create, 4, 2, 48000.0f);
        const auto a = now.run({ left, right, c.cutoff, c.resonance });
        const auto b = before.run({ left, right, c.cutoff, c.resonance });
        for (int k = 0; k < 2; ++k)
        {
            // Only the current form's outputs are checked for finite values. The level check
            // divides the two RMS values, which must agree within 1%.
            EXPECT_TRUE(std::all_of(a[(std::size_t) k].begin(), a[(std::size_t) k].end(), [](float v) { return std::isfinite(v); }));
            EXPECT_NEAR(rms(a[(std::size_t) k]) / rms(b[(std::size_t) k]), 1.0, 0.01) << c.name;
        }
    }
}

TEST(SameSound, DriveBothModesAtEveryDrive)
{
    // The drive has three inputs (left, right, drive) and two outputs.
    const ModulePair drive { driveType, &CModule_Drive::create, &previous::Drive::create, 3, 2 };
    constexpr std::size_t n = 4000;
    // The drive's range is 1..33 (the lookup's offset and scale); beyond it
    // the make-up gain and the step size still have to agree.
    const struct
    {
        const char* name;
        Signal drive;
        // Mask 0b100 marks the drive input static; only the constant drives use it.
        unsigned staticMask;
    } drives[] = {
        { "1", Signal(n, 1.0f), 0b100 },      { "4.5", Signal(n, 4.5f), 0b100 }, { "33", Signal(n, 33.0f), 0b100 },
        { "sweep", ramp(n, 1.0f, 33.0f), 0 }, { "steps", sine(n, 0.01, 12.0f, 17.0f), 0 },
        { "beyond", ramp(n, -40.0f, 200.0f), 0 },
    };
    // The other mode for a while in the middle: the saturator keeps its
    // states meanwhile.
    const auto modes = [](int mode) {
        // Sets the mode at sample 0, switches to the other mode at 1500 and back at 2500, out of
        // 4000 samples.
        return [mode](OneModuleHarness& h, bool) {
            h.sendInt(driveModeEvent, mode, 0);
            h.sendInt(driveModeEvent, 1 - mode, 1500);
            h.sendInt(driveModeEvent, mode, 2500);
        };
    };
    // Loud noise driven hard takes the upsampler's states to tens of times
    // full scale, where the previous formulation's own rounding error (its
    // distance from the same computation in double precision) reaches 1e-5
    // of the peak at drive 33, more at higher drives. The faster form's
    // upsampler runs in double precision and lands about that far from it:
    // there the bound is three times that error, measured for each input
    // and mode.
    const ModulePair exact { driveType, &previous::Drive::create, &previous::ExactDrive::create, 3, 2 };
    double worst = 0.0;
    for (const auto& [signalName, audio] : audioSignals(n))
        for (const auto& d : drives)
            for (int mode : { 0, 1 })
            {
                // The right channel is the left reversed, so the two channels differ.
                const Signal right(audio.rbegin(), audio.rend());
                // Comparing the previous drive with its exact version gives that formulation's own
                // rounding error for these very inputs, mode and mask.
                const auto ownError = exact.compare({ audio, right, d.drive }, modes(mode), 512, d.staticMask);
                // For example, an own error of 2e-5 allows 6e-5. An own error below kBound / 3
                // leaves the bound at kBound.
                const double bound = std::max(kBound, 3.0 * ownError.worst);
                // 37 divides neither 512 nor 4000, so block boundaries fall at varied offsets.
                // Blocks of 1 and 2 split every sample or pair.
                for (int block : { 512, 37, 2, 1 })
                {
                    const auto r = drive.compare({ audio, right, d.drive }, modes(mode), block, d.staticMask);
                    EXPECT_LE(r.worst, bound) << signalName << ", drive " << d.name << ", mode " << mode << ", block "
                                              << block << ": previous formulation's own error " << ownError.worst;
                    worst = std::max(worst, r.worst);
                }
            }
    std::printf("drive: largest difference %.3g of full scale\n", worst);

    // Far beyond full scale: the clip's arctangent near its limit.
    for (float amplitude : { 16.0f, 1e4f })
    {
        // Amplitudes of 16 and 1e4 at a constant drive of 33, held to kBound directly.
        const Signal s = sine(n, 0.01, amplitude);
        const auto r = drive.compare({ s, s, Signal(n, 33.0f) }, noSetup);
        EXPECT_LE(r.worst, kBound) << amplitude;
    }
    const float steps[] = { 0.3f, -0.3f, 0.7f, 1e-3f, -1e-3f, 0.49999f, 2.5f, -7.25f };
    // crush must match exactly, not just within a bound. The grid covers both signs, values near
    // 0.5, values beyond full scale, and drives from 1 to 33 including non-integer ones.
    for (float v : steps)
        for (float d : { 1.0f, 3.2857144f, 12.0f, 30.7f, 30.72f, 33.0f })
            EXPECT_EQ(CModule_Drive::crush(v, d), previous::Drive::crush(v, d)) << v << " at " << d;
}

namespace
{
// Step triggers every period samples through the steps, with fractional,
// out-of-range and negative trigger values in between.
Signal stepTriggers(std::size_t n, std::size_t period)
{
    Signal t(n, 0.0f);
    // Every period samples a trigger value cycles through 1 to 20. For example, with period 64,
    // sample 128 gets 1 + 2 % 20 = 3.
    for (std::size_t i = 0; i < n; i += period)
        t[i] = (float) (1 + (i / period) % 20);
    // The later loops overwrite earlier values where positions coincide. So -2 wins over 40, 40
    // over 3.7, and any of them over a step value.
    for (std::size_t i = period / 2; i < n; i += 5 * period)
        t[i] = 3.7f;
    for (std::size_t i = period / 3; i < n; i += 7 * period)
        t[i] = 40.0f;
    for (std::size_t i = period / 4; i < n; i += 3 * period)
        t[i] = -2.0f;
    return t;
}

// Table values inside and outside the clamps, not finite ones included.
template <typename Table>
void fillTable(Table& table)
{
    // Table::size must exceed 8. The values -0.5 + 0.1 · ((7k) mod 19) span -0.5 to 1.3; for
    // example, k = 2 gives 14 and so 0.9.
    float values[Table::size];
    for (std::size_t k = 0; k < Table::size; ++k)
        values[k] = -0.5f + 0.1f * (float) ((k * 7) % 19);
    // NaN, infinity and zero at fixed slots overwrite the pattern.
    values[3] = std::numeric_limits<float>::quiet_NaN();
    values[5] = std::numeric_limits<float>::infinity();
    values[8] = 0.0f;
    table.publish(values);
}
} // namespace

TEST(SameSound, LookupsEveryTriggerAndSmoothing)
{
    // The array lookup has two inputs (triggers, modulation) and one output.
    const ModulePair lookup { arrayLookupType, &CModule_ArrayLookup::create, &previous::ArrayLookup::create, 2, 1 };
    constexpr std::size_t n = 5000;
    Signal withNaN = sine(n, 0.002, 0.5f, 1.0f);
    // A single NaN in the middle of an otherwise smooth modulation.
    withNaN[2222] = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        Signal triggers, modulation;
        // Mask 0b10 marks the modulation static, and 0b11 marks both inputs static.
        unsigned staticMask;
    } inputs[] = {
        { "steps, static modulation", stepTriggers(n, 64), Signal(n, 1.0f), 0b10 },
        { "sparse steps, static modulation", stepTriggers(n, 1500), Signal(n, 0.75f), 0b10 },
        { "steps, moving modulation", stepTriggers(n, 200), sine(n, 0.003, 0.5f, 1.0f), 0 },
        { "no steps, constant modulation", Signal(n, 0.0f), Signal(n, 1.0f), 0 },
        { "a step every sample", Signal(n, 4.0f), Signal(n, 1.0f), 0b11 },
        { "a NaN modulation sample", stepTriggers(n, 300), withNaN, 0 },
        { "steps, static zero modulation", stepTriggers(n, 700), Signal(n, 0.0f), 0b10 },
    };
    // The lags run from 1 down to 0, including very small values.
    const float lags[] = { 1.0f, 0.5f, 0.004f, 0.00005f, 0.0f };
    double worst = 0.0;
    // 7 inputs × 5 lags × 2 random amounts × 3 block sizes give 210 comparisons.
    for (const auto& in : inputs)
        for (float lag : lags)
            for (float randomAmount : { 0.0f, 0.3f })
                for (int block : { 512, 1, 37 })
                {
                    // Both modules get generators with the same seed, so if they make the same
                    // calls they draw the same values.
                    ModuleRandom nowRandom(7), beforeRandom(7);
                    const auto setup = [&](OneModuleHarness& h, bool current) {
                        h.sendFloat(eventtype::SetLag, lag);
                        // Without an offset a zero modulation makes the target 0,
                        // where the smoothing lands by the snap.
                        h.sendFloat(lookupOffsetEvent, randomAmount == 0.0f ? 0.0f : -0.4f);
                        h.sendFloat(lookupScaleEvent, 1.68f);
                        h.sendFloat(lookupMinimumEvent, -0.2f);
                        h.sendFloat(lookupMaximumEvent, 0.9f);
                        h.sendFloat(randomAmountEvent, randomAmount);
                        if (current)
                        {
                            // The table and random source are set through each module's own type,
                            // chosen by the setup's flag.
                            fillTable(h.module<CModule_ArrayLookup>().sequence());
                            h.module<CModule_ArrayLookup>().setRandomSource(&nowRandom);
                        }
                        else
                        {
                            fillTable(h.module<previous::ArrayLookup>().sequence());
                            h.module<previous::ArrayLookup>().setRandomSource(&beforeRandom);
                        }
                    };
                    const auto r = lookup.compare({ in.triggers, in.modulation }, setup, block, in.staticMask);
                    EXPECT_LE(r.worst, kBound) << in.name << ", lag " << lag << ", random " << randomAmount << ", block " << block;
                    worst = std::max(worst, r.worst);
                }
    std::printf("array lookup: largest difference %.3g of full scale\n", worst);

    // The linear lookup takes triggers, a constant 125 and then the modulation. Modulation moves
    // to input 2, so only bit 0 of each mask is kept: 0b10 becomes 0, 0b11 becomes 1, and the
    // constant time input is never marked static.
    const ModulePair linear { linearArrayLookupType, &CModule_LinearArrayLookup::create, &previous::LinearArrayLookup::create, 3, 1 };
    worst = 0.0;
    for (const auto& in : inputs)
        for (float glide : { 0.0f, 1.0f, 30.0f, 2000.0f })
            for (bool sync : { false, true })
                for (int block : { 512, 1, 37 })
                {
                    ModuleRandom nowRandom(11), beforeRandom(11);
                    const auto setup = [&](OneModuleHarness& h, bool current) {
                        // The glide values 0, 1, 30 and 2000 go through SetLag.
                        h.sendFloat(eventtype::SetLag, glide);
                        h.sendInt(delaySyncEvent, sync ? 1 : 0);
                        h.sendFloat(randomAmountEvent, 0.2f);
                        if (current)
                        {
                            fillTable(h.module<CModule_LinearArrayLookup>().sequence());
                            h.module<CModule_LinearArrayLookup>().setRandomSource(&nowRandom);
                        }
                        else
                        {
                            fillTable(h.module<previous::LinearArrayLookup>().sequence());
                            h.module<previous::LinearArrayLookup>().setRandomSource(&beforeRandom);
                        }
                    };
                    // Times in ms: compared relative to the longest time.
                    const auto r = linear.compare({ in.triggers, Signal(n, 125.0f), in.modulation }, setup, block,
                                                  in.staticMask & 1u);
                    // Times are in milliseconds, and the 125 ms time exceeds 1, so differences are
                    // measured relative to the output's peak.
                    EXPECT_LE(r.worst, kBound) << in.name << ", glide " << glide << ", sync " << sync << ", block " << block;
                    worst = std::max(worst, r.worst);
                }
    std::printf("linear lookup: largest difference %.3g of the longest time\n", worst);
}

// Phase of a tempo clock: ramps that wrap, at two speeds, and a hold.
Signal phases(std::size_t n)
{
    Signal p(n);
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        // The phase advances 0.00037 per sample for the first half, 0.0021 up to three quarters,
        // then holds. floor wraps it into [0, 1); for example, 2000 samples at 0.00037 reach 0.74.
        phase += i < n / 2 ? 0.00037 : (i < 3 * n / 4 ? 0.0021 : 0.0);
        phase -= std::floor(phase);
        p[i] = (float) phase;
    }
    return p;
}

TEST(SameSound, StepClockGridAndGate)
{
    constexpr std::size_t n = 6000;
    // The step module has one input and one output. Step, grid, gate and balance must all match
    // exactly, with a worst difference of 0.
    const ModulePair step { stepType, &CModule_Step::create, &previous::Step::create, 1, 1 };
    for (bool randomOrder : { false, true })
        for (int block : { 512, 1, 37 })
        {
            ModuleRandom nowRandom(3), beforeRandom(3);
            const auto setup = [&](OneModuleHarness& h, bool current) {
                // Sets 12 steps, 12 steps per cycle and a start offset of 5. Steps per cycle then
                // changes to 3 at sample 4000.
                h.sendInt(stepCountEvent, 12);
                h.sendFloat(stepsPerCycleEvent, 12.0f);
                h.sendInt(startOffsetEvent, 5);
                h.sendInt(randomOrderEvent, randomOrder ? 1 : 0);
                h.sendFloat(stepsPerCycleEvent, 3.0f, 4000);
                if (current)
                    h.module<CModule_Step>().setRandomSource(&nowRandom);
                else
                    h.module<previous::Step>().setRandomSource(&beforeRandom);
            };
            EXPECT_EQ(step.compare({ phases(n) }, setup, block).worst, 0.0) << randomOrder << ", block " << block;
            // A static phase of 0.4 (mask 0b1) checks the path where the clock never moves.
            EXPECT_EQ(step.compare({ Signal(n, 0.4f) }, setup, block, 0b1).worst, 0.0) << randomOrder << ", block " << block;
        }

    // The grid has one trigger input and seven outputs.
    const ModulePair grid { metaModuleType, &MetaModule::create, &previous::Grid::create, 1, 7 };
    for (std::size_t period : { 64u, 900u, 5000u })
        for (int block : { 512, 1, 37 })
        {
            const auto setup = [](OneModuleHarness& h, bool current) {
                int32_t cells[7 * 32];
                for (int k = 0; k < 7 * 32; ++k)
                    cells[k] = (k * 5 + k / 32) % 3 != 0;
                if (current)
                    h.module<MetaModule>().grid().publish(cells);
                else
                    h.module<previous::Grid>().grid().publish(cells);
            };
            EXPECT_EQ(grid.compare({ stepTriggers(n, period) }, setup, block).worst, 0.0) << period << ", block " << block;
        }

    const ModulePair gate { gateEnvelopeType, &CModule_GateEnvelope::create, &previous::GateEnvelope::create, 1, 1 };
    for (float randomAmount : { 0.0f, 0.4f })
        for (std::size_t period : { 64u, 700u, 3000u })
            for (int block : { 512, 1, 37 })
            {
                ModuleRandom nowRandom(5), beforeRandom(5);
                const auto setup = [&](OneModuleHarness& h, bool current) {
                    int32_t on[32];
                    float depth[32], slew[32];
                    for (int k = 0; k < 32; ++k)
                    {
                        // Every step where k % 3 == 1 is off. Depths run from 0 to 0.8; slew is 0
                        // at every fifth step and otherwise 0.05 · (k mod 13).
                        on[k] = k % 3 != 1;
                        depth[k] = 0.1f * (float) (k % 9);
                        slew[k] = k % 5 == 0 ? 0.0f : 0.05f * (float) (k % 13);
                    }
                    // One NaN slew value among the 32 steps.
                    slew[7] = std::numeric_limits<float>::quiet_NaN();
                    h.sendFloat(gateDepthScaleEvent, 1.0f);
                    h.sendFloat(gateSlewScaleEvent, 1.5f);
                    h.sendFloat(gateTriggerRandomEvent, randomAmount);
                    h.sendFloat(gateDepthRandomEvent, randomAmount);
                    h.sendFloat(gateSlewRandomEvent, randomAmount);
                    // A generic lambda, so one body fills either module type.
                    const auto fill = [&](auto& m, RandomSource* r) {
                        m.triggerSequence().publish(on);
                        m.depthSequence().publish(depth);
                        m.slewSequence().publish(slew);
                        m.setRandomSource(r);
                    };
                    if (current)
                        fill(h.module<CModule_GateEnvelope>(), &nowRandom);
                    else
                        fill(h.module<previous::GateEnvelope>(), &beforeRandom);
                };
                EXPECT_EQ(gate.compare({ stepTriggers(n, period) }, setup, block).worst, 0.0)
                    << randomAmount << ", " << period << ", block " << block;
            }

    // Balance has three inputs and two outputs. Mask 0b100 makes the third input static, and 0b101
    // also makes the first static.
    const ModulePair balance { balanceType, &CModule_2Balance2::create, &previous::Balance::create, 3, 2 };
    const Signal audio = noise(n, 0.7f, 4);
    for (int block : { 512, 37 })
    {
        // The sine of amplitude 1.2 drives the third input beyond ±1.
        EXPECT_EQ(balance.compare({ audio, audio, sine(n, 0.001, 1.2f) }, noSetup, block).worst, 0.0);
        EXPECT_EQ(balance.compare({ audio, audio, Signal(n, -0.3f) }, noSetup, block, 0b100).worst, 0.0);
        EXPECT_EQ(balance.compare({ Signal(n, 0.5f), audio, Signal(n, 0.6f) }, noSetup, block, 0b101).worst, 0.0);
    }
}

TEST(SameSound, LooperEveryModeAndSet)
{
    constexpr std::size_t n = 24000;
    const ModulePair looper { looperType, &CModule_Looper::create, &previous::Looper::create, 3, 2 };
    Signal withNaN = noise(n, 0.5f, 6);
    // A single NaN input sample at 7000 of 24000.
    withNaN[7000] = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        Signal left, right, triggers;
        // Mask 0b011 marks both audio inputs static, and 0b100 marks the trigger static.
        unsigned staticMask;
    } inputs[] = {
        { "noise, steps", noise(n, 0.5f, 6), noise(n, 0.8f, 7), stepTriggers(n, 400), 0 },
        { "loud noise, sparse steps", noise(n, 4.0f, 8), noise(n, 3.0f, 9), stepTriggers(n, 2500), 0 },
        { "static inputs, steps", Signal(n, 0.3f), Signal(n, -0.6f), stepTriggers(n, 900), 0b011 },
        { "a NaN input sample", withNaN, noise(n, 0.5f, 10), stepTriggers(n, 700), 0 },
        { "a static step trigger", noise(n, 0.5f, 11), noise(n, 0.5f, 12), Signal(n, 2.0f), 0b100 },
    };
    // 5 inputs × 3 modes × 2 fade settings × 2 random amounts × 3 block sizes give 180
    // comparisons, each demanding exact equality.
    for (const auto& in : inputs)
        for (int mode : { 0, 1, 2 })
            for (bool fade : { false, true })
                for (float randomAmount : { 0.0f, 0.6f })
                    for (int block : { 512, 1, 37 })
                    {
                        ModuleRandom nowRandom(13), beforeRandom(13);
                        const auto setup = [&](OneModuleHarness& h, bool current) {
                            int32_t on[32], lengths[32], repeats[32], reverses[32], offsets[32], syncs[32];
                            float pitches[32], pitchDecays[32], levels[32], levelDecays[32];
                            for (int k = 0; k < 32; ++k)
                            {
                                // Each per-step pattern cycles at its own modulus. Pitches span
                                // -12 to 12 in steps of 3, levels 0.3 to 1.0, and pitch and level
                                // decays take both signs.
                                on[k] = k % 4 != 3;
                                lengths[k] = k % 7;
                                repeats[k] = 1 + k % 4;
                                reverses[k] = k % 3 == 1;
                                offsets[k] = k % 5;
                                syncs[k] = k % 2;
                                pitches[k] = (float) (k % 9) * 3.0f - 12.0f;
                                pitchDecays[k] = (float) (k % 5) - 2.0f;
                                levels[k] = 0.3f + 0.1f * (float) (k % 8);
                                levelDecays[k] = (float) (k % 5) * 0.4f - 0.8f;
                            }
                            // One NaN level among the 32 steps.
                            levels[6] = std::numeric_limits<float>::quiet_NaN();
                            h.sendInt(loopMixModeEvent, mode);
                            h.sendInt(loopFadeEvent, fade ? 1 : 0);
                            // The random amount is set in each of slots 0 to 9: the integer value
                            // picks the slot and the float value carries the amount.
                            for (int slot = 0; slot < 10; ++slot)
                                h.send(Event(loopRandomAmountEvent).setIntegerValue(slot).setFloatValue(randomAmount));
                            const auto fill = [&](auto& m, RandomSource* r) {
                                m.triggerSequence().publish(on);
                                m.lengthSequence().publish(lengths);
                                m.repeatsSequence().publish(repeats);
                                m.reverseSequence().publish(reverses);
                                m.offsetSequence().publish(offsets);
                                m.syncSequence().publish(syncs);
                                m.pitchSequence().publish(pitches);
                                m.pitchDecaySequence().publish(pitchDecays);
                                m.levelSequence().publish(levels);
                                m.levelDecaySequence().publish(levelDecays);
                                m.setRandomSource(r);
                            };
                            if (current)
                                fill(h.module<CModule_Looper>(), &nowRandom);
                            else
                                fill(h.module<previous::Looper>(), &beforeRandom);
                        };
                        const auto r = looper.compare({ in.left, in.right, in.triggers }, setup, block, in.staticMask);
                        EXPECT_EQ(r.worst, 0.0) << in.name << ", mode " << mode << ", fade " << fade << ", random "
                                                << randomAmount << ", block " << block;
                        // A nonzero peak shows the previous looper produced output, so an exact
                        // match cannot come from two silent renders.
                        EXPECT_GT(r.peak, 0.0) << in.name << ": no set played";
                    }
}

TEST(SameSound, ReferencePowerOfTwoIsTheFastOne)
{
    // Steps of 0.0371 from -160 up to 140 give about 8100 points. Each must match bit for bit, and
    // ASSERT stops at the first mismatch.
    for (float x = -160.0f; x < 140.0f; x += 0.0371f)
        ASSERT_EQ(previous::exp2Reference(x), fastExp2(x)) << x;
}
