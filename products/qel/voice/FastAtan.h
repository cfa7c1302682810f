#pragma once

// atan(x), fast, four values at once and without branches (the compiler's
// vector types: one SSE register on x86-64). |x| is reduced to |z| <=
// tan(pi/8) with one division (z = |x|; (|x| - 1) / (|x| + 1) plus pi/4; or
// -1 / |x| plus pi/2), then atan(z) = z + z^3 P(z^2) with a cubic P fitted
// for the least largest error on that range (5e-9 before rounding). Within
// 1.5e-7 of atan for every x (the library's atanf: 9e-8); +-infinity gives
// +-pi/2, NaN gives NaN.

#include <cstdint>

namespace fastmath
{
using Float4 = float __attribute__ ((vector_size (16)));
using Int4 = std::int32_t __attribute__ ((vector_size (16)));

// Lane by lane: a where the mask is set, else b.
inline Float4 select (Int4 mask, Float4 a, Float4 b)
{
    return (Float4) ((mask & (Int4) a) | (~mask & (Int4) b));
}

inline Float4 splat (float v)
{
    return Float4 { v, v, v, v };
}

inline Float4 atan4 (Float4 x)
{
    const Int4 signBit = (Int4) x & INT32_MIN;
    const Float4 a = (Float4) ((Int4) x & INT32_MAX);
    const Float4 one = splat (1.0f);
    const Int4 large = a > splat (2.41421356f); // tan(3 pi / 8)
    const Int4 middle = a > splat (0.414213562f); // tan(pi / 8)
    const Float4 numerator = select (large, -one, select (middle, a - one, a));
    const Float4 denominator = select (large, a, select (middle, a + one, one));
    const Float4 base = select (large, splat (1.57079637f), select (middle, splat (0.785398185f), splat (0.0f)));
    const Float4 z = numerator / denominator;
    const Float4 zz = z * z;
    const Float4 p = ((splat (7.90259837e-2f) * zz - 1.38244538e-1f) * zz + 1.99718793e-1f) * zz - 3.33327567e-1f;
    // base + atan(z) >= 0 for every |x|: the sign of x goes back in by its bit.
    return (Float4) ((Int4) (base + (z + z * zz * p)) | signBit);
}
// atan(t) for 0 <= t < 1e38, cheaper than atan4 where the sign is known:
// t up to tan(pi/6) directly, beyond it through atan(t) = pi/3 + atan(z),
// z = (t - sqrt 3) / (1 + sqrt 3 t); either way |z| <= tan(pi/6), where
// atan(z) = z + z^3 P(z^2) with a quartic P fitted for the least largest
// error (8e-9 before rounding). Within 2e-7 of atan (the rounding of the
// reduction for large t); exactly 0 at 0, NaN for NaN.
inline Float4 atanNonNegative4 (Float4 t)
{
    const Int4 far = t > splat (0.577350269f);
    const Float4 k = (Float4) (far & (Int4) splat (1.73205081f));
    const Float4 base = (Float4) (far & (Int4) splat (1.04719755f));
    const Float4 z = (t - k) / (k * t + 1.0f);
    const Float4 zz = z * z;
    const Float4 p = (((splat (-4.16315468e-2f) * zz + 9.50687105e-2f) * zz - 1.40206897e-1f) * zz + 1.99794462e-1f) * zz
                     - 3.33327697e-1f;
    return base + (z + z * zz * p);
}
} // namespace fastmath

inline float fastAtan (float x)
{
    return fastmath::atan4 (fastmath::splat (x))[0];
}
