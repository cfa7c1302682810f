/*
 * Samples input 0 when input 1 crosses the threshold upwards, and otherwise repeats the held
 * value. notifyStartBlockProcess picks the block routine from the buffer kinds: null or static
 * hold when the trigger is static, otherwise a per-sample loop over step. step is also what
 * processZ uses, so held and previousTrigger carry over between block and Z processing.
 * notifyDisabled clears both.
 */
#include "module/UGSampleAndHold.h"

#include "module/ProcessVariant.h"

UGSampleAndHold::UGSampleAndHold()
{
    numInputs = 2;
    numOutputs = 1;
}

void UGSampleAndHold::notifyInit()
{
    inputs.setReadPtr (0, &in);
    inputs.setReadPtr (1, &trigger);
    outputs.setWritePtr (0, &out);
}

bool UGSampleAndHold::notifyStartBlockProcess()
{
    const bool staticIn = inputs.isStaticBuffer (0);
    strideIn = variant::strideOf (staticIn);
    strideTrigger = variant::strideOf (inputs.isStaticBuffer (1));
    // Decides whether a hold may go out as a null buffer instead of a static one.
    const bool heldIsZero = variant::isZero (held);

    blockOp = staticIn ? &UGSampleAndHold::_ProcessSample<true> : &UGSampleAndHold::_ProcessSample<false>;
    // With a static trigger no step runs this sub-block, so the output is just the current held
    // value.
    if (inputs.isStaticBuffer (1))
    {
        outputs.setStaticBuffer (0);
        blockOp = &UGSampleAndHold::_ProcessHold;
        if (heldIsZero)
        {
            outputs.setNullBuffer (0);
            blockOp = &UGSampleAndHold::_ProcessNull;
        }
    }
    else if (inputs.isNullBuffer (0) && heldIsZero)
    {
        // A null signal with a varying trigger can only sample what the null input carries, and
        // held is already zero, so the output stays null.
        outputs.setNullBuffer (0);
        blockOp = &UGSampleAndHold::_ProcessNull;
    }
    if (inputs.isVolatileBuffer (1) && ! staticIn)
        outputs.setVolatileBuffer (0);
    return true;
}

float UGSampleAndHold::step (float signal, float triggerSample)
{
    // Example with threshold 0.5: previous 0.5 and trigger 0.6 samples, but previous 0.6 and
    // trigger 0.7 does not. A NaN trigger never samples, and because previousTrigger becomes NaN,
    // the following sample cannot sample either.
    if (previousTrigger <= threshold && threshold < triggerSample)
        held = signal;
    previousTrigger = triggerSample;
    return held;
}

void UGSampleAndHold::_ProcessNull (int) { outputs.processNullBuffer (0); }
void UGSampleAndHold::_ProcessHold (int) { outputs.processStaticBuffer (0, held); }

template <bool StaticSignal>
void UGSampleAndHold::_ProcessSample (int n)
{
    for (int k = 0; k < n; ++k)
        out[k] = step (variant::at<StaticSignal> (in, k), trigger[k]);
    out += n;
    variant::advance<StaticSignal> (in, n);
    trigger += n;
}

void UGSampleAndHold::processZ()
{
    *out++ = step (*in, *trigger);
    in += strideIn;
    trigger += strideTrigger;
}

void UGSampleAndHold::handleEvent (const Event& e)
{
    if (e.getType() == eventtype::SetValue)
        threshold = e.getFloatValue();
}

void UGSampleAndHold::notifyDisabled()
{
    // After re-enabling, a first trigger above a non-negative threshold counts as a crossing,
    // because previousTrigger starts at 0.
    held = 0.0f;
    previousTrigger = 0.0f;
}

Module* CreateModuleSampleAndHold() { return new UGSampleAndHold(); }
