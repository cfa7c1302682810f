/*
 * Checks the stored forms of the routing state and the bool, integer, float and grid step buffers.
 * Writing then reading gives an equal object, each class writes a fixed size, damaged or short
 * routing data is clamped, and an empty block reads as the default value. Lowest-byte-first word
 * helpers build raw blocks by hand for readFrom and take apart what writeTo stores.
 */
#include "core/services/MemoryBlockText.h"
#include "processor/ClosedBoolBuffer.h"
#include "processor/ClosedFloatBuffer.h"
#include "processor/ClosedIntegerBuffer.h"
#include "processor/ClosedMetaBuffer.h"
#include "processor/RoutingState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Packs each word as four bytes, lowest first, so 90 becomes 5a 00 00 00 and -1 becomes ff ff ff
// ff.
juce::MemoryBlock int32Block (const std::vector<std::int32_t>& words)
{
    juce::MemoryBlock block;
    for (const auto w : words)
    {
        const std::uint8_t bytes[4] = { (std::uint8_t) w, (std::uint8_t) (w >> 8), (std::uint8_t) (w >> 16),
                                        (std::uint8_t) (w >> 24) };
        block.append (bytes, 4);
    }
    return block;
}

// Reads the block back as lowest-byte-first words; a trailing group of fewer than four bytes is
// skipped, since the loop needs i + 4 to fit.
std::vector<std::int32_t> int32Words (const juce::MemoryBlock& block)
{
    std::vector<std::int32_t> words;
    const auto* p = static_cast<const std::uint8_t*> (block.getData());
    for (size_t i = 0; i + 4 <= block.getSize(); i += 4)
        words.push_back ((std::int32_t) ((std::uint32_t) p[i] | (std::uint32_t) p[i + 1] << 8
                                         | (std::uint32_t) p[i + 2] << 16 | (std::uint32_t) p[i + 3] << 24));
    return words;
}

// Builds the head of a routing block: 14 position words read as x, y pairs, so block 6's y is the
// last word, 140. The tail starts at the flow count.
std::vector<std::int32_t> positionsThen (std::vector<std::int32_t> tail)
{
    std::vector<std::int32_t> words { 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140 };
    words.insert (words.end(), tail.begin(), tail.end());
    return words;
}

RoutingState readRouting (const juce::MemoryBlock& block)
{
    RoutingState s;
    s.readFrom (block);
    return s;
}

// Collects only the first getNumFlows slots; slots past the count may hold flows that the compare
// test shows are ignored.
std::vector<RoutingState::Flow> flowsOf (const RoutingState& s)
{
    std::vector<RoutingState::Flow> flows;
    for (int i = 0; i < s.getNumFlows(); ++i)
        flows.push_back (s.getFlow (i));
    return flows;
}

// One object of every class with a value that differs from the zero value in every field.
std::vector<std::unique_ptr<InternalParameter>> distinctiveValues()
{
    std::vector<std::unique_ptr<InternalParameter>> values;

    auto routing = std::make_unique<RoutingState>();
    // Block 0 gets {-1, 2} and block 1 gets {-4, 9}, so no two blocks share a pair.
    for (int b = 0; b < RoutingState::numBlocks; ++b)
        routing->setPosition (b, { -3 * b - 1, 7 * b + 2 });
    // Every slot up to maxFlows is used, so the round trip covers the largest count the reader
    // keeps.
    routing->setNumFlows (RoutingState::maxFlows);
    for (int i = 0; i < RoutingState::maxFlows; ++i)
        routing->setFlow (i, { i % 8, i % 7, i % 2 });
    values.push_back (std::move (routing));

    auto bools = std::make_unique<ClosedBoolBuffer>();
    auto ints = std::make_unique<ClosedIntegerBuffer>();
    auto floats = std::make_unique<ClosedFloatBuffer>();
    for (int s = 0; s < 32; ++s)
    {
        bools->setOn (s, s % 3 == 0);
        ints->setValue (s, s * 1000 - 7000);
        floats->setValue (s, (float) s / 31.0f - 0.25f);
    }
    values.push_back (std::move (bools));
    values.push_back (std::move (ints));
    values.push_back (std::move (floats));

    auto grid = std::make_unique<ClosedMetaBuffer>();
    for (int r = 0; r < 7; ++r)
        for (int s = 0; s < 32; ++s)
            grid->setOn (r, s, (r + s) % 5 == 0);
    values.push_back (std::move (grid));
    return values;
}
} // namespace

