#pragma once

#include "voice/Module.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Shape shared by the effect's own engine modules: one read pointer and one
// input step per input, one write pointer per output. The engine re-aims the
// pointers at every sub-block; a module reads input k and advances its
// pointer by the input step (0 when the engine marks the input static for
// the sub-block, else 1), and writes each output sample advancing by one.
template <int NumInputs, int NumOutputs>
class OwnModule : public Module
{
public:
    void notifyInit() override
    {
        for (int k = 0; k < NumInputs; ++k)
            inputs.setReadPtr(k, &in[k]);
        for (int k = 0; k < NumOutputs; ++k)
            outputs.setWritePtr(k, &out[k]);
    }

    bool notifyStartBlockProcess() override
    {
        updateInputSteps();
        return true;
    }

    void handleEvent(const Event&) override {}

protected:
    explicit OwnModule(bool wantsSampleRateCalls = false)
    {
        Module::numInputs = NumInputs;
        Module::numOutputs = NumOutputs;
        receivesSampleRate = wantsSampleRateCalls;
    }

    // For a module that keeps the start above: it reads the input flags
    // alone, so a chain may keep its result while they stay.
    void keepStartWhileInputFlagsStay() { startCacheable = true; }

    // For a module that mends a state that is not finite once per sub-block
    // (its mendState, called from its start or at the top of its process, as
    // mendsInStart says): outside Z mode the mending is done by process, still before
    // the sub-block's first sample, and the start reads the input flags
    // alone; in Z mode, where process runs one sample at a time, the start
    // does it and runs at every sub-block.
    void mendStateInProcess()
    {
        startCacheable = true;
        startWorksInZMode = true;
    }
    bool mendsInStart() const { return isZMode(); }

    void updateInputSteps()
    {
        for (int k = 0; k < NumInputs; ++k)
            inStep[k] = inputs.isStaticBuffer(k) ? 0 : 1;
    }

    float read(int k)
    {
        const float v = *in[k];
        in[k] += inStep[k];
        return v;
    }

    void write(int k, float v) { *out[k]++ = v; }

    // The step a trigger value starts: t >= 1 starts step trunc(t) - 1; -1
    // for no step. Triggers beyond the 32 table entries start no step.
    static int triggeredStep(float t)
    {
        if (! (t >= 1.0f) || t >= 33.0f)
            return -1;
        return (int) t - 1;
    }

    // Whether a trigger value starts a step (triggeredStep(t) >= 0).
    static bool startsStep(float t) { return t >= 1.0f && t < 33.0f; }

    // Whether one of the scanWidth values at t starts a step: four lanes at
    // a time, without a branch.
    static constexpr int scanWidth = 16;
    static bool anyStartsStep(const float* t)
    {
        using Float4 = float __attribute__((vector_size(16)));
        using Int4 = int32_t __attribute__((vector_size(16)));
        const Float4 low { 1.0f, 1.0f, 1.0f, 1.0f }, high { 33.0f, 33.0f, 33.0f, 33.0f };
        Int4 any {};
        for (int j = 0; j < scanWidth; j += 4)
        {
            Float4 v;
            std::memcpy(&v, t + j, sizeof v);
            any |= (v >= low) & (v < high);
        }
#if defined(__SSE__)
        return __builtin_ia32_movmskps((Float4) any) != 0;
#else
        return (any[0] | any[1] | any[2] | any[3]) != 0;
#endif
    }

