/*
 * Tests the byte form of FloatParameter, IntegerParameter and StringParameter, and the text form
 * of memory blocks. Serialising writes the value little-endian, or the string's bytes followed by
 * a zero, and replaces whatever the block held. Deserialising reads a fixed width for numbers,
 * giving zero on short blocks and ignoring extra bytes, and reads strings up to the first zero.
 * memoryBlockToText and memoryBlockFromText must round-trip any block, and must refuse texts whose
 * count the characters cannot hold, leaving the target untouched.
 */
#include "core/model/InternalParameter.h"
#include "core/services/MemoryBlockText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Bytes as a vector (the toolkit's block comparison mishandles empty blocks).
std::vector<unsigned char> bytes (const juce::MemoryBlock& block)
{
    auto* data = static_cast<const unsigned char*> (block.getData());
    return { data, data + block.getSize() };
}

// Serialises p into a fresh block and returns its bytes, for comparing with expected tables.
std::vector<unsigned char> bytesOf (const InternalParameter& p)
{
    juce::MemoryBlock block;
    p.serialise (block);
    return bytes (block);
}

// Builds a block holding exactly the given bytes.
juce::MemoryBlock blockOf (std::vector<unsigned char> bytes)
{
    return juce::MemoryBlock (bytes.data(), bytes.size());
}
} // namespace

TEST (InternalParameter, WritesLittleEndianBytes)
{
    using Bytes = std::vector<unsigned char>;
    EXPECT_EQ (bytesOf (FloatParameter (1.0f)), (Bytes { 0x00, 0x00, 0x80, 0x3F }));
    EXPECT_EQ (bytesOf (IntegerParameter (-2)), (Bytes { 0xFE, 0xFF, 0xFF, 0xFF }));
    EXPECT_EQ (bytesOf (StringParameter ("AB")), (Bytes { 0x41, 0x42, 0x00 }));
    EXPECT_EQ (bytesOf (StringParameter ("")), (Bytes { 0x00 }));
}

// The block starts as 100 zero bytes; each write must shrink it to the value's own size: 4 for a
// float, and 2 for x plus its closing zero.
TEST (InternalParameter, WritingReplacesTheWholeBlock)
{
    juce::MemoryBlock block (100, true);
    FloatParameter (0.25f).writeTo (block);
    EXPECT_EQ (block.getSize(), 4u);

    StringParameter ("x").writeTo (block);
    EXPECT_EQ (block.getSize(), 2u);
}

// A float and an int each need 4 bytes: shorter blocks give 0, and longer ones are read from the
// front with the rest ignored. Strings stop at the first zero or at the end of the block.
TEST (InternalParameter, ReadingShortAndLongBlocks)
{
    FloatParameter f (5.0f);
    f.deserialise (blockOf ({ 0x00, 0x00 }));
    EXPECT_EQ (f.getValue(), 0.0f);
    f.deserialise (blockOf ({ 0x00, 0x00, 0x80, 0x3F, 0x12, 0x34, 0x56, 0x78 }));
    EXPECT_EQ (f.getValue(), 1.0f);

    IntegerParameter i (9);
    i.deserialise (blockOf ({ 0xFE }));
    EXPECT_EQ (i.getValue(), 0);
    i.deserialise (blockOf ({ 0xFE, 0xFF, 0xFF, 0xFF, 0x01 }));
    EXPECT_EQ (i.getValue(), -2);

    StringParameter s ("old");
    s.deserialise (juce::MemoryBlock());
    EXPECT_EQ (s.getValue(), "");
    s.deserialise (blockOf ({ 0x41, 0x42 })); // no terminating zero
    EXPECT_EQ (s.getValue(), "AB");
    s.deserialise (blockOf ({ 0x41, 0x00, 0x42, 0x00 }));
    EXPECT_EQ (s.getValue(), "A");
    s.deserialise (blockOf ({ 0xFF, 0xC3, 0x41, 0x00 })); // damaged UTF-8 still reads
    EXPECT_TRUE (s.getValue().endsWith ("A"));
}

