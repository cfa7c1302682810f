/*
 * Tracks the peak of input 0 and latches clipping into a state object shared with the UI through
 * relaxed atomics. process loads the stored peak, updates it sample by sample, and writes it back
 * once. notifyReset clears both fields.
 */
#include "module/UGLevelMeter.h"

#include "module/ProcessVariant.h"

#include <cmath>

UGLevelMeter::UGLevelMeter()
{
    numInputs = 1;
    numOutputs = 0;
    alwaysEnabled = true;
}

void UGLevelMeter::notifyInit()
{
    inputs.setReadPtr (0, &in0);
}

bool UGLevelMeter::notifyStartBlockProcess()
{
    stride0 = variant::strideOf (inputs.isStaticBuffer (0));
    return true;
}

void UGLevelMeter::process (int n)
{
    float peak = state.peak.load (std::memory_order_relaxed);
    bool clipped = false;
    for (int k = 0; k < n; ++k)
    {
        const float a = std::fabs (*in0);
        in0 += stride0;
        // Rises at once and decays geometrically. After a full-scale peak and silence, the level
        // halves in about 6931 samples (0.9999^6931 is about 0.5).
        peak = a >= peak ? a : peak * 0.9999f;
        clipped = clipped || a > 1.0f;
    }
    state.peak.store (peak, std::memory_order_relaxed);
    // Only sets the flag; only notifyReset clears it.
    if (clipped)
        state.clip.store (true, std::memory_order_relaxed);
}

void UGLevelMeter::notifyReset()
{
    state.peak.store (0.0f, std::memory_order_relaxed);
    state.clip.store (false, std::memory_order_relaxed);
}

Module* createLevelMeter()
{
    return new UGLevelMeter();
}
