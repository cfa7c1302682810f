#pragma once

// A value step row (pitch, level, cutoff, pan, delay rows and the like): 32
// normalised floats. Binary form: 32 little-endian IEEE 754 single floats.

#include "processor/StepBuffer.h"

class ClosedFloatBuffer : public StepBuffer<ClosedFloatBuffer, float, 32>
{
public:
    explicit ClosedFloatBuffer (float initial = 0.0f) : StepBuffer (initial) {}
    ClosedFloatBuffer (const ClosedFloatBuffer&) = default;

    void writeTo (juce::MemoryBlock& block) const override;
    void readFrom (const juce::MemoryBlock& block) override;
};
