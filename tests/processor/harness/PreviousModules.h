/*
 * Reference forms of the effect's modules, each rendered per sample with plain library maths
 * (atan, log, pow, ldexp) so tests can compare their output with the current modules. Every class
 * derives from OwnModule with its input and output counts; the host calls notifyStartBlockProcess
 * at the start of a block, then process(n), and delivers settings through handleEvent between
 * blocks. Block starts call updateInputSteps and pass the running state to the finitestate helpers
 * so non-finite state is handled before any sample is computed. Step-driven modules read a
 * negative triggeredStep result as "no new step" and index their SequenceTable values with it
 * otherwise. The Looper records into a circular buffer and plays scheduled repeat sets back from
 * it.
 */
#pragma once

// The effect's own modules as they were computed before they were made
// faster: plain per-sample loops with the library's atan, log and ldexp.
// The same-sound tests render each against its current form. Event handling
// and state are those of the current modules.

#include "processor/CModule_2Balance2.h"
#include "processor/CModule_LinearArrayLookup.h"
#include "processor/CModule_Looper.h"
#include "processor/MetaModule.h"
#include "processor/ModuleRandom.h"
#include "processor/OwnModule.h"
#include "processor/OwnModuleTypes.h"
#include "processor/SequenceTable.h"
#include "processor/StepValue.h"
#include "voice/AudioStream.h"
#include "voice/FastExp2.h"
#include "voice/FiniteState.h"
#include "voice/QelMemory.h"
#include "voice/Tuner.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace previous
{
// Reference power of two: the exponent-bit form's cubic, scaled by ldexp.
inline float exp2Reference(float x)
{
    // Only NaN compares unequal to itself, so a NaN input is returned as it came.
    if (x != x)
        return x;
    // Inputs beyond ±300 are answered directly, which also keeps the later (int) k conversion far
    // inside the int range.
    if (x < -300.0f)
        return 0.0f;
    if (x > 300.0f)
        return HUGE_VALF;
    // With the default round-to-nearest mode this puts k at or just below x, so f lies in [0, 1]:
    // x = 2.3 gives nearbyint(1.8) = 2 and f = 0.3; x = 3.0 gives nearbyint(2.5) = 2 (ties go to
    // even) and f = 1.0.
    const float k = std::nearbyint(x - 0.5f);
    const float f = x - k;
    const double fd = f;
    // The cubic is evaluated in double and rounded once to float; at f = 0 it gives 1 and at f = 1
    // about 2.0000002, so neighbouring k pieces meet.
    const float p = (float) (((0.0794402361f * fd + 0.224494338f) * fd + 0.696065664f) * fd + 1.0);
    // ldexp multiplies by 2^k exactly, so the result is the cubic's value scaled by the integer
    // part.
    return std::ldexp(p, (int) k);
}

// Stereo saturating filter: inputs are left, right, cutoff and resonance, and the two outputs are
// the filtered channels. Both channels share one gain coefficient and one cutoff cache (the left
// channel's), and each output can morph between its lowpass, bandpass and highpass taps.
class SatFilter : public OwnModule<4, 2>
{
public:
    SatFilter() : OwnModule(true) {}
    static Module* create() { return new SatFilter(); }

    bool notifyStartBlockProcess() override
    {
        // Runs before any sample so stale or non-finite channel state does not reach this block's
        // output.
        updateInputSteps();
        for (Channel* c : { &left, &right })
            finitestate::clearIfNotFinite(c->highpass, c->lowpass, c->bandpass, c->s1, c->s2, c->F, c->H);
        // The tuner is fetched again each block and used by the left channel only, to turn cutoff
        // into a frequency.
        left.tuner = right.tuner = stream->getTuner();
        return true;
    }

    // piOverSampleRate is cached here for the per-sample coefficient; clearFilter also resets
    // lastCutoff, so the first sample after a rate change recomputes the coefficient.
    void sampleRateChangedHandler(float rate) override
    {
        for (Channel* c : { &left, &right })
        {
            c->sampleRate = rate;
            c->piOverSampleRate = 3.1415927f / rate;
            c->clearFilter();
        }
    }

    void notifyReset() override
    {
        left.clearFilter();
        right.clearFilter();
    }

    // Each sample reads all four inputs, updates the coefficient only when the cutoff has moved,
    // then advances both channels with the same a, gNew and k.
    void process(int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            const float inLeft = read(0);
            const float inRight = read(1);
            const float cutoff = read(2);
            const float resonance = read(3);

            // Resonance maps to k linearly in damp squared: resonance 0 gives damp 1 and k = 0.25;
            // resonance 1 gives damp 0 and k = 1.05.
            const float damp = 1.0f - resonance;
            const float k = (1.0f - damp * damp) * 0.8f + 0.25f;
            // a is the coefficient of the previous sample and gNew the one for this sample; filter
            // uses a for the implicit solve and gNew for the integrator updates, so a cutoff jump
            // takes effect across two samples.
            const float a = left.g;
            float gNew = a;
            // Changes of 0.00004 or less keep the old coefficient, so a steady cutoff costs no
            // tuner call or series evaluation.
            if (std::fabs(cutoff - left.lastCutoff) > 0.00004f)
            {
                left.lastCutoff = cutoff;
                // The cutoff is clamped to ±20 before the tuner lookup, and the frequency is then
                // held between 10 and 0.499 times the sample rate.
                float f = left.tuner->getFreq(clampTo(cutoff, -20.0f, 20.0f));
                if (f < 10.0f)
                    f = 10.0f;
                if (f > 0.499f * left.sampleRate)
                    f = 0.499f * left.sampleRate;
                const float h = f * left.piOverSampleRate;
                const float h3 = h * h * h;
                // This is the series of tan(h) up to the fifth power (h + h³/3 + 2h⁵/15); for f =
                // 1000 at 48000 Hz, h ≈ 0.06545 and gNew ≈ 0.06554.
                gNew = h + 0.33333334f * h3 + 0.13333334f * h3 * h * h;
            }
            left.filter(inLeft, a, gNew, k);
            right.filter(inRight, a, gNew, k);
            // The coefficient is shared, so only the left channel's g is read as a on the next
            // sample.
            left.g = right.g = gNew;
            write(0, left.output());
            write(1, right.output());
        }
    }

    // Only SetFilterType events with values 0 to 2 are handled: 0 selects lowpass (morph target
    // 0), 2 bandpass (target 1) and 1 highpass (target 2); any other value leaves both channels as
    // they were.
    void handleEvent(const Event& e) override
    {
        if (e.getType() != eventtype::SetFilterType)
            return;
        const int type = e.getIntegerValue();
        if (type < 0 || type > 2)
            return;
        for (Channel* c : { &left, &right })
        {
            switch (type)
            {
                case 0:
                    c->selectedOutput = &c->lowpass;
                    c->morphTarget = 0.0f;
                    c->morphIncrement = -c->morphStep;
                    break;
                case 2:
                    c->selectedOutput = &c->bandpass;
                    c->morphTarget = 1.0f;
                    // Bandpass sits between the other two taps, so the morph runs down when it is
                    // currently above 1 and up otherwise.
                    c->morphIncrement = c->morphPosition > 1.0f ? -c->morphStep : c->morphStep;
                    break;
                default:
                    c->selectedOutput = &c->highpass;
                    c->morphTarget = 2.0f;
                    c->morphIncrement = c->morphStep;
                    break;
            }
            c->morphing = true;
        }
    }

private:
    // Per-channel filter state; s1 and s2 carry the integrator states, already doubled, into the
    // next sample's solve.
    struct Channel
    {
        float highpass = 0.0f;
        float lowpass = 0.0f;
        float bandpass = 0.0f;
        float g = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;
        // Points at one of this channel's own tap fields and is returned directly whenever no
        // morph is running.
        float* selectedOutput = &lowpass;
        float sampleRate = 0.0f;
        float piOverSampleRate = 0.0f;
        float F = 0.0f, H = 0.0f;
        Tuner* tuner = nullptr;
        // Sentinel far below any clamped cutoff, so the first sample after a clear recomputes the
        // coefficient.
        float lastCutoff = -100.0f;
        // Morph position moves 0.0025 per sample, so a full lowpass-to-highpass morph takes 800
        // samples.
        float morphStep = 0.0025f;
        bool morphing = false;
        float morphPosition = 0.0f;
        float morphTarget = 0.0f;
        float morphIncrement = 0.0f;

        void clearFilter()
        {
            highpass = lowpass = bandpass = g = s1 = s2 = F = H = 0.0f;
            // Clearing ends any morph at its target position, so the selected tap plays at once.
            morphPosition = morphTarget;
            morphing = false;
            morphIncrement = 0.0f;
            lastCutoff = -100.0f;
        }

        // Solves the sample's nonlinear step in closed form: B is a root of a quadratic whose
        // coefficients come from u, p and q, with o taken from the sign of m.
        void filter(float v, float a, float gNew, float k)
        {
            const float G = 1.0f / (a * a + 1.0f);
            const float w = -2.0f * a * G;
            const float l = 1.0f - k;
            const float m = G * (s1 + a * (v - s2));
            const float o = m <= 0.0f ? -1.0f : 1.0f;
            const float t = 1.84089f - 2.0f * k;
            const float u = w * o * l - o - m * (w * t - 1.0f);
            const float p = w * (w * t - 2.0f);
            const float q = m * (m * t - 2.0f * o * l);
            // exp2Reference(0.5·log(x)/ln 2) equals the square root of x, so r is o times the
            // square root of the discriminant u² − p·q.
            const float r = o * exp2Reference(0.5f * std::log(u * u - p * q) / 0.6931472f);
            // The two forms give the same root; each avoids subtracting nearly equal numbers for
            // its sign of o·u.
            const float B = o * u > 0.0f ? (r + u) / p : q / (u - r);
            highpass = G * ((v - s2) - a * s1 - 2.0f * B);
            const float E = F + gNew * highpass;
            bandpass = B + k * (F + E);
            lowpass = 2.0f * H + gNew * (F + E);
            // H and F are the two integrator states; both get a constant 1e-8 added on every
            // sample.
            H = H + gNew * (F + E) + 1e-8f;
            F = E + 1e-8f;
            s1 = 2.0f * F;
            s2 = 2.0f * H;
        }

        // Position 0 to 1 blends lowpass into bandpass; above 1 the expression equals bandpass +
        // (position − 1)·(highpass − bandpass), so position 1 gives bandpass and 2 gives highpass.
        float output()
        {
            if (! morphing)
                return *selectedOutput;
            morphPosition += morphIncrement;
            // The morph stops on the first sample that reaches or passes the target, and the
            // position is set exactly to the target.
            if ((morphIncrement <= 0.0f && morphPosition <= morphTarget)
                || (morphIncrement > 0.0f && morphPosition >= morphTarget))
            {
                morphPosition = morphTarget;
                morphing = false;
                morphIncrement = 0.0f;
            }
            if (morphPosition <= 1.0f)
                return lowpass + morphPosition * (bandpass - lowpass);
            return 2.0f * bandpass + morphPosition * (highpass - bandpass) - highpass;
        }
    };

    Channel left, right;
};
// Real is float for the previous formulation; in double precision the same
// computation shows how far the float one is from exact.
template <typename Real>
class DriveIn : public OwnModule<3, 2>
{
public:
    static Module* create() { return new DriveIn(); }

