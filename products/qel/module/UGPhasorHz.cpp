/*
 * Produces a 0..1 phase ramp at a frequency in Hz, plus the per-sample increment as a second
 * output. notifyStartBlockProcess picks a block routine and a per-sample routine from whether the
 * frequency input is static. updateIncrement recomputes the increment only when the frequency
 * moves beyond a threshold. A sample-rate change forces that recompute.
 */
#include "module/UGPhasorHz.h"

#include "module/ProcessVariant.h"

#include <cmath>

UGPhasorHz::UGPhasorHz()
{
    numInputs = 1;
    numOutputs = 2;
    receivesSampleRate = true;
}

void UGPhasorHz::notifyInit()
{
    inputs.setReadPtr (0, &in);
    outputs.setWritePtr (0, &outPhase);
    outputs.setWritePtr (1, &outIncrement);
}

bool UGPhasorHz::notifyStartBlockProcess()
{
    const bool isStatic = inputs.isStaticBuffer (0);
    inputStep = variant::strideOf (isStatic);
    if (isStatic)
        outputs.setStaticBuffer (1);
    blockOp = isStatic ? &UGPhasorHz::_ProcessS : &UGPhasorHz::_ProcessV;
    // Re-armed at every sub-block, so the static per-sample path works out its increment again on
    // the first sample.
    zStep = isStatic ? &UGPhasorHz::_ProcessZS0 : &UGPhasorHz::_ProcessZV;
    outputs.setVolatileBuffer (0);
    return true;
}

void UGPhasorHz::sampleRateChangedHandler (float rate)
{
    // Makes the next updateIncrement recompute against the new rate for any frequency not within
    // the threshold of -100.
    lastFrequency = -100.0f;
    inverseSampleRate = 1.0f / rate;
}

void UGPhasorHz::updateIncrement (float frequency)
{
    if (std::fabs (lastFrequency - frequency) > variant::kChangeThreshold)
    {
        lastFrequency = frequency;
        // Capped at half a cycle per sample: 30000 Hz at 48000 Hz would be 0.625 and becomes 0.5.
        increment = std::fmin (std::fabs (frequency * inverseSampleRate), 0.5f);
    }
}

void UGPhasorHz::produceSample()
{
    *outPhase++ = phase;
    *outIncrement++ = increment;
    phase += increment;
    if (phase >= 1.0f)
        phase -= 1.0f;
}

void UGPhasorHz::_ProcessV (int n)
{
    for (int k = 0; k < n; ++k)
    {
        updateIncrement (in[k]);
        produceSample();
    }
    in += n;
}

void UGPhasorHz::_ProcessS (int n)
{
    updateIncrement (in[0]);
    outputs.processStaticBuffer (1, increment);

    // If the block cannot reach 1, phase is just accumulated, with no wrap checks inside the loop.
    if (phase + increment * (float) n < 1.0f)
    {
        for (int k = 0; k < n; ++k)
        {
            outPhase[k] = phase;
            phase += increment;
        }
        outPhase += n;
        if (phase >= 1.0f)
            phase -= 1.0f;
        return;
    }

    // Runs that end at a wrap, each computed from its start phase.
    int left = n;
    while (left > 0)
    {
        // Each run ends at the next wrap. Example: phase 0.75, increment 0.1, 5 samples. fit is
        // 2.5, so run is 2, then 3 because 0.95 is still below 1. That writes 0.75, 0.85 and 0.95,
        // and the phase wraps to about 0.05. A last run of 2 follows.
        const float fit = (1.0f - phase) / increment;
        int run = fit < (float) left ? (int) fit : left;
        if (run < left && phase + increment * (float) run < 1.0f)
            ++run;
        for (int k = 0; k < run; ++k)
            outPhase[k] = phase + increment * (float) k;
        outPhase += run;
        left -= run;
        phase += increment * (float) run;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
}

void UGPhasorHz::_ProcessZS0()
{
    updateIncrement (in[0]);
    produceSample();
    // The increment is fixed for the rest of the static block, so later samples skip
    // updateIncrement.
    zStep = &UGPhasorHz::_ProcessZS;
}

void UGPhasorHz::_ProcessZS() { produceSample(); }

void UGPhasorHz::_ProcessZV()
{
    updateIncrement (*in);
    in += inputStep;
    produceSample();
}

Module* CreateModulePhasorHz() { return new UGPhasorHz(); }
