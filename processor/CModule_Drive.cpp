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
    if (mendsInStart())
        mendState();
    return true;
}

void CModule_Drive::mendState()
{
    const auto recover = [](Upsampler& u, Downsampler& d) {
        finitestate::clearIfNotFinite(u.P, u.s1, u.s2, u.s3, u.s4, d.Q0, d.Q1, d.Q2, d.Q3, d.t1, d.t2, d.t3, d.t4);
    };
    recover(upLeft, downLeft);
    recover(upRight, downRight);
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
// it. The weights are computed in double precision.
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
// on four times its outputs (the clip's input). Driven hard, its states
// reach tens of times full scale, where rounding in single precision moves
// the clipped values by up to 1e-5 of full scale: in double the output
// stays within the previous formulation's own rounding of the exact one.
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

// The downsampler's last output alone, y = x3 (plus the guard), follows
// from the four before and the clipped values of the sample and the four
// before (the recursion of four samples at a time with its states
// eliminated):
//   y(s) = sum_j beta_j . c(s - j) + kappa - (alpha_1 y(s - 1) + ... + alpha_4 y(s - 4)).
// Its poles are those of the filter to the fourth power (0.49 at most), so
// the sum is well conditioned. Longer sub-blocks use it after a few samples
// of the full recursion; at the end the four outputs of the last sample
// follow from the last four y and clipped values (recovered).
struct Matrix
{
    double at[4][4];
};

constexpr Matrix product(const Matrix& a, const Matrix& b)
{
    Matrix r {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.at[i][j] += a.at[i][k] * b.at[k][j];
    return r;
}

constexpr Matrix identity()
{
    Matrix r {};
    for (int i = 0; i < 4; ++i)
        r.at[i][i] = 1.0;
    return r;
}

// Gauss-Jordan with partial pivoting.
constexpr Matrix inverse(Matrix a)
{
    Matrix r = identity();
    for (int column = 0; column < 4; ++column)
    {
        int pivot = column;
        for (int i = column + 1; i < 4; ++i)
            if ((a.at[i][column] < 0 ? -a.at[i][column] : a.at[i][column])
                > (a.at[pivot][column] < 0 ? -a.at[pivot][column] : a.at[pivot][column]))
                pivot = i;
        for (int j = 0; j < 4; ++j)
        {
            const double t = a.at[column][j], u = r.at[column][j];
            a.at[column][j] = a.at[pivot][j];
            r.at[column][j] = r.at[pivot][j];
            a.at[pivot][j] = t;
            r.at[pivot][j] = u;
        }
        const double scale = 1.0 / a.at[column][column];
        for (int j = 0; j < 4; ++j)
        {
            a.at[column][j] *= scale;
            r.at[column][j] *= scale;
        }
        for (int i = 0; i < 4; ++i)
            if (i != column)
            {
                const double f = a.at[i][column];
                for (int j = 0; j < 4; ++j)
                {
                    a.at[i][j] -= f * a.at[column][j];
                    r.at[i][j] -= f * r.at[column][j];
                }
            }
    }
    return r;
}

struct LastOutput
{
    double alpha[5];       // 1, alpha_1..alpha_4
    double beta[5][4];     // beta_j: from c0..c3 of the sample j before
    double kappa;          // from the guards
    double fromY[4][4];    // recovered x_k from y(s - j)
    double fromC[4][4][4]; // recovered x_k from c_i of the sample j before
    double constant[4];    // recovered x_k from the guards
};

constexpr LastOutput lastOutput()
{
    // X(s) = T X(s - 1) + G c(s) + H c(s - 1) + g, X = (x0, x1, x2, x3).
    Matrix T {}, G {}, H {};
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
        {
            T.at[k][3 - j] = weight.m[k][j];
            G.at[k][j] = weight.c[k][j];
            H.at[k][j] = weight.cq[k][j];
        }
    LastOutput o {};
    // Faddeev-LeVerrier: det(zI - T) = z^4 + alpha_1 z^3 + ... + alpha_4 and
    // adj(zI - T) = B1 z^3 + B2 z^2 + B3 z + B4.
    Matrix B[5] = {};
    B[1] = identity();
    o.alpha[0] = 1.0;
    for (int k = 1; k <= 4; ++k)
    {
        if (k > 1)
        {
            B[k] = product(T, B[k - 1]);
            for (int i = 0; i < 4; ++i)
                B[k].at[i][i] += o.alpha[k - 1];
        }
        const Matrix TB = product(T, B[k]);
        double trace = 0.0;
        for (int i = 0; i < 4; ++i)
            trace += TB.at[i][i];
        o.alpha[k] = -trace / k;
    }
    // y (1 + alpha_1 z^-1 + ...) = e3 sum_k B_k z^-k (z G + H) c + e3 sum_k B_k g.
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j <= 4; ++j)
        {
            double value = 0.0;
            for (int k = 0; k < 4; ++k)
            {
                if (j + 1 <= 4)
                    value += B[j + 1].at[3][k] * G.at[k][i];
                if (j >= 1)
                    value += B[j].at[3][k] * H.at[k][i];
            }
            o.beta[j][i] = value;
        }
    }
    for (int j = 1; j <= 4; ++j)
        for (int k = 0; k < 4; ++k)
            o.kappa += B[j].at[3][k] * weight.down[k];

    // Recovery: with X(s - 3) unknown, y(s - 3 + j) = e3 T^j X(s - 3) + (the
    // inputs' part), so X(s - 3) = O^-1 (y - inputs' part), O's rows e3 T^j;
    // X(s) = T^3 X(s - 3) + (the inputs' part).
    Matrix powers[4] = { identity(), T, product(T, T), {} };
    powers[3] = product(powers[2], T);
    Matrix O {};
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k)
            O.at[j][k] = powers[j].at[3][k];
    const Matrix recover = product(powers[3], inverse(O)); // X(s) from the y's
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            o.fromY[k][j] = recover.at[k][3 - j]; // y(s - j) is row 3 - j of O
    // Each input alone (c_i of sample s - 3 + t for t = 0..3, then the
    // guards): its part of X(s) less what its part of the y's recovers.
    for (int source = 0; source < 17; ++source)
    {
        double inputs[4][4] = {}; // [t][i]: c_i(s - 3 + t)
        double guard = 0.0;
        if (source < 16)
            inputs[source / 4][source % 4] = 1.0;
        else
            guard = 1.0;
        double X[4] = {}; // the inputs' part of X(s - 3 + t), from X(s - 3) = 0
        double ys[4] = {};
        for (int t = 1; t < 4; ++t)
        {
            double next[4] = {};
            for (int k = 0; k < 4; ++k)
            {
                next[k] = guard * weight.down[k];
                for (int j = 0; j < 4; ++j)
                    next[k] += T.at[k][j] * X[j] + G.at[k][j] * inputs[t][j] + H.at[k][j] * inputs[t - 1][j];
            }
            for (int k = 0; k < 4; ++k)
                X[k] = next[k];
            ys[t] = X[3];
        }
        for (int k = 0; k < 4; ++k)
        {
            double value = X[k];
            for (int t = 0; t < 4; ++t)
                value -= recover.at[k][t] * ys[t];
            if (source < 16)
                o.fromC[k][3 - source / 4][source % 4] = value;
            else
                o.constant[k] = value;
        }
    }
    return o;
}

