#include "processor/CModule_StereoSatFilter.h"

#include "processor/StepValue.h"
#include "voice/AudioStream.h"
#include "voice/FastExp2.h"
#include "voice/FiniteState.h"
#include "voice/Tuner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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
using Float4 = fastexp2::Float4;
using Int4 = std::int32_t __attribute__((vector_size(16)));
using Float2 = float __attribute__((vector_size(8)));
using Double2 = double __attribute__((vector_size(16)));

inline Float4 select(Int4 mask, Float4 a, Float4 b)
{
    return (Float4) ((mask & (Int4) a) | (~mask & (Int4) b));
}

// What one sample's step needs besides the audio input: the terms of its
// solve, which depend on the coefficient a (the previous sample's g) and the
// damping k, those of its integrator updates (g) and L, the factor of the
// previous sample's B in its m. e and d: U^2 - p q = c2 ((|m| + e)^2 + d) as
// a polynomial in |m| (c2 = (w t - 1)^2 - p t is 1 within 1e-7, d >= 0).
struct alignas(16) SampleTerms
{
    float G, G2, Ga, a;
    float W, w1, t, l2;
    float p, e, d, g;
    float k, c1, gc1, L;
};

// Reads the controls and computes the terms, four samples at a time in four
// lanes, for the filter step to read a few samples later.
struct Controls
{
    const float *cutoffs, *resonances;
    int stepCutoff, stepResonance;
    Tuner* tuner;
    float sampleRate, piOverSampleRate;
    float g, lastCutoff;
    // c1 and g c1 of the sample before (0 before the first sample: its m is
    // that of the states). The controls of the sample before, and whether the
    // group before had the same controls in all its samples as the sample
    // before it: then a group with the same controls again has the same terms.
    float c1Before = 0.0f, gc1Before = 0.0f;
    float aBefore = std::numeric_limits<float>::quiet_NaN(), kBefore = aBefore, gBefore = aBefore;
    bool steadyBefore = false;

    // The terms of the next count samples (1 to 4) into terms[0 .. 3];
    // before: those of the sample before. Out of line, so that the filter
    // step keeps its states in registers.
    __attribute__((noinline)) void prepare(int count, SampleTerms* terms, const SampleTerms& before)
    {
        float a[4], k[4], gNew[4];
        bool steady = true;
        for (int i = 0; i < 4; ++i)
        {
            if (i >= count)
            {
                // Past the end: a copy of the last sample, for terms that are never used.
                a[i] = a[count - 1];
                k[i] = k[count - 1];
                gNew[i] = gNew[count - 1];
                continue;
            }
            const float cutoff = *cutoffs, resonance = *resonances;
            cutoffs += stepCutoff;
            resonances += stepResonance;
            const float damp = 1.0f - resonance;
            k[i] = (1.0f - damp * damp) * 0.8f + 0.25f;
            a[i] = g;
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
                g = h + 0.33333334f * h3 + 0.13333334f * h3 * h * h;
            }
            gNew[i] = g;
            steady = steady && a[i] == aBefore && k[i] == kBefore && g == gBefore;
            aBefore = a[i];
            kBefore = k[i];
            gBefore = g;
        }
        if (steady && steadyBefore)
        {
            for (int i = 0; i < 4; ++i)
                terms[i] = before;
            return;
        }
        steadyBefore = steady;
        compute(Float4 { a[0], a[1], a[2], a[3] }, Float4 { k[0], k[1], k[2], k[3] },
                Float4 { gNew[0], gNew[1], gNew[2], gNew[3] }, terms);
        c1Before = terms[count - 1].c1;
        gc1Before = terms[count - 1].gc1;
    }

