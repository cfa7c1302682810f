/*
 * Builds the default pattern, moves its words to and from the stored little-endian bytes, and
 * turns sequence and grid words into parameter values. The sequenceDefaults table serves two uses:
 * the constructor takes each sequence's starting value from it, and getSequenceKind takes each
 * sequence's storage kind from it. Every word access goes through getWord and setWord, which
 * bound-check the index. makeSequenceValue uses the kind to choose a buffer type and copies the 32
 * steps into it, while makeGridValue copies the grid words cell by cell.
 */
#include "processor/RawPattern.h"

#include "processor/ClosedBoolBuffer.h"
#include "processor/ClosedFloatBuffer.h"
#include "processor/ClosedIntegerBuffer.h"
#include "processor/ClosedMetaBuffer.h"

#include <cstring>

namespace
{
// The kind decides how value is stored: as float bits for real, or truncated to an integer for
// onOff and integer.
struct SequenceDefault
{
    RawPattern::SequenceKind kind;
    float value;
};

using Kind = RawPattern::SequenceKind;

// Sequence k belongs to internal parameter 134 + k.
constexpr std::array<SequenceDefault, RawPattern::numSequences> sequenceDefaults { {
    { Kind::onOff, 0.0f },   // LoopTrigSeq
    { Kind::integer, 1.0f }, // LoopRptsSeq
    { Kind::integer, 9.0f }, // LoopLenSeq
    { Kind::integer, 0.0f }, // LoopOffstSeq
    { Kind::onOff, 0.0f },   // LoopRvrsSeq
    { Kind::real, 0.5f },    // LoopPtchSeq
    { Kind::real, 0.5f },    // LoopPtchDcySeq
    { Kind::onOff, 0.0f },   // LoopSyncSeq
    { Kind::real, 0.8f },    // LoopLvlSeq
    { Kind::real, 0.5f },    // LoopLvlDcySeq
    { Kind::real, 1.0f },    // Fltr1CutoffSeq
    { Kind::real, 0.2f },    // Fltr1ResSeq
    { Kind::real, 1.0f },    // Fltr2CutoffSeq
    { Kind::real, 0.2f },    // Fltr2ResSeq
    { Kind::real, 0.0f },    // DistortDriveSeq
    { Kind::onOff, 0.0f },   // GateTrigSeq
    { Kind::real, 0.0f },    // GateDpthSeq
    { Kind::real, 0.05f },   // GateSlewSeq
    { Kind::real, 0.5f },    // PanPosSeq
    { Kind::real, 1.0f },    // DlySndSeq
    { Kind::real, 3.0f / 7.0f }, // DlyTmeSeq
    { Kind::real, 0.25f },   // DlyFdbkSeq
} };
} // namespace

RawPattern::RawPattern()
{
    // Zeroing every word first leaves MasterOn, the random directions, DstrtMode, the reserved
    // word, the start steps and the grid at 0.
    for (auto& w : words)
        w.store (0, std::memory_order_relaxed);
    for (int b = 0; b < 7; ++b)
        setWord (onSwitchWord + b, 1);
    setWord (loopMixModeWord, 2);
    setWord (dlySyncWord, 1);
    // Stored minus one, so 32 steps is written as 31.
    for (int b = 0; b < 8; ++b)
        setWord (stepCountWord + b, numSteps - 1);

    for (int k = 0; k < numSequences; ++k)
    {
        const auto& d = sequenceDefaults[(size_t) k];
        for (int s = 0; s < numSteps; ++s)
        {
            // Real defaults keep their bit pattern, so 0.5f is stored as its IEEE bits; the other
            // kinds are truncated, so 9.0f becomes 9.
            if (d.kind == Kind::real)
                setFloatWord (sequenceWord (k, s), d.value);
            else
                setWord (sequenceWord (k, s), (std::int32_t) d.value);
        }
    }
}

RawPattern::SequenceKind RawPattern::getSequenceKind (int sequence)
{
    // An out-of-range sequence number counts as real, so makeSequenceValue builds a float buffer
    // for it.
    return juce::isPositiveAndBelow (sequence, numSequences) ? sequenceDefaults[(size_t) sequence].kind : Kind::real;
}

