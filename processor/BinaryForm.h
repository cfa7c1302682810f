#pragma once

// Little-endian reading and writing of the binary forms that parameter values
// and patterns are stored in. Any thread; the writer allocates.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>

// Reads from the start of a block. A read that finds fewer bytes than it
// needs yields 0 and consumes what is left, so a short block gives zeros for
// its missing fields and nothing is ever read outside the block.
class LittleEndianReader
{
public:
    explicit LittleEndianReader (const juce::MemoryBlock& block)
        : data (static_cast<const std::uint8_t*> (block.getData())), size (block.getSize())
    {
    }

    std::int32_t readInt32()
    {
        if (size - position < 4)
        {
            position = size;
            return 0;
        }
        const auto v = (std::int32_t) juce::ByteOrder::littleEndianInt (data + position);
        position += 4;
        return v;
    }

    float readFloat32()
    {
        const auto bits = readInt32();
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }

    std::int8_t readInt8() { return position < size ? (std::int8_t) data[position++] : (std::int8_t) 0; }

private:
    const std::uint8_t* data;
    size_t size;
    size_t position = 0;
};

// Replaces a block's content with exactly size bytes and fills them in order;
// bytes beyond what is written stay 0, writes beyond size are dropped.
class LittleEndianWriter
{
public:
    LittleEndianWriter (juce::MemoryBlock& target, size_t size) : block (target)
    {
        block.reset();
        block.setSize (size, true);
    }

    void writeInt32 (std::int32_t v)
    {
        if (block.getSize() - position < 4)
            return;
        const auto le = juce::ByteOrder::swapIfBigEndian ((std::uint32_t) v);
        std::memcpy (static_cast<std::uint8_t*> (block.getData()) + position, &le, sizeof (le));
        position += 4;
    }

    void writeFloat32 (float v)
    {
        std::int32_t bits;
        std::memcpy (&bits, &v, sizeof (bits));
        writeInt32 (bits);
    }

    void writeInt8 (std::int8_t v)
    {
        if (position < block.getSize())
            static_cast<std::int8_t*> (block.getData())[position++] = v;
    }

private:
    juce::MemoryBlock& block;
    size_t position = 0;
};