TEST (ObjectParameterTypes, WriteThenReadGivesAnEqualObjectForEveryClass)
{
    for (const auto& original : distinctiveValues())
    {
        juce::MemoryBlock block;
        original->writeTo (block);

        // Through the document's text form as well, as programs store it.
        juce::MemoryBlock decoded;
        ASSERT_TRUE (memoryBlockFromText (memoryBlockToText (block), decoded));
        EXPECT_EQ (decoded, block);

        std::unique_ptr<InternalParameter> copy (original->clone());
        EXPECT_TRUE (copy->equals (*original));

        // Read into an object that held other values: every field is replaced.
        std::unique_ptr<InternalParameter> target (original->clone());
        // An empty block reads as zero values, which differ from these, so the next read has to
        // overwrite every field rather than merge into them.
        target->readFrom (juce::MemoryBlock());
        EXPECT_FALSE (target->equals (*original));
        target->readFrom (block);
        EXPECT_TRUE (target->equals (*original));

        // Writing the re-read object must give identical bytes, so nothing is lost or reordered
        // between read and write.
        juce::MemoryBlock again;
        target->writeTo (again);
        EXPECT_EQ (again, block);
    }
}

TEST (ObjectParameterTypes, BinaryFormSizesAndTextLengths)
{
    struct Case
    {
        std::function<InternalParameter*()> make;
        size_t bytes;
        int textCharacters;
    };
    // Rows store 32 four-byte words (128 bytes), the grid one byte per cell for 7 rows of 32 (224
    // bytes), and an empty routing the 14 positions plus the count (60 bytes). The text after the
    // first dot holds the bits in 6-bit characters, rounded up: 128 × 8 / 6 = 170.67 gives 171.
    const Case cases[] = {
        { [] { return new ClosedBoolBuffer (true); }, 128, 171 },
        { [] { return new ClosedIntegerBuffer (9); }, 128, 171 },
        { [] { return new ClosedFloatBuffer (0.5f); }, 128, 171 },
        { [] { return new ClosedMetaBuffer(); }, 224, 299 },
        { [] { return new RoutingState(); }, 60, 80 },
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<InternalParameter> value (c.make());
        // A block's earlier content does not survive writing.
        juce::MemoryBlock block (500, true);
        block.fillWith (0xee);
        value->writeTo (block);
        EXPECT_EQ (block.getSize(), c.bytes);
        const auto text = memoryBlockToText (block);
        EXPECT_EQ (text.fromFirstOccurrenceOf (".", false, false).length(), c.textCharacters) << text;
    }
}

TEST (ObjectParameterTypes, DefaultRoutingWrites72Bytes)
{
    juce::MemoryBlock block;
    RoutingState::createDefault().writeTo (block);
    // Seven positions, then count 1 and the single flow {7, 8, 0}: 18 words, or 72 bytes.
    EXPECT_EQ (int32Words (block), (std::vector<std::int32_t> { -100, 58, -100, 90, -100, 90, -100, 90, -100, 90,
                                                                 -100, 90, -100, 90, 1, 7, 8, 0 }));
}

