#include "processor/CModule_StereoSatFilter.h"

#include "voice/FastExp2.h"
#include "processor/StepValue.h"
#include "voice/AudioStream.h"
#include "voice/FiniteState.h"
#include "voice/Tuner.h"

#include <cmath>

Module* CModule_StereoSatFilter::create()
{
    return new CModule_StereoSatFilter();
}

bool CModule_StereoSatFilter::notifyStartBlockProcess()
{
    updateInputSteps();
    for (Channel* c : { &left, &right })
        finitestate::clearIfNotFinite(c->highpass, c->lowpass, c->bandpass, c->s1, c->s2, c->F, c->H);
    left.tuner = right.tuner = stream->getTuner();
    return true;
}

void CModule_StereoSatFilter::Channel::clearFilter()
{
    highpass = lowpass = bandpass = g = s1 = s2 = F = H = 0.0f;
    morphPosition = morphTarget;
    morphing = false;
    morphIncrement = 0.0f;
    lastCutoff = -100.0f;
}

void CModule_StereoSatFilter::sampleRateChangedHandler(float rate)
{
    for (Channel* c : { &left, &right })
    {
        c->sampleRate = rate;
        c->piOverSampleRate = 3.1415927f / rate;
        c->clearFilter();
    }
}

void CModule_StereoSatFilter::notifyReset()
{
    left.clearFilter();
    right.clearFilter();
}

// One sample through the filter: a = the coefficient of the solve, gNew the
// coefficient of the integrator updates (new from this sample on).
void CModule_StereoSatFilter::Channel::filter(float v, float a, float gNew, float k)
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
    // o x sqrt(u^2 - p q), through the logarithm and the fast power of two.
    const float r = o * fastExp2(0.5f * std::log(u * u - p * q) / 0.6931472f);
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

float CModule_StereoSatFilter::Channel::output()
{
    if (! morphing)
        return *selectedOutput;
    morphPosition += morphIncrement;
    if ((morphIncrement <= 0.0f && morphPosition <= morphTarget) || (morphIncrement > 0.0f && morphPosition >= morphTarget))
    {
        morphPosition = morphTarget;
        morphing = false;
        morphIncrement = 0.0f;
    }
    if (morphPosition <= 1.0f)
        return lowpass + morphPosition * (bandpass - lowpass);
    return 2.0f * bandpass + morphPosition * (highpass - bandpass) - highpass;
}

void CModule_StereoSatFilter::process(int n)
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
            // Beyond +-20 the frequency lands outside 10 Hz .. 0.499 x rate
            // anyway; the bound keeps the tuner's exponent arithmetic in range.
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

void CModule_StereoSatFilter::handleEvent(const Event& e)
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
            case 0: // lowpass
                c->selectedOutput = &c->lowpass;
                c->morphTarget = 0.0f;
                c->morphIncrement = -c->morphStep;
                break;
            case 2: // bandpass
                c->selectedOutput = &c->bandpass;
                c->morphTarget = 1.0f;
                c->morphIncrement = c->morphPosition > 1.0f ? -c->morphStep : c->morphStep;
                break;
            default: // 1 highpass
                c->selectedOutput = &c->highpass;
                c->morphTarget = 2.0f;
                c->morphIncrement = c->morphStep;
                break;
        }
        c->morphing = true;
    }
}
