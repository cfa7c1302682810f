#pragma once

#include "voice/Event.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

// Position counters of a multi-producer, single-consumer ring. Positions only
// grow (64-bit, so they never wrap in practice); the slot of position p is
// p modulo the capacity. A writer reserves a run of positions, fills their
// slots and publishes them; each slot carries its own publication mark, so a
// writer never waits for another one, and the reader takes records in position
// order up to the first slot that is not published yet (a writer preempted
// between reserve and publish only holds back the records after its own).
class LockFreeFifoIndex
{
public:
    using Position = std::int64_t;

    // Capacity, read and reserve positions to start, no slot published.
    // Allocates the publication marks: call it before any writer or reader runs.
    void reset (Position capacity, Position start = 0);

    // Reserves n consecutive positions and returns the first, or -1 when they
    // do not fit. Lock-free: it retries only when another writer moved first.
    Position reserve (Position n);

    // Publishes the n positions from first, the last one first, so that a
    // reader that sees the first published sees the whole run. Never waits.
    void publish (Position first, Position n);

    // True when the record at the read position is published.
    bool isEmpty() const { return ! isPublished (read.load (std::memory_order_relaxed)); }
    // True when every reserved position has been read: no writer still holds
    // a run it has not published, and nothing published waits behind one.
    bool isDrained() const
    {
        return reserved.load (std::memory_order_acquire) == read.load (std::memory_order_relaxed);
    }
    Position getReadPosition() const { return read.load (std::memory_order_relaxed); }
    // Reader only: frees the slot at the read position for writers.
    void advanceRead() { read.fetch_add (1, std::memory_order_release); }
    // Published records from the read position up to the first unpublished one.
    Position getNumReady() const;

private:
    bool isPublished (Position p) const;
    std::atomic<Position>& mark (Position p) const { return marks[(std::size_t) ((std::uint64_t) p % (std::uint64_t) capacity)]; }

    Position capacity = 0;
    std::atomic<Position> read { 0 };
    std::atomic<Position> reserved { 0 };
    // Slot i holds p + 1 once the record of position p (p modulo capacity = i) is complete.
    std::unique_ptr<std::atomic<Position>[]> marks;
};

// Carries engine events from any thread to the audio thread.
//
// Three stores, all allocated at construction, so that nothing here allocates
// afterwards:
// - a lock-free ring for the other threads;
// - an overflow list of fixed capacity, guarded by a spin lock, that takes what
//   the ring cannot. Once one record has gone there, every later record goes
//   there too until a drain has taken the list, so records pushed by one thread
//   come out in the order that thread pushed them. A batch is never split;
// - the consumer's own list: records that the consumer thread pushes while it
//   is inside a ConsumerScope (the block callback's MIDI-learned controllers and
//   note-ons) go straight there, without touching the ring or the lock.
// What fits nowhere is dropped and counted, never allocated; the consumer
// learns of it through takeRecordsLost once the queue has been emptied.
//
// Producers: any thread (push, pushBatch). Consumer: one thread at a time
// (popAll, ConsumerScope), the audio thread. The consumer never waits: it
// takes the overflow list only when the lock is free.
class EventFifo
{
public:
    static constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

    // Overflow capacity defaults to twice the ring, the consumer's own list to 1024.
    explicit EventFifo (std::uint32_t capacity, std::uint32_t overflowCapacity = 0,
                        std::uint32_t consumerCapacity = 1024);

    void push (const Event& record);

    // Pushes source[0 .. source.size() - 1] as one unit: all into the ring,
    // all into the overflow list, or (when neither has room) all dropped.
    template <typename Source>
    void pushBatch (const Source& source);

    // Consumer: appends up to maxRecords ready records to out: the ring's
    // first; then, when an overflow was pending as the drain began and the ring
    // is empty, the overflow list's (when its lock is free, else at the next
    // drain); then the consumer's own. Records that do not fit stay queued.
    // Returns the number appended.
    std::size_t popAll (std::vector<Event>& out, std::size_t maxRecords = unlimited);