    // The last sample of a sub-block of n that starts a step, -1 for none. A
    // static trigger input (stride 0) holds its value for the whole sub-block.
    // Steps are rare: one pass over the whole sub-block tells whether there
    // is any, and only then are whole groups of samples from the end passed
    // over at once, and the group holding the last step searched.
    static int lastStartedStep(const float* triggers, int stride, int n)
    {
        if (stride == 0)
            return n > 0 && startsStep(triggers[0]) ? n - 1 : -1;
        int i = n;
#if defined(__SSE2__)
        const int grouped = n & ~3;
        if (allZero(triggers, grouped) || ! anyStartsStepIn(triggers, grouped))
        {
            while (--i >= grouped)
                if (startsStep(triggers[i]))
                    return i;
            return -1;
        }
#endif
        while (i >= scanWidth && ! anyStartsStep(triggers + i - scanWidth))
            i -= scanWidth;
        while (--i >= 0)
            if (startsStep(triggers[i]))
                return i;
        return -1;
    }

#if defined(__SSE2__)
    // Whether the values t[0 .. n), n a multiple of 4, are all +0, as
    // triggers are between steps: a cheaper test than the range test below.
    static bool allZero(const float* t, int n)
    {
        __m128i bits = _mm_setzero_si128(), more = _mm_setzero_si128();
        int j = 0;
        for (; j + 8 <= n; j += 8)
        {
            bits = _mm_or_si128(bits, _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + j)));
            more = _mm_or_si128(more, _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + j + 4)));
        }
        if (j < n)
            bits = _mm_or_si128(bits, _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + j)));
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(bits, more), _mm_setzero_si128())) == 0xFFFF;
    }

    // Whether one of the values t[0 .. n), n a multiple of 4, starts a step.
    // As integers, the bits of the floats in [1, 33) are those from bits(1)
    // up to bits(33) and of no other float (negative or NaN included): the
    // range test is one unsigned comparison of bits - bits(1) with
    // bits(33) - bits(1) = 0x02840000, here a signed one with the top bit
    // flipped. The limit's low 16 bits are 0, so the top 16 bits alone
    // decide: shifted down (with sign) they give 16-bit lanes of the values
    // (the others 0 or -1, above the limit), and the smallest lane of all
    // tells whether any is below the limit.
    static bool anyStartsStepIn(const float* t, int n)
    {
        const __m128i shift = _mm_set1_epi32((int32_t) (0x80000000u - 0x3f800000u));
        const auto tops = [&](int j) {
            const __m128i bits = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + j)), shift);
            return _mm_srai_epi32(bits, 16);
        };
        __m128i smallest = _mm_set1_epi16(0x7fff), smallestMore = smallest;
        int j = 0;
        for (; j + 8 <= n; j += 8)
        {
            smallest = _mm_min_epi16(smallest, tops(j));
            smallestMore = _mm_min_epi16(smallestMore, tops(j + 4));
        }
        if (j < n)
            smallest = _mm_min_epi16(smallest, tops(j));
        const __m128i limit = _mm_set1_epi16((int16_t) ((0x80000000u + 0x02840000u) >> 16));
        return _mm_movemask_epi8(_mm_cmpgt_epi16(limit, _mm_min_epi16(smallest, smallestMore))) != 0;
    }
#endif

    // Steps value = next(value) and writes it to out[i], out[i + 1], ... four
    // samples at a time while none of the four lands (lands gives 0 or 1):
    // the caller goes on one by one from the group that would have landed,
    // and gets the same values as stepping one by one from the start.
    template <typename Next, typename Lands>
    static void stepInGroupsWhileNoneLands(float* out, int& i, int n, float& value, Next next, Lands lands)
    {
        for (; i + 4 <= n; i += 4)
        {
            const float v0 = next(value), v1 = next(v0), v2 = next(v1), v3 = next(v2);
            if (lands(v0) | lands(v1) | lands(v2) | lands(v3))
                return;
            out[i] = v0;
            out[i + 1] = v1;
            out[i + 2] = v2;
            out[i + 3] = v3;
            value = v3;
        }
    }

    // Writes v to out[0 .. n).
    static void fill(float* out, int n, float v)
    {
#if defined(__SSE2__)
        if (n >= 8)
        {
            // Groups of eight, the last one overlapping the one before.
            const __m128 x = _mm_set1_ps(v);
            for (int j = 0; j < n - 8; j += 8)
            {
                _mm_storeu_ps(out + j, x);
                _mm_storeu_ps(out + j + 4, x);
            }
            _mm_storeu_ps(out + n - 8, x);
            _mm_storeu_ps(out + n - 4, x);
            return;
        }
#endif
        for (int j = 0; j < n; ++j)
            out[j] = v;
    }

    float* in[NumInputs] {};
    float* out[NumOutputs] {};
    int32_t inStep[NumInputs] {};
};
