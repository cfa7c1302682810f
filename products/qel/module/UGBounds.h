#pragma once

#include "module/RangeShaper.h"

// Clamps input 0 between the lower (event 21, default -1) and the upper bound
// (event 20, default 1). The lower bound is tested first.
class UGBounds : public RangeShaper<UGBounds>
{
public:
    static constexpr float kZOffset = variant::kDenormalGuard;

    ~UGBounds() override = default;

    void handleEvent (const Event& e) override;

    float shape (float x) const
    {
        if (x > lower)
            return upper > x ? x : upper;
        return lower;
    }
    bool keepsNull() const { return lower <= 0.0f && 0.0f <= upper; }

private:
    float upper = 1.0f;
    float lower = -1.0f;
};

Module* CreateModuleBounds();
