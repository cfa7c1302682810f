#pragma once

#include <cmath>

// Step tables can come from files; a value that is not a finite number
// counts as 0 so it cannot poison the states that follow.
inline float finiteOrZero(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// v limited to lo..hi (a NaN stays NaN).
inline float clampTo(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
