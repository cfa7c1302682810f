#pragma once

#include "voice/Event.h"

#include <atomic>
#include <cstdint>
#include <vector>

// Position counters of a multi-producer, single-consumer ring. Positions only
// grow (64-bit, so they never wrap in practice); the slot of position p is
// p modulo the capacity. Writers reserve runs of positions and commit them in
// reservation order, so the committed position always ends a gap-free run of
// complete records.
class LockFreeFifoIndex
{
public:
    using Position = std::int64_t;

    // Capacity, read and reserve positions to start, committed position to start - 1.
    void reset (Position capacity, Position start = 0);

    // Reserves n consecutive positions and returns the first, or -1 when they do not fit.
    Position reserve (Position n);

    // Publishes the n positions from first, once every earlier reservation is published.
    void commit (Position first, Position n);

    bool isEmpty() const { return committed.load() < read.load(); }
    Position getReadPosition() const { return read.load(); }
    void advanceRead() { read.fetch_add (1); }
    Position getNumReady() const { return committed.load() + 1 - read.load(); }

private:
    Position capacity = 0;
    std::atomic<Position> read { 0 };
    std::atomic<Position> committed { -1 };
    std::atomic<Position> reserved { 0 };
};

// Carries engine events from any thread to the audio thread.
//
// A lock-free ring takes records while it has room. When it is full, records go
// to an overflow list under a spin lock, and so does every later record until a
// drain that saw the overflow when it started has taken the list, so records
// pushed by one thread come out in the order that thread pushed them. A batch
// is never split between ring and overflow.
//
// Producers: any thread (push, pushBatch). Consumer: the audio thread only (popAll).
// The ring path neither allocates nor blocks.
class EventFifo
{
public:
    explicit EventFifo (std::uint32_t capacity);

    void push (const Event& record);

    // Pushes source[0 .. source.size() - 1] as one unit: all into the ring or all
    // into the overflow list.
    template <typename Source>
    void pushBatch (const Source& source);

    // Appends every ready record to out: the ring's first, then, when an overflow
    // was pending as the drain began, the overflow list's.
    void popAll (std::vector<Event>& out);

    // True from the first overflow until the drain that takes the overflow list.
    bool isOverflowPending() const { return overflowPending.load() != 0; }

    // Records the overflow list can hold without allocating.
    std::size_t getOverflowCapacity() const { return overflow.capacity(); }

private:
    using Position = LockFreeFifoIndex::Position;

    Event& slot (Position position) { return ring[(std::size_t) ((std::uint64_t) position % ringSize)]; }
    void lockOverflow();
    void unlockOverflow() { overflowLock.store (0); }
    void markOverflowPending();

    LockFreeFifoIndex index;
    const std::uint32_t ringSize;
    std::vector<Event> ring;
    std::vector<Event> overflow;
    std::atomic<int> overflowLock { 0 };
    std::atomic<int> overflowPending { 0 };
};

template <typename Source>
void EventFifo::pushBatch (const Source& source)
{
    const auto count = (Position) source.size();
    if (count == 0)
        return;

    if (overflowPending.load() != 1)
    {
        const Position first = index.reserve (count);
        if (first >= 0)
        {
            for (Position i = 0; i < count; ++i)
                slot (first + i) = source[(std::size_t) i];
            index.commit (first, count);
            return;
        }
    }

    lockOverflow();
    for (Position i = 0; i < count; ++i)
        overflow.push_back (source[(std::size_t) i]);
    markOverflowPending();
    unlockOverflow();
}
