#pragma once

#include "voice/OutputChannelManager.h"
#include "voice/QelMemory.h"

#include <cmath>
#include <type_traits>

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

// Element-wise loops over inputs read with compile-time strides.
template <bool S0, typename Op>
inline void map1 (float* out, const float* in0, int n, Op op)
{
    for (int k = 0; k < n; ++k)
        out[k] = op (at<S0> (in0, k));
}

template <bool S0, bool S1, typename Op>
inline void map2 (float* out, const float* in0, const float* in1, int n, Op op)
{
    for (int k = 0; k < n; ++k)
        out[k] = op (at<S0> (in0, k), at<S1> (in1, k));
}

template <bool S0, bool S1, bool S2, typename Op>
inline void map3 (float* out, const float* in0, const float* in1, const float* in2, int n, Op op)
{
    for (int k = 0; k < n; ++k)
        out[k] = op (at<S0> (in0, k), at<S1> (in1, k), at<S2> (in2, k));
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