TEST (ObjectParameterTypes, RoutingCompareIgnoresSlotsBeyondTheCount)
{
    auto a = RoutingState::createDefault();
    auto b = a;
    // Slot 5 lies past the count of 1, so changing it leaves the states equal.
    b.setFlow (5, { 1, 2, 1 });
    EXPECT_TRUE (a.equals (b));

    b.setNumFlows (0);
    a.setNumFlows (0);
    // With count 0 even slot 0 is ignored, and only the positions and count, 15 words, are
    // written.
    a.setFlow (0, { 3, 4, 0 });
    EXPECT_TRUE (a.equals (b));

    juce::MemoryBlock block;
    a.writeTo (block);
    EXPECT_EQ (block.getSize(), 60u);
    EXPECT_EQ (readRouting (block).getNumFlows(), 0);

    // One changed coordinate or a different count is enough to make the states unequal.
    b.setPosition (6, { -100, 91 });
    EXPECT_FALSE (a.equals (b));
    b = a;
    b.setNumFlows (1);
    EXPECT_FALSE (a.equals (b));
}

TEST (ObjectParameterTypes, RoutingCloneCopiesEveryFlowSlot)
{
    RoutingState s;
    // Slot 15 is set while the count is 0; raising the count on the clone shows the slot was
    // copied anyway.
    s.setFlow (15, { 6, 8, 1 });
    std::unique_ptr<InternalParameter> copy (s.clone());
    auto& c = static_cast<RoutingState&> (*copy);
    c.setNumFlows (16);
    EXPECT_EQ (c.getFlow (15), (RoutingState::Flow { 6, 8, 1 }));
}

TEST (ObjectParameterTypes, DamagedRoutingIsClampedAndKeepsOnlyFlowsThatExist)
{
    using Flow = RoutingState::Flow;
    struct Case
    {
        const char* what;
        std::vector<std::int32_t> tail; // after the 14 positions
        std::vector<Flow> flows;
    };

    std::vector<std::int32_t> twenty { 20 };
    // Count 20, then 20 flows. Flows 16 to 19 have destination 0, which is valid, so getting back
    // exactly the first 16 shows the count is clamped, not those flows filtered.
    for (int i = 0; i < 20; ++i)
        twenty.insert (twenty.end(), { i % 8, i < 16 ? 8 : 0, i % 2 });
    std::vector<Flow> sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back ({ i % 8, 8, i % 2 });

    // A flow is dropped when its source is outside 0 to 7, its destination is 7 or outside 0 to 8,
    // or its bus is not 0 or 1; the others keep their order. In the source case {8,0,0} and
    // {-1,1,0} go and {7,0,0} stays.
    const Case cases[] = {
        { "count above 16 reads 16 flows", twenty, sixteen },
        { "negative count", { -5, 7, 8, 0 }, {} },
        { "source out of range", { 3, 8, 0, 0, 7, 0, 0, -1, 1, 0 }, { { 7, 0, 0 } } },
        { "destination 7 and beyond 8", { 4, 0, 7, 0, 0, 9, 0, 0, -2, 0, 1, 2, 1 }, { { 1, 2, 1 } } },
        { "bus other than 0 or 1", { 3, 0, 8, 2, 0, 8, -1, 0, 8, 1 }, { { 0, 8, 1 } } },
        { "every flow kept in stored order", { 3, 7, 1, 0, 1, 8, 1, 5, 6, 0 }, { { 7, 1, 0 }, { 1, 8, 1 }, { 5, 6, 0 } } },
        // A block that ends early fills the missing fields with zeros (flow {0, 0, 0}).
        { "short block", { 2, 7, 8 }, { { 7, 8, 0 }, { 0, 0, 0 } } },
    };

    for (const auto& c : cases)
    {
        // Positions are read whatever the flow data holds: block 6's y stays 140 in every case.
        const auto s = readRouting (int32Block (positionsThen (c.tail)));
        EXPECT_EQ (flowsOf (s), c.flows) << c.what;
        EXPECT_EQ (s.getPosition (6).y, 140) << c.what;
    }
}