TEST (InternalParameter, RoundTripsThroughBytes)
{
    // Multi-byte characters check that serialising and deserialising keep every byte of the text.
    const StringParameter text (juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f" "e"));
    std::unique_ptr<InternalParameter> copy (StringParameter().clone());
    juce::MemoryBlock block;
    text.serialise (block);
    copy->deserialise (block);
    EXPECT_TRUE (copy->isEqual (text));
}

TEST (InternalParameter, EqualityAndClones)
{
    // NaN never equals itself, so a NaN float is unequal even to its own clone.
    FloatParameter nan (std::numeric_limits<float>::quiet_NaN());
    std::unique_ptr<InternalParameter> nanClone (nan.clone());
    EXPECT_FALSE (nan.isEqual (*nanClone));

    IntegerParameter counter (3);
    std::unique_ptr<InternalParameter> clone (counter.clone());
    EXPECT_TRUE (counter.isEqual (*clone));
    counter.increment();
    EXPECT_EQ (counter.getValue(), 4);
    EXPECT_FALSE (counter.isEqual (*clone)); // clones share nothing
    counter.decrement();
    EXPECT_TRUE (counter.isEqual (*clone));

    // String equality is case-sensitive.
    EXPECT_FALSE (StringParameter ("a").isEqual (StringParameter ("A")));
}

TEST (MemoryBlockText, EncodesTheGivenExamples)
{
    struct Case
    {
        std::vector<unsigned char> bytes;
        const char* text;
    };
    const Case cases[] = {
        { { 0x00, 0x00, 0x80, 0x3F }, "4....f+." },
        { { 0x41, 0x42, 0x00 }, "3.AID." },
        { {}, "0." },
        { { 0xFF }, "1.+C" },
    };

    for (const auto& c : cases)
    {
        const auto block = blockOf (c.bytes);
        EXPECT_EQ (memoryBlockToText (block), c.text);

        // The target starts with 7 bytes, so a decode that failed to resize the block would show
        // up.
        juce::MemoryBlock decoded (7, true);
        ASSERT_TRUE (memoryBlockFromText (c.text, decoded)) << c.text;
        EXPECT_EQ (bytes (decoded), c.bytes) << c.text;
    }
}

// Uses lengths 0 to 39 filled with random bytes from a fixed seed, so any failure repeats with the
// same data.
TEST (MemoryBlockText, RoundTripsEveryLength)
{
    juce::Random random (42);
    for (int size = 0; size < 40; ++size)
    {
        juce::MemoryBlock block ((size_t) size);
        random.fillBitsRandomly (block.getData(), block.getSize());
        juce::MemoryBlock decoded;
        ASSERT_TRUE (memoryBlockFromText (memoryBlockToText (block), decoded));
        EXPECT_EQ (bytes (decoded), bytes (block)) << size;
    }
}

TEST (MemoryBlockText, RefusesTextsThatCannotHoldTheirCount)
{
    // Counts from a damaged preset or host chunk: nothing may be allocated and
    // the block keeps what it held.
    const char* refused[] = {
        "4000000000.A", "-1.", "-5.AAAA", "2.A", "4....f+", "99999999999999999999999.A", "noPointHere", "",
    };

    for (const auto* text : refused)
    {
        juce::MemoryBlock block (3, true);
        EXPECT_FALSE (memoryBlockFromText (text, block)) << text;
        EXPECT_EQ (block.getSize(), 3u) << text;
    }
}

// Characters beyond what the count needs are ignored, and a zero count empties the block.
TEST (MemoryBlockText, ReadsWhatTheCountAsks)
{
    juce::MemoryBlock block;
    ASSERT_TRUE (memoryBlockFromText ("1.+CAAAA", block)); // more characters than needed
    EXPECT_EQ (bytes (block), std::vector<unsigned char> { 0xFF });

    ASSERT_TRUE (memoryBlockFromText ("0.", block));
    EXPECT_EQ (block.getSize(), 0u);
}
