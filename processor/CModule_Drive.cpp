#include "processor/CModule_Drive.h"

#include "processor/OwnModuleTypes.h"
#include "voice/FastAtan.h"
#include "voice/FiniteState.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <limits>

namespace
{
constexpr float b0 = 0.010189396f, b1 = 0.040757585f, b2 = 0.06113638f;
constexpr float a1 = -2.1591177f, a2 = 2.2166443f, a3 = -1.1394128f, a4 = 0.24680434f;
// Added to every stored state to keep it away from denormal numbers.
constexpr float eps = 1e-8f;

// The soft clip of four values: v inside -1..1, else +-(1 + atan(|v| - 1)),
// written as +-(min(|v|, 1) + atan(max(|v| - 1, 0))) (NaN stays NaN).
inline fastmath::Float4 clip(fastmath::Float4 v)
{
    using namespace fastmath;
    const Int4 signBit = (Int4) v & INT32_MIN;
    const Float4 a = (Float4) ((Int4) v ^ signBit);
    const Float4 zero {}, one = splat(1.0f);
#if defined(__SSE__)
    // Either is the second operand where the first is NaN.
    const Float4 over = __builtin_ia32_maxps(zero, a - one), within = __builtin_ia32_minps(one, a);
#else
    const Float4 over = select((a - one > zero) | (a != a), a - one, zero), within = select((a < one) | (a != a), a, one);
#endif
    return (Float4) ((Int4) (within + atanNonNegative4(over)) | signBit);
}

// The bitcrusher's step size at drive d: 2^-e, e = trunc((d - 1) / (16/7)) + 1.
float crushStep(float d)
{
    // The quotient is kept in single precision (2.2857144 is 16/7 in float).
    const float quotient = (d - 1.0f) / 2.2857144f;
    const float e = std::trunc(quotient) + 1.0f;
    return std::pow(0.5f, e);
}

float crushWithStep(float v, float q)
{
    if (v >= 0.0f)
        return q * std::floor(v / q + 0.5f);
    return -(q * std::floor(-v / q + 0.5f));
}
} // namespace

Module* CModule_Drive::create()
{
    return new CModule_Drive();
}

bool CModule_Drive::notifyStartBlockProcess()
{
    updateInputSteps();
    const auto recover = [](Upsampler& u, Downsampler& d) {
        finitestate::clearIfNotFinite(u.P, u.s1, u.s2, u.s3, u.s4, d.Q0, d.Q1, d.Q2, d.Q3, d.t1, d.t2, d.t3, d.t4);
    };
    recover(upLeft, downLeft);
    recover(upRight, downRight);
    return true;
}

