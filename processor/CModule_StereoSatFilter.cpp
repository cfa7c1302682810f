#include "processor/CModule_StereoSatFilter.h"

#include "processor/StepValue.h"
#include "voice/AudioStream.h"
#include "voice/FastExp2.h"
#include "voice/FiniteState.h"
#include "voice/Tuner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

Module* CModule_StereoSatFilter::create()
{
    return new CModule_StereoSatFilter();
}

bool CModule_StereoSatFilter::notifyStartBlockProcess()
{
    updateInputSteps();
    if (mendsInStart())
        mendState();
    return true;
}

void CModule_StereoSatFilter::mendState()
{
    for (Channel* c : { &left, &right })
        finitestate::clearIfNotFinite(c->highpass, c->lowpass, c->bandpass, c->s1, c->s2, c->F, c->H);
    left.tuner = right.tuner = stream->getTuner();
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
    float G = 0.0f, G2 = 0.0f, Ga = 0.0f, w = 0.0f, W = 0.0f, w1 = 0.0f, t = 0.0f, l2 = 0.0f, p = 0.0f;
    // U^2 - p q = c2 ((|m| + e)^2 + d) as a polynomial in |m| with these
    // coefficients (c2 = (w t - 1)^2 - p t is 1 within 1e-7, d >= 0).
    float e = 0.0f, d = 0.0f;

    void update(float aNow, float kNow)
    {
        const bool aChanged = ! (aNow == a), kChanged = ! (kNow == k);
        if (! aChanged && ! kChanged)
            return;
        if (aChanged)
        {
            a = aNow;
            G = 1.0f / (a * a + 1.0f);
            G2 = 2.0f * G;
            Ga = G * a;
            w = -2.0f * a * G;
        }
        k = kNow;
        const float l = 1.0f - k;
        t = 1.84089f - 2.0f * k;
        W = w * l - 1.0f;
        w1 = w * t - 1.0f;
        l2 = 2.0f * l;
        p = w * (w * t - 2.0f);
        // U^2 - p q = c0 + c1 |m| + c2 |m|^2 for U = W - |m| w1, q = |m| (|m| t - l2),
        // the coefficients exact in double from these floats.
        const double c0 = (double) W * W, c1 = (double) p * l2 - 2.0 * W * w1, c2 = (double) w1 * w1 - (double) p * t;
        // 1 / c2; c2 is 1 within 1e-7 unless k is far outside its range.
        const double epsilon = c2 - 1.0;
        const double r = std::fabs(epsilon) < 1e-4 ? 1.0 - epsilon * (1.0 - epsilon) : 1.0 / c2;
        e = (float) (0.5 * c1 * r);
        d = (float) (c0 - 0.25 * c1 * c1 * r);
    }
};

using Float4 = fastexp2::Float4;
using Int4 = std::int32_t __attribute__((vector_size(16)));

inline Float4 select(Int4 mask, Float4 a, Float4 b)
{
    return (Float4) ((mask & (Int4) a) | (~mask & (Int4) b));
}

// What one sample's step needs besides the audio input: the terms of its
// solve (a = the previous sample's g, k) and of its integrator updates (g),
// and L, the factor of the previous sample's B in this sample's m.
struct SampleTerms
{
    float G, G2, Ga, a, W, w1, t, l2, p, e, d;
    float g, k, c1, gc1, L;
};

// The filter of both channels (lane 0 left, lane 1 right, lanes 2 and 3
// idle), one sample at a time. Each lane computes what the scalar form below
// computes for its channel, with the products grouped for a short chain from
// one sample's B to the next (which changes only the rounding).
//
// The damping path is a quadratic in B, p B^2 - 2 u B + q = 0, with
// m = G (2F + a (v - 2H)), o = sign of m (-1 for 0), u = o (w l - 1) - m (w t - 1),
// q = m (m t - 2 o l); its root is B = (u + r) / p = q / (u - r), r = o sqrt(u^2 - p q),
// each form taken where it does not cancel. With |m| = o m, u = o U and
// B = o B' for U = (w l - 1) - |m| (w t - 1), q = |m| (|m| t - 2 l) and
// B' = (U + S) / p or q / (U - S), S = sqrt(U^2 - p q) (o = +-1 scales
// exactly). S is the square root as the logarithm and the fast power of two
// gave it: the plain root over the reciprocal of an error factor.
//
// The integrator updates are affine in B: F' = Fk - c1 B, H' = Hk - g c1 B,
// so the next sample's m = G' 2F' + G' a' (v' - 2H') is K - L B with K and L
// known before B is. The chain from one B to the next is thus m = K - L B,
// the root, a mask and one sum for the numerator or the denominator, and the
// division.
struct StereoFilter
{
    Float4 highpass, lowpass, bandpass, F, H;
    // Fk and Hk of the previous sample and its B (F, H and 0 before the first).
    Float4 Fk, Hk, B;

