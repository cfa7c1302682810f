#pragma once

// The effect's own modules as they were computed before they were made
// faster: plain per-sample loops with the library's atan, log and ldexp.
// The same-sound tests render each against its current form. Event handling
// and state are those of the current modules.

#include "processor/CModule_2Balance2.h"
#include "processor/CModule_LinearArrayLookup.h"
#include "processor/MetaModule.h"
#include "processor/ModuleRandom.h"
#include "processor/OwnModule.h"
#include "processor/OwnModuleTypes.h"
#include "processor/SequenceTable.h"
#include "processor/StepValue.h"
#include "voice/AudioStream.h"
#include "voice/FastExp2.h"
#include "voice/FiniteState.h"
#include "voice/Tuner.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace previous
{
// Reference power of two: the exponent-bit form's cubic, scaled by ldexp.
inline float exp2Reference(float x)
{
    if (x != x)
        return x;
    if (x < -300.0f)
        return 0.0f;
    if (x > 300.0f)
        return HUGE_VALF;
    const float k = std::nearbyint(x - 0.5f);
    const float f = x - k;
    const double fd = f;
    const float p = (float) (((0.0794402361f * fd + 0.224494338f) * fd + 0.696065664f) * fd + 1.0);
    return std::ldexp(p, (int) k);
}

class SatFilter : public OwnModule<4, 2>
{
public:
    SatFilter() : OwnModule(true) {}
    static Module* create() { return new SatFilter(); }

    bool notifyStartBlockProcess() override
    {
        updateInputSteps();
        for (Channel* c : { &left, &right })
            finitestate::clearIfNotFinite(c->highpass, c->lowpass, c->bandpass, c->s1, c->s2, c->F, c->H);
        left.tuner = right.tuner = stream->getTuner();
        return true;
    }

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

    void process(int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            const float inLeft = read(0);
            const float inRight = read(1);
            const float cutoff = read(2);
            const float resonance = read(3);

            const float damp = 1.0f - resonance;
            const float k = (1.0f - damp * damp) * 0.8f + 0.25f;
            const float a = left.g;
            float gNew = a;
            if (std::fabs(cutoff - left.lastCutoff) > 0.00004f)
            {
                left.lastCutoff = cutoff;
                float f = left.tuner->getFreq(clampTo(cutoff, -20.0f, 20.0f));
                if (f < 10.0f)
                    f = 10.0f;
                if (f > 0.499f * left.sampleRate)
                    f = 0.499f * left.sampleRate;
                const float h = f * left.piOverSampleRate;
                const float h3 = h * h * h;
                gNew = h + 0.33333334f * h3 + 0.13333334f * h3 * h * h;
            }
            left.filter(inLeft, a, gNew, k);
            right.filter(inRight, a, gNew, k);
            left.g = right.g = gNew;
            write(0, left.output());
            write(1, right.output());
        }
    }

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
    struct Channel
    {
        float highpass = 0.0f;
        float lowpass = 0.0f;
        float bandpass = 0.0f;
        float g = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;
        float* selectedOutput = &lowpass;
        float sampleRate = 0.0f;
        float piOverSampleRate = 0.0f;
        float F = 0.0f, H = 0.0f;
        Tuner* tuner = nullptr;
        float lastCutoff = -100.0f;
        float morphStep = 0.0025f;
        bool morphing = false;
        float morphPosition = 0.0f;
        float morphTarget = 0.0f;
        float morphIncrement = 0.0f;

        void clearFilter()
        {
            highpass = lowpass = bandpass = g = s1 = s2 = F = H = 0.0f;
            morphPosition = morphTarget;
            morphing = false;
            morphIncrement = 0.0f;
            lastCutoff = -100.0f;
        }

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
            const float r = o * exp2Reference(0.5f * std::log(u * u - p * q) / 0.6931472f);
            const float B = o * u > 0.0f ? (r + u) / p : q / (u - r);
            highpass = G * ((v - s2) - a * s1 - 2.0f * B);
            const float E = F + gNew * highpass;
            bandpass = B + k * (F + E);
            lowpass = 2.0f * H + gNew * (F + E);
            H = H + gNew * (F + E) + 1e-8f;
            F = E + 1e-8f;
            s1 = 2.0f * F;
            s2 = 2.0f * H;
        }

        float output()
        {
            if (! morphing)
                return *selectedOutput;
            morphPosition += morphIncrement;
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
        if (e.getType() == ownmodule::driveModeEvent)
            mode = e.getIntegerValue() != 0 ? 1 : 0;
    }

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
            const Real makeUp = 1.0f / (1.0f + std::atan((Real) d - 1.0f));
            write(0, (float) (2.0f * saturate(d * left, upLeft, downLeft) * makeUp));
            write(1, (float) (2.0f * saturate(d * right, upRight, downRight) * makeUp));
        }
    }