    // Consumer, inside its scope: calls visit (Event&) on each record that this
    // thread pushed into its own list and no drain has taken yet, oldest first;
    // visit may change the record in place (its sample offset, say). On any
    // other thread it visits nothing.
    template <typename Visit>
    void visitOwnRecords (Visit visit);

    // Marks the calling thread as the consumer while the scope lives: its pushes
    // go to the consumer's own list. Scopes do not nest and exist on one thread at a time.
    class ConsumerScope
    {
    public:
        explicit ConsumerScope (EventFifo& fifo);
        ~ConsumerScope();
        ConsumerScope (const ConsumerScope&) = delete;
        ConsumerScope& operator= (const ConsumerScope&) = delete;

    private:
        EventFifo& fifo;
    };

    // True from the first overflow until the drain that takes the whole overflow list.
    bool isOverflowPending() const { return overflowPending.load() != 0; }

    // Records the overflow list can hold.
    std::size_t getOverflowCapacity() const { return overflow.size(); }

    // Records dropped since construction.
    std::uint64_t getDroppedCount() const { return dropped.load(); }

    // Test hooks (null in use): a test makes another thread act at these
    // points. afterOverflowCheck runs in push once a producer found no
    // overflow pending and before it reserves a ring position;
    // beforeOverflowTaken runs in popAll, after the ring was read, before the
    // drain tries the overflow list.
    static inline void (*afterOverflowCheck)() = nullptr;
    static inline void (*beforeOverflowTaken)() = nullptr;

    // Consumer: true once after records were dropped and a drain has since
    // emptied every store, so that the state they carried can be sent again.
    bool takeRecordsLost();

private:
    using Position = LockFreeFifoIndex::Position;

    Event& slot (Position position) { return ring[(std::size_t) ((std::uint64_t) position % ringSize)]; }
    bool isConsumerThread() const { return consumer.load (std::memory_order_relaxed) == std::this_thread::get_id(); }
    void pushToConsumer (const Event& record);
    void lockOverflow();
    bool tryLockOverflow();
    void unlockOverflow() { overflowLock.store (0, std::memory_order_release); }
    void drop (std::size_t count);

    LockFreeFifoIndex index;
    const std::uint32_t ringSize;
    std::vector<Event> ring;

    // Overflow records [overflowRead, overflowCount) are queued; guarded by the lock.
    std::vector<Event> overflow;
    std::size_t overflowCount = 0, overflowRead = 0;
    std::atomic<int> overflowLock { 0 };
    std::atomic<int> overflowPending { 0 };

    // The consumer's own list, touched only by the consumer thread.
    std::vector<Event> consumerRecords;
    std::size_t consumerCount = 0, consumerRead = 0;
    std::atomic<std::thread::id> consumer {};

    std::atomic<std::uint64_t> dropped { 0 };
    std::atomic<int> lossPending { 0 };
};

template <typename Visit>
void EventFifo::visitOwnRecords (Visit visit)
{
    if (! isConsumerThread())
        return;
    for (std::size_t i = consumerRead; i < consumerCount; ++i)
        visit (consumerRecords[i]);
}

template <typename Source>
void EventFifo::pushBatch (const Source& source)
{
    const auto count = (std::size_t) source.size();
    if (count == 0)
        return;

    if (isConsumerThread())
    {
        for (std::size_t i = 0; i < count; ++i)
            pushToConsumer (source[i]);
        return;
    }

    if (overflowPending.load() != 1)
    {
        const Position first = index.reserve ((Position) count);
        if (first >= 0)
        {
            for (std::size_t i = 0; i < count; ++i)
                slot (first + (Position) i) = source[i];
            index.publish (first, (Position) count);
            return;
        }
    }

    lockOverflow();
    if (overflowCount + count > overflow.size())
    {
        unlockOverflow();
        drop (count);
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        overflow[overflowCount++] = source[i];
    overflowPending.store (1);
    unlockOverflow();
}
