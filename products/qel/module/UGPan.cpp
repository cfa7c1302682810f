/*
 * Pans a mono input to two outputs. The position is the input plus an offset from handleEvent,
 * clamped to 0..1, and the position actually used is glided by a one-pole step per sample. With a
 * static position, process steps the glide until it comes within the change threshold, and then
 * uses the target directly. A null audio input makes both outputs null.
 */
#include "module/UGPan.h"

#include "module/ProcessVariant.h"

#include <cmath>

UGPan::UGPan()
{
    numInputs = 2;
    numOutputs = 2;
}

void UGPan::notifyInit()
{
    inputs.setReadPtr (0, &in0);
    inputs.setReadPtr (1, &in1);
    outputs.setWritePtr (0, &out0);
    outputs.setWritePtr (1, &out1);
}

void UGPan::handleEvent (const Event& e)
{
    if (e.getType() == eventtype::SetValue)
        positionOffset = e.getFloatValue();
}

bool UGPan::notifyStartBlockProcess()
{
    stride0 = variant::strideOf (inputs.isStaticBuffer (0));
    stride1 = variant::strideOf (inputs.isStaticBuffer (1));
    positionStatic = inputs.isStaticBuffer (1);
    outputNull = inputs.isNullBuffer (0);
    for (int o = 0; o < 2; ++o)
    {
        if (outputNull)
            outputs.setNullBuffer (o);
        else if (inputs.isVolatileBuffer (0) || inputs.isVolatileBuffer (1))
            outputs.setVolatileBuffer (o);
    }
    return true;
}

// Clamped to 0..1; NaN counts as 0.
float UGPan::target (float position) const
{
    const float t = position + positionOffset;
    // The negated test also catches NaN, which fails every comparison.
    if (! (t > 0.0f))
        return 0.0f;
    return t >= 1.0f ? 1.0f : t;
}

void UGPan::step (float t)
{
    // Each call closes 0.5% of the gap. The small guard keeps the value away from denormals as it
    // settles.
    smoothed = smoothed + (t - smoothed) * smoothing + variant::kDenormalGuard;
}

void UGPan::pan (float x, float p)
{
    // Square law: at p = 0.5 both outputs get 0.75 x; at p = 0, out0 gets x and out1 gets 0.
    const float q = 1.0f - p;
    *out0++ = x * (1.0f - p * p);
    *out1++ = x * (1.0f - q * q);
}

void UGPan::process (int n)
{
    if (outputNull)
    {
        variant::processNullOutput (outputs, 0, out0, n, zMode);
        variant::processNullOutput (outputs, 1, out1, n, zMode);
        return;
    }
    if (! positionStatic)
    {
        for (int k = 0; k < n; ++k)
        {
            step (target (*in1));
            in1 += stride1;
            pan (*in0, smoothed);
            in0 += stride0;
        }
        return;
    }

    // A static position gives one target for the whole call; the glide is stepped toward it.
    const float t = target (*in1);
    step (t);
    int k = 0;
    for (; k < n; ++k)
    {
        // Once within the threshold, the glide stops stepping for the rest of the call.
        if (std::fabs (smoothed - t) <= variant::kChangeThreshold)
            break;
        pan (*in0, smoothed);
        in0 += stride0;
        step (t);
    }
    // Close enough: the rest of the call sits on the target itself.
    for (; k < n; ++k)
    {
        pan (*in0, t);
        in0 += stride0;
    }
}

Module* CreateModulePan()
{
    return new UGPan();
}
