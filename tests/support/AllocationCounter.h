#pragma once

#include <cstddef>

// Counts heap allocations and mutex acquisitions of the test executable that
// links this file.
//
// Allocations: every call of malloc, calloc, realloc, posix_memalign,
// aligned_alloc and memalign (and so of operator new, JUCE's HeapBlock and the
// engine's aligned allocator), from any library: the executable defines these
// entry points, counts, and forwards to the allocator in use (glibc's, or the
// interceptors of AddressSanitizer or ThreadSanitizer in sanitizer builds).
//
// Mutex acquisitions: every pthread_mutex_lock call that reaches the dynamic
// symbol (std::mutex, JUCE's CriticalSection, the sanitizers' interceptors),
// forwarded to the next definition.
namespace testsupport
{
// Allocations made by the calling thread since it started.
std::size_t allocationCount();

// Counts the calling thread's allocations between construction and count().
class AllocationScope
{
public:
    AllocationScope() : start (allocationCount()) {}
    std::size_t count() const { return allocationCount() - start; }

private:
    std::size_t start;
};

// Allocations and pthread_mutex_lock calls made on any thread while that
// thread was inside a RealtimeScope, since the program started.
std::size_t realtimeAllocationCount();
std::size_t realtimeMutexLockCount();

// Marks the calling thread as real-time for the scope's lifetime (a host's
// audio thread around processBlock, for instance).
class RealtimeScope
{
public:
    RealtimeScope();
    ~RealtimeScope();
    RealtimeScope (const RealtimeScope&) = delete;
    RealtimeScope& operator= (const RealtimeScope&) = delete;
};
} // namespace testsupport
