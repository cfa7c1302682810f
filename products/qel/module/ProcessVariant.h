#pragma once

#include "voice/OutputChannelManager.h"
#include "voice/QelMemory.h"

#include <cmath>
#include <cstring>
#include <type_traits>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// Shared machinery of the unit generators: the engine's thresholds and the
// choice, once per sub-block, of a processing routine generated from one
// template for every combination of input flags, so that sample loops hold no
// flag tests and the variants cannot drift apart.
//
// Typical use in notifyStartBlockProcess:
//
//     blockOp = variant::pick ([] (auto staticA, auto staticB) {
//         return &UGFoo::_ProcessDynamic<staticA.value, staticB.value>;
//     }, isStaticA, isStaticB);
//
// and in the template a static input is read with a stride of 0:
//
//     template <bool SA, bool SB> void UGFoo::_ProcessDynamic (int n)
//     {
//         variant::map2<SA, SB> (out, inA, inB, n, [] (float a, float b) { return a * b; });
//         variant::advance<SA> (inA, n); ...
//     }
//
// The template is defined above the function that picks it: an instance named
// only inside the generic lambda is otherwise not emitted by every compiler.
namespace variant
{
// Magnitudes up to this count as zero: null outputs, identity shortcuts, zero divisors.
constexpr float kZero = 1e-6f;
// Added to recursive state and per-sample results against denormal numbers.
constexpr float kDenormalGuard = 1e-8f;
// A control input must move by more than this before derived values are recomputed.
constexpr float kChangeThreshold = 0.00004f;

inline bool isZero (float v) { return std::fabs (v) <= kZero; }
inline bool isOne (float v) { return std::fabs (v - 1.0f) <= kZero; }

// Distance a read pointer moves per sample.
template <bool Static>
constexpr int stride = Static ? 0 : 1;

inline int strideOf (bool isStatic) { return isStatic ? 0 : 1; }

// Sample k of an input read with the stride of its static flag.
template <bool Static>
inline float at (const float* p, int k) { return p[Static ? 0 : k]; }

// Moves a read pointer past n samples (not at all for a static input).
template <bool Static, typename T>
inline void advance (T*& p, int n)
{
    if constexpr (! Static)
        p += n;
}

// Returns a pointer and moves it past n samples (not at all for a static
// input): a loop that then works on the copy keeps it in a register, where
// its stores could otherwise alter the member it was loaded from.
template <bool Static, typename T>
inline T* take (T*& p, int n)
{
    T* const q = p;
    advance<Static> (p, n);
    return q;
}

// Calls make with one std::bool_constant per runtime flag and returns what it
// returns; every branch instantiates make with other constants, so all of them
// must return the same type (a member-function pointer, typically).
template <bool... Fixed>
struct Picker
{
    template <typename Make>
    static auto pick (Make& make)
    {
        return make (std::bool_constant<Fixed> {}...);
    }