namespace
{
using fastmath::Float4;
using Double2 = double __attribute__((vector_size(16)));
using Float2 = float __attribute__((vector_size(8)));

// Both filters of the saturator are one recursion run four times per
// sample (four times oversampled),
//   x_k = f_k - (a1 x_{k-1} + a2 x_{k-2} + a3 x_{k-3} + a4 x_{k-4}),  k = 0..3,
// the upsampler with f from the input v, f = (b0 v + b0 P, b1 v, b2 v, b1 v),
// the downsampler with f from the clipped values c0..c3 of the sample,
//   f0 = b0 c0 + b1 c2 + b1 Q0 + b2 Q1 + b0 Q3,  f1 = b0 c1 + b1 c0 + b2 Q0 + b1 Q1 + b0 Q2,
//   f2 = b0 c2 + b1 c1 + b2 c0 + b1 Q0 + b0 Q1,  f3 = b0 c3 + b1 c2 + b2 c1 + b1 c0 + b0 Q0,
// where P = b0 v and Q_j = b0 c_{3-j} of the sample before (plus the
// guard). Written out, each x_k is a sum of the four outputs of the sample
// before and of the sample's own terms, so the path from one sample to the
// next is one product and a short sum instead of four dependent rounds of
// it. The weights are exact in double precision.
struct Weights
{
    double m[4][4];  // x_k from the outputs before, x_{-1}..x_{-4}
    double v[4];     // upsampler: from v
    double p[4];     // upsampler: from P
    double c[4][4];  // downsampler: from c0..c3
    double q[4][4];  // downsampler: from Q0..Q3
    double cq[4][4]; // downsampler: from c0..c3 of the sample before, through Q
    // The constant part of each output plus its guard: the stored states
    // are the outputs plus eps; in the downsampler's the guards of Q too.
    double up[4], down[4];
};

constexpr Weights weights()
{
    const double a[5] = { 1.0, a1, a2, a3, a4 };
    double n[4][4] = {}; // x_k from f_i
    Weights w {};
    for (int source = 0; source < 8; ++source)
    {
        double x[8] = {}; // x_{-4}..x_3
        if (source < 4)
            x[3 - source] = 1.0;
        for (int k = 0; k < 4; ++k)
        {
            double value = source - 4 == k ? 1.0 : 0.0;
            for (int j = 1; j <= 4; ++j)
                value -= a[j] * x[4 + k - j];
            x[4 + k] = value;
            if (source < 4)
                w.m[k][source] = value;
            else
                n[k][source - 4] = value;
        }
    }
    const double fv[4] = { b0, b1, b2, b1 };
    const double fc[4][4] = { { b0, 0.0, b1, 0.0 }, { b1, b0, 0.0, 0.0 }, { b2, b1, b0, 0.0 }, { b1, b2, b1, b0 } };
    const double fq[4][4] = { { b1, b2, 0.0, b0 }, { b2, b1, b0, 0.0 }, { b1, b0, 0.0, 0.0 }, { b0, 0.0, 0.0, 0.0 } };
    for (int k = 0; k < 4; ++k)
    {
        w.p[k] = n[k][0] * b0;
        w.up[k] = eps;
        w.down[k] = eps;
        for (int i = 0; i < 4; ++i)
        {
            w.v[k] += n[k][i] * fv[i];
            for (int j = 0; j < 4; ++j)
            {
                w.c[k][j] += n[k][i] * fc[i][j];
                w.q[k][j] += n[k][i] * fq[i][j];
            }
        }
        for (int j = 0; j < 4; ++j)
        {
            w.cq[k][3 - j] = w.q[k][j] * b0;
            w.down[k] += w.q[k][j] * eps;
        }
    }
    return w;
}

constexpr Weights weight = weights();

// The upsampler runs in double precision, the two channels side by side,
// on four times its outputs (the clip's input). Driven hard its states
// reach tens of times full scale, where single precision would round the
// clipped values near zero by 1e-5.
inline Double2 both(double v)
{
    return Double2 { v, v };
}

// x_k (times 4) from its own terms and the outputs before.
inline Double2 upRow(int k, Double2 v, Double2 P, Double2 h1, Double2 h2, Double2 h3, Double2 h4)
{
    const auto& m = weight.m[k];
    const Double2 own = (both(4.0 * weight.v[k]) * v + both(4.0 * weight.p[k]) * P) + both(4.0 * weight.up[k]);
    return own + ((both(m[0]) * h1 + both(m[1]) * h2) + (both(m[2]) * h3 + both(m[3]) * h4));
}

// Two pairs of doubles as one vector of floats.
inline Float4 joined(Double2 low, Double2 high)
{
#if defined(__SSE2__)
    return (Float4) _mm_movelh_ps(_mm_cvtpd_ps((__m128d) low), _mm_cvtpd_ps((__m128d) high));
#else
    const Float2 l = __builtin_convertvector(low, Float2), h = __builtin_convertvector(high, Float2);
    return __builtin_shufflevector(l, h, 0, 1, 2, 3);
#endif
}

// The downsampler in single precision: its lanes hold {left, right, left,
// right}, the outputs x0..x3 of a sample two vectors, x01 = {x0, x0, x1, x1}
// and x23 = {x2, x2, x3, x3} of the left and right channel.
inline Float4 rows(const double (&table)[4], int first)
{
    const float u = (float) table[first], w = (float) table[first + 1];
    return Float4 { u, u, w, w };
}

inline Float4 rows(const double (&table)[4][4], int first, int column)
{
    const float u = (float) table[first][column], w = (float) table[first + 1][column];
    return Float4 { u, u, w, w };
}

// Lanes 0, 1 or 2, 3 of x in both halves.
inline Float4 lowPair(Float4 x)
{
    return __builtin_shufflevector(x, x, 0, 1, 0, 1);
}

inline Float4 highPair(Float4 x)
{
    return __builtin_shufflevector(x, x, 2, 3, 2, 3);
}

// One sample of the downsampler: its outputs x01, x23 (plus the guard)
// from the clipped values c01, c23 and the part of its own terms that the
// sample before gave (next01, next23; updated for the sample after).
inline void downStep(Float4& x01, Float4& x23, Float4& next01, Float4& next23, Float4 c01, Float4 c23)
{
    const auto& w = weight;
    const Float4 c0 = lowPair(c01), c1 = highPair(c01), c2 = lowPair(c23), c3 = highPair(c23);
    // c[k][3] is zero for k < 3.
    const Float4 own01 = next01 + ((rows(w.c, 0, 0) * c0 + rows(w.c, 0, 1) * c1) + rows(w.c, 0, 2) * c2);
    const Float4 own23 = next23 + ((rows(w.c, 2, 0) * c0 + rows(w.c, 2, 1) * c1) + (rows(w.c, 2, 2) * c2 + rows(w.c, 2, 3) * c3));
    next01 = rows(w.down, 0) + ((rows(w.cq, 0, 0) * c0 + rows(w.cq, 0, 1) * c1) + (rows(w.cq, 0, 2) * c2 + rows(w.cq, 0, 3) * c3));
    next23 = rows(w.down, 2) + ((rows(w.cq, 2, 0) * c0 + rows(w.cq, 2, 1) * c1) + (rows(w.cq, 2, 2) * c2 + rows(w.cq, 2, 3) * c3));
    const Float4 h1 = highPair(x23), h2 = lowPair(x23), h3 = highPair(x01), h4 = lowPair(x01);
    const auto& m = w.m;
    x01 = own01 + ((rows(m, 0, 0) * h1 + rows(m, 0, 1) * h2) + (rows(m, 0, 2) * h3 + rows(m, 0, 3) * h4));
    x23 = own23 + ((rows(m, 2, 0) * h1 + rows(m, 2, 1) * h2) + (rows(m, 2, 2) * h3 + rows(m, 2, 3) * h4));
}

// A sub-block goes through the upsampler and the clip, then through the
// downsampler, in pieces of this many samples.
constexpr int piece = 64;
} // namespace