    // Inputs are left, right and drive amount d; the two outputs are the saturated or bit-crushed
    // channels, each channel with its own up- and downsampling filter state.
    bool notifyStartBlockProcess() override
    {
        updateInputSteps();
        const auto recover = [](Upsampler& u, Downsampler& d) {
            finitestate::clearIfNotFinite(u.P, u.s1, u.s2, u.s3, u.s4, d.Q0, d.Q1, d.Q2, d.Q3, d.t1, d.t2, d.t3, d.t4);
        };
        recover(upLeft, downLeft);
        recover(upRight, downRight);
        return true;
    }

    void handleEvent(const Event& e) override
    {
        // Any nonzero mode value selects bit crushing (mode 1); zero selects oversampled
        // saturation.
        if (e.getType() == ownmodule::driveModeEvent)
            mode = e.getIntegerValue() != 0 ? 1 : 0;
    }

    // Quantises v to steps of q = 2^−e with e = trunc((d − 1)/2.2857144) + 1: d = 1 gives q = 0.5,
    // so 0.3 becomes 0.5; d = 8 gives e = 4 and q = 1/16. Negative values are mirrored, so halves
    // round away from zero.
    static float crush(float v, float d)
    {
        const float quotient = (d - 1.0f) / 2.2857144f;
        const float e = std::trunc(quotient) + 1.0f;
        const float q = std::pow(0.5f, e);
        if (v >= 0.0f)
            return q * std::floor(v / q + 0.5f);
        return -(q * std::floor(-v / q + 0.5f));
    }

    void process(int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            const Real left = read(0);
            const Real right = read(1);
            const float d = read(2);
            if (mode == 1)
            {
                write(0, crush(left, d));
                write(1, crush(right, d));
                continue;
            }
            // Make-up gain is 1 at d = 1 and falls as the drive rises; the output is twice the
            // saturated, driven sample times this gain.
            const Real makeUp = 1.0f / (1.0f + std::atan((Real) d - 1.0f));
            write(0, (float) (2.0f * saturate(d * left, upLeft, downLeft) * makeUp));
            write(1, (float) (2.0f * saturate(d * right, upRight, downRight) * makeUp));
        }
    }

