#pragma once

// The effect's own modules as they were computed before they were made
// faster: plain per-sample loops with the library's atan, log and ldexp.
// The same-sound tests render each against its current form. Event handling
// and state are those of the current modules.

#include "processor/OwnModule.h"
#include "processor/OwnModuleTypes.h"
#include "processor/StepValue.h"
#include "voice/AudioStream.h"
#include "voice/FastExp2.h"
#include "voice/FiniteState.h"
#include "voice/Tuner.h"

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
} // namespace previous
