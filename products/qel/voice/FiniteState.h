#pragma once

#include <cstring>

// Recovery of recursive module state from a non-finite value (NaN or
// infinity). One bad input sample would otherwise stay in a filter's or a
// delay line's state and keep the output NaN for good. Modules check their
// state once per sub-block and clear it when it is not finite; buffers
// written sample by sample watch what goes in and are cleared at the next
// sub-block start.
//
// The tests rely on IEEE arithmetic: x * 0 is 0 for every finite x and NaN
// for NaN and infinity, so a sum of such products is 0 exactly when every
// value was finite (no overflow as with a plain sum of the values).

#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "The recovery from NaN needs IEEE arithmetic: build without -ffinite-math-only (or -ffast-math)"
#endif

namespace finitestate
{
// True when every value is finite.
template <typename... Values>
inline bool allFinite (Values... values)
{
    return ((values * 0.0f) + ... + 0.0f) == 0.0f;
}

// Zeroes every value when any of them is not finite; true when it did.
template <typename... Values>
inline bool clearIfNotFinite (Values&... state)
{
    if (allFinite (state...))
        return false;
    ((state = 0.0f), ...);
    return true;
}

// Sets every sample of the buffer that is not finite to 0 and keeps the others.
inline void zeroNonFinite (float* buffer, int n)
{
    for (int i = 0; i < n; ++i)
        if (! allFinite (buffer[i]))
            buffer[i] = 0.0f;
}

// Watches the samples written into a buffer: one multiply-add per sample,
// and at the next sub-block start takeNotFinite() tells whether any written
// sample was not finite since the last call.
class WriteWatch
{
public:
    void see (float v) { probe += v * 0.0f; }
    // Every sample of a run of n at once, the same as seeing each in turn:
    // each term is +-0 or NaN, so the order of the sums does not matter, and
    // eight partial sums let the compiler vectorise the loop.
    void seeAll (const float* v, int n)
    {
        float partial[8] = {};
        int i = 0;
        for (; i + 8 <= n; i += 8)
            for (int k = 0; k < 8; ++k)
                partial[k] += v[i + k] * 0.0f;
        float sum = 0.0f;
        for (float p : partial)
            sum += p;
        for (; i < n; ++i)
            sum += v[i] * 0.0f;
        probe += sum;
    }
    // Copies n samples to dst (not overlapping v) and sees each of them, in
    // one pass: four partial sums per vector, two vectors per round.
    void copyAndSeeAll (float* dst, const float* v, int n)
    {
        using Float4 = float __attribute__ ((vector_size (16)));
        Float4 p0 = {}, p1 = {};
        int i = 0;
        for (; i + 8 <= n; i += 8)
        {
            Float4 a, b;
            std::memcpy (&a, v + i, sizeof a);
            std::memcpy (&b, v + i + 4, sizeof b);
            std::memcpy (dst + i, &a, sizeof a);
            std::memcpy (dst + i + 4, &b, sizeof b);
            p0 += a * 0.0f;
            p1 += b * 0.0f;
        }
        const Float4 p = p0 + p1;
        float sum = (p[0] + p[1]) + (p[2] + p[3]);
        for (; i < n; ++i)
        {
            dst[i] = v[i];
            sum += v[i] * 0.0f;
        }
        probe += sum;
    }
    bool takeNotFinite()
    {
        const bool bad = ! (probe == 0.0f);
        probe = 0.0f;
        return bad;
    }

private:
    float probe = 0.0f;
};
} // namespace finitestate
