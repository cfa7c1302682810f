#pragma once

#include "module/ProcessVariant.h"

#include <algorithm>
#include <cmath>

// One step of the filters' cutoff glide (the cutoff is a pitch): a distance of
// 1 or more shrinks by rate (0.85 %) per step, a shorter one by a fixed 0.0085,
// and one below 0.0085 is closed at once.
inline float glideCutoff (float smoothed, float cutoff, float rate)
{
    const float diff = cutoff - smoothed;
    const float distance = std::fabs (diff);
    if (distance > 0.0f && 0.0085f / distance > rate)
        rate = std::min (0.0085f / distance, 1.0f);
    return smoothed + rate * diff + variant::kDenormalGuard;
}
