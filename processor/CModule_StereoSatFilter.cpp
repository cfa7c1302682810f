#include "processor/CModule_StereoSatFilter.h"

#include "processor/StepValue.h"
#include "voice/AudioStream.h"
#include "voice/FastExp2.h"
#include "voice/FiniteState.h"
#include "voice/Tuner.h"

#include <cmath>
#include <limits>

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

namespace
{
// The terms of the solve that depend only on the coefficient a and the
// damping k; recomputed when either changes, which is rare: a follows the
// cutoff, k the resonance.
struct SolveTerms
{
    float a = std::numeric_limits<float>::quiet_NaN();
    float k = std::numeric_limits<float>::quiet_NaN();
    float G = 0.0f, G2 = 0.0f, Ga = 0.0f, W = 0.0f, w1 = 0.0f, t = 0.0f, l2 = 0.0f, p = 0.0f;

    void update(float aNow, float kNow)
    {
        if (aNow == a && kNow == k)
            return;
        a = aNow;
        k = kNow;
        G = 1.0f / (a * a + 1.0f);
        G2 = 2.0f * G;
        Ga = G * a;
        const float w = -2.0f * a * G;
        const float l = 1.0f - k;
        t = 1.84089f - 2.0f * k;
        W = w * l - 1.0f;
        w1 = w * t - 1.0f;
        l2 = 2.0f * l;
        p = w * (w * t - 2.0f);
    }
};

// One channel's filter state, kept in locals for the length of a process call.
struct ChannelState
{
    float highpass, lowpass, bandpass, F, H;
};

// One sample through the filter: a = the coefficient of the solve (in T),
// g the coefficient of the integrator updates (new from this sample on).
//
// The damping path is a quadratic in B, p B^2 - 2 u B + q = 0, with
// m = G (2F + a (v - 2H)), o = sign of m (-1 for 0), u = o (w l - 1) - m (w t - 1),
// q = m (m t - 2 o l); its root is B = (u + r) / p = q / (u - r), r = o sqrt(u^2 - p q),
// each form taken where it does not cancel. With |m| = o m, u = o U and
// B = o B' for U = (w l - 1) - |m| (w t - 1), q = |m| (|m| t - 2 l) and
// B' = (U + S) / p or q / (U - S), S = sqrt(U^2 - p q) (o = +-1 scales
// exactly), and the products grouped for a short chain from one sample to
// the next (which changes only the rounding). S is the square root as the
// logarithm and the fast power of two gave it.
inline void filterSample(ChannelState& c, float v, float g, float k, const SolveTerms& T)
{
    const float F = c.F, H = c.H;
    const float m = T.G2 * F + T.Ga * (v - 2.0f * H); // G (2F + a (v - 2H))
    const float am = std::fabs(m);
    const float U = T.W - am * T.w1;
    const float q = am * (am * T.t - T.l2);
    const float S = fastExp2HalfLog2(U * U - (T.p * am) * (am * T.t - T.l2)); // U^2 - p q
    const bool plus = U > 0.0f;
    const float Bpositive = (plus ? S + U : q) / (plus ? T.p : U - S);
    // o B' (the sign of m, not a branch; m = 0 gives B' = +-0 because U < 0 there).
    const float B = std::copysign(1.0f, m) * Bpositive;

    // E = F + g highpass, F' = E, H' = H + g (F + E), each plus a guard
    // against denormal numbers (added first: off the chain to the next sample).
    const float s1 = 2.0f * F, s2 = 2.0f * H;
    c.highpass = T.G * ((v - s2) - T.a * s1 - 2.0f * B);
    const float step = g * c.highpass;
    const float sum = s1 + step; // F + E
    c.bandpass = B + k * sum;
    c.lowpass = s2 + g * sum;
    c.H = (H + 1e-8f) + g * sum;
    c.F = (F + 1e-8f) + step;
}

// The output of one channel: the selected response, or while a type change
// runs, the blend at the morph position (0 lowpass, 1 bandpass, 2 highpass).
struct MorphState
{
    int selected; // 0 lowpass, 1 bandpass, 2 highpass
    bool morphing;
    float position, target, increment;