private:
    // Upsampler state: P holds b0 times the previous input, and s1 to s4 hold the four most recent
    // filter outputs.
    struct Upsampler
    {
        Real P = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    };
    struct Downsampler
    {
        Real Q0 = 0.0f, Q1 = 0.0f, Q2 = 0.0f, Q3 = 0.0f, t1 = 0.0f, t2 = 0.0f, t3 = 0.0f, t4 = 0.0f;
    };

    // One coefficient set serves both the upsampling and the downsampling filter.
    static constexpr float b0 = 0.010189396f, b1 = 0.040757585f, b2 = 0.06113638f;
    static constexpr float a1 = -2.1591177f, a2 = 2.2166443f, a3 = -1.1394128f, a4 = 0.24680434f;
    static constexpr float eps = 1e-8f;

    // Linear inside [−1, 1]; beyond it the excess is bent by atan, so 2 becomes 1 + atan(1) ≈
    // 1.785 and the output stays within 1 ± π/2.
    static Real clip(Real v)
    {
        if (v >= -1.0f && v <= 1.0f)
            return v;
        if (v > 1.0f)
            return 1.0f + std::atan(v - 1.0f);
        return -1.0f - std::atan(-1.0f - v);
    }

    // Each input is expanded into four sub-samples y0 to y3 by running the recursive filter over
    // the input followed by three zeros: the input enters y0 to y3 with weights b0, b1, b2 and b1,
    // and the last tap of the previous input comes in through P.
    static Real saturate(Real v, Upsampler& up, Downsampler& down)
    {
        const Real y0 = b0 * v + b0 * up.P - (a1 * up.s1 + a2 * up.s2 + a3 * up.s3 + a4 * up.s4);
        const Real y1 = b1 * v - (a1 * y0 + a2 * up.s1 + a3 * up.s2 + a4 * up.s3);
        const Real y2 = b2 * v - (a1 * y1 + a2 * y0 + a3 * up.s1 + a4 * up.s2);
        const Real y3 = b1 * v - (a1 * y2 + a2 * y1 + a3 * y0 + a4 * up.s1);
        // Every stored state gets eps added, the same way the downsampler's states do below.
        up.P = b0 * v + eps;
        up.s1 = y3 + eps;
        up.s2 = y2 + eps;
        up.s3 = y1 + eps;
        up.s4 = y0 + eps;

        // The sub-samples are multiplied by 4, the upsampling factor, before clipping.
        const Real c0 = clip(4.0f * y0), c1 = clip(4.0f * y1), c2 = clip(4.0f * y2), c3 = clip(4.0f * y3);

        // The clipped sub-samples run through the same filter again, with the previous call's
        // stored products entering the sums; only the last output, z3, is returned, which turns
        // the four sub-samples back into one output sample.
        const Real z0 = b0 * c0 + b1 * c2 + b1 * down.Q0 + b2 * down.Q1 + b0 * down.Q3
                        - (a1 * down.t1 + a2 * down.t2 + a3 * down.t3 + a4 * down.t4);
        const Real z1 = b0 * c1 + b1 * c0 + b2 * down.Q0 + b1 * down.Q1 + b0 * down.Q2
                        - (a1 * z0 + a2 * down.t1 + a3 * down.t2 + a4 * down.t3);
        const Real z2 = b0 * c2 + b1 * c1 + b2 * c0 + b1 * down.Q0 + b0 * down.Q1
                        - (a1 * z1 + a2 * z0 + a3 * down.t1 + a4 * down.t2);
        const Real z3 = b0 * c3 + b1 * c2 + b2 * c1 + b1 * c0 + b0 * down.Q0
                        - (a1 * z2 + a2 * z1 + a3 * z0 + a4 * down.t1);
        down.Q0 = b0 * c3 + eps;
        down.Q1 = b0 * c2 + eps;
        down.Q2 = b0 * c1 + eps;
        down.Q3 = b0 * c0 + eps;
        down.t1 = z3 + eps;
        down.t2 = z2 + eps;
        down.t3 = z1 + eps;
        down.t4 = z0 + eps;
        return z3;
    }

    Upsampler upLeft, upRight;
    Downsampler downLeft, downRight;
    // 0 saturates, 1 bit-crushes; changed only by driveModeEvent.
    int32_t mode = 0;
};
using Drive = DriveIn<float>;
using ExactDrive = DriveIn<double>;

// Step lookup: input 0 carries step triggers and input 1 a multiplier m. On each trigger the
// chosen step's value plus a random deviation is clamped to [minimum, maximum]; every sample a
// one-pole smoother follows stepValue·scale·m + offset.
class ArrayLookup : public OwnModule<2, 1>
{
public:
    using Table = SequenceTable<float, ownmodule::tableSteps>;
    // Once the smoother is this close to its target it is set equal to the target, ending the
    // residual tail.
    static constexpr float snapDistance = 1e-24f;

    static Module* create() { return new ArrayLookup(); }

    bool notifyStartBlockProcess() override
    {
        updateInputSteps();
        // A non-finite smoother state also makes the next sample jump straight to its target.
        if (finitestate::clearIfNotFinite(smoothedValue))
            jump = true;
        return true;
    }

    void process(int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            const int step = triggeredStep(read(0));
            const float m = read(1);
            if (step >= 0)
            {
                // One random draw per trigger; for r in [0, 1] the deviation lies in
                // [−randomAmount, randomAmount], and a non-finite table entry counts as 0.
                const float r = random.uniform();
                float v = finiteOrZero(steps.current()[(size_t) step]) + (2.0f * r * randomAmount - randomAmount);
                v = v < minimum ? minimum : v;
                v = v > maximum ? maximum : v;
                stepValue = v;
            }
            const float target = stepValue * scale * m + offset;
            // A coefficient of 1 (the default) follows the target at once; 0.5 moves halfway each
            // sample, giving 0.5, 0.75, 0.875 toward a target of 1 from 0.
            smoothedValue = smoothedValue + (target - smoothedValue) * smoothingCoefficient;
            if (std::fabs(target - smoothedValue) < snapDistance)
                smoothedValue = target;
            // After a reset or a non-finite state the output lands on the target without
            // smoothing.
            if (jump)
            {
                smoothedValue = target;
                jump = false;
            }
            write(0, smoothedValue);
        }
    }

    void handleEvent(const Event& e) override
    {
        switch (e.getType())
        {
            case eventtype::SetLag: smoothingCoefficient = e.getFloatValue(); break;
            case ownmodule::lookupOffsetEvent: offset = e.getFloatValue(); break;
            case ownmodule::lookupScaleEvent: scale = e.getFloatValue(); break;
            case ownmodule::randomAmountEvent: randomAmount = e.getFloatValue(); break;
            case ownmodule::lookupMinimumEvent: minimum = e.getFloatValue(); break;
            case ownmodule::lookupMaximumEvent: maximum = e.getFloatValue(); break;
            default: break;
        }
    }
    // The jump is only flagged here and takes effect on the next processed sample.
    void notifyReset() override { jump = true; }

    Table& sequence() { return steps; }
    void setRandomSource(RandomSource* s) { random.setSource(s); }

private:
    Table steps { 0.0f };
    float offset = 0.0f;
    float scale = 1.0f;
    float smoothedValue = 0.0f;
    float smoothingCoefficient = 1.0f;
    float stepValue = 0.0f;
    float randomAmount = 0.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
    bool jump = true;
    RandomDraws random;
};

// Delay-time glide: input 0 carries step triggers, input 1 the length of a sixteenth and input 2 a
// depth d. Each trigger sets a new target time, which the output approaches in equal increments.
class LinearArrayLookup : public OwnModule<3, 1>
{
public:
    using Table = SequenceTable<float, ownmodule::tableSteps>;
    // Final upper bound on any target; only the synced path can exceed the unsynced 2000 clamp.
    static constexpr float maximumTimeMs = 4000.0f;

    static Module* create() { return new LinearArrayLookup(); }

    bool notifyStartBlockProcess() override
    {
        updateInputSteps();
        if (finitestate::clearIfNotFinite(currentTime, glideStep))
            jump = true;
        return true;
    }

