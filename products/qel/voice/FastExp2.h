#pragma once

// 2^x, fast: x = k + f with k = x - 0.5 rounded to nearest (ties to even); 2^f
// by a cubic that is exact at 0 and 1 and within 0.015 % in between; k goes
// straight into the float's exponent. Used by the tuner and by modules that
// turn semitones or octaves into ratios.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

inline float fastExp2 (float x)
{
    if (x != x)
        return x;
    // Far outside the float range the result is 0 or infinity (this also keeps
    // the rounding below exact).
    if (x < -300.0f)
        return 0.0f;
    if (x > 300.0f)
        return std::numeric_limits<float>::infinity();

    // Round x - 0.5 to the nearest integer through the mantissa of 1.5 * 2^23.
    const float shifted = (x - 0.5f) + 12582912.0f;
    std::int32_t shiftedBits;
    std::memcpy (&shiftedBits, &shifted, sizeof shiftedBits);
    const std::int32_t k = shiftedBits - 0x4B400000;

    const float f = x - (float) k;
    // The cubic is evaluated with a wider intermediate and rounded once.
    const double fd = f;
    const float p = (float) (((0.0794402361f * fd + 0.224494338f) * fd + 0.696065664f) * fd + 1.0);

    // Normal results: add k to the exponent bits. Subnormal and overflowing
    // results take the library's scaling.
    if (k < -125 || k > 126)
        return std::ldexp (p, (int) k);
    std::uint32_t bits;
    std::memcpy (&bits, &p, sizeof bits);
    bits += (std::uint32_t) k << 23;
    float scaled;
    std::memcpy (&scaled, &bits, sizeof scaled);
    return scaled;
}

// What fastExp2(0.5 log2 x) gives, without the logarithm: the square root of
// x times the cubic's relative error at f, the fraction of 0.5 log2 x. With
// x = 2^e (1 + t), 0 <= t < 1, f = 0.5 (e mod 2) + 0.5 log2(1 + t), so the
// error is a smooth function of t for each parity of e; a polynomial of
// degree 8 per parity matches it within 2e-8 (its size is below 1.5e-4).
// Relative to fastExp2(0.5f * std::log(x) / ln 2) within 2.5e-7 x max(1, |0.5
// log2 x|) (mostly that expression's own rounding) for every positive normal
// x; other x (zero, subnormal, negative, infinite, NaN) take that
// expression itself.
inline float fastExp2HalfLog2 (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    if (bits - 0x00800000u >= 0x7F000000u)
        return fastExp2 (0.5f * std::log (x) / 0.6931472f);

    const std::uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy (&m, &mantissaBits, sizeof m);
    const float t = m - 1.0f;
    // One set of coefficients per parity of the exponent, picked by index
    // (a branch on the parity would be mispredicted half the time); the
    // biased exponent has the parity of e plus one.
    static constexpr float coefficients[2][9] = {
        { -8.98831935e-5f, -1.55291895e-5f, 1.47906558e-3f, -2.05266867e-3f, 1.85277593e-4f, 1.57145380e-3f,
          -1.84200683e-3f, 9.72935107e-4f, -2.08526794e-4f },
        { 1.21259330e-8f, 2.10306662e-3f, -1.02268530e-2f, 2.25321668e-2f, -3.26722623e-2f, 3.40645779e-2f,
          -2.43724980e-2f, 1.05092961e-2f, -2.02740321e-3f },
    };
    const float* c = coefficients[(bits >> 23) & 1u];
    // Estrin's scheme: short dependency chains.
    const float t2 = t * t, t4 = t2 * t2;
    const float low = (c[0] + c[1] * t) + t2 * (c[2] + c[3] * t);
    const float high = (c[4] + c[5] * t) + t2 * (c[6] + c[7] * t);
    const float error = (low + t4 * high) + (t4 * t4) * c[8];
    return std::sqrt (x) + std::sqrt (x) * error;
}
