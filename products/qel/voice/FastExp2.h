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