    void process(int n) override
    {
        // At block start after a reset or non-finite state, the output snaps to the last target
        // and any glide stops.
        if (jump)
        {
            glideState = 0;
            currentTime = targetTime;
            jump = false;
        }
        for (int i = 0; i < n; ++i)
        {
            const int step = triggeredStep(read(0));
            const float sixteenth = read(1);
            const float d = read(2);
            if (step >= 0)
            {
                targetTime = targetFor(finiteOrZero(steps.current()[(size_t) step]), sixteenth, d);
                const float distance = std::fabs(targetTime - currentTime);
                // Targets within 0.00004 of the current time are taken at once and written without
                // a glide.
                if (distance <= 0.00004f)
                {
                    glideState = 0;
                    glideStep = 0.0f;
                    currentTime = targetTime;
                    write(0, currentTime);
                    continue;
                }
                const float sampleRate = stream->getSampleRate();
                const float limit = 1000.0f / sampleRate;
                // The glide covers the distance in glideTime·rate/1000 samples but moves no more
                // than 1000/rate per sample: at 48000 Hz with glideTime 100 and a distance of 480,
                // stepSize is 0.1, the limit 0.0208 wins, and the glide takes about 23040 samples.
                const float stepSize = distance / (glideTime * sampleRate / 1000.0f);
                glideStep = stepSize < limit ? stepSize : limit;
                // glideState 1 rises, 2 falls and 0 holds; a state of 0 keeps currentTime on
                // targetTime.
                glideState = targetTime > currentTime ? 1 : 2;
            }
            switch (glideState)
            {
                case 1:
                    currentTime += glideStep;
                    if (currentTime >= targetTime)
                    {
                        currentTime = targetTime;
                        glideState = 0;
                    }
                    break;
                case 2:
                    currentTime -= glideStep;
                    if (currentTime <= targetTime)
                    {
                        currentTime = targetTime;
                        glideState = 0;
                    }
                    break;
                default: currentTime = targetTime; break;
            }
            write(0, currentTime);
        }
    }

    void handleEvent(const Event& e) override
    {
        switch (e.getType())
        {
            case eventtype::SetLag: glideTime = e.getFloatValue(); break;
            case ownmodule::delaySyncEvent: sync = e.getBoolValue(); break;
            case ownmodule::randomAmountEvent: randomAmount = e.getFloatValue(); break;
            default: break;
        }
    }
    void notifyReset() override { jump = true; }

    Table& sequence() { return steps; }
    void setRandomSource(RandomSource* s) { random.setSource(s); }

private:
    // Builds a target time from step value f, sixteenth length and depth d, with one random draw
    // per call.
    float targetFor(float f, float sixteenth, float d)
    {
        const float r = random.uniform();
        float dev = 2.0f * r * randomAmount - randomAmount;
        float target;
        if (sync)
        {
            // Synced times pick one of rows 0 to 14 of DelaySyncTable: f = 0.5 with d = 1 and no
            // deviation gives x = 7, row 7, and a time of 16 sixteenths divided by that row's
            // divisions.
            const float x = (f + dev) * d * 14.0f;
            const int row = x >= 1.0f ? (x < 14.0f ? (int) x : 14) : 0;
            target = 16.0f * sixteenth / DelaySyncTable[row].divisions;
        }
        else
        {
            // Unsynced deviations are clamped to [0, 1], so negative draws add nothing; f = 1 at d
            // = 1 gives 1999.9 + 0.1 = 2000, and f = 0 gives 0.1.
            dev = clampTo(dev, 0.0f, 1.0f);
            target = d * 1999.9f * std::pow(f + dev, 2.5f) + 0.1f;
            target = clampTo(target, 0.1f, 2000.0f);
        }
        // NaN fails this comparison, so a NaN target (such as pow of a negative base) becomes 0.1.
        if (! (target >= 0.1f))
            return 0.1f;
        return target > maximumTimeMs ? maximumTimeMs : target;
    }

    bool sync = false;
    Table steps { 0.0f };
    float currentTime = 0.0f;
    float targetTime = 0.0f;
    float glideTime = 1.0f;
    float glideStep = 0.0f;
    int32_t glideState = 0;
    float randomAmount = 0.0f;
    bool jump = true;
    RandomDraws random;
};
// Turns a phase input into step triggers: the output is the step index plus 1 on the sample a new
// step begins, and 0 on all other samples.
class Step : public OwnModule<1, 1>
{
public:
    static Module* create() { return new Step(); }

    void process(int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            const float scaled = read(0) * stepsPerCycle;
            const int32_t s = (int32_t) scaled;
            // A new step is detected when the integer step changes or when the scaled phase drops
            // by more than 0.95, which still catches a wrap that lands on the same integer;
            // lastStep's starting value of −100 makes the first sample a new step.
            const bool newStep = s != lastStep || lastScaledPhase > scaled + 0.95f;
            if (! newStep)
            {
                write(0, 0.0f);
            }
            else
            {
                int32_t index;
                if (randomOrder)
                    index = random.below(stepCount);
                else
                    index = (s + std::min(startOffset, stepCount - 1)) % stepCount;
                write(0, (float) (index + 1));
            }
            lastScaledPhase = scaled;
            lastStep = s;
        }
    }

    void handleEvent(const Event& e) override
    {
        switch (e.getType())
        {
            case ownmodule::stepsPerCycleEvent: stepsPerCycle = e.getFloatValue(); break;
            // Step counts are clamped to 1..tableSteps, which keeps the modulo and random.below
            // away from zero.
            case ownmodule::stepCountEvent: stepCount = std::clamp(e.getIntegerValue(), 1, ownmodule::tableSteps); break;
            case ownmodule::randomOrderEvent: randomOrder = e.getBoolValue(); break;
            case ownmodule::startOffsetEvent: startOffset = e.getIntegerValue(); break;
            default: break;
        }
    }

    void setRandomSource(RandomSource* s) { random.setSource(s); }

private:
    float lastScaledPhase = -100.0f;
    int32_t lastStep = -100;
    int32_t stepCount = 16;
    float stepsPerCycle = 16.0f;
    bool randomOrder = false;
    int32_t startOffset = 0;
    RandomDraws random;
};

// Seven on/off rows per step: on each trigger, every row ramps toward 1 if its cell for that step
// is nonzero and toward 0 otherwise, and each row's level goes to its own output.
class Grid : public OwnModule<1, 7>
{
public:
    static constexpr int rows = 7;
    using Cells = SequenceTable<int32_t, rows * ownmodule::tableSteps>;

    Grid() : OwnModule(true) {}
    static Module* create() { return new Grid(); }
    // A full 0-to-1 ramp takes rate/125 samples, 8 ms at any rate; until this runs, rampStep is 0
    // and no level moves.
    void sampleRateChangedHandler(float rate) override { rampStep = 125.0f / rate; }
    Cells& grid() { return cells; }

    void process(int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            const int step = triggeredStep(read(0));
            if (step >= 0)
            {
                const auto& g = cells.current();
                for (int k = 0; k < rows; ++k)
                    rowState[k].ramp = g[(size_t) (k * ownmodule::tableSteps + step)] != 0 ? 1 : 2;
            }
            for (int k = 0; k < rows; ++k)
            {
                RowState& row = rowState[k];
                if (row.ramp == 1)
                {
                    row.level += rampStep;
                    if (row.level >= 1.0f)
                    {
                        row.level = 1.0f;
                        row.ramp = 0;
                    }
                }
                else if (row.ramp == 2)
                {
                    row.level -= rampStep;
                    if (row.level <= 0.0f)
                    {
                        row.level = 0.0f;
                        row.ramp = 0;
                    }
                }
                write(k, row.level);
            }
        }
    }

