#include "core/services/EventFifo.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <random>
#include <thread>

namespace
{
// A record that names its producer (data1) and its number within that producer (integer value).
Event record (int producer, int sequence)
{
    return Event (10000).setData1 (producer).setIntegerValue (sequence);
}

std::vector<int> sequences (const std::vector<Event>& events)
{
    std::vector<int> result;
    for (const auto& e : events)
        result.push_back (e.getIntegerValue());
    return result;
}

std::vector<int> range (int first, int end)
{
    std::vector<int> result;
    for (int i = first; i < end; ++i)
        result.push_back (i);
    return result;
}
} // namespace

TEST (EventFifo, RecordComesOutUnchanged)
{
    EventFifo fifo (4096);
    const auto in = Event (15).toDynamicChainRange (2, 5, 7).at (-3).setFloatValue (0.25f).setIntegerValue (-9)
                        .setData1 (1).setData2 (2).setData3 (3).setData4 (4).setVoiceId (11);
    fifo.push (in);

    std::vector<Event> out;
    fifo.popAll (out);
    ASSERT_EQ (out.size(), 1u);
    const auto& e = out[0];
    EXPECT_EQ (e.getType(), 15);
    EXPECT_EQ (e.getDelta(), -3);
    EXPECT_EQ (e.getChainId(), 0);
    EXPECT_EQ (e.getModuleId(), 7);
    EXPECT_EQ (e.getRangeLow(), 2);
    EXPECT_EQ (e.getRangeHigh(), 5);
    EXPECT_EQ (e.getVoiceId(), 11);
    EXPECT_EQ (e.getFloatValue(), 0.25f);
    EXPECT_EQ (e.getIntegerValue(), -9);
    EXPECT_EQ (e.getData1() + e.getData2() * 10 + e.getData3() * 100 + e.getData4() * 1000, 4321);

    fifo.popAll (out);
    EXPECT_EQ (out.size(), 1u) << "an empty FIFO leaves the output as it was";
}

TEST (EventFifo, RingPathDoesNotAllocate)
{
    EventFifo fifo (64);
    std::vector<Event> out;
    out.reserve (64);
    testsupport::AllocationScope allocations;
    for (int round = 0; round < 10; ++round)
    {
        for (int i = 0; i < 64; ++i)
            fifo.push (record (0, i));
        fifo.popAll (out);
        out.clear();
    }
    EXPECT_EQ (allocations.count(), 0u);
}

TEST (EventFifo, OverflowKeepsOrderUntilTheDrainTakesIt)
{
    constexpr int capacity = 8;
    EventFifo fifo (capacity);
    for (int i = 0; i < capacity; ++i)
        fifo.push (record (0, i));
    EXPECT_FALSE (fifo.isOverflowPending());

    fifo.push (record (0, capacity));
    EXPECT_TRUE (fifo.isOverflowPending());

    std::vector<Event> out;
    fifo.popAll (out);
    EXPECT_EQ (sequences (out), range (0, capacity + 1));
    EXPECT_FALSE (fifo.isOverflowPending());

    // The ring is used again; the overflow list keeps its storage.
    const auto grownCapacity = fifo.getOverflowCapacity();
    fifo.push (record (0, 100));
    EXPECT_FALSE (fifo.isOverflowPending());
    out.clear();
    fifo.popAll (out);
    EXPECT_EQ (sequences (out), std::vector<int> { 100 });
    EXPECT_EQ (fifo.getOverflowCapacity(), grownCapacity);
}

TEST (EventFifo, TenThousandPushesWithoutDrainComeOutInOrder)
{
    EventFifo fifo (4096);
    for (int i = 0; i < 10000; ++i)
        fifo.push (record (0, i));
    EXPECT_TRUE (fifo.isOverflowPending());
    EXPECT_GE (fifo.getOverflowCapacity(), 5904u);

    std::vector<Event> out;
    fifo.popAll (out);
    EXPECT_EQ (sequences (out), range (0, 10000));

    out.clear();
    fifo.popAll (out);
    EXPECT_TRUE (out.empty());
}

