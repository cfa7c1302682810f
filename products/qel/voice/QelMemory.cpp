/*
 * Implements the aligned allocation and the float fill. The fill uses 4-float SSE stores when the
 * target is 16-byte aligned and plain stores otherwise.
 */
#include "voice/QelMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define QEL_HAVE_SSE 1
#endif

void* __qel_malloc (std::size_t size, const char* /*file*/, int /*line*/)
{
    void* p = nullptr;
    // A zero size is rounded up to 16 bytes, so success always yields a real block.
    if (posix_memalign (&p, 16, size == 0 ? 16 : size) != 0)
        return nullptr;
    return p;
}

void __qel_free (void* p)
{
    std::free (p);
}

bool _isAligned (const void* p, std::size_t alignment)
{
    return (reinterpret_cast<std::uintptr_t> (p) & (alignment - 1)) == 0;
}

void __qel_memfillfloat (float* dst, float value, int count)
{
    if (count <= 0)
        return;

#if QEL_HAVE_SSE
    if (_isAligned (dst, 16))
    {
        const __m128 v = _mm_set1_ps (value);
        for (; count >= 64; count -= 64, dst += 64)
            for (int k = 0; k < 64; k += 4)
                _mm_store_ps (dst + k, v);
        for (; count >= 16; count -= 16, dst += 16)
            for (int k = 0; k < 16; k += 4)
                _mm_store_ps (dst + k, v);
    }
#endif

    // After the vector path fewer than 16 floats remain, so only the last loop runs. An unaligned
    // target is filled wholly here, for example 100 floats as 64, then 2 × 16, then 4.
    for (; count >= 64; count -= 64, dst += 64)
        for (int k = 0; k < 64; ++k)
            dst[k] = value;
    for (; count >= 16; count -= 16, dst += 16)
        for (int k = 0; k < 16; ++k)
            dst[k] = value;
    for (; count > 0; --count)
        *dst++ = value;
}