private:
    struct RowState
    {
        float level = 0.0f;
        int32_t ramp = 0;
    };
    float rampStep = 0.0f;
    Cells cells { 0 };
    RowState rowState[rows];
};

// Ducking gate: state 0 rests at level 1, state 1 falls toward target, 2 holds at target and 3
// rises back to 1. The single output is the level; triggers on input 0 start falls or rises
// according to the step tables.
class GateEnvelope : public OwnModule<1, 1>
{
public:
    using TriggerTable = SequenceTable<int32_t, ownmodule::tableSteps>;
    using ValueTable = SequenceTable<float, ownmodule::tableSteps>;

    static Module* create() { return new GateEnvelope(); }

    bool notifyStartBlockProcess() override
    {
        updateInputSteps();
        // Non-finite level, target or rate returns the gate to rest at 1.
        if (finitestate::clearIfNotFinite(level, target, rate))
        {
            state = 0;
            level = target = 1.0f;
        }
        return true;
    }

    void process(int n) override
    {
        const float sr = stream->getSampleRate();
        for (int i = 0; i < n; ++i)
        {
            const int step = triggeredStep(read(0));
            if (step >= 0)
                startStep(step, sr);
            if (state == 1 || state == 3)
                level += rate;
            // The level is written before the end checks, so the sample that passes the target is
            // output once before the level is set onto it.
            write(0, level);
            if (state == 1 && target >= level)
            {
                state = 2;
                level = target;
                rate = 0.0f;
            }
            else if (state == 3 && level >= 1.0f)
            {
                state = 0;
                level = 1.0f;
                rate = 0.0f;
            }
        }
    }

    void handleEvent(const Event& e) override
    {
        switch (e.getType())
        {
            case ownmodule::gateTriggerOnEvent: triggerOn = e.getBoolValue(); break;
            case ownmodule::gateTriggerRandomEvent: triggerRandomAmount = e.getFloatValue(); break;
            case ownmodule::gateDepthScaleEvent: depthScale = e.getFloatValue(); break;
            case ownmodule::gateDepthRandomEvent: depthRandomAmount = e.getFloatValue(); break;
            case ownmodule::gateSlewScaleEvent: slewScale = e.getFloatValue(); break;
            case ownmodule::gateSlewRandomEvent: slewRandomAmount = e.getFloatValue(); break;
            default: break;
        }
    }

    TriggerTable& triggerSequence() { return triggers; }
    ValueTable& depthSequence() { return depths; }
    ValueTable& slewSequence() { return slews; }
    void setRandomSource(RandomSource* s) { random.setSource(s); }

private:
    // The trigger draw and the slew value are taken on every step, whether or not the state
    // changes.
    void startStep(int i, float sr)
    {
        const bool fire = random.flipDraw(triggers.current()[(size_t) i] > 0, triggerOn, triggerRandomAmount);
        const float slew = finiteOrZero(slews.current()[(size_t) i]);
        // Firing from rest or while rising starts a fall; firing while already falling or holding
        // changes nothing.
        if (fire && (state == 0 || state == 3))
        {
            const float depth = finiteOrZero(depths.current()[(size_t) i]);
            target = clampTo(depthScale * depth + random.squaredDeviation(depthRandomAmount, 0.75f), 0.0f, 1.0f);
            state = 1;
            const float b = slewScale * (slew * slew) + random.squaredDeviation(slewRandomAmount, 0.75f);
            // Fall rate is −1/(2·sr·b) per sample, with b capped at 1 and −0.05 when b ≤ 0: b =
            // 0.5 at 48000 Hz gives −1/48000, so a fall of 1 takes 48000 samples.
            if (b > 1.0f)
                rate = -1000.0f / (sr * 2000.0f);
            else if (b > 0.0f)
                rate = -1000.0f / (sr * 2000.0f * b);
            else
                rate = -0.05f;
        }
        else if (! fire && (state == 1 || state == 2))
        {
            target = 1.0f;
            state = 3;
            const float o = slewScale * (slew * slew) + random.squaredDeviation(slewRandomAmount, 750.0f);
            // Rise rate is 1/(2·o·sr) per sample, with o capped at 1000 and 0.05 when o ≤ 0.
            if (o > 1000.0f)
                rate = 1000.0f / (2000000.0f * sr);
            else if (o > 0.0f)
                rate = 1000.0f / (2000.0f * o * sr);
            else
                rate = 0.05f;
        }
    }

    TriggerTable triggers { 0 };
    ValueTable depths { 0.0f };
    ValueTable slews { 0.0f };
    int32_t state = 0;
    float level = 1.0f;
    float target = 1.0f;
    float rate = 0.0f;
    bool triggerOn = true;
    float triggerRandomAmount = 0.0f;
    float depthScale = 0.0f;
    float depthRandomAmount = 0.0f;
    float slewScale = 1.0f;
    float slewRandomAmount = 0.0f;
    RandomDraws random;
};

// Stereo balance: inputs are left, right and position; each channel is multiplied by
// CModule_2Balance2's gain for the position.
class Balance : public OwnModule<3, 2>
{
public:
    static Module* create() { return new Balance(); }

    void process(int n) override
    {
        // When inStep[2] is zero the position is read once from *in[2] and the gains are computed
        // once for all n samples; otherwise they are recomputed every sample.
        const bool positionStatic = inStep[2] == 0;
        float position = *in[2];
        float gl = CModule_2Balance2::leftGain(position), gr = CModule_2Balance2::rightGain(position);
        for (int i = 0; i < n; ++i)
        {
            if (! positionStatic)
            {
                position = read(2);
                gl = CModule_2Balance2::leftGain(position);
                gr = CModule_2Balance2::rightGain(position);
            }
            write(0, read(0) * gl);
            write(1, read(1) * gr);
        }
    }
};
namespace looperdetail
{
// Indices into Looper::randomAmounts, one per randomised quantity; ten slots, 0 to 9.
enum RandomSlot
{
    triggerSlot,
    lengthSlot,
    repeatsSlot,
    offsetSlot,
    reverseSlot,
    pitchSlot,
    pitchDecaySlot,
    levelSlot,
    levelDecaySlot,
    syncSlot
};

inline int clampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Truncation of a float that may lie far outside the int range.
inline int truncToInt(float v, int lo, int hi)
{
    // NaN and anything at or below lo return lo; anything at or above hi returns hi, so the int
    // conversion only sees values in range: 3.7 gives 3, and 1e20 gives hi.
    if (! (v > (float) lo))
        return lo;
    if (v >= (float) hi)
        return hi;
    return clampInt((int) v, lo, hi);
}
} // namespace looperdetail

// The looper as it was: the per-sample loop on the members.
class Looper : public OwnModule<3, 2>
{
public:
    using IntTable = SequenceTable<int32_t, ownmodule::tableSteps>;
    using FloatTable = SequenceTable<float, ownmodule::tableSteps>;

