/*
 * Produces a phase ramp in [0, 1) whose step per sample is the tuner's frequency for the pitch
 * input times the inverse sample rate, capped at 0.5; when the sync input falls, the phase jumps
 * to the sync value. notifyStartBlockProcess stores member pointers to the block variant and the
 * first-sample Z variant that match which inputs are static. All variants share updateIncrement,
 * applySync and produceSample, so the cached pitch, the last sync value and the phase carry over
 * between sub-blocks.
 */
#include "module/UGPhasorTuned.h"

#include "module/ProcessVariant.h"
#include "voice/AudioStream.h"
#include "voice/Tuner.h"

#include <cmath>

UGPhasorTuned::UGPhasorTuned()
{
    numInputs = 2;
    numOutputs = 2;
    receivesSampleRate = true;
}

void UGPhasorTuned::notifyInit()
{
    inputs.setReadPtr (0, &inPitch);
    inputs.setReadPtr (1, &inSync);
    outputs.setWritePtr (0, &outPhase);
    outputs.setWritePtr (1, &outIncrement);
}

template <bool StaticPitch, bool StaticSync>
void UGPhasorTuned::_Process (int n)
{
    if constexpr (StaticPitch)
    {
        // A static pitch is read once per sub-block, and its single increment goes to output 1 as
        // a static value.
        updateIncrement (inPitch[0]);
        outputs.processStaticBuffer (1, increment);
    }
    for (int k = 0; k < n; ++k)
    {
        if constexpr (! StaticPitch)
        {
            updateIncrement (inPitch[k]);
            *outIncrement++ = increment;
        }
        if constexpr (! StaticSync)
            applySync (inSync[k]);
        produceSample();
    }
    // With a static sync input applySync never runs, so no jump happens; lastSync still records
    // the value so that a later varying sync compares against it.
    if constexpr (StaticSync)
        lastSync = inSync[0];
    variant::advance<StaticPitch> (inPitch, n);
    variant::advance<StaticSync> (inSync, n);
}

template <bool StaticPitch, bool StaticSync, bool First>
void UGPhasorTuned::_ProcessZ()
{
    if (! StaticPitch || First)
        updateIncrement (*inPitch);
    if constexpr (StaticSync)
        lastSync = *inSync;
    else
        applySync (*inSync);
    *outIncrement++ = increment;
    produceSample();
    inPitch += pitchStep;
    inSync += syncStep;
    // Once the first sample has read the static pitch, the remaining samples use the variant with
    // First false and skip the lookup.
    if constexpr (First && StaticPitch)
        zStep = &UGPhasorTuned::_ProcessZ<StaticPitch, StaticSync, false>;
}

bool UGPhasorTuned::notifyStartBlockProcess()
{
    const bool staticPitch = inputs.isStaticBuffer (0);
    const bool staticSync = inputs.isStaticBuffer (1);
    pitchStep = variant::strideOf (staticPitch);
    syncStep = variant::strideOf (staticSync);
    if (staticPitch)
        outputs.setStaticBuffer (1);
    outputs.setVolatileBuffer (0);
    blockOp = variant::pick ([] (auto sp, auto ss) -> BlockOp {
        return &UGPhasorTuned::_Process<decltype (sp)::value, decltype (ss)::value>;
    }, staticPitch, staticSync);
    zStep = variant::pick ([] (auto sp, auto ss) -> ZStep {
        return &UGPhasorTuned::_ProcessZ<decltype (sp)::value, decltype (ss)::value, true>;
    }, staticPitch, staticSync);
    return true;
}

void UGPhasorTuned::sampleRateChangedHandler (float rate)
{
    // This value makes the next updateIncrement recompute at the new rate for any pitch further
    // than variant::kChangeThreshold from -100.
    lastPitch = -100.0f;
    inverseSampleRate = 1.0f / rate;
}

void UGPhasorTuned::updateIncrement (float pitch)
{
    // Pitch moves within the threshold keep the old increment and skip the tuner. For the cap: at
    // 48000 Hz, a 30000 Hz frequency gives 0.625, which is clipped to 0.5.
    if (std::fabs (lastPitch - pitch) > variant::kChangeThreshold)
    {
        lastPitch = pitch;
        // The tuner is looked up at each change: the stream may replace it
        // between sub-blocks.
        increment = std::fmin (stream->getTuner()->getFreq (pitch) * inverseSampleRate, 0.5f);
    }
}

void UGPhasorTuned::applySync (float sync)
{
    // Only a fall counts as a wrap. For example, sync going from 0.98 to 0.02 sets the phase to
    // 0.02, while a rising sync leaves the phase alone.
    if (lastSync > sync)
        phase = sync;
    lastSync = sync;
}

void UGPhasorTuned::produceSample()
{
    *outPhase++ = phase;
    phase += increment;
    // Because the increment is at most 0.5, one subtraction brings a phase that was below 1 back
    // into [0, 1).
    if (phase >= 1.0f)
        phase -= 1.0f;
}

Module* CreateModulePhasorTuned() { return new UGPhasorTuned(); }
