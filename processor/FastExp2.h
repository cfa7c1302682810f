#pragma once

#include <cmath>
#include <limits>

// 2^x by a third-order polynomial on the fractional part:
// i = x - 0.5 rounded to nearest (ties to even), f = x - i,
// 2^x ~ 2^i x (((0.079440236 f + 0.22449434) f + 0.69606566) f + 1).
inline float fastExp2(float x)
{
    // Far outside the float range the result is 0 or infinity (this also
    // keeps the exponent conversion below defined).
    if (x < -300.0f)
        return 0.0f;
    if (x > 300.0f)
        return std::numeric_limits<float>::infinity();
    if (x != x)
        return x;
    const float i = std::nearbyint(x - 0.5f);
    const float f = x - i;
    const float p = ((0.079440236f * f + 0.22449434f) * f + 0.69606566f) * f + 1.0f;
    return std::ldexp(p, (int) i);
}