    // One repeat set.
    struct RepeatEvent
    {
        int32_t countdown = 0;   // samples until the set starts
        float start = 0.0f;      // capture index of the slice's first sample
        float position = 0.0f;   // read position inside the slice
        int32_t repeats = 1;     // 1..32
        int32_t repeatIndex = 0; // repeats completed so far
        float ratio = 1.0f;      // playback rate of the current repeat
        float pitch = 0.0f;      // base pitch, semitones
        float pitchDecay = 0.0f; // semitones per completed repeat
        // Slice length in captured samples, floor of the step length.
        float sliceLength = 0.0f;
        bool sync = false;       // each repeat lasts the slice length in output samples
        float window = 0.0f;     // output samples of the current repeat (sync)
        int32_t elapsed = 0;     // output samples of the current repeat
        // Samples each fade lasts, set by updateFadeOut.
        float fadeLength = 0.0f;
        // Value of elapsed at which the fade-out begins.
        float fadeOutStart = 0.0f;
        // Current level of the set; updated after each repeat by levelDecay.
        float gain = 0.0f;
        float levelDecay = 0.0f; // relative level change per repeat, -1..1
        bool reverse = false;
    };

    // Scheduled sets that are not yet playing; enough for one whole note of
    // the shortest steps.
    static constexpr std::size_t pendingCapacity = 128;

    Looper();
    ~Looper() override;
    static Module* create();

    bool notifyStartBlockProcess() override;
    void process(int n) override;
    void sampleRateChangedHandler(float rate) override;
    void handleEvent(const Event& e) override;
    void notifyReset() override;

    IntTable& triggerSequence() { return triggers; }
    IntTable& lengthSequence() { return lengths; }
    IntTable& repeatsSequence() { return repeatCounts; }
    FloatTable& pitchSequence() { return pitches; }
    FloatTable& pitchDecaySequence() { return pitchDecays; }
    IntTable& reverseSequence() { return reverses; }
    IntTable& offsetSequence() { return offsets; }
    FloatTable& levelSequence() { return levels; }
    FloatTable& levelDecaySequence() { return levelDecays; }
    IntTable& syncSequence() { return syncs; }
    void setRandomSource(RandomSource* s) { random.setSource(s); }

    // State for tests and displays (audio thread).
    const std::vector<RepeatEvent>& pendingSets() const { return pending; }
    // Returns null when no set is playing.
    const RepeatEvent* playingSet() const { return hasActive ? &active : nullptr; }
    float getBufferLength() const { return bufferLength; }
    float getWritePosition() const { return writePosition; }

private:
    // Playback needs both buffers and at least one captured sample.
    bool hasBuffers() const { return leftBuffer != nullptr && rightBuffer != nullptr && bufferLength >= 1.0f; }
    void freeBuffers();
    void scheduleRepeat(int idx);
    void updateFadeOut(RepeatEvent& e, int32_t next) const;
    // Pending sets are kept sorted by countdown, so the front one starts next; −1 means none is
    // waiting.
    int32_t nextCountdown() const { return pending.empty() ? -1 : pending.front().countdown; }
    float envelope(const RepeatEvent& e) const;
    void moveDryGain();
    void endRepeat(int mode);

    // Capture buffers from __qel_malloc, each holding bufferLength floats; freeBuffers releases
    // them and nulls both pointers.
    float* leftBuffer = nullptr;
    float* rightBuffer = nullptr;
    // Keeps repeated resets within one block from clearing the buffers more than once.
    bool clearedInThisBlock = false;
    // Sees every recorded sample; a non-finite one makes the next block start zero the non-finite
    // buffer entries.
    finitestate::WriteWatch recorded;
    float bufferLength = 0.0f;
    float writePosition = 0.0f;
    Interpolator4 reader;
    // Output mix: 0 is repeats only, 1 adds repeats to the dry input, and 2 plays the dry input,
    // fading it out ahead of each set and back in after one ends.
    int32_t mixMode = 2;
    int32_t dryRamp = 1; // 0 rising, 1 steady, 2 falling
    float dryGain = 1.0f;
    std::vector<RepeatEvent> pending;
    RepeatEvent active;
    bool hasActive = false;

    IntTable triggers { 0 };
    IntTable lengths { 9 };
    IntTable repeatCounts { 1 };
    FloatTable pitches { 0.0f };
    FloatTable pitchDecays { 0.0f };
    IntTable reverses { 0 };
    IntTable offsets { 0 };
    FloatTable levels { 1.0f };
    FloatTable levelDecays { 0.0f };
    IntTable syncs { 0 };

    bool triggerOn = true;
    float repeatsScale = 1.0f;
    float lengthScale = 1.0f;
    float offsetScale = 1.0f;
    bool reverseOn = true;
    float pitchScale = 1.0f;
    float pitchDecayScale = 1.0f;
    bool syncOn = true;
    float levelScale = 1.0f;
    float levelDecayScale = 1.0f;
    // Random amounts per RandomSlot, set through loopRandomAmountEvent.
    float randomAmounts[10] {};
    bool fade = false;

    // Per process call.
    float sampleRate = 0.0f;
    float tempo = 120.0f;
    int32_t crossfade = 0;
    float dryStep = 0.02f;

    RandomDraws random;
};

inline Looper::Looper() : OwnModule(true)
{
    // With this capacity reserved, inserts up to pendingCapacity never reallocate the vector
    // during process.
    pending.reserve(pendingCapacity);
}

inline Looper::~Looper()
{
    freeBuffers();
}

inline Module* Looper::create()
{
    return new Looper();
}

inline void Looper::freeBuffers()
{
    if (leftBuffer != nullptr)
        __qel_free(leftBuffer);
    if (rightBuffer != nullptr)
        __qel_free(rightBuffer);
    leftBuffer = rightBuffer = nullptr;
}

inline void Looper::sampleRateChangedHandler(float rate)
{
    // Five seconds of capture: 48000 Hz gives 240000 samples.
    const int n = (int) (rate * 5000.0f / 1000.0f);
    // An unchanged length keeps the existing buffers and what they hold.
    if (std::fabs(bufferLength - (float) n) <= 0.000001f)
        return;
    freeBuffers();
    bufferLength = (float) n;
    if (n > 0)
    {
        // 4·n bytes is n floats, matching the memset sizes below.
        leftBuffer = (float*) __qel_malloc(4 * n, "../processor", 1388);
        rightBuffer = (float*) __qel_malloc(4 * n, "../processor", 1395);
    }
    if (leftBuffer != nullptr && rightBuffer != nullptr)
    {
        std::memset(leftBuffer, 0, sizeof(float) * (size_t) n);
        std::memset(rightBuffer, 0, sizeof(float) * (size_t) n);
        writePosition = 0.0f;
    }
    else
    {
        // No capture buffers: nothing can be scheduled or played.
        freeBuffers();
        bufferLength = 0.0f;
        writePosition = 0.0f;
        pending.clear();
        hasActive = false;
    }
}

inline bool Looper::notifyStartBlockProcess()
{
    updateInputSteps();
    // The interpolating reader is pointed at the current buffers at the start of every block.
    reader.setBuffers((int) bufferLength, leftBuffer, rightBuffer);
    clearedInThisBlock = false;
    if (recorded.takeNotFinite() && hasBuffers())
    {
        finitestate::zeroNonFinite(leftBuffer, (int) bufferLength);
        finitestate::zeroNonFinite(rightBuffer, (int) bufferLength);
    }
    return true;
}

inline void Looper::notifyReset()
{
    // Resets clear the captured audio at most once per block; the playback state is dropped on
    // every reset.
    if (! clearedInThisBlock && hasBuffers())
    {
        std::memset(leftBuffer, 0, sizeof(float) * (size_t) bufferLength);
        std::memset(rightBuffer, 0, sizeof(float) * (size_t) bufferLength);
        clearedInThisBlock = true;
    }
    writePosition = 0.0f;
    pending.clear();
    hasActive = false;
    dryRamp = 1;
    dryGain = 1.0f;
}

