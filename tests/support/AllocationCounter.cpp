#include "support/AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <pthread.h>

// Set by the build: 1 when the program's allocator is a sanitizer's.
#ifndef VELMORA_SANITIZER_ALLOCATOR
#error "VELMORA_SANITIZER_ALLOCATOR must be defined"
#endif

namespace
{
// Plain thread-locals of the executable: static TLS, so reading them never
// allocates, not even inside malloc.
thread_local std::size_t threadAllocations = 0;
thread_local bool realtimeThread = false;

std::atomic<std::size_t> realtimeAllocations { 0 };
std::atomic<std::size_t> realtimeMutexLocks { 0 };

void countAllocation() noexcept
{
    ++threadAllocations;
    if (realtimeThread)
        realtimeAllocations.fetch_add (1, std::memory_order_relaxed);
}

//==============================================================================
// pthread_mutex_lock: counted, then forwarded to the next definition (the
// sanitizer's interceptor or glibc's).

using MutexLock = int (*) (pthread_mutex_t*);
std::atomic<MutexLock> nextMutexLock { nullptr };

MutexLock findNextMutexLock() noexcept
{
    auto next = nextMutexLock.load (std::memory_order_acquire);
    if (next == nullptr)
    {
        next = reinterpret_cast<MutexLock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        nextMutexLock.store (next, std::memory_order_release);
    }
    return next;
}

// Resolved before main, while the program has one thread.
[[maybe_unused]] const MutexLock resolvedAtStart = findNextMutexLock();

} // namespace

namespace testsupport
{
std::size_t allocationCount() { return threadAllocations; }
std::size_t realtimeAllocationCount() { return realtimeAllocations.load(); }
std::size_t realtimeMutexLockCount() { return realtimeMutexLocks.load(); }

RealtimeScope::RealtimeScope() { realtimeThread = true; }
RealtimeScope::~RealtimeScope() { realtimeThread = false; }
} // namespace testsupport

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (realtimeThread)
        realtimeMutexLocks.fetch_add (1, std::memory_order_relaxed);
    return findNextMutexLock() (mutex);
}

// The allocator's entry points, counted and forwarded: to the sanitizer's
// interceptors when the sanitizer owns the allocator, else to glibc's
// allocator under its exported internal names. Every library's call reaches
// these (the executable's definitions come first), and every block stays in
// the allocator that made it.
extern "C"
{
#if VELMORA_SANITIZER_ALLOCATOR
void* __interceptor_malloc (std::size_t);
void* __interceptor_calloc (std::size_t, std::size_t);
void* __interceptor_realloc (void*, std::size_t);
void* __interceptor_memalign (std::size_t, std::size_t);
void* __interceptor_aligned_alloc (std::size_t, std::size_t);
int __interceptor_posix_memalign (void**, std::size_t, std::size_t);
void __interceptor_free (void*);
#define VELMORA_REAL(name) __interceptor_##name
#else
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
#define VELMORA_REAL(name) __libc_##name
#endif

void* malloc (std::size_t size) noexcept
{
    countAllocation();
    return VELMORA_REAL (malloc) (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    countAllocation();
    return VELMORA_REAL (calloc) (count, size);
}

void* realloc (void* block, std::size_t size) noexcept
{
    countAllocation();
    return VELMORA_REAL (realloc) (block, size);
}

void free (void* block) noexcept { VELMORA_REAL (free) (block); }

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    countAllocation();
    return VELMORA_REAL (memalign) (alignment, size);
}

#if VELMORA_SANITIZER_ALLOCATOR
void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    countAllocation();
    return __interceptor_aligned_alloc (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    countAllocation();
    return __interceptor_posix_memalign (result, alignment, size);
}
#else
void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    countAllocation();
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = __libc_memalign (alignment, size);
    if (block == nullptr)
        return ENOMEM;
    *result = block;
    return 0;
}
#endif
}

// operator new and delete through the counted malloc and free (the sanitizers'
// own operators would bypass them).
namespace
{
void* newBlock (std::size_t size)
{
    if (void* p = malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* newAlignedBlock (std::size_t size, std::align_val_t align)
{
    void* p = nullptr;
    auto a = static_cast<std::size_t> (align);
    if (a < sizeof (void*))
        a = sizeof (void*);
    if (posix_memalign (&p, a, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}
} // namespace

void* operator new (std::size_t size) { return newBlock (size); }
void* operator new[] (std::size_t size) { return newBlock (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return newBlock (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return newBlock (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return newAlignedBlock (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return newAlignedBlock (size, a); }
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, std::size_t) noexcept { free (p); }
void operator delete[] (void* p, std::size_t) noexcept { free (p); }
void operator delete (void* p, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { free (p); }
