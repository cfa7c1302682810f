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

void __qel_memcpy (void* dst, const void* src, std::size_t bytes)
{
    auto* d = static_cast<unsigned char*> (dst);
    auto* s = static_cast<const unsigned char*> (src);

#if QEL_HAVE_SSE
    const auto distance = d > s ? (std::size_t) (d - s) : (std::size_t) (s - d);
    if (_isAligned (d, 16) && distance > 64)
    {
        for (; bytes >= 64; bytes -= 64, d += 64, s += 64)
        {
            const __m128i a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s));
            const __m128i b = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + 16));
            const __m128i c = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + 32));
            const __m128i e = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + 48));
            _mm_store_si128 (reinterpret_cast<__m128i*> (d), a);
            _mm_store_si128 (reinterpret_cast<__m128i*> (d + 16), b);
            _mm_store_si128 (reinterpret_cast<__m128i*> (d + 32), c);
            _mm_store_si128 (reinterpret_cast<__m128i*> (d + 48), e);
        }
        for (; bytes >= 16; bytes -= 16, d += 16, s += 16)
            _mm_store_si128 (reinterpret_cast<__m128i*> (d), _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s)));
    }
#endif

    for (; bytes >= 64; bytes -= 64, d += 64, s += 64)
        std::memcpy (d, s, 64);
    for (; bytes >= 16; bytes -= 16, d += 16, s += 16)
        std::memcpy (d, s, 16);
    for (; bytes >= 4; bytes -= 4, d += 4, s += 4)
        std::memcpy (d, s, 4);
    for (; bytes > 0; --bytes)
        *d++ = *s++;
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

    for (; count >= 64; count -= 64, dst += 64)
        for (int k = 0; k < 64; ++k)
            dst[k] = value;
    for (; count >= 16; count -= 16, dst += 16)
        for (int k = 0; k < 16; ++k)
            dst[k] = value;
    for (; count > 0; --count)
        *dst++ = value;
}