inline void Looper::handleEvent(const Event& e)
{
    switch (e.getType())
    {
        case ownmodule::loopTriggerOnEvent: triggerOn = e.getBoolValue(); break;
        case ownmodule::loopRepeatsScaleEvent: repeatsScale = e.getFloatValue(); break;
        case ownmodule::loopReverseOnEvent: reverseOn = e.getBoolValue(); break;
        case ownmodule::loopLengthScaleEvent: lengthScale = e.getFloatValue(); break;
        case ownmodule::loopOffsetScaleEvent: offsetScale = e.getFloatValue(); break;
        case ownmodule::loopPitchScaleEvent: pitchScale = e.getFloatValue(); break;
        case ownmodule::loopPitchDecayScaleEvent: pitchDecayScale = e.getFloatValue(); break;
        case ownmodule::loopSyncOnEvent: syncOn = e.getBoolValue(); break;
        case ownmodule::loopLevelScaleEvent: levelScale = e.getFloatValue(); break;
        case ownmodule::loopLevelDecayScaleEvent: levelDecayScale = e.getFloatValue(); break;
        case ownmodule::loopMixModeEvent:
            // Changing the mix mode returns the dry gain to a steady 1.
            if (e.getIntegerValue() != mixMode)
            {
                dryRamp = 1;
                dryGain = 1.0f;
            }
            mixMode = e.getIntegerValue();
            break;
        case ownmodule::loopFadeEvent: fade = e.getBoolValue(); break;
        case ownmodule::loopRandomAmountEvent:
        {
            const int slot = e.getIntegerValue();
            // Slots outside 0..9 are ignored.
            if (slot >= 0 && slot < 10)
                randomAmounts[slot] = e.getFloatValue();
            break;
        }
        default: break;
    }
}

// R is the slice input still unread, N the samples until the next set and P the nearer of the two;
// H is the output time at which a fade of F samples ending at P would start. At 48000 Hz without
// fade, F = 192; a fresh 12000-sample slice at ratio 1 with no next set gives 11808, and with a
// next set in 6000 samples gives 5808.
inline void Looper::updateFadeOut(RepeatEvent& e, int32_t next) const
{
    const float R = e.sliceLength - e.position;
    const float N = (float) next;
    const float P = next >= 0 ? std::min(R, N) : R;
    const float F = (fade ? 0.008f : 0.004f) * sampleRate;
    e.fadeLength = F;
    const float H = (float) e.elapsed + P / e.ratio - F;
    if (e.sync && H > P - F)
        e.fadeOutStart = P - F;
    else if (next != -1 && N <= R / e.ratio)
        e.fadeOutStart = (float) e.elapsed + N - F;
    else
        e.fadeOutStart = H;
}

// Builds one repeat set from table step idx, the scale settings and random deviations, then queues
// it by countdown.
inline void Looper::scheduleRepeat(int idx)
{
    const size_t i = (size_t) idx;
    RepeatEvent e;

    // Length: a row of the length table; a random move to a row of another
    // kind (straight, dotted, triplet) falls back to the row below or stays.
    const int base = looperdetail::truncToInt((float) lengths.current()[i] * lengthScale, 0, loopLengthRows - 1);
    int t = looperdetail::truncToInt((float) base + random.squaredDeviation(randomAmounts[looperdetail::lengthSlot], 20.0f), 0, loopLengthRows - 1);
    if (LoopLengthTable[t].kind != LoopLengthTable[base].kind)
        t = (t > 1 && LoopLengthTable[t - 1].kind == LoopLengthTable[base].kind) ? t - 1 : base;
    // 240 seconds per whole note per beat-per-minute, so L is samples for the row's whole notes:
    // 48000 Hz, tempo 120 and 0.25 whole notes give 24000 samples; the set also starts that many
    // samples after its trigger.
    const float L = sampleRate / (tempo / (240.0f * LoopLengthTable[t].wholeNotes));
    e.countdown = (int32_t) L;
    e.sliceLength = std::floor(L);

    // Offset: how many slice lengths back the slice starts, halved until it fits.
    const int offsetBase = looperdetail::truncToInt((float) offsets.current()[i] * offsetScale, -1000000, 1000000);
    const int o = looperdetail::truncToInt((float) offsetBase + random.squaredDeviation(randomAmounts[looperdetail::offsetSlot], 12.0f), 0, 16);
    // Offset 16 with L = 24000 gives 384000, halved once to 192000 to fit a 240000-sample buffer;
    // the start then wraps back into the buffer.
    int back = (int) ((float) o * L);
    while ((float) back >= bufferLength)
        back /= 2;
    e.start = writePosition - (float) back;
    if (e.start < 0.0f)
        e.start += bufferLength;

    const int repeatsBase = looperdetail::truncToInt((float) repeatCounts.current()[i] * repeatsScale, -1000000, 1000000);
    e.repeats = looperdetail::truncToInt((float) repeatsBase + random.squaredDeviation(randomAmounts[looperdetail::repeatsSlot], 23.25f), 1, 32);

    e.pitch = finiteOrZero(pitches.current()[i]) * pitchScale;
    e.pitchDecay = clampTo(finiteOrZero(pitchDecays.current()[i]) * pitchDecayScale
                               + random.squaredDeviation(randomAmounts[looperdetail::pitchDecaySlot], 4.5f),
                           -3.0f, 3.0f);
    const float semitones = clampTo(e.pitch + random.squaredDeviation(randomAmounts[looperdetail::pitchSlot], 18.0f), -12.0f, 12.0f);
    // Pitch is clamped to ±12 semitones, so the playback ratio lies between 0.5 and 2.
    e.ratio = fastExp2(semitones / 12.0f);
    e.reverse = random.flipDraw(reverses.current()[i] != 0, reverseOn, randomAmounts[looperdetail::reverseSlot]);
    e.gain = clampTo(finiteOrZero(levels.current()[i]) * levelScale
                         + random.squaredDeviation(randomAmounts[looperdetail::levelSlot], 0.75f),
                     0.0f, 1.0f);
    e.levelDecay = clampTo(finiteOrZero(levelDecays.current()[i]) * levelDecayScale
                               + random.squaredDeviation(randomAmounts[looperdetail::levelDecaySlot], 1.5f),
                           -1.0f, 1.0f);
    e.sync = random.flipDraw(syncs.current()[i] != 0, syncOn, randomAmounts[looperdetail::syncSlot]);

    // Every random draw has already been made when a set is dropped here.
    if (pending.size() >= pendingCapacity)
        return; // more sets than one whole note of the shortest steps: drop the newest
    // Sorted by countdown; sets with equal countdowns keep no defined order.
    pending.insert(std::upper_bound(pending.begin(), pending.end(), e,
                                    [](const RepeatEvent& a, const RepeatEvent& b) { return a.countdown < b.countdown; }),
                   e);
    // A new set may start before the playing repeat ends, so its fade-out point is recomputed.
    if (hasActive)
        updateFadeOut(active, nextCountdown());
}

