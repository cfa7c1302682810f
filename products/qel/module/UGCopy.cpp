/*
 * Copies input 0 to output 0 and picks its routine at block start from the input flags. A null
 * input passes silence and a static input passes its first sample as a static value. Otherwise the
 * block is copied with memcpy. processZ copies one sample at a time and adds the denormal guard.
 */
#include "module/UGCopy.h"

#include "module/ProcessVariant.h"

UGCopy::UGCopy()
{
    numInputs = 1;
    numOutputs = 1;
    // The start reads the input flags alone.
    startCacheable = true;
}

void UGCopy::notifyInit()
{
    inputs.setReadPtr (0, &in);
    outputs.setWritePtr (0, &out);
}

bool UGCopy::notifyStartBlockProcess()
{
    const bool isStatic = inputs.isStaticBuffer (0);
    // The stride is used only by processZ; the block routines step by n or not at all.
    stride = variant::strideOf (isStatic);
    if (inputs.isNullBuffer (0))
    {
        outputs.setNullBuffer (0);
        blockOp = &UGCopy::_ProcessNull;
    }
    else if (isStatic)
    {
        outputs.setStaticBuffer (0);
        blockOp = &UGCopy::_ProcessStatic;
    }
    else
        blockOp = &UGCopy::_ProcessDynamic;
    // passInput is 0 only while the dynamic copy runs and -1 for null or static input.
    passInput = blockOp == &UGCopy::_ProcessDynamic ? 0 : -1;
    if (inputs.isVolatileBuffer (0))
        outputs.setVolatileBuffer (0);
    return true;
}

void UGCopy::_ProcessNull (int) { outputs.processNullBuffer (0); }
void UGCopy::_ProcessStatic (int) { outputs.processStaticBuffer (0, in[0]); }

void UGCopy::_ProcessDynamic (int n)
{
    // The dynamic routine always steps both pointers by n.
    __qel_memcpy (out, in, (size_t) n * sizeof (float));
    out += n;
    in += n;
}

void UGCopy::processZ()
{
    *out++ = *in + variant::kDenormalGuard;
    in += stride;
}

Module* CreateModuleCopy() { return new UGCopy(); }
