/*
 * Writes and reads the integer row as little-endian int32 values, one per step; unlike the on/off
 * row, values pass through unchanged.
 */
#include "processor/ClosedIntegerBuffer.h"

#include "processor/BinaryForm.h"

void ClosedIntegerBuffer::writeTo (juce::MemoryBlock& block) const
{
    LittleEndianWriter out (block, numValues * 4);
    for (const auto v : values)
        out.writeInt32 (v);
}

void ClosedIntegerBuffer::readFrom (const juce::MemoryBlock& block)
{
    LittleEndianReader in (block);
    for (auto& v : values)
        v = in.readInt32();
}