constexpr LastOutput alone = lastOutput();

// Pairs of weights for c01 = {c0, c0, c1, c1} or c23 (first = 0 or 2).
inline Float4 columns(const double (&row)[4], int first)
{
    const float u = (float) row[first], w = (float) row[first + 1];
    return Float4 { u, u, w, w };
}

// y of a sample ({left, right} in both halves) from the clipped values of
// it and the four before (c at 2 i, 2 i + 1 for sample i) and the y before.
inline Float4 lastAlone(const Float4* c, Float4 y1, Float4 y2, Float4 y3, Float4 y4)
{
    const auto& b = alone.beta;
    Float4 sum = ((columns(b[0], 0) * c[0] + columns(b[0], 2) * c[1]) + (columns(b[1], 0) * c[-2] + columns(b[1], 2) * c[-1]))
                 + ((columns(b[2], 0) * c[-4] + columns(b[2], 2) * c[-3]) + (columns(b[3], 0) * c[-6] + columns(b[3], 2) * c[-5]))
                 + ((columns(b[4], 0) * c[-8] + columns(b[4], 2) * c[-7]) + Float4 { (float) alone.kappa, (float) alone.kappa, 0.0f, 0.0f });
    sum += __builtin_shufflevector(sum, sum, 2, 3, 0, 1);
    const auto& a = alone.alpha;
    return (sum - (((float) a[2] * y2 + (float) a[3] * y3) + (float) a[4] * y4)) - (float) a[1] * y1;
}

