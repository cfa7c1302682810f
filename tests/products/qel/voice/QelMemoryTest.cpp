/*
 * Tests the aligned allocator, the alignment check, and __qel_memcpy and __qel_memfillfloat
 * against their standard-library counterparts. The cases cover zero and odd sizes, misaligned
 * addresses, and writes that stray outside the target range.
 */
#include "voice/QelMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

TEST (QelMemory, MallocIsAlignedAndFreeAcceptsNull)
{
    for (std::size_t size : { 0u, 1u, 3u, 16u, 100u, 1024u, 4097u })
    {
        // Sizes of zero, and sizes that are not multiples of 16, must still give a non-null
        // 16-aligned block; the memset touches every requested byte.
        void* p = __qel_malloc (size, __FILE__, __LINE__);
        ASSERT_NE (p, nullptr) << size;
        EXPECT_TRUE (_isAligned (p, 16)) << size;
        std::memset (p, 0xab, size);
        __qel_free (p);
    }
    __qel_free (nullptr);
}

TEST (QelMemory, IsAligned)
{
    alignas (16) unsigned char block[64] = {};
    EXPECT_TRUE (_isAligned (block, 16));
    EXPECT_TRUE (_isAligned (block + 16, 16));
    EXPECT_FALSE (_isAligned (block + 4, 16));
    EXPECT_TRUE (_isAligned (block + 4, 4));
    // block + 1 is odd however block is aligned, so 2-byte alignment cannot hold.
    EXPECT_FALSE (_isAligned (block + 1, 2));
}

// Every length 0..300 at aligned and unaligned destinations and sources,
// against the standard library; the bytes around the target stay untouched.
TEST (QelMemory, MemcpyMatchesStdMemcpy)
{
    constexpr std::size_t kMax = 300;
    constexpr std::size_t kPad = 32;
    auto* src = static_cast<unsigned char*> (__qel_malloc (kMax + 2 * kPad, __FILE__, __LINE__));
    auto* dst = static_cast<unsigned char*> (__qel_malloc (kMax + 2 * kPad, __FILE__, __LINE__));
    ASSERT_NE (src, nullptr);
    ASSERT_NE (dst, nullptr);
    // Bytes vary with position, so a copy from the wrong source offset or in the wrong order
    // differs from the reference.
    for (std::size_t i = 0; i < kMax + 2 * kPad; ++i)
        src[i] = (unsigned char) (i * 7 + 3);

    std::vector<unsigned char> expected (kMax + 2 * kPad);
    // Because __qel_malloc returns 16-aligned blocks, destination offsets 0 and 16 are 16-aligned
    // and 1, 4 and 7 are not; the 32-byte pads on both sides let the whole-buffer memcmp catch any
    // write outside the copied range.
    for (std::size_t dstOffset : { 0u, 16u, 1u, 4u, 7u })
        for (std::size_t srcOffset : { 0u, 16u, 3u, 4u })
            for (std::size_t length = 0; length <= kMax; ++length)
            {
                std::memset (dst, 0x5a, kMax + 2 * kPad);
                std::memset (expected.data(), 0x5a, expected.size());
                std::memcpy (expected.data() + dstOffset, src + srcOffset, length);
                __qel_memcpy (dst + dstOffset, src + srcOffset, length);
                ASSERT_EQ (std::memcmp (dst, expected.data(), expected.size()), 0)
                    << "dst+" << dstOffset << " src+" << srcOffset << " length " << length;
            }

    __qel_free (src);
    __qel_free (dst);
}

TEST (QelMemory, MemfillfloatMatchesStdFill)
{
    constexpr int kMax = 300;
    constexpr int kPad = 8;
    auto* dst = static_cast<float*> (__qel_malloc (sizeof (float) * (kMax + 2 * kPad), __FILE__, __LINE__));
    ASSERT_NE (dst, nullptr);
    std::vector<float> expected (kMax + 2 * kPad);

    // With 4-byte floats on a 16-aligned base, offset 4 is 16-aligned and offsets 1, 2 and 3 are
    // not; memcmp compares bit patterns, so a stray write of any value over the -1.0 fill shows.
    for (int offset : { 0, 4, 1, 2, 3 })
        for (int count = 0; count <= kMax; ++count)
        {
            std::fill (dst, dst + kMax + 2 * kPad, -1.0f);
            std::fill (expected.begin(), expected.end(), -1.0f);
            std::fill (expected.begin() + offset, expected.begin() + offset + count, 0.375f);
            __qel_memfillfloat (dst + offset, 0.375f, count);
            ASSERT_EQ (std::memcmp (dst, expected.data(), sizeof (float) * expected.size()), 0)
                << "offset " << offset << " count " << count;
        }

    // A negative count writes nothing.
    std::fill (dst, dst + kMax + 2 * kPad, -1.0f);
    __qel_memfillfloat (dst, 1.0f, -5);
    EXPECT_EQ (dst[0], -1.0f);
    __qel_free (dst);
}
