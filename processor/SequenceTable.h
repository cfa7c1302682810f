#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <thread>

// A step table that other threads replace as a whole while the audio thread
// reads it. Writers copy a complete table into a free slot and publish the
// slot index; the reader (the audio thread, and only it) picks the newest
// published slot up when it asks for the table. The reader never sees a
// partly written table, never waits and never allocates. Several writers may
// publish at the same time (message thread, host threads, the audio thread
// itself when a MIDI note selects a pattern); the last publication wins.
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

    // Any thread: replaces the table with values[0..N-1].
    void publish(const T* values)
    {
        const int slot = acquireFreeSlot();
        for (std::size_t i = 0; i < N; ++i)
            slots[(std::size_t) slot][i] = values[i];
        owners[(std::size_t) slot].store(published, std::memory_order_relaxed);
        const int replaced = pending.exchange(slot, std::memory_order_acq_rel);
        if (replaced >= 0) // never taken by the reader: hand the slot back
            owners[(std::size_t) replaced].store(free, std::memory_order_release);
    }

    void publish(const std::array<T, N>& values) { publish(values.data()); }

    // Reader only (the audio thread): the newest whole table.
    const std::array<T, N>& current()
    {
        if (pending.load(std::memory_order_acquire) >= 0)
        {
            const int next = pending.exchange(-1, std::memory_order_acq_rel);
            if (next >= 0)
            {
                owners[(std::size_t) front].store(free, std::memory_order_release);
                owners[(std::size_t) next].store(reading, std::memory_order_relaxed);
                front = next;
            }
        }
        return slots[(std::size_t) front];
    }

private:
    enum : int { free = 0, writing = 1, published = 2, reading = 3 };

    // One slot is read, one may wait for the reader; the rest serve writers,
    // so three writers can copy at the same time without waiting.
    static constexpr int slotCount = 5;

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
    std::atomic<int> pending { -1 };
    int front = 0; // touched by the reader only
};
