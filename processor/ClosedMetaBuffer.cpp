/*
 * Writes the master grid as one byte per cell in cell order, and reads it back with every cell set
 * to 0 or 1.
 */
#include "processor/ClosedMetaBuffer.h"

#include "processor/BinaryForm.h"

void ClosedMetaBuffer::writeTo (juce::MemoryBlock& block) const
{
    LittleEndianWriter out (block, numValues);
    for (const auto v : values)
        out.writeInt8 (v > 0 ? 1 : 0);
}

void ClosedMetaBuffer::readFrom (const juce::MemoryBlock& block)
{
    LittleEndianReader in (block);
    for (auto& v : values)
        v = in.readInt8() > 0 ? 1 : 0;
}