// With fade on, every repeat gets a squared fade-in and a squared fade-out; otherwise only the
// first repeat fades in and only the last fades out, linearly. fadeLength 192 at elapsed 96 gives
// 0.25 with fade and 0.5 without.
inline float Looper::envelope(const RepeatEvent& e) const
{
    const float elapsed = (float) e.elapsed;
    if (fade)
    {
        if (elapsed <= e.fadeLength)
        {
            const float x = elapsed / e.fadeLength;
            return x * x;
        }
        if (elapsed < e.fadeOutStart)
            return 1.0f;
        const float y = 1.0f - (elapsed - e.fadeOutStart) / e.fadeLength;
        return y < 0.0f ? 0.0f : (y > 1.0f ? 1.0f : y * y);
    }
    if (e.repeatIndex == 0 && elapsed <= e.fadeLength)
        return elapsed / e.fadeLength;
    if (e.repeatIndex == e.repeats - 1)
    {
        if (elapsed < e.fadeOutStart)
            return 1.0f;
        return clampTo(1.0f - (elapsed - e.fadeOutStart) / e.fadeLength, 0.0f, 1.0f);
    }
    return 1.0f;
}

// Moves the dry gain one dryStep per sample and returns to steady once it reaches 0 or 1.
inline void Looper::moveDryGain()
{
    if (dryRamp == 0)
    {
        dryGain += dryStep;
        if (dryGain >= 1.0f)
        {
            dryGain = 1.0f;
            dryRamp = 1;
        }
    }
    else if (dryRamp == 2)
    {
        dryGain -= dryStep;
        if (dryGain <= 0.0f)
        {
            dryGain = 0.0f;
            dryRamp = 1;
        }
    }
}

inline void Looper::endRepeat(int mode)
{
    RepeatEvent& e = active;
    e.position = 0.0f;
    e.window = 0.0f;
    e.repeatIndex += 1;
    // Gain is multiplied by 1 + 0.5·levelDecay per repeat: decay −1 halves it each time; a gain of
    // exactly 0 with positive decay restarts at 0.1·decay.
    if (e.gain != 0.0f)
        e.gain = e.gain * (1.0f + 0.5f * e.levelDecay);
    else if (e.levelDecay > 0.0f)
        e.gain = 0.1f * e.levelDecay;
    // Each repeat's pitch is the base plus repeatIndex times pitchDecay plus a fresh random
    // deviation, clamped to ±12.
    const float semitones = clampTo(e.pitch + (float) e.repeatIndex * e.pitchDecay
                                        + random.squaredDeviation(randomAmounts[looperdetail::pitchSlot], 18.0f),
                                    -12.0f, 12.0f);
    e.elapsed = 0;
    e.ratio = fastExp2(semitones / 12.0f);
    updateFadeOut(e, nextCountdown());
    // After the last repeat no set plays.
    if (e.repeatIndex >= e.repeats)
    {
        hasActive = false;
        if (mode == 2)
            dryRamp = 0; // the dry input fades back in
    }
}

inline void Looper::process(int n)
{
    const auto* timeInfo = stream->getTimeInfo();
    tempo = timeInfo->tempo;
    sampleRate = stream->getSampleRate();
    // Crossfade is 5 ms with fade and 1.5 ms without: 72 samples at 48000 Hz gives dryStep 1/72,
    // while 32000 Hz gives 48 samples and the fallback of 0.02.
    crossfade = (int32_t) (sampleRate * (fade ? 5.0f : 1.5f) / 1000.0f);
    dryStep = crossfade > 50 ? 1.0f / (float) crossfade : 0.02f;
    const int mode = mixMode;

    if (! hasBuffers())
    {
        // Nothing to record into or play from: dry in mode 1, else silence.
        for (int i = 0; i < n; ++i)
        {
            const float l = read(0), r = read(1);
            // The trigger input is still read so it stays in step with the samples.
            read(2);
            write(0, mode == 1 ? l : 0.0f);
            write(1, mode == 1 ? r : 0.0f);
        }
        return;
    }

    for (int s = 0; s < n; ++s)
    {
        const float L = read(0);
        const float R = read(1);
        // The input is recorded before triggers are handled, so a set scheduled on this sample
        // measures its offset from this sample's slot.
        const int w = (int) writePosition;
        leftBuffer[w] = L;
        rightBuffer[w] = R;
        recorded.see(L);
        recorded.see(R);

        const int idx = triggeredStep(read(2));
        // The trigger table entry can be flipped by a random draw before a set is scheduled.
        if (idx >= 0 && random.flipDraw(triggers.current()[(size_t) idx] != 0, triggerOn, randomAmounts[looperdetail::triggerSlot]))
            scheduleRepeat(idx);

        writePosition += 1.0f;
        if (writePosition >= bufferLength)
            writePosition -= bufferLength;

        if (! hasActive)
        {
            if (mode == 0)
            {
                write(0, 0.0f);
                write(1, 0.0f);
            }
            else if (mode == 1)
            {
                write(0, L);
                write(1, R);
            }
            else
            {
                write(0, L * dryGain);
                write(1, R * dryGain);
                moveDryGain();
            }
        }
        else
        {
            RepeatEvent& e = active;
            e.elapsed += 1;
            // elapsed is raised before the envelope, so a repeat's first sample is at elapsed 1;
            // amplitude is held to [0, 4].
            float amplitude = e.gain * envelope(e);
            amplitude = amplitude > 0.0f ? (amplitude < 4.0f ? amplitude : 4.0f) : 0.0f; // NaN counts as 0

            // A synced repeat whose ratio used up the slice early outputs the dry input in mode 1
            // and silence otherwise until its window ends.
            if (e.sync && e.position >= e.sliceLength)
            {
                // Slice used up before the window ends.
                write(0, mode == 1 ? L : 0.0f);
                write(1, mode == 1 ? R : 0.0f);
            }
            else
            {
                // Reversed repeats read from the slice end backwards; one wrap suffices since
                // start and slice both lie within the buffer length.
                float readPosition = e.reverse ? e.start + e.sliceLength - e.position : e.start + e.position;
                if (readPosition >= bufferLength)
                    readPosition -= bufferLength;
                float l = 0.0f, r = 0.0f;
                reader.readStereoWrap(readPosition, l, r);
                if (mode == 1)
                {
                    write(0, amplitude * l + L);
                    write(1, amplitude * r + R);
                }
                else
                {
                    write(0, amplitude * l);
                    write(1, amplitude * r);
                }
            }
            e.position += e.ratio;
            e.window += 1.0f;
            // Synced repeats end after sliceLength output samples; others end once the slice is
            // consumed, so ratio 2 ends in half as many samples.
            if (e.sync ? e.window >= e.sliceLength : e.position >= e.sliceLength)
                endRepeat(mode);
        }

        // Count the pending sets down; the dry input fades out ahead of the
        // next set in mode 2, and a set whose countdown ran out replaces the
        // playing one.
        for (size_t k = 0; k < pending.size();)
        {
            RepeatEvent& p = pending[k];
            p.countdown -= 1;
            // In mode 2, any pending set within crossfade samples starts the dry fade-out.
            if (mode == 2 && p.countdown <= crossfade && dryRamp != 2)
                dryRamp = 2;
            if (p.countdown <= 0)
            {
                // When several sets reach zero on one sample, each replaces the last and the final
                // one plays; after an erase, k is not advanced because the next set has moved into
                // slot k.
                active = p;
                pending.erase(pending.begin() + (std::ptrdiff_t) k);
                updateFadeOut(active, k < pending.size() ? pending[k].countdown : -1);
                hasActive = true;
            }
            else
            {
                ++k;
            }
        }
    }
}
} // namespace previous