TEST (EventFifo, BatchesGoWhollyToRingOrOverflow)
{
    constexpr int capacity = 8;
    EventFifo fifo (capacity);
    std::vector<Event> out;

    fifo.pushBatch (std::vector<Event> {});
    fifo.popAll (out);
    EXPECT_TRUE (out.empty());
    EXPECT_FALSE (fifo.isOverflowPending());

    // 5 fit; the next 5 do not fit in the 3 free slots, so all 5 overflow
    // and so does every later record, batch or single, until the drain.
    std::vector<Event> first, second;
    for (int i = 0; i < 5; ++i)
    {
        first.push_back (record (0, i));
        second.push_back (record (0, 5 + i));
    }
    fifo.pushBatch (first);
    EXPECT_FALSE (fifo.isOverflowPending());
    fifo.pushBatch (second);
    EXPECT_TRUE (fifo.isOverflowPending());
    fifo.pushBatch (std::array<Event, 1> { record (0, 10) });
    fifo.push (record (0, 11));

    fifo.popAll (out);
    EXPECT_EQ (sequences (out), range (0, 12));

    // A batch larger than the whole ring always overflows.
    std::vector<Event> huge;
    for (int i = 0; i < capacity + 1; ++i)
        huge.push_back (record (0, i));
    fifo.pushBatch (huge);
    EXPECT_TRUE (fifo.isOverflowPending());
    out.clear();
    fifo.popAll (out);
    EXPECT_EQ (sequences (out), range (0, capacity + 1));
}

// Positions are 64-bit: the ring keeps working past 2^31 and 2^32 records.
TEST (LockFreeFifoIndex, PositionsPastThirtyTwoBits)
{
    for (const LockFreeFifoIndex::Position start :
         { LockFreeFifoIndex::Position (std::numeric_limits<std::int32_t>::max()) - 2,
           LockFreeFifoIndex::Position (std::numeric_limits<std::uint32_t>::max()) - 2 })
    {
        LockFreeFifoIndex index;
        index.reset (4, start);
        EXPECT_TRUE (index.isEmpty());
        for (int round = 0; round < 3; ++round)
        {
            const auto first = index.reserve (4);
            ASSERT_EQ (first, start + round * 4);
            EXPECT_EQ (index.reserve (1), -1) << "full";
            index.publish (first, 4);
            EXPECT_EQ (index.getNumReady(), 4);
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_FALSE (index.isEmpty());
                index.advanceRead();
            }
            EXPECT_TRUE (index.isEmpty());
        }
    }

    EventFifo fifo (3);
    std::vector<Event> out;
    for (int i = 0; i < 10; ++i)
    {
        fifo.push (record (0, i));
        fifo.popAll (out);
    }
    EXPECT_EQ (sequences (out), range (0, 10));
}

// A writer stopped between reserve and publish holds back only the records
// reserved after it; nobody waits for it, and they all come out once it publishes.
TEST (LockFreeFifoIndex, AWriterThatHasNotPublishedHoldsNobodyUp)
{
    LockFreeFifoIndex index;
    index.reset (8);
    const auto slow = index.reserve (1);
    const auto fast = index.reserve (2);
    index.publish (fast, 2);
    EXPECT_TRUE (index.isEmpty());
    EXPECT_EQ (index.getNumReady(), 0);
    // Nothing is ready, yet the ring is not drained: the overflow list, which
    // may hold the fast writer's later records, must wait.
    EXPECT_FALSE (index.isDrained());
    index.publish (slow, 1);
    EXPECT_EQ (index.getNumReady(), 3);
    for (int i = 0; i < 3; ++i)
        index.advanceRead();
    EXPECT_TRUE (index.isDrained());
}

// The consumer's own records (pushed inside its scope, as the block callback
// does for MIDI-learned controllers) bypass ring and overflow: they arrive even
// while both are full, after everything queued before, and allocate nothing.
TEST (EventFifo, ConsumerRecordsGoToItsOwnList)
{
    EventFifo fifo (4, 4, 3);
    for (int i = 0; i < 8; ++i)
        fifo.push (record (0, i)); // ring and overflow full
    std::vector<Event> out;
    out.reserve (64);
    {
        const EventFifo::ConsumerScope scope (fifo);
        testsupport::AllocationScope allocations;
        for (int i = 0; i < 4; ++i)
            fifo.push (record (1, 100 + i)); // the fourth does not fit
        fifo.pushBatch (std::array<Event, 1> { record (1, 104) });
        EXPECT_EQ (fifo.getDroppedCount(), 2u);
        fifo.popAll (out);
        EXPECT_EQ (allocations.count(), 0u);
    }
    EXPECT_EQ (sequences (out), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 100, 101, 102 }));

    // Outside the scope the same thread is an ordinary producer again.
    fifo.push (record (0, 8));
    out.clear();
    fifo.popAll (out);
    EXPECT_EQ (sequences (out), std::vector<int> { 8 });
}

