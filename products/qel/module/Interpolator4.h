#pragma once

#include <cstdint>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// Reads a float buffer at a fractional position with a 4-point, third-order
// Hermite polynomial, for one channel or a stereo pair, with or without
// wrapping at the buffer's end. The buffers belong to the owner; this only
// reads them. Positions must be finite and not negative; a buffer read with
// wrapping holds at least 2 samples.
class Interpolator4
{
public:
    using Float4 = float __attribute__ ((vector_size (16)));
    using Int4 = std::int32_t __attribute__ ((vector_size (16)));

    Interpolator4() = default;

    void setBuffers (int length, float* left, float* right)
    {
        this->length = length;
        fastPathBound = length - 2;
        leftBuffer = left;
        rightBuffer = right;
    }

    float readMonoNoWrap (float x) const { return read<false> (leftBuffer, x); }
    float readMonoWrap (float x) const { return read<true> (leftBuffer, x); }

    void readStereoNoWrap (float x, float& left, float& right) const
    {
        left = read<false> (leftBuffer, x);
        right = read<false> (rightBuffer, x);
    }

    void readStereoWrap (float x, float& left, float& right) const
    {
        left = read<true> (leftBuffer, x);
        right = read<true> (rightBuffer, x);
    }

    // Four wrapped mono reads side by side, each with the same operations in
    // the same order as readMonoWrap, so each lane has its bits. Positions
    // must lie in [0, length) and the buffer hold at least 3 samples.
    Float4 readMonoWrap4 (Float4 x) const
    {
        const Int4 i = __builtin_convertvector (x, Int4);
        const Float4 t = x - __builtin_convertvector (i, Float4);
        const Int4 n = { length, length, length, length };
        Int4 i0 = i - 1, i2 = i + 1, i3 = i + 2;
        i0 += (i0 < 0) & n;
        i2 -= (i2 >= n) & n;
        i3 -= (i3 >= n) & n;
        const float* b = leftBuffer;
        Float4 x0, x1, x2, x3;
#if defined(__SSE__)
        // Away from the ends, each lane's four samples lie side by side:
        // four loads, turned into one vector per point.
        // One sign bit per lane tells all four at once.
        const Int4 unwrapped = (i0 < i) & (i3 > i);
        if (_mm_movemask_ps ((__m128) unwrapped) == 0xF)
        {
            // The first indices through memory: four plain loads instead of
            // moving each lane out of the vector.
            std::int32_t first[4];
            std::memcpy (first, &i0, sizeof first);
            __m128 r0 = _mm_loadu_ps (b + first[0]), r1 = _mm_loadu_ps (b + first[1]);
            __m128 r2 = _mm_loadu_ps (b + first[2]), r3 = _mm_loadu_ps (b + first[3]);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            x0 = (Float4) r0;
            x1 = (Float4) r1;
            x2 = (Float4) r2;
            x3 = (Float4) r3;
        }
        else
#endif
        {
            x0 = Float4 { b[i0[0]], b[i0[1]], b[i0[2]], b[i0[3]] };
            x1 = Float4 { b[i[0]], b[i[1]], b[i[2]], b[i[3]] };
            x2 = Float4 { b[i2[0]], b[i2[1]], b[i2[2]], b[i2[3]] };
            x3 = Float4 { b[i3[0]], b[i3[1]], b[i3[2]], b[i3[3]] };
        }
        return cubic (x0, x1, x2, x3, t);
    }

    int getLength() const { return length; }

private:
    template <bool Wrap>
    float sampleAt (const float* b, int k) const
    {
        if (k < length)
            return b[k];
        return Wrap ? b[k % length] : 0.0f;
    }

    template <bool Wrap>
    float read (const float* b, float x) const
    {
        const int i = (int) x;
        const float t = x - (float) i;

        float x0, x1, x2, x3;
        if (i < fastPathBound)
        {
            x1 = b[i];
            x2 = b[i + 1];
            x3 = b[i + 2];
        }
        else
        {
            x1 = sampleAt<Wrap> (b, i);
            x2 = sampleAt<Wrap> (b, i + 1);
            x3 = sampleAt<Wrap> (b, i + 2);
        }

        if (i - 1 < 0)
            x0 = Wrap ? b[length - ((1 - i) % length)] : 0.0f;
        else
            x0 = sampleAt<Wrap> (b, i - 1); // also past the end, so that no read leaves the buffer

        return cubic (x0, x1, x2, x3, t);
    }

    // The polynomial through x0..x3 at t in [0, 1) between x1 and x2, for a
    // float or four lanes of them.
    template <typename T>
    static T cubic (T x0, T x1, T x2, T x3, T t)
    {
        const T c1 = (x2 - x0) * 0.5f;
        const T c3 = (x1 - x2) * 1.5f + (x3 - x0) * 0.5f;
        const T c2 = x0 - x1 + c1 - c3;
        return ((c3 * t + c2) * t + c1) * t + x1;
    }

    int length = 0;
    int fastPathBound = -2;
    float* leftBuffer = nullptr;
    float* rightBuffer = nullptr;
};