TEST (ObjectParameterTypes, EmptyBlockReadsAsZeroValues)
{
    const juce::MemoryBlock empty;
    for (auto& value : distinctiveValues())
    {
        value->readFrom (empty);
        std::unique_ptr<InternalParameter> zero;
        // Only these five classes come out of distinctiveValues, so the last branch is the grid.
        // Each value is compared with a new default object of its own class.
        if (dynamic_cast<RoutingState*> (value.get()))
            zero = std::make_unique<RoutingState>();
        else if (dynamic_cast<ClosedBoolBuffer*> (value.get()))
            zero = std::make_unique<ClosedBoolBuffer>();
        else if (dynamic_cast<ClosedIntegerBuffer*> (value.get()))
            zero = std::make_unique<ClosedIntegerBuffer>();
        else if (dynamic_cast<ClosedFloatBuffer*> (value.get()))
            zero = std::make_unique<ClosedFloatBuffer>();
        else
            zero = std::make_unique<ClosedMetaBuffer>();
        EXPECT_TRUE (value->equals (*zero)) << typeid (*value).name();
    }
}

TEST (ObjectParameterTypes, OnOffRowsWriteOneAndReadOnlyPositiveValuesAsOn)
{
    ClosedBoolBuffer row;
    // Written rows hold only 0 or 1: 5 stores 1 and -1 stores 0.
    row.setValue (0, 5);
    row.setValue (1, -1);
    juce::MemoryBlock block;
    row.writeTo (block);
    EXPECT_EQ (int32Words (block)[0], 1);
    EXPECT_EQ (int32Words (block)[1], 0);

    std::vector<std::int32_t> stored (32, 0);
    stored[0] = -1;
    stored[1] = 7;
    stored[2] = std::numeric_limits<std::int32_t>::min();
    // Only positive words read as on: -1 and INT_MIN are off, and 7 is on with its value stored as
    // 1.
    row.readFrom (int32Block (stored));
    EXPECT_FALSE (row.isOn (0));
    EXPECT_TRUE (row.isOn (1));
    EXPECT_EQ (row.getValue (1), 1);
    EXPECT_FALSE (row.isOn (2));

    // One signed byte per cell, row by row with 32 per row: byte 33 is row 1, step 1, and byte 223
    // is row 6, step 31. 0x80 and 0xff are negative and read as off.
    juce::MemoryBlock gridBytes (224, true);
    static_cast<std::uint8_t*> (gridBytes.getData())[0] = 0x80;
    static_cast<std::uint8_t*> (gridBytes.getData())[1] = 0x01;
    static_cast<std::uint8_t*> (gridBytes.getData())[33] = 0x7f;
    static_cast<std::uint8_t*> (gridBytes.getData())[223] = 0xff;
    ClosedMetaBuffer grid;
    grid.readFrom (gridBytes);
    EXPECT_FALSE (grid.isOn (0, 0));
    EXPECT_TRUE (grid.isOn (0, 1));
    EXPECT_TRUE (grid.isOn (1, 1));
    EXPECT_FALSE (grid.isOn (6, 31));

    // A 3 in the last cell is written as 1, as in the rows.
    grid.setValue (ClosedMetaBuffer::cellIndex (6, 31), 3);
    grid.writeTo (gridBytes);
    EXPECT_EQ (static_cast<const std::uint8_t*> (gridBytes.getData())[223], 1);
}

TEST (ObjectParameterTypes, FloatRowsReadTheFirst128BytesAndCompareAsFloats)
{
    std::vector<std::int32_t> words (32);
    for (int s = 0; s < 32; ++s)
    {
        const float f = 0.125f * (float) s;
        std::memcpy (&words[(size_t) s], &f, 4);
    }
    auto block = int32Block (words);
    // Two bytes past the first 128 are ignored: step 31 still reads 0.125 × 31 = 3.875.
    block.append ("\x01\x02", 2);
    ClosedFloatBuffer row;
    row.readFrom (block);
    EXPECT_EQ (row.getValue (31), 3.875f);

    // Values are compared as floats, not as bits: -0.0 equals 0.0, while a NaN step makes even an
    // exact copy unequal.
    ClosedFloatBuffer a (0.0f), b (0.0f);
    b.setValue (3, -0.0f);
    EXPECT_TRUE (a.equals (b));
    a.setValue (4, std::numeric_limits<float>::quiet_NaN());
    const auto c = a;
    EXPECT_FALSE (a.equals (c));
}