// The consumer may change the records of its own list that no drain has
// taken yet; the ring's records, and the list seen from another thread, are
// out of its reach.
TEST (EventFifo, ConsumerChangesItsOwnUndrainedRecordsOnly)
{
    EventFifo fifo (8);
    fifo.push (record (0, 0).at (5));
    std::vector<Event> out;
    const EventFifo::ConsumerScope scope (fifo);
    fifo.push (record (1, 1).at (5));
    fifo.popAll (out);
    fifo.push (record (1, 2).at (5));
    fifo.push (record (1, 3).at (5));

    std::thread other ([&] { fifo.visitOwnRecords ([] (Event& e) { e.at (-1); }); });
    other.join();
    std::vector<int> visited;
    fifo.visitOwnRecords ([&] (Event& e) {
        visited.push_back (e.getIntegerValue());
        if (e.getIntegerValue() == 3)
            e.at (0);
    });
    EXPECT_EQ (visited, (std::vector<int> { 2, 3 }));

    fifo.popAll (out);
    ASSERT_EQ (sequences (out), (std::vector<int> { 0, 1, 2, 3 }));
    std::vector<int> offsets;
    for (const auto& e : out)
        offsets.push_back (e.getDelta());
    EXPECT_EQ (offsets, (std::vector<int> { 5, 5, 5, 0 }));
}

// Nothing grows: what fits nowhere is dropped and counted, and the consumer
// hears of the loss once the queue is empty again (so that the state can be
// sent anew). A limited drain leaves the rest queued, in order.
TEST (EventFifo, BoundedStoresDropAndCountWhatDoesNotFit)
{
    EventFifo fifo (4, 6);
    EXPECT_EQ (fifo.getOverflowCapacity(), 6u);
    for (int i = 0; i < 13; ++i)
        fifo.push (record (0, i));
    fifo.pushBatch (std::vector<Event> { record (0, 13), record (0, 14) });
    EXPECT_EQ (fifo.getDroppedCount(), 5u);

    std::vector<Event> out;
    EXPECT_EQ (fifo.popAll (out, 3), 3u);
    EXPECT_FALSE (fifo.takeRecordsLost()) << "records still queued";
    EXPECT_EQ (fifo.popAll (out, 5), 5u);
    EXPECT_TRUE (fifo.isOverflowPending());
    EXPECT_EQ (fifo.popAll (out), 2u);
    EXPECT_FALSE (fifo.isOverflowPending());
    EXPECT_EQ (sequences (out), range (0, 10));

    EXPECT_TRUE (fifo.takeRecordsLost());
    EXPECT_FALSE (fifo.takeRecordsLost()) << "told once";
}

