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

// The same square root for two values at once (lanes 0 and 1 of a vector of
// four; lanes 2 and 3 are computed alike and may be ignored), with the
// cubic's error taken from a finer table without interpolation: 2048 steps
// per parity, each holding 1 / (1 + the error at its middle), the error
// within 5.2e-7 of that anywhere in the step. The table is looked up while
// the square root is computed, so the result is one division after the root.
// Lanes 0 and 1 outside the positive normal numbers take fastExp2(0.5 log2 x)
// itself.
namespace fastexp2
{
struct HalfLog2Factors
{
    HalfLog2Factors();
    // 1 / the error factor, indexed by the lowest bit of the biased exponent
    // (1 - the parity of e) * 2048 + the mantissa's top 11 bits.
    float table[2 * 2048];
};
extern const HalfLog2Factors halfLog2Factors;

using Float4 = float __attribute__ ((vector_size (16)));
using UInt4 = std::uint32_t __attribute__ ((vector_size (16)));
} // namespace fastexp2

// The same square root as root / inverseFactor: the plain square root and
// the reciprocal of the error factor, so that a caller can scale its other
// terms by the reciprocal while the root is still being computed. Lanes 0
// and 1 outside the positive normal numbers get the expression's value as
// root and 1 as inverseFactor.
inline void fastExp2HalfLog2PairParts (fastexp2::Float4 x, fastexp2::Float4& root, fastexp2::Float4& inverseFactor)
{
    using namespace fastexp2;
    UInt4 bits;
    std::memcpy (&bits, &x, sizeof bits);
#if defined(__SSE__)
    root = __builtin_ia32_sqrtps (x);
#else
    root = Float4 { std::sqrt (x[0]), std::sqrt (x[1]), std::sqrt (x[2]), std::sqrt (x[3]) };
#endif
    // The indices from lanes 0 and 1 together in one general register: the
    // biased exponent's lowest bit and the mantissa's top 11 bits.
    std::uint64_t pairBits;
    std::memcpy (&pairBits, &x, sizeof pairBits);
    inverseFactor = Float4 { halfLog2Factors.table[(pairBits >> 12) & 0xFFFu],
                             halfLog2Factors.table[(pairBits >> 44) & 0xFFFu], 1.0f, 1.0f };
    const UInt4 special = (bits - 0x00800000u) >= 0x7F000000u;
    if ((special[0] | special[1]) != 0)
        for (int k = 0; k < 2; ++k)
            if (special[k] != 0)
            {
                root[k] = fastExp2 (0.5f * std::log (x[k]) / 0.6931472f);
                inverseFactor[k] = 1.0f;
            }
}

inline fastexp2::Float4 fastExp2HalfLog2Pair (fastexp2::Float4 x)
{
    fastexp2::Float4 root, inverseFactor;
    fastExp2HalfLog2PairParts (x, root, inverseFactor);
    return root / inverseFactor;
}