    void step(Float4 v, const SampleTerms& T)
    {
        const Int4 signBit = { INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN };
        const Float4 m = (T.G2 * Fk + T.Ga * (v - 2.0f * Hk)) - T.L * B;
        const Float4 am = (Float4) ((Int4) m & ~signBit);
        const Float4 U = T.W - am * T.w1;
        const Float4 q = am * (am * T.t - T.l2);
        // The square root of U^2 - p q taken as that of (|m| + e)^2 + d: the
        // same within 1e-7 and a sum of two terms >= 0, no cancellation.
        const Float4 shifted = am + T.e;
        Float4 root, inverseFactor;
        fastExp2HalfLog2PairParts(shifted * shifted + T.d, root, inverseFactor);
        // U > 0: B = (S + U) / (o p), else (o q) / (U - S): the sign of m
        // goes to the term that is not S (o = +-1 scales exactly). With
        // S = root / inverseFactor, numerator and denominator are taken times
        // inverseFactor: the other terms are scaled while the root is computed
        // and the root enters masked to the form in use.
        const Int4 plus = U > 0.0f;
        const Int4 o = (Int4) m & signBit;
        const Float4 numeratorBase = select(plus, U, (Float4) ((Int4) q ^ o)) * inverseFactor;
        const Float4 denominatorBase = select(plus, (Float4) ((Int4) (Float4 {} + T.p) ^ o), U) * inverseFactor;
        B = ((Float4) ((Int4) root & plus) + numeratorBase) / (denominatorBase - (Float4) ((Int4) root & ~plus));

        // highpass = P0 - 2G B, E = F + g highpass, F' = E, H' = H + g (F + E),
        // each plus a guard against denormal numbers.
        const Float4 s1 = 2.0f * F, s2 = 2.0f * H;
        const Float4 P0 = T.G * ((v - s2) - T.a * s1);
        const Float4 sumBase = s1 + T.g * P0;
        highpass = P0 - T.G2 * B;
        const Float4 sum = sumBase - T.c1 * B; // F + E
        bandpass = B + T.k * sum;
        lowpass = s2 + T.g * sum;
        Fk = (F + 1e-8f) + T.g * P0;
        Hk = (H + 1e-8f) + T.g * sumBase;
        F = Fk - T.c1 * B;
        H = Hk - T.gc1 * B;
    }
};

// The output of one channel: the selected response, or while a type change
// runs, the blend at the morph position (0 lowpass, 1 bandpass, 2 highpass).
struct MorphState
{
    int selected; // 0 lowpass, 1 bandpass, 2 highpass
    bool morphing;
    float position, target, increment;

    float output(float lowpass, float bandpass, float highpass)
    {
        if (! morphing)
            return selected == 0 ? lowpass : (selected == 1 ? bandpass : highpass);
        position += increment;
        if ((increment <= 0.0f && position <= target) || (increment > 0.0f && position >= target))
        {
            position = target;
            morphing = false;
            increment = 0.0f;
        }
        if (position <= 1.0f)
            return lowpass + position * (bandpass - lowpass);
        return 2.0f * bandpass + position * (highpass - bandpass) - highpass;
    }
};
} // namespace

