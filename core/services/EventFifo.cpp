#include "core/services/EventFifo.h"

#include <algorithm>

void LockFreeFifoIndex::reset (Position newCapacity, Position start)
{
    capacity = newCapacity;
    marks = std::make_unique<std::atomic<Position>[]> ((std::size_t) newCapacity);
    // No position before start counts as published: a mark equal to p + 1 for
    // an unused p < start would fool isPublished, so every mark starts below.
    for (Position i = 0; i < newCapacity; ++i)
        marks[(std::size_t) i].store (std::numeric_limits<Position>::min(), std::memory_order_relaxed);
    read.store (start);
    reserved.store (start);
}

LockFreeFifoIndex::Position LockFreeFifoIndex::reserve (Position n)
{
    Position r = reserved.load (std::memory_order_relaxed);
    for (;;)
    {
        if (n > capacity || r + n > read.load (std::memory_order_acquire) + capacity)
            return -1;
        if (reserved.compare_exchange_weak (r, r + n, std::memory_order_acq_rel, std::memory_order_relaxed))
            return r;
    }
}

void LockFreeFifoIndex::publish (Position first, Position n)
{
    for (Position p = first + n - 1; p >= first; --p)
        mark (p).store (p + 1, std::memory_order_release);
}

bool LockFreeFifoIndex::isPublished (Position p) const
{
    return mark (p).load (std::memory_order_acquire) == p + 1;
}

LockFreeFifoIndex::Position LockFreeFifoIndex::getNumReady() const
{
    const Position first = read.load (std::memory_order_relaxed);
    Position p = first;
    while (p - first < capacity && isPublished (p))
        ++p;
    return p - first;
}

//==============================================================================

EventFifo::EventFifo (std::uint32_t capacity, std::uint32_t overflowCapacity, std::uint32_t consumerCapacity)
    : ringSize (capacity),
      ring (capacity, Event (0)),
      overflow (overflowCapacity > 0 ? overflowCapacity : 2 * (std::size_t) capacity, Event (0)),
      consumerRecords (consumerCapacity, Event (0))
{
    index.reset (capacity);
}

void EventFifo::push (const Event& record)
{
    if (isConsumerThread())
    {
        pushToConsumer (record);
        return;
    }

    if (overflowPending.load() != 1)
    {
        if (afterOverflowCheck != nullptr)
            afterOverflowCheck();
        const Position position = index.reserve (1);
        if (position >= 0)
        {
            slot (position) = record;
            index.publish (position, 1);
            return;
        }
    }

    lockOverflow();
    if (overflowCount == overflow.size())
    {
        unlockOverflow();
        drop (1);
        return;
    }
    overflow[overflowCount++] = record;
    overflowPending.store (1);
    unlockOverflow();
}

void EventFifo::pushToConsumer (const Event& record)
{
    if (consumerCount == consumerRecords.size())
    {
        drop (1);
        return;
    }
    consumerRecords[consumerCount++] = record;
}

void EventFifo::drop (std::size_t count)
{
    dropped.fetch_add (count);
    lossPending.store (1);
}

std::size_t EventFifo::popAll (std::vector<Event>& out, std::size_t maxRecords)
{
    const bool overflowSeen = overflowPending.load() == 1;
    std::size_t moved = 0;

    while (moved < maxRecords && ! index.isEmpty())
    {
        Event& record = slot (index.getReadPosition());
        out.push_back (record);
        record = Event (0);
        index.advanceRead();
        ++moved;
    }

    // The overflow list comes after the whole ring, so only a drain that
    // emptied the ring takes it: every reserved position read, not only the
    // published ones (a producer preempted before publishing may hold back
    // another producer's earlier records, whose later ones are in the list);
    // a producer holding the lock defers it. The ring is found drained under
    // the lock: a producer that passed its overflow check before the overflow
    // began may still reserve a ring position and then append its next record
    // to the list; holding the lock, that next record cannot reach the list
    // until the drain is over, so the list taken never runs ahead of the ring.
    if (beforeOverflowTaken != nullptr)
        beforeOverflowTaken();
    if (overflowSeen && moved < maxRecords && tryLockOverflow())
    {
        if (index.isDrained())
        {
            const std::size_t n = std::min (overflowCount - overflowRead, maxRecords - moved);
            out.insert (out.end(), overflow.begin() + (std::ptrdiff_t) overflowRead,
                        overflow.begin() + (std::ptrdiff_t) (overflowRead + n));
            overflowRead += n;
            moved += n;
            if (overflowRead == overflowCount)
            {
                overflowRead = overflowCount = 0;
                overflowPending.store (0);
            }
        }
        unlockOverflow();
    }

    if (consumerRead < consumerCount && moved < maxRecords)
    {
        const std::size_t n = std::min (consumerCount - consumerRead, maxRecords - moved);
        out.insert (out.end(), consumerRecords.begin() + (std::ptrdiff_t) consumerRead,
                    consumerRecords.begin() + (std::ptrdiff_t) (consumerRead + n));
        consumerRead += n;
        moved += n;
    }
    if (consumerRead == consumerCount)
        consumerRead = consumerCount = 0;

    return moved;
}

bool EventFifo::takeRecordsLost()
{
    if (lossPending.load() == 0 || ! index.isDrained() || overflowPending.load() != 0 || consumerCount != 0)
        return false;
    return lossPending.exchange (0) != 0;
}

EventFifo::ConsumerScope::ConsumerScope (EventFifo& f) : fifo (f)
{
    fifo.consumer.store (std::this_thread::get_id(), std::memory_order_relaxed);
}

EventFifo::ConsumerScope::~ConsumerScope()
{
    fifo.consumer.store (std::thread::id(), std::memory_order_relaxed);
}

bool EventFifo::tryLockOverflow()
{
    int expected = 0;
    return overflowLock.compare_exchange_strong (expected, 1, std::memory_order_acquire);
}

void EventFifo::lockOverflow()
{
    for (int i = 0; i < 21; ++i)
        if (tryLockOverflow())
            return;

    for (;;)
    {
        std::this_thread::yield();
        if (tryLockOverflow())
            return;
    }
}
