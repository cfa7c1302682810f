#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

// A step table that other threads replace as a whole while the audio thread
// reads it. Writers copy a complete table into a free slot and publish the
// slot index; the reader (the audio thread, and only it) picks the newest
// published slot up when it asks for the table. The reader never sees a
// partly written table, never waits and never allocates. Several writers may
// publish at the same time (message thread, host threads, the audio thread
// itself when a MIDI note selects a pattern).
//
// Publications are ordered by stamps from one counter shared by every table:
// a writer takes its stamp when it decides what the table must hold, and a
// publication older than one already published is dropped. So a writer that
// copied its values earlier but publishes later never replaces a newer table.
// A publication without a stamp takes a new one and wins.
inline std::uint64_t nextSequenceTableStamp()
{
    static std::atomic<std::uint64_t> counter { 0 };
    return counter.fetch_add(1) + 1;
}

template <typename T, std::size_t N>
class SequenceTable
{
public:
    static constexpr std::size_t size = N;

    explicit SequenceTable(T initial = T())
    {
        for (auto& slot : slots)
            slot.fill(initial);
        for (auto& o : owners)
            o.store(free, std::memory_order_relaxed);
        owners[0].store(reading, std::memory_order_relaxed);
    }

    SequenceTable(const SequenceTable&) = delete;
    SequenceTable& operator=(const SequenceTable&) = delete;

    // Any thread: replaces the table with values[0..N-1], unless a table with
    // a later stamp was published already.
    void publish(const T* values, std::uint64_t stamp)
    {
        const int slot = acquireFreeSlot();
        for (std::size_t i = 0; i < N; ++i)
            slots[(std::size_t) slot][i] = values[i];
        owners[(std::size_t) slot].store(published, std::memory_order_relaxed);
        std::uint64_t seen = pending.load(std::memory_order_relaxed);
        for (;;)
        {
            if (stampOf(seen) > stamp) // a newer table is in: this one is dropped
            {
                owners[(std::size_t) slot].store(free, std::memory_order_release);
                return;
            }
            if (pending.compare_exchange_weak(seen, pack(stamp, slot), std::memory_order_acq_rel))
                break;
        }
        if (slotOf(seen) >= 0) // never taken by the reader: hand the slot back
            owners[(std::size_t) slotOf(seen)].store(free, std::memory_order_release);
    }

    void publish(const T* values) { publish(values, nextSequenceTableStamp()); }
    void publish(const std::array<T, N>& values) { publish(values.data()); }
    void publish(const std::array<T, N>& values, std::uint64_t stamp) { publish(values.data(), stamp); }

    // Reader only (the audio thread): the newest whole table.
    const std::array<T, N>& current()
    {
        std::uint64_t seen = pending.load(std::memory_order_acquire);
        while (slotOf(seen) >= 0)
        {
            // The stamp stays, so that older tables published later are dropped.
            if (pending.compare_exchange_weak(seen, pack(stampOf(seen), -1), std::memory_order_acq_rel))
            {
                const int next = slotOf(seen);
                owners[(std::size_t) front].store(free, std::memory_order_release);
                owners[(std::size_t) next].store(reading, std::memory_order_relaxed);
                front = next;
                break;
            }
        }
        return slots[(std::size_t) front];
    }

private:
    enum : int { free = 0, writing = 1, published = 2, reading = 3 };

    // One slot is read, one may wait for the reader; the rest serve writers,
    // so three writers can copy at the same time without waiting.
    static constexpr int slotCount = 5;

    // The newest stamp in the high bits, the slot waiting for the reader plus
    // one in the low byte (0: none).
    static std::uint64_t pack(std::uint64_t stamp, int slot) { return (stamp << 8) | (std::uint64_t) (slot + 1); }
    static std::uint64_t stampOf(std::uint64_t p) { return p >> 8; }
    static int slotOf(std::uint64_t p) { return (int) (p & 0xff) - 1; }

    int acquireFreeSlot()
    {
        for (;;)
        {
            for (int i = 0; i < slotCount; ++i)
            {
                int expected = free;
                if (owners[(std::size_t) i].compare_exchange_strong(expected, writing, std::memory_order_acquire))
                    return i;
            }
            std::this_thread::yield(); // more concurrent writers than slots: wait for one to finish
        }
    }

    std::array<std::array<T, N>, slotCount> slots {};
    std::array<std::atomic<int>, slotCount> owners;
    std::atomic<std::uint64_t> pending { 0 };
    int front = 0; // touched by the reader only
};
