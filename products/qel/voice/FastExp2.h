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
// error (below 1.5e-4) is a smooth function of t for each parity of e; a
// table of 256 steps per parity gives it by linear interpolation within
// 4e-8. Relative to fastExp2(0.5f * std::log(x) / ln 2) within 2.5e-7 x
// max(1, |0.5 log2 x|) (mostly that expression's own rounding) for every
// positive normal x; other x (zero, subnormal, negative, infinite, NaN) take
// that expression itself.
namespace fastexp2
{
struct HalfLog2Errors
{
    HalfLog2Errors();
    // [parity of e][step]: the cubic's relative error at t = step / 256.
    float table[2][257];
};
extern const HalfLog2Errors halfLog2Errors;
} // namespace fastexp2

inline float fastExp2HalfLog2 (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    if (bits - 0x00800000u >= 0x7F000000u)
        return fastExp2 (0.5f * std::log (x) / 0.6931472f);

    // The biased exponent has the parity of e plus one; the mantissa's top 8
    // bits pick the step, the other 15 the fraction between two steps.
    const float* row = fastexp2::halfLog2Errors.table[((bits >> 23) & 1u) ^ 1u];
    const std::uint32_t step = (bits >> 15) & 255u;
    const std::uint32_t fractionBits = ((bits & 0x7FFFu) << 8) | 0x3F800000u;
    float fraction;
    std::memcpy (&fraction, &fractionBits, sizeof fraction);
    fraction -= 1.0f;
    const float error = row[step] + (row[step + 1] - row[step]) * fraction;
    const float root = std::sqrt (x);
    return root + root * error;
}
