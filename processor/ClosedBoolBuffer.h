#pragma once

// An on/off step row (the looper's trigger, reverse and sync rows, the gate's
// trigger row): 32 ints, a step is on when its int is above 0. Binary form:
// 32 little-endian int32, 1 for an on step, else 0.

#include "processor/StepBuffer.h"

#include <cstdint>

class ClosedBoolBuffer : public StepBuffer<ClosedBoolBuffer, std::int32_t, 32>
{
public:
    ClosedBoolBuffer() = default;
    explicit ClosedBoolBuffer (bool allOn) : StepBuffer (allOn ? 1 : 0) {}
    ClosedBoolBuffer (const ClosedBoolBuffer&) = default;

    bool isOn (int step) const { return getValue (step) > 0; }
    void setOn (int step, bool on) { setValue (step, on ? 1 : 0); }

    void writeTo (juce::MemoryBlock& block) const override;
    // An int above 0 reads as on, anything else (negative values too) as off.
    void readFrom (const juce::MemoryBlock& block) override;
};
