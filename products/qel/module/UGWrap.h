#pragma once

#include "module/RangeShaper.h"

// Folds input 0 into the range set by event 12 (default 1) by a modulo: for a
// positive range, [0, range) for inputs >= 0 and (0, range] below 0.
class UGWrap : public RangeShaper<UGWrap>
{
public:
    static constexpr float kZOffset = 0.0f;

    ~UGWrap() override = default;

    void handleEvent (const Event& e) override;

    float shape (float x) const;
    bool keepsNull() const { return true; }

private:
    float range = 1.0f;
};

Module* CreateModuleWrap();
