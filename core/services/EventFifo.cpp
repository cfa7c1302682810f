#include "core/services/EventFifo.h"

#include <thread>

void LockFreeFifoIndex::reset (Position newCapacity, Position start)
{
    capacity = newCapacity;
    read.store (start);
    reserved.store (start);
    committed.store (start - 1);
}

LockFreeFifoIndex::Position LockFreeFifoIndex::reserve (Position n)
{
    for (;;)
    {
        Position r = reserved.load();
        if (r + n > read.load() + capacity)
            return -1;
        if (reserved.compare_exchange_weak (r, r + n))
            return r;
    }
}

void LockFreeFifoIndex::commit (Position first, Position n)
{
    // Waits for every earlier writer to commit; they hold only a few instructions.
    for (;;)
    {
        Position expected = first - 1;
        if (committed.compare_exchange_weak (expected, first + n - 1))
            return;
    }
}

EventFifo::EventFifo (std::uint32_t capacity)
    : ringSize (capacity), ring (capacity, Event (0))
{
    overflow.reserve (64);
    index.reset (capacity);
}

void EventFifo::push (const Event& record)
{
    if (overflowPending.load() != 1)
    {
        const Position position = index.reserve (1);
        if (position >= 0)
        {
            slot (position) = record;
            index.commit (position, 1);
            return;
        }
    }

    lockOverflow();
    overflow.push_back (record);
    markOverflowPending();
    unlockOverflow();
}

void EventFifo::popAll (std::vector<Event>& out)
{
    const bool takeOverflow = overflowPending.load() == 1;
    if (takeOverflow)
        lockOverflow();

    while (! index.isEmpty())
    {
        Event& record = slot (index.getReadPosition());
        out.push_back (record);
        record = Event (0);
        index.advanceRead();
    }

    if (takeOverflow)
    {
        out.insert (out.end(), overflow.begin(), overflow.end());
        overflow.clear(); // keeps its storage
        overflowPending.store (0);
        unlockOverflow();
    }
}

void EventFifo::lockOverflow()
{
    int expected = 0;
    if (overflowLock.compare_exchange_strong (expected, 1))
        return;

    for (int i = 0; i < 20; ++i)
    {
        expected = 0;
        if (overflowLock.compare_exchange_strong (expected, 1))
            return;
    }

    for (;;)
    {
        std::this_thread::yield();
        expected = 0;
        if (overflowLock.compare_exchange_strong (expected, 1))
            return;
    }
}

void EventFifo::markOverflowPending()
{
    int expected = 0;
    overflowPending.compare_exchange_strong (expected, 1);
}
