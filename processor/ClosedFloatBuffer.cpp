/*
 * Writes and reads the float row as little-endian single floats, one per step, passing each value
 * through unchanged in both directions.
 */
#include "processor/ClosedFloatBuffer.h"

#include "processor/BinaryForm.h"

void ClosedFloatBuffer::writeTo (juce::MemoryBlock& block) const
{
    LittleEndianWriter out (block, numValues * 4);
    for (const auto v : values)
        out.writeFloat32 (v);
}

void ClosedFloatBuffer::readFrom (const juce::MemoryBlock& block)
{
    LittleEndianReader in (block);
    for (auto& v : values)
        v = in.readFloat32();
}