// The downsampler's outputs x01, x23 (plus the guard) of the sample whose
// clipped values are c[0], c[1], from its y and the three y before (y[j]
// of the sample j before) and the clipped values of the four samples.
inline Float4 recoveredRows(int first, const Float4* c, const Float4 (&y)[4])
{
    const auto rowsOf = [](double u, double w) { return Float4 { (float) u, (float) u, (float) w, (float) w }; };
    const auto& o = alone;
    Float4 sum = rowsOf(o.constant[first], o.constant[first + 1]);
    for (int j = 0; j < 4; ++j)
    {
        const Float4 c01 = c[-2 * j], c23 = c[-2 * j + 1];
        const Float4 pairs[4] = { lowPair(c01), highPair(c01), lowPair(c23), highPair(c23) };
        sum += rowsOf(o.fromY[first][j], o.fromY[first + 1][j]) * y[j];
        for (int i = 0; i < 4; ++i)
            sum += rowsOf(o.fromC[first][j][i], o.fromC[first + 1][j][i]) * pairs[i];
    }
    return sum;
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
    if (! mendsInStart())
        mendState();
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

        // c01, c23 of each sample of a piece, after those of the four
        // samples before it.
        constexpr int before = 4;
        Float4 clipped[2 * (before + piece)];
        float gains[piece];    // twice the make-up gain
        float last[2 * piece]; // the downsampler's x3 (plus the guard), left and right
        // The make-up gain of the last drive of the sub-block before: a
        // steady drive needs no new one.
        float makeUp = makeUpGain;
        lastDrive = makeUpDrive;
        // Long enough, the downsampler follows its last output alone after
        // the first samples (its y before: y[j] of the sample j + 1 before).
        const bool lastOnly = n >= 16;
        Float4 y[4] {};
        for (int start = 0; start < n; start += piece)
        {
            const int count = std::min(piece, n - start);
            if (start > 0)
                std::copy(clipped + 2 * piece, clipped + 2 * (before + piece), clipped);
            Float4* const c = clipped + 2 * before;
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
                c[2 * i] = joined(x0, x1) - 4.0f * eps;
                c[2 * i + 1] = joined(x2, x3) - 4.0f * eps;
            }
            // Apart from the recursion and four at a time (written side by
            // side), so that the long chains of several clips overlap.
            int k = 0;
            for (; k + 4 <= 2 * count; k += 4)
            {
                const Float4 first = clip(c[k]), second = clip(c[k + 1]), third = clip(c[k + 2]), fourth = clip(c[k + 3]);
                c[k] = first;
                c[k + 1] = second;
                c[k + 2] = third;
                c[k + 3] = fourth;
            }
            for (; k < 2 * count; ++k)
                c[k] = clip(c[k]);
            int i = 0;
            for (; i < count && (! lastOnly || start + i < before); ++i)
            {
                downStep(down01, down23, next01, next23, c[2 * i], c[2 * i + 1]);
                y[3] = y[2];
                y[2] = y[1];
                y[1] = y[0];
                y[0] = highPair(down23);
                __builtin_memcpy(&last[2 * i], (const float*) &down23 + 2, 2 * sizeof(float));
            }
            for (; i < count; ++i)
            {
                const Float4 next = lastAlone(c + 2 * i, y[0], y[1], y[2], y[3]);
                y[3] = y[2];
                y[2] = y[1];
                y[1] = y[0];
                y[0] = next;
                __builtin_memcpy(&last[2 * i], &next, 2 * sizeof(float));
            }
            for (int k = 0; k < count; ++k)
            {
                outLeft[k] = (last[2 * k] - eps) * gains[k];
                outRight[k] = (last[2 * k + 1] - eps) * gains[k];
            }
            outLeft += count;
            outRight += count;
        }

        makeUpDrive = lastDrive;
        makeUpGain = makeUp;
        const Float4* const lastClipped = clipped + 2 * (before + (n - 1) % piece);
        if (lastOnly)
        {
            down01 = recoveredRows(0, lastClipped, y);
            down23 = recoveredRows(2, lastClipped, y);
        }
        const auto state = [](Double2 h, int channel) { return (float) (0.25 * h[channel]); };
        upLeft = { (float) P[0], state(h1, 0), state(h2, 0), state(h3, 0), state(h4, 0) };
        upRight = { (float) P[1], state(h1, 1), state(h2, 1), state(h3, 1), state(h4, 1) };
        // Q from the last sample's clipped values.
        const Float4 q32 = b0 * lastClipped[0] + eps, q10 = b0 * lastClipped[1] + eps;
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