    float output(const ChannelState& c)
    {
        if (! morphing)
            return selected == 0 ? c.lowpass : (selected == 1 ? c.bandpass : c.highpass);
        position += increment;
        if ((increment <= 0.0f && position <= target) || (increment > 0.0f && position >= target))
        {
            position = target;
            morphing = false;
            increment = 0.0f;
        }
        if (position <= 1.0f)
            return c.lowpass + position * (c.bandpass - c.lowpass);
        return 2.0f * c.bandpass + position * (c.highpass - c.bandpass) - c.highpass;
    }
};
} // namespace

// Both channels run in one loop on local copies of their states (they share
// the coefficients), written back at the end.
void CModule_StereoSatFilter::process(int n)
{
    const auto load = [](const Channel& c) {
        return ChannelState { c.highpass, c.lowpass, c.bandpass, c.F, c.H };
    };
    const auto loadMorph = [](const Channel& c) {
        const int selected = c.selectedOutput == &c.bandpass ? 1 : (c.selectedOutput == &c.highpass ? 2 : 0);
        return MorphState { selected, c.morphing, c.morphPosition, c.morphTarget, c.morphIncrement };
    };
    ChannelState l = load(left), r = load(right);
    MorphState lm = loadMorph(left), rm = loadMorph(right);
    SolveTerms terms;
    float g = left.g;
    float lastCutoff = left.lastCutoff;
    const float sampleRate = left.sampleRate, piOverSampleRate = left.piOverSampleRate;
    Tuner* const tuner = left.tuner;

    float *inLeft = in[0], *inRight = in[1], *cutoffs = in[2], *resonances = in[3];
    const int stepLeft = inStep[0], stepRight = inStep[1], stepCutoff = inStep[2], stepResonance = inStep[3];
    float *outLeft = out[0], *outRight = out[1];

    for (int i = 0; i < n; ++i)
    {
        const float vLeft = *inLeft, vRight = *inRight, cutoff = *cutoffs, resonance = *resonances;
        inLeft += stepLeft;
        inRight += stepRight;
        cutoffs += stepCutoff;
        resonances += stepResonance;

        const float damp = 1.0f - resonance;
        const float k = (1.0f - damp * damp) * 0.8f + 0.25f;
        const float a = g;
        float gNew = a;
        if (std::fabs(cutoff - lastCutoff) > 0.00004f)
        {
            lastCutoff = cutoff;
            // Beyond +-20 the frequency lands outside 10 Hz .. 0.499 x rate
            // anyway; the bound keeps the tuner's exponent arithmetic in range.
            float f = tuner->getFreq(clampTo(cutoff, -20.0f, 20.0f));
            if (f < 10.0f)
                f = 10.0f;
            if (f > 0.499f * sampleRate)
                f = 0.499f * sampleRate;
            const float h = f * piOverSampleRate;
            const float h3 = h * h * h;
            gNew = h + 0.33333334f * h3 + 0.13333334f * h3 * h * h;
        }
        terms.update(a, k);
        filterSample(l, vLeft, gNew, k, terms);
        filterSample(r, vRight, gNew, k, terms);
        g = gNew;
        *outLeft++ = lm.output(l);
        *outRight++ = rm.output(r);
    }

    in[0] = inLeft;
    in[1] = inRight;
    in[2] = cutoffs;
    in[3] = resonances;
    out[0] = outLeft;
    out[1] = outRight;
    const auto store = [g](Channel& c, const ChannelState& s, const MorphState& m) {
        c.highpass = s.highpass;
        c.lowpass = s.lowpass;
        c.bandpass = s.bandpass;
        c.F = s.F;
        c.H = s.H;
        c.s1 = 2.0f * s.F;
        c.s2 = 2.0f * s.H;
        c.g = g;
        c.morphing = m.morphing;
        c.morphPosition = m.position;
        c.morphIncrement = m.increment;
    };
    store(left, l, lm);
    store(right, r, rm);
    left.lastCutoff = lastCutoff;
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
