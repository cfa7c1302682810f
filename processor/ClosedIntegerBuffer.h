#pragma once

// An integer step row (the looper's repeats, length and offset rows): 32 ints.
// Binary form: 32 little-endian int32.

#include "processor/StepBuffer.h"

#include <cstdint>

class ClosedIntegerBuffer : public StepBuffer<ClosedIntegerBuffer, std::int32_t, 32>
{
public:
    explicit ClosedIntegerBuffer (std::int32_t initial = 0) : StepBuffer (initial) {}
    ClosedIntegerBuffer (const ClosedIntegerBuffer&) = default;

    void writeTo (juce::MemoryBlock& block) const override;
    void readFrom (const juce::MemoryBlock& block) override;
};
