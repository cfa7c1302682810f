/*
 * Smooths its input with a one-pole lag whose state lasts across sub-blocks and across block and Z
 * processing, since both go through step. Each sub-block first deals with a non-finite state. The
 * output then goes null when the input is null and the last output is already near zero; otherwise
 * the block variant is chosen by whether the input is static.
 */
#include "module/UGSmoother.h"

#include "module/ProcessVariant.h"
#include "voice/FiniteState.h"

#include <cmath>

UGSmoother::UGSmoother()
{
    numInputs = 1;
    numOutputs = 1;
}

void UGSmoother::notifyInit()
{
    inputs.setReadPtr (0, &in);
    outputs.setWritePtr (0, &out);
}

bool UGSmoother::notifyStartBlockProcess()
{
    // Each step feeds state back into itself, so a NaN or infinity would persist in every later
    // sample unless handled here.
    finitestate::clearIfNotFinite (state, lastOutput);
    const bool isStatic = inputs.isStaticBuffer (0);
    stride = variant::strideOf (isStatic);
    // Going null only once the last output is within the threshold of zero lets the decaying tail
    // finish first.
    if (inputs.isNullBuffer (0) && std::fabs (lastOutput) <= variant::kChangeThreshold)
    {
        outputs.setNullBuffer (0);
        blockOp = &UGSmoother::_ProcessNull;
        return true;
    }
    if (inputs.isVolatileBuffer (0))
        outputs.setVolatileBuffer (0);
    blockOp = isStatic ? &UGSmoother::_ProcessLag<true> : &UGSmoother::_ProcessLag<false>;
    return true;
}

float UGSmoother::step (float x)
{
    // Example with coefficient 0.075 and input 1 from state 0: about 0.075 after one sample, then
    // about 0.144375 after the next.
    state = state + (x - state) * coefficient + variant::kDenormalGuard;
    lastOutput = state;
    return state;
}

void UGSmoother::_ProcessNull (int) { outputs.processNullBuffer (0); }

template <bool StaticInput>
void UGSmoother::_ProcessLag (int n)
{
    for (int k = 0; k < n; ++k)
        out[k] = step (variant::at<StaticInput> (in, k));
    out += n;
    variant::advance<StaticInput> (in, n);
}

void UGSmoother::processZ()
{
    *out++ = step (*in);
    in += stride;
}

void UGSmoother::handleEvent (const Event& e)
{
    if (e.getType() == eventtype::SetLag)
        coefficient = eventreader::getLag (e);
}

void UGSmoother::notifyReset()
{
    state = 0.0f;
    lastOutput = 0.0f;
}

Module* CreateModuleSmoother() { return new UGSmoother(); }
