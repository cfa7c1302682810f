/*
 * Mixes a stereo pair by mid/side with a width from input 2 plus the event offset.
 * notifyStartBlockProcess records input strides and output flags; process writes null outputs,
 * uses one width for the whole sub-block when input 2 is static, or reads one per sample, each
 * widen call taking one sample from each audio input.
 */
#include "module/UGWidenStereo.h"

#include "module/ProcessVariant.h"

#include <algorithm>

UGWidenStereo::UGWidenStereo()
{
    numInputs = 3;
    numOutputs = 2;
}

void UGWidenStereo::notifyInit()
{
    inputs.setReadPtr (0, &in0);
    inputs.setReadPtr (1, &in1);
    inputs.setReadPtr (2, &in2);
    outputs.setWritePtr (0, &out0);
    outputs.setWritePtr (1, &out1);
}

void UGWidenStereo::handleEvent (const Event& e)
{
    if (e.getType() == eventtype::SetValue)
        widthOffset = e.getFloatValue();
}

bool UGWidenStereo::notifyStartBlockProcess()
{
    stride0 = variant::strideOf (inputs.isStaticBuffer (0));
    stride1 = variant::strideOf (inputs.isStaticBuffer (1));
    stride2 = variant::strideOf (inputs.isStaticBuffer (2));
    widthStatic = inputs.isStaticBuffer (2);
    // Silence needs both audio inputs null; volatility of either one marks both outputs.
    outputNull = inputs.isNullBuffer (0) && inputs.isNullBuffer (1);
    for (int o = 0; o < 2; ++o)
    {
        if (outputNull)
            outputs.setNullBuffer (o);
        if (inputs.isVolatileBuffer (0) || inputs.isVolatileBuffer (1))
            outputs.setVolatileBuffer (o);
    }
    return true;
}

void UGWidenStereo::widen (float w)
{
    const float l = *in0, r = *in1;
    in0 += stride0;
    in1 += stride1;
    // out0 = g((1+w)l + (1-w)r); w = 3 gives g = 0.25 and out0 = l - 0.5r. Below w = 1 the divisor
    // clamps to 2, so w = -1 gives out0 = r.
    const float g = 1.0f / std::max (w + 1.0f, 2.0f);
    const float mid = g * (l + r);
    const float side = w * g * (r - l);
    *out0++ = mid - side;
    *out1++ = mid + side;
}

void UGWidenStereo::process (int n)
{
    if (outputNull)
    {
        variant::processNullOutput (outputs, 0, out0, n, zMode);
        variant::processNullOutput (outputs, 1, out1, n, zMode);
        return;
    }
    if (widthStatic)
    {
        const float w = *in2 + widthOffset;
        for (int k = 0; k < n; ++k)
            widen (w);
        return;
    }
    for (int k = 0; k < n; ++k)
    {
        widen (*in2 + widthOffset);
        in2 += stride2;
    }
}

Module* CreateModuleWidenStereo()
{
    return new UGWidenStereo();
}