// Four producers and one consumer that drains at random intervals, so that
// the ring overflows (again and again for the small ring). Every producer's
// records arrive in its own order, batches arrive whole, and every record
// either arrives or is counted as dropped.
TEST (EventFifo, FourProducersOneConsumerKeepEachProducersOrder)
{
    for (const std::uint32_t capacity : { 64u, 4096u })
    {
        SCOPED_TRACE (capacity);
        constexpr int producers = 4;
        constexpr int perProducer = 20000;
        constexpr int batchProducer = 3; // pushes batches of batchSize
        constexpr int batchSize = 5;
        EventFifo fifo (capacity);
        std::atomic<int> running { producers };

        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p)
            threads.emplace_back ([&, p] {
                if (p == batchProducer)
                {
                    std::array<Event, batchSize> batch;
                    for (int i = 0; i < perProducer; i += batchSize)
                    {
                        for (int k = 0; k < batchSize; ++k)
                            batch[(size_t) k] = record (p, i + k);
                        fifo.pushBatch (batch);
                    }
                }
                else
                {
                    for (int i = 0; i < perProducer; ++i)
                        fifo.push (record (p, i));
                }
                running.fetch_sub (1);
            });

        std::array<int, producers> next {};
        int received = 0;
        bool ordered = true;
        bool batchesWhole = true;
        bool sawOverflow = false;
        std::vector<Event> out;
        std::mt19937 random (1234);
        // The first drain waits until the ring has overflowed (80000 records
        // are pushed, far more than the ring holds).
        while (! fifo.isOverflowPending() && running.load() > 0)
            std::this_thread::yield();
        for (;;)
        {
            const bool done = running.load() == 0;
            sawOverflow = sawOverflow || fifo.isOverflowPending();
            out.clear();
            fifo.popAll (out);
            for (size_t i = 0; i < out.size(); ++i)
            {
                const int p = out[i].getData1();
                ASSERT_TRUE (p >= 0 && p < producers);
                // Each producer's records arrive in its order; dropped ones leave gaps.
                ordered = ordered && out[i].getIntegerValue() >= next[(size_t) p];
                next[(size_t) p] = out[i].getIntegerValue() + 1;
                if (p == batchProducer && out[i].getIntegerValue() % batchSize == 0)
                    for (int k = 1; k < batchSize; ++k)
                        batchesWhole = batchesWhole && i + (size_t) k < out.size()
                                       && out[i + (size_t) k].getData1() == p;
            }
            received += (int) out.size();
            if (done && out.empty())
                break;
            std::this_thread::sleep_for (std::chrono::microseconds (random() % 2000));
        }
        for (auto& t : threads)
            t.join();
        out.clear();
        fifo.popAll (out);

        EXPECT_TRUE (ordered);
        EXPECT_TRUE (batchesWhole);
        EXPECT_TRUE (out.empty());
        // The bounded stores may drop records; none is lost without being counted.
        EXPECT_EQ ((std::uint64_t) received + fifo.getDroppedCount(), (std::uint64_t) producers * perProducer);
        EXPECT_TRUE (sawOverflow);
    }
}

namespace
{
// Where the paused producer of the test below stands: 1 paused past its
// overflow check, 2 let go, 3 both of its records pushed.
std::atomic<int> pausedProducer { 0 };

struct FifoHooks
{
    FifoHooks (void (*afterCheck)(), void (*beforeTaken)())
    {
        EventFifo::afterOverflowCheck = afterCheck;
        EventFifo::beforeOverflowTaken = beforeTaken;
    }
    ~FifoHooks()
    {
        EventFifo::afterOverflowCheck = nullptr;
        EventFifo::beforeOverflowTaken = nullptr;
    }
};
} // namespace

// Producer 1 passes its overflow check, then producer 2 overflows the full
// ring. A drain reads the ring; before it takes the overflow list, producer 1
// goes on: its first record finds room in the emptied ring, its second goes
// behind the overflow. The drain must not take that second record ahead of
// the first.
TEST (EventFifo, ProducerPastItsOverflowCheckWhenAnotherOverflowsKeepsItsOrder)
{
    constexpr std::uint32_t capacity = 4;
    EventFifo fifo (capacity);
    for (int i = 0; i < (int) capacity; ++i)
        fifo.push (record (0, i));

    pausedProducer.store (0);
    const FifoHooks hooks (
        [] {
            int expected = 0;
            if (pausedProducer.compare_exchange_strong (expected, 1))
                while (pausedProducer.load() < 2)
                    std::this_thread::yield();
        },
        [] {
            int expected = 1;
            if (pausedProducer.compare_exchange_strong (expected, 2))
                while (pausedProducer.load() < 3)
                    std::this_thread::yield();
        });

    std::thread producer ([&] {
        fifo.push (record (1, 0));
        fifo.push (record (1, 1));
        pausedProducer.store (3);
    });
    while (pausedProducer.load() < 1)
        std::this_thread::yield();
    fifo.push (record (2, 0)); // the ring is full: the overflow begins
    ASSERT_TRUE (fifo.isOverflowPending());

    std::vector<Event> out;
    fifo.popAll (out);
    producer.join();
    fifo.popAll (out);
    fifo.popAll (out);

    std::vector<int> producerOne;
    for (const auto& e : out)
        if (e.getData1() == 1)
            producerOne.push_back (e.getIntegerValue());
    EXPECT_EQ (producerOne, range (0, 2));
    EXPECT_EQ (out.size(), (size_t) capacity + 3);
}