private:
    void compute(Float4 a, Float4 k, Float4 g, SampleTerms* terms) const
    {
        const Float4 G = 1.0f / (a * a + 1.0f);
        const Float4 G2 = 2.0f * G;
        const Float4 Ga = G * a;
        const Float4 w = -2.0f * a * G;
        const Float4 l = 1.0f - k;
        const Float4 t = 1.84089f - 2.0f * k;
        const Float4 W = w * l - 1.0f;
        const Float4 w1 = w * t - 1.0f;
        const Float4 l2 = 2.0f * l;
        const Float4 p = w * (w * t - 2.0f);
        // U^2 - p q = c0 + c1 |m| + c2 |m|^2 for U = W - |m| w1, q = |m| (|m| t - l2),
        // the coefficients exact in double from these floats.
        const auto half = [](Float2 WHalf, Float2 w1Half, Float2 pHalf, Float2 tHalf, Float2 l2Half, Float2& eHalf,
                             Float2& dHalf) {
            const Double2 Wd = __builtin_convertvector(WHalf, Double2), w1d = __builtin_convertvector(w1Half, Double2);
            const Double2 pd = __builtin_convertvector(pHalf, Double2), td = __builtin_convertvector(tHalf, Double2);
            const Double2 l2d = __builtin_convertvector(l2Half, Double2);
            const Double2 c0 = Wd * Wd, c1 = pd * l2d - 2.0 * Wd * w1d, c2 = w1d * w1d - pd * td;
            const Double2 r = 1.0 / c2;
            eHalf = __builtin_convertvector(0.5 * c1 * r, Float2);
            dHalf = __builtin_convertvector(c0 - 0.25 * c1 * c1 * r, Float2);
        };
        Float2 eLow, dLow, eHigh, dHigh;
        half(__builtin_shufflevector(W, W, 0, 1), __builtin_shufflevector(w1, w1, 0, 1), __builtin_shufflevector(p, p, 0, 1),
             __builtin_shufflevector(t, t, 0, 1), __builtin_shufflevector(l2, l2, 0, 1), eLow, dLow);
        half(__builtin_shufflevector(W, W, 2, 3), __builtin_shufflevector(w1, w1, 2, 3), __builtin_shufflevector(p, p, 2, 3),
             __builtin_shufflevector(t, t, 2, 3), __builtin_shufflevector(l2, l2, 2, 3), eHigh, dHigh);
        const Float4 e = __builtin_shufflevector(eLow, eHigh, 0, 1, 2, 3);
        const Float4 d = __builtin_shufflevector(dLow, dHigh, 0, 1, 2, 3);
        const Float4 c1 = g * G2;
        const Float4 gc1 = g * c1;
        // m = G2 F + Ga (v - 2H) with F = Fk - c1 B, H = Hk - g c1 B of the previous sample.
        const Float4 c1Shifted = { c1Before, c1[0], c1[1], c1[2] }, gc1Shifted = { gc1Before, gc1[0], gc1[1], gc1[2] };
        const Float4 L = G2 * c1Shifted - (2.0f * Ga) * gc1Shifted;

        // From one vector per term to one row of terms per sample.
        const auto transpose = [terms](int row, Float4 x0, Float4 x1, Float4 x2, Float4 x3) {
            const Float4 low01 = __builtin_shufflevector(x0, x1, 0, 4, 1, 5), high01 = __builtin_shufflevector(x0, x1, 2, 6, 3, 7);
            const Float4 low23 = __builtin_shufflevector(x2, x3, 0, 4, 1, 5), high23 = __builtin_shufflevector(x2, x3, 2, 6, 3, 7);
            const Float4 rows[4] = { __builtin_shufflevector(low01, low23, 0, 1, 4, 5), __builtin_shufflevector(low01, low23, 2, 3, 6, 7),
                                     __builtin_shufflevector(high01, high23, 0, 1, 4, 5),
                                     __builtin_shufflevector(high01, high23, 2, 3, 6, 7) };
            for (int i = 0; i < 4; ++i)
                std::memcpy(reinterpret_cast<float*>(&terms[i]) + 4 * row, &rows[i], sizeof(Float4));
        };
        transpose(0, G, G2, Ga, a);
        transpose(1, W, w1, t, l2);
        transpose(2, p, e, d, g);
        transpose(3, k, c1, gc1, L);
    }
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
// gave it: the plain root times an error factor.
//
// The integrator updates are affine in B: F' = Fk - c1 B, H' = Hk - g c1 B,
// so the next sample's m = G' 2F' + G' a' (v' - 2H') is K - L B with K and L
// known before B is; L B is the quotient of the numerator's terms times L by
// the denominator. The chain from one sample's m to the next is thus the
// root, one product and one sum for the numerator or the denominator, the
// division and K - L B.
struct StereoFilter
{
    Float4 highpass, lowpass, bandpass, F, H;
    // Fk and Hk of the previous sample and its B times this sample's L (F,
    // H and 0 before the first).
    Float4 Fk, Hk, LB;