RawPattern& RawPattern::operator= (const RawPattern& other)
{
    // Each word is loaded and stored whole, but the copy as a whole is not one atomic step.
    for (size_t i = 0; i < (size_t) numWords; ++i)
        words[i].store (other.words[i].load (std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
}

bool RawPattern::operator== (const RawPattern& other) const
{
    for (size_t i = 0; i < (size_t) numWords; ++i)
        if (words[i].load (std::memory_order_relaxed) != other.words[i].load (std::memory_order_relaxed))
            return false;
    return true;
}

std::int32_t RawPattern::getWord (int word) const
{
    return juce::isPositiveAndBelow (word, numWords) ? words[(size_t) word].load (std::memory_order_relaxed) : 0;
}

void RawPattern::setWord (int word, std::int32_t value)
{
    if (juce::isPositiveAndBelow (word, numWords))
        words[(size_t) word].store (value, std::memory_order_relaxed);
}

float RawPattern::getFloatWord (int word) const
{
    const auto bits = getWord (word);
    // memcpy reinterprets the bits without breaking aliasing rules; an out-of-range word reads 0,
    // which gives 0.0f.
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}

void RawPattern::setFloatWord (int word, float value)
{
    std::int32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    setWord (word, bits);
}

void RawPattern::toBytes (juce::MemoryBlock& block) const
{
    block.setSize ((size_t) numBytes);
    auto* out = static_cast<std::uint8_t*> (block.getData());
    for (size_t i = 0; i < (size_t) numWords; ++i)
    {
        // Swapping on big-endian hosts keeps the stored bytes little-endian everywhere, matching
        // littleEndianInt in fromBytes.
        const auto le = juce::ByteOrder::swapIfBigEndian ((std::uint32_t) words[i].load (std::memory_order_relaxed));
        std::memcpy (out + 4 * i, &le, 4);
    }
}

void RawPattern::fromBytes (const void* data, size_t size)
{
    // The zeroed local buffer pads short input: 3800 bytes leave words 950 to 965 at 0, and extra
    // bytes are ignored. data must hold at least size bytes.
    std::array<std::uint8_t, numBytes> bytes {};
    std::memcpy (bytes.data(), data, juce::jmin (size, (size_t) numBytes));
    for (size_t i = 0; i < (size_t) numWords; ++i)
        words[i].store ((std::int32_t) juce::ByteOrder::littleEndianInt (bytes.data() + 4 * i), std::memory_order_relaxed);
}

namespace
{
// A buffer holding the sequence's words as they are stored.
template <typename Buffer, typename Read>
std::unique_ptr<InternalParameter> copySequence (int sequence, Read read)
{
    // Steps 0 to 31 are copied in order, read through the caller's reader.
    auto v = std::make_unique<Buffer>();
    for (int s = 0; s < RawPattern::numSteps; ++s)
        v->setValue (s, read (RawPattern::sequenceWord (sequence, s)));
    return v;
}
} // namespace

std::unique_ptr<InternalParameter> makeSequenceValue (const RawPattern& pattern, int sequence)
{
    // onOff and integer sequences take the raw words; real sequences reinterpret them through
    // getFloatWord.
    const auto word = [&pattern] (int w) { return pattern.getWord (w); };
    switch (RawPattern::getSequenceKind (sequence))
    {
        case Kind::onOff:
            return copySequence<ClosedBoolBuffer> (sequence, word);
        case Kind::integer:
            return copySequence<ClosedIntegerBuffer> (sequence, word);
        case Kind::real:
        default:
            return copySequence<ClosedFloatBuffer> (sequence, [&pattern] (int w) { return pattern.getFloatWord (w); });
    }
}

ClosedMetaBuffer makeGridValue (const RawPattern& pattern)
{
    ClosedMetaBuffer grid;
    // Cell n reads word 742 + n, so row r, step s is cell 32r + s.
    for (int cell = 0; cell < ClosedMetaBuffer::numValues; ++cell)
        grid.setValue (cell, pattern.getWord (RawPattern::firstGridWord + cell));
    return grid;
}
