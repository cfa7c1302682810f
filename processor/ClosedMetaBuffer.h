#pragma once

// The master grid: 7 rows (the blocks Loop, Fltr1, Fltr2, Dstrt, Gate, Pan,
// Dly) of 32 steps, cell 32 x row + step, each 0 or 1. Binary form: 224 bytes,
// one per cell in the same order, 1 for an on cell, else 0.

#include "processor/StepBuffer.h"

#include <cstdint>

class ClosedMetaBuffer : public StepBuffer<ClosedMetaBuffer, std::int32_t, 224>
{
public:
    static constexpr int numRows = 7;
    static constexpr int numSteps = 32;

    ClosedMetaBuffer() = default;
    ClosedMetaBuffer (const ClosedMetaBuffer&) = default;

    static int cellIndex (int row, int step) { return row * numSteps + step; }

    bool isOn (int row, int step) const
    {
        return juce::isPositiveAndBelow (step, numSteps) && getValue (cellIndex (row, step)) > 0;
    }

    void setOn (int row, int step, bool on)
    {
        if (juce::isPositiveAndBelow (step, numSteps))
            setValue (cellIndex (row, step), on ? 1 : 0);
    }

    void writeTo (juce::MemoryBlock& block) const override;
    // A byte read as a signed 8-bit number above 0 (1..127) is on; 0 and 128..255 are off.
    void readFrom (const juce::MemoryBlock& block) override;
};