    // One sample: v the input, T its terms, L that of the next sample.
    void step(Float4 v, const SampleTerms& T, float L)
    {
        const Int4 signBit = { INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN };
        const Float4 m = (T.G2 * Fk + T.Ga * (v - 2.0f * Hk)) - LB;
        const Float4 am = (Float4) ((Int4) m & ~signBit);
        const Float4 U = T.W - am * T.w1;
        const Float4 q = am * (am * T.t - T.l2);
        // The square root of U^2 - p q taken as that of (|m| + e)^2 + d: the
        // same within 1e-7 and a sum of two terms >= 0, no cancellation.
        const Float4 shifted = am + T.e;
        Float4 root, factor;
        fastExp2HalfLog2PairParts(shifted * shifted + T.d, root, factor);
        // U > 0: B = (S + U) / (o p), else (o q) / (U - S): the sign of m
        // goes to the term that is not S (o = +-1 scales exactly), and S
        // enters through the factor masked to the form in use.
        const Int4 plus = U > 0.0f;
        const Int4 o = (Int4) m & signBit;
        const Float4 numeratorBase = select(plus, U, (Float4) ((Int4) q ^ o));
        const Float4 denominatorBase = select(plus, (Float4) ((Int4) (Float4 {} + T.p) ^ o), U);
        const Float4 numeratorFactor = (Float4) ((Int4) factor & plus);
        const Float4 denominatorFactor = (Float4) ((Int4) factor & ~plus);
        const Float4 denominator = denominatorBase - root * denominatorFactor;
        const Float4 B = (root * numeratorFactor + numeratorBase) / denominator;
        // L B for the next m, with L taken into the numerator's terms: one
        // division more, but off the chain.
        LB = (root * (L * numeratorFactor) + L * numeratorBase) / denominator;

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
// The controls of four samples at a time are taken two groups ahead of the
// filter step, their terms computed side by side in four lanes: they are
// ready long before the chain from one sample to the next needs them.
void CModule_StereoSatFilter::process(int n)
{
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
    filter.LB = Float4 {};
    MorphState lm = loadMorph(left), rm = loadMorph(right);
    float *inLeft = in[0], *inRight = in[1];
    const int stepLeft = inStep[0], stepRight = inStep[1];
    float *outLeft = out[0], *outRight = out[1];

    // The controls of four samples at a time, two groups ahead of the filter step.
    Controls controls;
    controls.cutoffs = in[2];
    controls.resonances = in[3];
    controls.stepCutoff = inStep[2];
    controls.stepResonance = inStep[3];
    controls.tuner = left.tuner;
    controls.sampleRate = left.sampleRate;
    controls.piOverSampleRate = left.piOverSampleRate;
    controls.g = left.g;
    controls.lastCutoff = left.lastCutoff;
    constexpr int ringSize = 16, ahead = 8;
    SampleTerms ring[ringSize];
    ring[ringSize - 1] = SampleTerms {};
    int prepared = 0;
    const auto prepare = [&] {
        const int count = std::min(4, n - prepared);
        controls.prepare(count, &ring[prepared % ringSize], ring[(prepared + ringSize - 1) % ringSize]);
        prepared += count;
        if (prepared == n)
            ring[prepared % ringSize].L = 0.0f; // after the last sample: not used
    };
    while (prepared < std::min(n, ahead))
        prepare();
    for (int i = 0; i < n; ++i)
    {
        if (i % 4 == 0 && prepared < n)
            prepare();
        filter.step(pair(*inLeft, *inRight), ring[i % ringSize], ring[(i + 1) % ringSize].L);
        inLeft += stepLeft;
        inRight += stepRight;
        *outLeft++ = lm.output(filter.lowpass[0], filter.bandpass[0], filter.highpass[0]);
        *outRight++ = rm.output(filter.lowpass[1], filter.bandpass[1], filter.highpass[1]);
    }
    const float g = controls.g, lastCutoff = controls.lastCutoff;

    in[0] = inLeft;
    in[1] = inRight;
    in[2] = const_cast<float*>(controls.cutoffs);
    in[3] = const_cast<float*>(controls.resonances);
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