float CModule_Drive::crush(float v, float d)
{
    return crushWithStep(v, crushStep(d));
}

// Both channels on local copies of the filter states (written back at the
// end); the make-up gain is recomputed only when the drive changes, which it
// rarely does within a block, the step size likewise.
void CModule_Drive::process(int n)
{
    float *inLeft = in[0], *inRight = in[1], *drives = in[2];
    const int stepLeft = inStep[0], stepRight = inStep[1], stepDrive = inStep[2];
    float *outLeft = out[0], *outRight = out[1];
    float lastDrive = std::numeric_limits<float>::quiet_NaN();

    if (mode == 1)
    {
        float q = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const float d = *drives;
            if (! (d == lastDrive))
            {
                lastDrive = d;
                q = crushStep(d);
            }
            *outLeft++ = crushWithStep(*inLeft, q);
            *outRight++ = crushWithStep(*inRight, q);
            inLeft += stepLeft;
            inRight += stepRight;
            drives += stepDrive;
        }
    }
    else if (n > 0)
    {
        // The upsampler's outputs x3..x0 before (times 4, plus the guard)
        // and its stored term P.
        const auto channels = [](float left, float right) { return Double2 { left, right }; };
        Double2 h1 = 4.0 * channels(upLeft.s1, upRight.s1), h2 = 4.0 * channels(upLeft.s2, upRight.s2);
        Double2 h3 = 4.0 * channels(upLeft.s3, upRight.s3), h4 = 4.0 * channels(upLeft.s4, upRight.s4);
        Double2 P = channels(upLeft.P, upRight.P);
        // The downsampler's outputs before (plus the guard) and the part of
        // its terms that comes from the sample before, through Q.
        const auto pairs = [](float left0, float right0, float left1, float right1) {
            return Float4 { left0, right0, left1, right1 };
        };
        Float4 down01 = pairs(downLeft.t4, downRight.t4, downLeft.t3, downRight.t3);
        Float4 down23 = pairs(downLeft.t2, downRight.t2, downLeft.t1, downRight.t1);
        const auto throughQ = [](const Downsampler& d, int k) {
            const auto& q = weight.q[k];
            return eps + (((float) q[0] * d.Q0 + (float) q[1] * d.Q1) + ((float) q[2] * d.Q2 + (float) q[3] * d.Q3));
        };
        Float4 next01 = pairs(throughQ(downLeft, 0), throughQ(downRight, 0), throughQ(downLeft, 1), throughQ(downRight, 1));
        Float4 next23 = pairs(throughQ(downLeft, 2), throughQ(downRight, 2), throughQ(downLeft, 3), throughQ(downRight, 3));

        Float4 clipped[2 * piece]; // c01, c23 of each sample
        float gains[piece];        // twice the make-up gain
        float last[2 * piece];     // the downsampler's x3 (plus the guard), left and right
        float makeUp = 0.0f;
        for (int start = 0; start < n; start += piece)
        {
            const int count = std::min(piece, n - start);
            for (int i = 0; i < count; ++i)
            {
                const float d = *drives;
                if (! (d == lastDrive))
                {
                    lastDrive = d;
                    makeUp = 1.0f / (1.0f + std::atan(d - 1.0f));
                }
                gains[i] = 2.0f * makeUp;
                const Double2 v = channels(d * *inLeft, d * *inRight);
                inLeft += stepLeft;
                inRight += stepRight;
                drives += stepDrive;

                const Double2 x0 = upRow(0, v, P, h1, h2, h3, h4), x1 = upRow(1, v, P, h1, h2, h3, h4);
                const Double2 x2 = upRow(2, v, P, h1, h2, h3, h4), x3 = upRow(3, v, P, h1, h2, h3, h4);
                h1 = x3;
                h2 = x2;
                h3 = x1;
                h4 = x0;
                P = b0 * v + eps;
                // The clip takes the outputs without the guard.
                clipped[2 * i] = clip(joined(x0, x1) - 4.0f * eps);
                clipped[2 * i + 1] = clip(joined(x2, x3) - 4.0f * eps);
            }
            for (int i = 0; i < count; ++i)
            {
                downStep(down01, down23, next01, next23, clipped[2 * i], clipped[2 * i + 1]);
                __builtin_memcpy(&last[2 * i], (const float*) &down23 + 2, 2 * sizeof(float));
            }
            for (int i = 0; i < count; ++i)
            {
                outLeft[i] = (last[2 * i] - eps) * gains[i];
                outRight[i] = (last[2 * i + 1] - eps) * gains[i];
            }
            outLeft += count;
            outRight += count;
        }

        const auto state = [](Double2 h, int channel) { return (float) (0.25 * h[channel]); };
        upLeft = { (float) P[0], state(h1, 0), state(h2, 0), state(h3, 0), state(h4, 0) };
        upRight = { (float) P[1], state(h1, 1), state(h2, 1), state(h3, 1), state(h4, 1) };
        // Q from the last sample's clipped values.
        const Float4 q32 = b0 * clipped[2 * ((n - 1) % piece)] + eps, q10 = b0 * clipped[2 * ((n - 1) % piece) + 1] + eps;
        downLeft = { q10[2], q10[0], q32[2], q32[0], down23[2], down23[0], down01[2], down01[0] };
        downRight = { q10[3], q10[1], q32[3], q32[1], down23[3], down23[1], down01[3], down01[1] };
    }
    in[0] = inLeft;
    in[1] = inRight;
    in[2] = drives;
    out[0] = outLeft;
    out[1] = outRight;
}

void CModule_Drive::handleEvent(const Event& e)
{
    if (e.getType() == ownmodule::driveModeEvent)
        mode = e.getIntegerValue() != 0 ? 1 : 0;
}
