/*
 * Outputs, per sample, input 0 or input 1 depending on the selector on input 2; an unconnected
 * input 1 is replaced by the value from the event. notifyStartBlockProcess picks one of four
 * routines from the buffer kinds: null, fully static, one choice per sub-block when only the
 * selector is static, or a per-sample selection. process calls that routine through blockOp. Every
 * routine moves the three input pointers by their strides so that the next sub-block continues in
 * step.
 */
#include "module/UGSelectIn.h"

#include "module/ProcessVariant.h"

UGSelectIn::UGSelectIn()
{
    numInputs = 3;
    numOutputs = 1;
}

void UGSelectIn::notifyInit()
{
    for (int i = 0; i < 3; ++i)
        inputs.setReadPtr (i, &in[i]);
    outputs.setWritePtr (0, &out);
}

template <bool SA, bool SB, bool UseValue>
void UGSelectIn::_ProcessSelect (int n)
{
    const float v = value;
    // This routine is only chosen when the selector varies, hence the selector's static flag is
    // false. The value is copied into v so that the lambda reads a fixed value for the whole
    // sub-block.
    variant::map3<SA, SB, false> (out, in[0], in[1], in[2], n, [v] (float a, float b, float selector) {
        return choosesA (selector) ? a : (UseValue ? v : b);
    });
    out += n;
    variant::advanceAll (in, strides, n);
}

bool UGSelectIn::notifyStartBlockProcess()
{
    for (int i = 0; i < 3; ++i)
        strides[i] = variant::strideOf (inputs.isStaticBuffer (i));
    // Input 1 is unconnected, so the event value stands in for it.
    useValue = ! inputs.isInputConnected (1);

    const bool isNull = inputs.isNullBuffer (0) && (useValue || inputs.isNullBuffer (1));
    // With all three inputs static, the choice and its value hold for the whole sub-block, so a
    // single static output is enough.
    const bool isStatic = inputs.isStaticBuffer (0) && inputs.isStaticBuffer (1) && inputs.isStaticBuffer (2);
    if (isNull)
    {
        outputs.setNullBuffer (0);
        blockOp = &UGSelectIn::_ProcessNull;
    }
    else if (isStatic)
    {
        outputs.setStaticBuffer (0);
        blockOp = &UGSelectIn::_ProcessStatic;
    }
    else if (inputs.isStaticBuffer (2))
        blockOp = &UGSelectIn::_ProcessSelectOnce;
    else
        blockOp = variant::pick ([] (auto sa, auto sb, auto v) -> BlockOp {
            return &UGSelectIn::_ProcessSelect<decltype (sa)::value, decltype (sb)::value, decltype (v)::value>;
        }, inputs.isStaticBuffer (0), inputs.isStaticBuffer (1), useValue);
    if (inputs.isVolatileBuffer (0))
        outputs.setVolatileBuffer (0);
    return true;
}

void UGSelectIn::_ProcessNull (int n) { variant::processNullOutput (outputs, 0, out, n, zMode); }

void UGSelectIn::_ProcessStatic (int)
{
    outputs.processStaticBuffer (0, choosesA (in[2][0]) ? in[0][0] : (useValue ? value : in[1][0]));
}

void UGSelectIn::_ProcessSelectOnce (int n)
{
    // A NaN selector fails the comparison in choosesA and therefore picks B or the value.
    if (choosesA (in[2][0]))
        copyInput (0, n);
    else if (useValue)
    {
        __qel_memfillfloat (out, value, n);
        out += n;
    }
    else
        copyInput (1, n);
    // All three inputs advance, even though only one was copied, so they stay aligned with the
    // output for the next sub-block.
    variant::advanceAll (in, strides, n);
}

void UGSelectIn::copyInput (int input, int n) { variant::copyInput (out, in[input], strides[input], n); }

void UGSelectIn::handleEvent (const Event& e)
{
    if (e.getType() == eventtype::SetValue)
        value = e.getFloatValue();
}

Module* CreateModuleSelectIn() { return new UGSelectIn(); }
