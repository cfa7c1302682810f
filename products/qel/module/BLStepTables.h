#pragma once

// Band-limited correction tables of the oscillator: 72 samples at 64 points
// per sample, the ideal discontinuity 4 samples in. Built once, at first use.
namespace superosc
{
constexpr int kTableEntries = 4609;

struct StepEntry
{
    float value; // band-limited step minus the ideal step
    float delta; // to the next entry's band-limited step
};

const StepEntry* _ddstep();
const float* _ddslope();
} // namespace superosc