    template <typename Make, typename... Rest>
    static auto pick (Make& make, bool flag, Rest... rest)
    {
        if (flag)
            return Picker<Fixed..., true>::pick (make, rest...);
        return Picker<Fixed..., false>::pick (make, rest...);
    }
};

template <typename Make, typename... Flags>
auto pick (Make make, Flags... flags)
{
    return Picker<>::pick (make, static_cast<bool> (flags)...);
}

// Four samples side by side. Element-wise arithmetic on them gives each lane
// the bits the same arithmetic on one float gives.
using Float4 = float __attribute__ ((vector_size (16)));

// Samples k to k + 3 of an input read with the stride of its static flag (a
// static input's first sample in every lane, bit for bit).
template <bool Static>
inline Float4 load4 (const float* p, int k)
{
    if constexpr (Static)
    {
        const float v = p[0];
        return Float4 { v, v, v, v };
    }
    Float4 v;
    std::memcpy (&v, p + k, sizeof v);
    return v;
}

inline void store4 (float* p, Float4 v) { std::memcpy (p, &v, sizeof v); }

// a > b ? a : b and a < b ? a : b, for one float or four (NaN in a gives b).
inline float maxOf (float a, float b) { return a > b ? a : b; }
inline float minOf (float a, float b) { return a < b ? a : b; }
inline Float4 maxOf (Float4 a, Float4 b)
{
#if defined(__SSE__)
    return (Float4) _mm_max_ps ((__m128) a, (__m128) b);
#else
    return a > b ? a : b;
#endif
}
inline Float4 minOf (Float4 a, Float4 b)
{
#if defined(__SSE__)
    return (Float4) _mm_min_ps ((__m128) a, (__m128) b);
#else
    return a < b ? a : b;
#endif
}

// Calls step (k) for each k from k to n - 1, at most three of them: what a
// loop by four samples leaves. Written out, so the compiler does not make
// it a vector loop of its own with checks and set-up of its own.
template <typename Step>
inline void forLastFew (int k, int n, Step step)
{
    if (k < n)
    {
        step (k);
        if (k + 1 < n)
        {
            step (k + 1);
            if (k + 2 < n)
                step (k + 2);
        }
    }
}

// Calls step4 (k) for k = 0, 4, 8... while four samples remain, then step (k)
// for each sample left. Two steps of four per round halve the loop's own
// instructions.
template <typename Step4, typename Step>
inline void forByFour (int n, Step4 step4, Step step)
{
    int k = 0;
    for (; k + 8 <= n; k += 8)
    {
        step4 (k);
        step4 (k + 4);
    }
    if (k + 4 <= n)
    {
        step4 (k);
        k += 4;
    }
    forLastFew (k, n, step);
}

// p clamped to 0..1: 0 for values not above 0 (NaN and -0 included), 1 for
// 1 or more; for one float or four.
inline float clampUnit (float p) { return minOf (maxOf (p, 0.0f), 1.0f); }
inline Float4 clampUnit (Float4 p) { return minOf (maxOf (p, Float4 {}), Float4 { 1.0f, 1.0f, 1.0f, 1.0f }); }

// Element-wise loops over inputs read with compile-time strides. An op that
// takes Float4 as well as float (a generic lambda of plain arithmetic) does
// four samples per step, each lane as the float op would; it reads four
// samples before it writes four, so out may be a varying input itself but
// must not start one to three samples past one, nor hold a static input's
// sample (no module's output buffer does: a feedback input reads its own
// buffer one sample at a time, or a copy).
template <bool S0, typename Op>
inline void map1 (float* out, const float* in0, int n, Op op)
{
    const auto step = [=] (int k) { out[k] = op (at<S0> (in0, k)); };
    if constexpr (std::is_invocable_v<Op, Float4>)
        forByFour (n, [=] (int k) { store4 (out + k, op (load4<S0> (in0, k))); }, step);
    else
        for (int k = 0; k < n; ++k)
            step (k);
}

template <bool S0, bool S1, typename Op>
inline void map2 (float* out, const float* in0, const float* in1, int n, Op op)
{
    const auto step = [=] (int k) { out[k] = op (at<S0> (in0, k), at<S1> (in1, k)); };
    if constexpr (std::is_invocable_v<Op, Float4, Float4>)
        forByFour (n, [=] (int k) { store4 (out + k, op (load4<S0> (in0, k), load4<S1> (in1, k))); }, step);
    else
        for (int k = 0; k < n; ++k)
            step (k);
}

template <bool S0, bool S1, bool S2, typename Op>
inline void map3 (float* out, const float* in0, const float* in1, const float* in2, int n, Op op)
{
    const auto step = [=] (int k) { out[k] = op (at<S0> (in0, k), at<S1> (in1, k), at<S2> (in2, k)); };
    if constexpr (std::is_invocable_v<Op, Float4, Float4, Float4>)
        forByFour (n, [=] (int k) { store4 (out + k, op (load4<S0> (in0, k), load4<S1> (in1, k), load4<S2> (in2, k))); },
                   step);
    else
        for (int k = 0; k < n; ++k)
            step (k);
}

// Copies n samples of an input read with the given stride (a static input
// repeats its first sample) to out and moves out past them.
inline void copyInput (float*& out, const float* in, int stride, int n)
{
    if (stride == 0)
        __qel_memfillfloat (out, in[0], n);
    else
        __qel_memcpy (out, in, (std::size_t) n * sizeof (float));
    out += n;
}

// Moves every read pointer past n samples at its stride.
template <int N>
inline void advanceAll (float* (&in)[N], const int (&strides)[N], int n)
{
    for (int i = 0; i < N; ++i)
        in[i] += strides[i] * n;
}

// The block routine of a null output. Readers take zeros from the global null
// buffer, so nothing is written; in Z mode zeros are written, because a
// feedback reader reads the buffer itself.
inline void processNullOutput (OutputChannelManager& outputs, int i, float*& out, int n, bool zMode)
{
    if (! zMode)
    {
        outputs.processNullBuffer (i);
        return;
    }
    __qel_memfillfloat (out, 0.0f, n);
    out += n;
}
} // namespace variant
