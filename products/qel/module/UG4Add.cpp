/*
 * Sums four inputs, choosing a routine at each block start from each input's flags. If every input
 * is null it passes silence, and if every input is static it writes one static sum. Otherwise it
 * picks one of sixteen _ProcessMixed instantiations, one per static/varying pattern. That routine
 * adds the static inputs once per block, then adds only the varying ones per sample, four at a
 * time where it can. processZ instead sums all four current samples one at a time and adds the
 * denormal guard. strides, set at block start, serve only processZ.
 */
#include "module/UG4Add.h"

#include "module/ProcessVariant.h"

UG4Add::UG4Add()
{
    numInputs = 4;
    numOutputs = 1;
    // The start reads the input flags alone.
    startCacheable = true;
}

void UG4Add::notifyInit()
{
    for (int i = 0; i < 4; ++i)
        inputs.setReadPtr (i, &in[i]);
    outputs.setWritePtr (0, &out);
}

template <bool S0, bool S1, bool S2, bool S3>
void UG4Add::_ProcessMixed (int n)
{
    // Static inputs contribute their first sample once. Example: inputs 1 and 3 static at 0.5 and
    // 0.25 give s = 0.75, added to every output sample.
    const float s = (S0 ? in[0][0] : 0.0f) + (S1 ? in[1][0] : 0.0f) + (S2 ? in[2][0] : 0.0f) + (S3 ? in[3][0] : 0.0f);
    const float* a = in[0];
    const float* b = in[1];
    const float* c = in[2];
    const float* d = in[3];
    // The static inputs' sum, then each varying input in turn, for one sample
    // or four (read reads an input there).
    const auto sum = [=] (auto first, auto read) {
        auto t = first;
        if constexpr (! S0)
            t += read (a);
        if constexpr (! S1)
            t += read (b);
        if constexpr (! S2)
            t += read (c);
        if constexpr (! S3)
            t += read (d);
        return t;
    };
    // The static sum is broadcast to all four lanes for the four-wide path.
    const variant::Float4 s4 = { s, s, s, s };
    float* const o = out;
    // The first lambda handles groups of four samples with load4 and store4; the second handles
    // single leftover samples. Both go through the same sum lambda.
    variant::forByFour (
        n, [=] (int k) { variant::store4 (o + k, sum (s4, [k] (const float* p) { return variant::load4<false> (p, k); })); },
        [=] (int k) { o[k] = sum (s, [k] (const float* p) { return p[k]; }); });
    out += n;
    // Each input moves past the block, and advance's flag tells it whether that input is static.
    variant::advance<S0> (in[0], n);
    variant::advance<S1> (in[1], n);
    variant::advance<S2> (in[2], n);
    variant::advance<S3> (in[3], n);
}

bool UG4Add::notifyStartBlockProcess()
{
    bool allNull = true, allStatic = true, anyVolatile = false;
    bool isStatic[4];
    // varying ends as the highest index of a non-static input, or -1 if all are static.
    int nulls = 0, varying = -1;
    for (int i = 0; i < 4; ++i)
    {
        isStatic[i] = inputs.isStaticBuffer (i);
        strides[i] = variant::strideOf (isStatic[i]);
        allNull = allNull && inputs.isNullBuffer (i);
        allStatic = allStatic && isStatic[i];
        anyVolatile = anyVolatile || inputs.isVolatileBuffer (i);
        nulls += inputs.isNullBuffer (i) ? 1 : 0;
        if (! isStatic[i])
            varying = i;
    }
    // One varying input and three silent ones: the sum is that input (a
    // zero of either sign adds up to +0, the only difference).
    passInput = nulls == 3 && varying >= 0 ? varying : -1;

    // The all-null test comes before the all-static test, so silence takes the null path, not a
    // static sum.
    if (allNull)
    {
        outputs.setNullBuffer (0);
        blockOp = &UG4Add::_ProcessN;
    }
    else if (allStatic)
    {
        outputs.setStaticBuffer (0);
        blockOp = &UG4Add::_ProcessSSSS;
    }
    else
    {
        blockOp = variant::pick ([] (auto s0, auto s1, auto s2, auto s3) -> BlockOp {
            return &UG4Add::_ProcessMixed<decltype (s0)::value, decltype (s1)::value,
                                          decltype (s2)::value, decltype (s3)::value>;
        }, isStatic[0], isStatic[1], isStatic[2], isStatic[3]);
    }
    // The volatile flag is set on every path, including null and static outputs, whenever any
    // input is volatile.
    if (anyVolatile)
        outputs.setVolatileBuffer (0);
    return true;
}

void UG4Add::_ProcessN (int) { outputs.processNullBuffer (0); }

void UG4Add::_ProcessSSSS (int)
{
    outputs.processStaticBuffer (0, in[0][0] + in[1][0] + in[2][0] + in[3][0]);
}

void UG4Add::processZ()
{
    *out++ = in[0][0] + in[1][0] + in[2][0] + in[3][0] + variant::kDenormalGuard;
    // Each input steps by the stride from strideOf, so it follows its static or varying nature.
    for (int i = 0; i < 4; ++i)
        in[i] += strides[i];
}

Module* CreateModule4Add() { return new UG4Add(); }
