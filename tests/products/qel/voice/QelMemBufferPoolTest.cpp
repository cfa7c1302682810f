/*
 * Tests QelMemBufferPool's shared zero buffer and its reference-counted buffers, which are keyed
 * by a pair of integers. Equal keys share one buffer until the last release removes its record.
 * Keys marked unique get a new buffer on each request. After freeAll there are no records, so
 * later releases find nothing.
 */
#include "voice/QelMemBufferPool.h"
#include "voice/QelMemory.h"

#include <gtest/gtest.h>

namespace
{
// Scans the pool's records one by one for the record that holds buffer, and returns nullptr once
// that record has been removed; this is how the tests see a release take effect.
const QelMemBuffer* findRecord (const QelMemBufferPool& pool, const float* buffer)
{
    for (const auto* r : pool.getBuffers())
        if (r->buffer == buffer)
            return r;
    return nullptr;
}
} // namespace

TEST (QelMemBufferPool, NullBufferIsAlignedZeros)
{
    QelMemBufferPool pool;
    const float* z = pool.getGlobalNullBufferPtr();
    ASSERT_NE (z, nullptr);
    EXPECT_TRUE (_isAligned (z, 16));
    for (int i = 0; i < kQelBufferSize; ++i)
        ASSERT_EQ (z[i], 0.0f) << i;
}

TEST (QelMemBufferPool, SameKeySharesOneCountedBuffer)
{
    QelMemBufferPool pool;
    float* a = pool.getRefCountedBuffer (5, 0);
    float* b = pool.getRefCountedBuffer (5, 0);
    float* c = pool.getRefCountedBuffer (5, 1);
    float* d = pool.getRefCountedBuffer (6, 0);
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a, b);
    EXPECT_NE (a, c);
    EXPECT_NE (a, d);
    EXPECT_TRUE (_isAligned (a, 16));
    for (int i = 0; i < kQelBufferSize; ++i)
        ASSERT_EQ (c[i], 0.0f);
    // Three records: (5, 0), which a and b share, plus (5, 1) and (6, 0).
    EXPECT_EQ (pool.getBuffers().size(), 3u);
    EXPECT_EQ (findRecord (pool, a)->refCount, 2);

    pool.releaseRefCountedBuffer (5, 0);
    ASSERT_NE (findRecord (pool, a), nullptr);
    EXPECT_EQ (findRecord (pool, a)->refCount, 1);
    pool.releaseRefCountedBuffer (5, 0);
    EXPECT_EQ (findRecord (pool, a), nullptr);
    EXPECT_EQ (pool.getBuffers().size(), 2u);

    // Releasing a key that is not pooled changes nothing.
    pool.releaseRefCountedBuffer (5, 0);
    pool.releaseRefCountedBuffer (42, 3);
    EXPECT_EQ (pool.getBuffers().size(), 2u);
}

TEST (QelMemBufferPool, UniqueOutputsGetTheirOwnBuffers)
{
    QelMemBufferPool pool;
    float* shared = pool.getRefCountedBuffer (7, 0); // before the key is listed
    pool.setModuleMemBufferUnique (7, 0);
    // Once (7, 0) is unique, each request makes a new record, so shared, u1 and u2 are three
    // distinct buffers.
    float* u1 = pool.getRefCountedBuffer (7, 0);
    float* u2 = pool.getRefCountedBuffer (7, 0);
    EXPECT_NE (u1, shared);
    EXPECT_NE (u1, u2);
    EXPECT_EQ (pool.getUniqueList().size(), 1u);
    EXPECT_EQ (pool.getBuffers().size(), 3u);

    // Each release frees only the releasing output's own buffer.
    pool.releaseRefCountedBuffer (7, 0, u2);
    EXPECT_EQ (findRecord (pool, u2), nullptr);
    EXPECT_NE (findRecord (pool, u1), nullptr);
    EXPECT_NE (findRecord (pool, shared), nullptr);
    // The buffer handed out before the key was listed is released by its pointer, like the unique
    // ones.
    pool.releaseRefCountedBuffer (7, 0, shared);
    EXPECT_EQ (findRecord (pool, shared), nullptr);
    EXPECT_NE (findRecord (pool, u1), nullptr);
}

TEST (QelMemBufferPool, ReleaseAfterFreeAllDoesNothing)
{
    QelMemBufferPool pool;
    pool.getRefCountedBuffer (1, 0);
    pool.freeAll();
    EXPECT_TRUE (pool.getBuffers().empty());
    pool.releaseRefCountedBuffer (1, 0);
    EXPECT_TRUE (pool.getBuffers().empty());
}