// Both channels run in one loop, in two lanes of one vector (they share the
// coefficients), on local copies of their states written back at the end.
// The controls go first, a stretch of samples at a time: their terms are
// then ready long before the chain from one sample to the next needs them.
void CModule_StereoSatFilter::process(int n)
{
    if (! mendsInStart())
        mendState();
    const auto pair = [](float leftValue, float rightValue) { return Float4 { leftValue, rightValue, 0.0f, 0.0f }; };
    const auto loadMorph = [](const Channel& c) {
        const int selected = c.selectedOutput == &c.bandpass ? 1 : (c.selectedOutput == &c.highpass ? 2 : 0);
        return MorphState { selected, c.morphing, c.morphPosition, c.morphTarget, c.morphIncrement };
    };
    StereoFilter filter;
    filter.highpass = pair(left.highpass, right.highpass);
    filter.lowpass = pair(left.lowpass, right.lowpass);
    filter.bandpass = pair(left.bandpass, right.bandpass);
    filter.F = filter.Fk = pair(left.F, right.F);
    filter.H = filter.Hk = pair(left.H, right.H);
    filter.B = Float4 {};
    MorphState lm = loadMorph(left), rm = loadMorph(right);
    SolveTerms terms;
    float g = left.g;
    float lastCutoff = left.lastCutoff;
    const float sampleRate = left.sampleRate, piOverSampleRate = left.piOverSampleRate;
    Tuner* const tuner = left.tuner;
    // c1 and g c1 of the previous sample (the first sample's m is that of
    // the states: L = 0 with B = 0).
    float c1Before = 0.0f, gc1Before = 0.0f;

    float *inLeft = in[0], *inRight = in[1], *cutoffs = in[2], *resonances = in[3];
    const int stepLeft = inStep[0], stepRight = inStep[1], stepCutoff = inStep[2], stepResonance = inStep[3];
    float *outLeft = out[0], *outRight = out[1];

    // The controls of a sample are taken a few samples before its step.
    constexpr int ahead = 4, ringSize = 8;
    SampleTerms ring[ringSize];
    int prepared = 0;
    const auto prepare = [&] {
        const float cutoff = *cutoffs, resonance = *resonances;
        cutoffs += stepCutoff;
        resonances += stepResonance;
        const float damp = 1.0f - resonance;
        const float k = (1.0f - damp * damp) * 0.8f + 0.25f;
        float gNew = g;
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
        terms.update(g, k);
        SampleTerms& T = ring[prepared % ringSize];
        T.G = terms.G;
        T.G2 = terms.G2;
        T.Ga = terms.Ga;
        T.a = terms.a;
        T.W = terms.W;
        T.w1 = terms.w1;
        T.t = terms.t;
        T.l2 = terms.l2;
        T.p = terms.p;
        T.e = terms.e;
        T.d = terms.d;
        T.g = gNew;
        T.k = k;
        T.c1 = gNew * terms.G2;
        T.gc1 = gNew * T.c1;
        // m = G2 F + Ga (v - 2H) with F = Fk - c1 B, H = Hk - g c1 B of the previous sample.
        T.L = prepared == 0 ? 0.0f : terms.G2 * c1Before - (2.0f * terms.Ga) * gc1Before;
        c1Before = T.c1;
        gc1Before = T.gc1;
        g = gNew;
        ++prepared;
    };
    while (prepared < std::min(n, ahead))
        prepare();
    for (int i = 0; i < n; ++i)
    {
        if (prepared < n)
            prepare();
        filter.step(pair(*inLeft, *inRight), ring[i % ringSize]);
        inLeft += stepLeft;
        inRight += stepRight;
        *outLeft++ = lm.output(filter.lowpass[0], filter.bandpass[0], filter.highpass[0]);
        *outRight++ = rm.output(filter.lowpass[1], filter.bandpass[1], filter.highpass[1]);
    }

    in[0] = inLeft;
    in[1] = inRight;
    in[2] = cutoffs;
    in[3] = resonances;
    out[0] = outLeft;
    out[1] = outRight;
    const auto store = [g, &filter](Channel& channel, int lane, const MorphState& m) {
        channel.highpass = filter.highpass[lane];
        channel.lowpass = filter.lowpass[lane];
        channel.bandpass = filter.bandpass[lane];
        channel.F = filter.F[lane];
        channel.H = filter.H[lane];
        channel.s1 = 2.0f * channel.F;
        channel.s2 = 2.0f * channel.H;
        channel.g = g;
        channel.morphing = m.morphing;
        channel.morphPosition = m.position;
        channel.morphIncrement = m.increment;
    };
    store(left, 0, lm);
    store(right, 1, rm);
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
