#include "processor/CModule_StereoSatFilter.h"

#include "processor/StepValue.h"
#include "voice/AudioStream.h"
#include "voice/FastExp2.h"
#include "voice/FiniteState.h"
#include "voice/Tuner.h"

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
    float G = 0.0f, G2 = 0.0f, Ga = 0.0f, w = 0.0f, W = 0.0f, w1 = 0.0f, t = 0.0f, l2 = 0.0f, p = 0.0f;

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
    }
};

using Float4 = fastexp2::Float4;
using Int4 = std::int32_t __attribute__((vector_size(16)));

// Both channels' filter states side by side (lane 0 left, lane 1 right,
// lanes 2 and 3 idle at zero), kept in locals for the length of a process call.
struct StereoState
{
    Float4 highpass, lowpass, bandpass, F, H;
};

inline Float4 select(Int4 mask, Float4 a, Float4 b)
{
    return (Float4) ((mask & (Int4) a) | (~mask & (Int4) b));
}

// One sample through the filter of both channels: a = the coefficient of the
// solve (in T), g the coefficient of the integrator updates (new from this
// sample on). Each lane computes what the scalar form below computes for its
// channel, in the same order.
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
inline void filterSample(StereoState& c, Float4 v, float g, float k, const SolveTerms& T)
{
    const Int4 signBit = { INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN };
    const Float4 F = c.F, H = c.H;
    const Float4 m = T.G2 * F + T.Ga * (v - 2.0f * H); // G (2F + a (v - 2H))
    const Float4 am = (Float4) ((Int4) m & ~signBit);
    const Float4 U = T.W - am * T.w1;
    const Float4 q = am * (am * T.t - T.l2);
    const Float4 S = fastExp2HalfLog2Pair(U * U - (T.p * am) * (am * T.t - T.l2)); // U^2 - p q
    const Int4 plus = U > 0.0f;
    const Float4 Bpositive = select(plus, S + U, q) / select(plus, Float4 {} + T.p, U - S);
    // o B' (the sign of m, not a branch; m = 0 gives B' = +-0 because U < 0 there).
    const Float4 B = (Float4) ((Int4) Bpositive ^ ((Int4) m & signBit));

    // highpass = P0 - 2G B, E = F + g highpass, F' = E, H' = H + g (F + E),
    // each plus a guard against denormal numbers: the states are affine in
    // B, and each follows it by one product and one sum.
    const Float4 s1 = 2.0f * F, s2 = 2.0f * H;
    const Float4 P0 = T.G * ((v - s2) - T.a * s1);
    const float c1 = g * T.G2;
    const Float4 sumBase = s1 + g * P0;
    c.highpass = P0 - T.G2 * B;
    const Float4 sum = sumBase - c1 * B; // F + E
    c.bandpass = B + k * sum;
    c.lowpass = s2 + g * sum;
    c.F = ((F + 1e-8f) + g * P0) - c1 * B;
    c.H = ((H + 1e-8f) + g * sumBase) - (g * c1) * B;
}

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
void CModule_StereoSatFilter::process(int n)
{
    const auto pair = [](float leftValue, float rightValue) { return Float4 { leftValue, rightValue, 0.0f, 0.0f }; };
    const auto loadMorph = [](const Channel& c) {
        const int selected = c.selectedOutput == &c.bandpass ? 1 : (c.selectedOutput == &c.highpass ? 2 : 0);
        return MorphState { selected, c.morphing, c.morphPosition, c.morphTarget, c.morphIncrement };
    };
    StereoState c { pair(left.highpass, right.highpass), pair(left.lowpass, right.lowpass),
                    pair(left.bandpass, right.bandpass), pair(left.F, right.F), pair(left.H, right.H) };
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
        filterSample(c, pair(vLeft, vRight), gNew, k, terms);
        g = gNew;
        *outLeft++ = lm.output(c.lowpass[0], c.bandpass[0], c.highpass[0]);
        *outRight++ = rm.output(c.lowpass[1], c.bandpass[1], c.highpass[1]);
    }

    in[0] = inLeft;
    in[1] = inRight;
    in[2] = cutoffs;
    in[3] = resonances;
    out[0] = outLeft;
    out[1] = outRight;
    const auto store = [g, &c](Channel& channel, int lane, const MorphState& m) {
        channel.highpass = c.highpass[lane];
        channel.lowpass = c.lowpass[lane];
        channel.bandpass = c.bandpass[lane];
        channel.F = c.F[lane];
        channel.H = c.H[lane];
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
