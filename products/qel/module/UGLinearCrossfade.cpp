/*
 * Crossfades input A into input B by a position that is clamped to 0..1. At each sub-block start,
 * notifyStartBlockProcess looks at which inputs are null or static and stores in blockOp one
 * routine for the case. Each routine is a template instantiated per pair of static flags, so the
 * per-sample loops know the stride at compile time. process only calls through blockOp. The offset
 * from handleEvent is added to the position in every routine.
 */
#include "module/UGLinearCrossfade.h"

#include "module/ProcessVariant.h"

UGLinearCrossfade::UGLinearCrossfade()
{
    numInputs = 3;
    numOutputs = 1;
    // The start reads the input flags alone.
    startCacheable = true;
}

void UGLinearCrossfade::notifyInit()
{
    for (int i = 0; i < 3; ++i)
        inputs.setReadPtr (i, &in[i]);
    outputs.setWritePtr (0, &out);
}

// Position varies, so p is clamped per sample. For example, position 0.3 with offset 0.5 gives p =
// 0.8, and the output is A + 0.8 (B - A).
template <bool SA, bool SB>
void UGLinearCrossfade::_ProcessBlend (int n)
{
    const float o = offset;
    float* const dst = variant::take<false> (out, n);
    const float* a = variant::take<SA> (in[0], n);
    const float* b = variant::take<SB> (in[1], n);
    const float* position = variant::take<false> (in[2], n);
    variant::map3<SA, SB, false> (dst, a, b, position, n, [o] (auto x, auto y, auto p) {
        return x + variant::clampUnit (p + o) * (y - x);
    });
}

template <bool SA, bool SB>
void UGLinearCrossfade::_ProcessStaticPosition (int n)
{
    // A static position has one value for the block, so p is worked out once from its first
    // sample.
    const float p = variant::clampUnit (in[2][0] + offset);
    if (variant::isZero (p))
        copyInput (0, n);
    else if (variant::isOne (p))
        copyInput (1, n);
    else
    {
        float* const dst = variant::take<false> (out, n);
        variant::map2<SA, SB> (dst, in[0], in[1], n, [p] (auto a, auto b) { return a + p * (b - a); });
    }
    // Moves both read pointers n samples on, or holds a static side in place, so the next call
    // reads where this one stopped.
    variant::advance<SA> (in[0], n);
    variant::advance<SB> (in[1], n);
}

template <bool SA, bool SB>
void UGLinearCrossfade::_ProcessStaticPositionANull (int n)
{
    // With A null, A + p (B - A) reduces to p B.
    const float p = variant::clampUnit (in[2][0] + offset);
    float* const dst = variant::take<false> (out, n);
    variant::map1<SB> (dst, variant::take<SB> (in[1], n), n, [p] (auto b) { return p * b; });
    variant::advance<SA> (in[0], n);
}

template <bool SA, bool SB>
void UGLinearCrossfade::_ProcessStaticPositionBNull (int n)
{
    // With B null, the blend reduces to (1 - p) A; p = 0.25 gives 0.75 A.
    const float q = 1.0f - variant::clampUnit (in[2][0] + offset);
    float* const dst = variant::take<false> (out, n);
    variant::map1<SA> (dst, variant::take<SA> (in[0], n), n, [q] (auto a) { return q * a; });
    variant::advance<SB> (in[1], n);
}

bool UGLinearCrossfade::notifyStartBlockProcess()
{
    for (int i = 0; i < 3; ++i)
        strides[i] = variant::strideOf (inputs.isStaticBuffer (i));
    const bool nullA = inputs.isNullBuffer (0), nullB = inputs.isNullBuffer (1);
    const bool staticA = inputs.isStaticBuffer (0), staticB = inputs.isStaticBuffer (1);

    // A variant per pair of input strides, chosen by which case applies.
    auto pickFor = [staticA, staticB] (auto make) { return variant::pick (make, staticA, staticB); };
    // Silence on both sides gives silence whatever the position.
    if (nullA && nullB)
    {
        outputs.setNullBuffer (0);
        blockOp = &UGLinearCrossfade::_ProcessNull;
    }
    else if (! inputs.isStaticBuffer (2))
        blockOp = pickFor ([] (auto sa, auto sb) -> BlockOp {
            return &UGLinearCrossfade::_ProcessBlend<decltype (sa)::value, decltype (sb)::value>;
        });
    else if (nullA)
        blockOp = pickFor ([] (auto sa, auto sb) -> BlockOp {
            return &UGLinearCrossfade::_ProcessStaticPositionANull<decltype (sa)::value, decltype (sb)::value>;
        });
    else if (nullB)
        blockOp = pickFor ([] (auto sa, auto sb) -> BlockOp {
            return &UGLinearCrossfade::_ProcessStaticPositionBNull<decltype (sa)::value, decltype (sb)::value>;
        });
    else
        blockOp = pickFor ([] (auto sa, auto sb) -> BlockOp {
            return &UGLinearCrossfade::_ProcessStaticPosition<decltype (sa)::value, decltype (sb)::value>;
        });
    // If any input is volatile, the output is marked volatile too.
    if (inputs.isVolatileBuffer (0) || inputs.isVolatileBuffer (1) || inputs.isVolatileBuffer (2))
        outputs.setVolatileBuffer (0);
    return true;
}

void UGLinearCrossfade::_ProcessNull (int n) { variant::processNullOutput (outputs, 0, out, n, zMode); }

void UGLinearCrossfade::copyInput (int input, int n) { variant::copyInput (out, in[input], strides[input], n); }

void UGLinearCrossfade::handleEvent (const Event& e)
{
    if (e.getType() == eventtype::SetValue)
        offset = e.getFloatValue();
}

Module* CreateModuleLinearCrossfade() { return new UGLinearCrossfade(); }