private:
    struct Upsampler
    {
        Real P = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    };
    struct Downsampler
    {
        Real Q0 = 0.0f, Q1 = 0.0f, Q2 = 0.0f, Q3 = 0.0f, t1 = 0.0f, t2 = 0.0f, t3 = 0.0f, t4 = 0.0f;
    };

    static constexpr float b0 = 0.010189396f, b1 = 0.040757585f, b2 = 0.06113638f;
    static constexpr float a1 = -2.1591177f, a2 = 2.2166443f, a3 = -1.1394128f, a4 = 0.24680434f;
    static constexpr float eps = 1e-8f;

    static Real clip(Real v)
    {
        if (v >= -1.0f && v <= 1.0f)
            return v;
        if (v > 1.0f)
            return 1.0f + std::atan(v - 1.0f);
        return -1.0f - std::atan(-1.0f - v);
    }

    static Real saturate(Real v, Upsampler& up, Downsampler& down)
    {
        const Real y0 = b0 * v + b0 * up.P - (a1 * up.s1 + a2 * up.s2 + a3 * up.s3 + a4 * up.s4);
        const Real y1 = b1 * v - (a1 * y0 + a2 * up.s1 + a3 * up.s2 + a4 * up.s3);
        const Real y2 = b2 * v - (a1 * y1 + a2 * y0 + a3 * up.s1 + a4 * up.s2);
        const Real y3 = b1 * v - (a1 * y2 + a2 * y1 + a3 * y0 + a4 * up.s1);
        up.P = b0 * v + eps;
        up.s1 = y3 + eps;
        up.s2 = y2 + eps;
        up.s3 = y1 + eps;
        up.s4 = y0 + eps;

        const Real c0 = clip(4.0f * y0), c1 = clip(4.0f * y1), c2 = clip(4.0f * y2), c3 = clip(4.0f * y3);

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
    int32_t mode = 0;
};
using Drive = DriveIn<float>;
using ExactDrive = DriveIn<double>;

class ArrayLookup : public OwnModule<2, 1>
{
public:
    using Table = SequenceTable<float, ownmodule::tableSteps>;
    static constexpr float snapDistance = 1e-24f;

    static Module* create() { return new ArrayLookup(); }

    bool notifyStartBlockProcess() override
    {
        updateInputSteps();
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
                const float r = random.uniform();
                float v = finiteOrZero(steps.current()[(size_t) step]) + (2.0f * r * randomAmount - randomAmount);
                v = v < minimum ? minimum : v;
                v = v > maximum ? maximum : v;
                stepValue = v;
            }
            const float target = stepValue * scale * m + offset;
            smoothedValue = smoothedValue + (target - smoothedValue) * smoothingCoefficient;
            if (std::fabs(target - smoothedValue) < snapDistance)
                smoothedValue = target;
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

class LinearArrayLookup : public OwnModule<3, 1>
{
public:
    using Table = SequenceTable<float, ownmodule::tableSteps>;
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
                const float stepSize = distance / (glideTime * sampleRate / 1000.0f);
                glideStep = stepSize < limit ? stepSize : limit;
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
    float targetFor(float f, float sixteenth, float d)
    {
        const float r = random.uniform();
        float dev = 2.0f * r * randomAmount - randomAmount;
        float target;
        if (sync)
        {
            const float x = (f + dev) * d * 14.0f;
            const int row = x >= 1.0f ? (x < 14.0f ? (int) x : 14) : 0;
            target = 16.0f * sixteenth / DelaySyncTable[row].divisions;
        }
        else
        {
            dev = clampTo(dev, 0.0f, 1.0f);
            target = d * 1999.9f * std::pow(f + dev, 2.5f) + 0.1f;
            target = clampTo(target, 0.1f, 2000.0f);
        }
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

class Grid : public OwnModule<1, 7>
{
public:
    static constexpr int rows = 7;
    using Cells = SequenceTable<int32_t, rows * ownmodule::tableSteps>;

    Grid() : OwnModule(true) {}
    static Module* create() { return new Grid(); }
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

class GateEnvelope : public OwnModule<1, 1>
{
public:
    using TriggerTable = SequenceTable<int32_t, ownmodule::tableSteps>;
    using ValueTable = SequenceTable<float, ownmodule::tableSteps>;

    static Module* create() { return new GateEnvelope(); }

    bool notifyStartBlockProcess() override
    {
        updateInputSteps();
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
    void startStep(int i, float sr)
    {
        const bool fire = random.flipDraw(triggers.current()[(size_t) i] > 0, triggerOn, triggerRandomAmount);
        const float slew = finiteOrZero(slews.current()[(size_t) i]);
        if (fire && (state == 0 || state == 3))
        {
            const float depth = finiteOrZero(depths.current()[(size_t) i]);
            target = clampTo(depthScale * depth + random.squaredDeviation(depthRandomAmount, 0.75f), 0.0f, 1.0f);
            state = 1;
            const float b = slewScale * (slew * slew) + random.squaredDeviation(slewRandomAmount, 0.75f);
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

class Balance : public OwnModule<3, 2>
{
public:
    static Module* create() { return new Balance(); }

    void process(int n) override
    {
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
} // namespace previous
