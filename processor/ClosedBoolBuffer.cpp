/*
 * Writes and reads the on/off row as little-endian int32 values, one per step.
 */
#include "processor/ClosedBoolBuffer.h"

#include "processor/BinaryForm.h"

void ClosedBoolBuffer::writeTo (juce::MemoryBlock& block) const
{
    LittleEndianWriter out (block, numValues * 4);
    // Values are normalised on write too, so a step holding 5 is stored as 1.
    for (const auto v : values)
        out.writeInt32 (v > 0 ? 1 : 0);
}

void ClosedBoolBuffer::readFrom (const juce::MemoryBlock& block)
{
    LittleEndianReader in (block);
    for (auto& v : values)
        v = in.readInt32() > 0 ? 1 : 0;
}
