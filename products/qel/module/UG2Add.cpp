#include "module/UG2Add.h"

bool UG2Add::notifyStartBlockProcess()
{
    readStrides();
    const bool nullA = inputs.isNullBuffer (0), nullB = inputs.isNullBuffer (1);
    const bool staticA = inputs.isStaticBuffer (0), staticB = inputs.isStaticBuffer (1);

    if (! inputs.isInputConnected (1))
    {
        const bool isNull = nullA && variant::isZero (value);
        setOutputFlags (isNull, staticA, inputs.isVolatileBuffer (0));
        if (isNull)
            blockOp = &UG2Add::_ProcessNull;
        else
            blockOp = staticA ? &UG2Add::_ProcessStaticValue : &UG2Add::_ProcessDynamicValue;
        sampleOp = isNull ? &UG2Add::_ProcessNullZ : &UG2Add::_ProcessValueZ;
        return true;
    }

    const bool isNull = nullA && nullB;
    const bool isStatic = staticA && staticB;
    setOutputFlags (isNull, isStatic, inputs.isVolatileBuffer (0) || inputs.isVolatileBuffer (1));
    if (isNull)
        blockOp = &UG2Add::_ProcessNull;
    else if (isStatic)
        blockOp = &UG2Add::_ProcessStaticBuffer;
    else if (nullA)
        blockOp = &UG2Add::_ProcessCopyB;
    else if (nullB)
        blockOp = &UG2Add::_ProcessCopyA;
    else
        blockOp = variant::pick ([] (auto sa, auto sb) -> BlockOp {
            return &UG2Add::_ProcessDynamicBuffer<decltype (sa)::value, decltype (sb)::value>;
        }, staticA, staticB);
    sampleOp = isNull ? &UG2Add::_ProcessNullZ : &UG2Add::_ProcessBufferZ;
    return true;
}

void UG2Add::_ProcessStaticValue (int) { writeStatic (inA[0] + value); }

void UG2Add::_ProcessDynamicValue (int n)
{
    const float v = value;
    combine<false, true> (n, [v] (float a, float) { return a + v; });
}

void UG2Add::_ProcessStaticBuffer (int) { writeStatic (inA[0] + inB[0]); }

template <bool SA, bool SB>
void UG2Add::_ProcessDynamicBuffer (int n)
{
    combine<SA, SB> (n, [] (float a, float b) { return a + b; });
}

void UG2Add::_ProcessCopyA (int n) { copyFrom (inA, strideA, n); }
void UG2Add::_ProcessCopyB (int n) { copyFrom (inB, strideB, n); }

void UG2Add::_ProcessValueZ()
{
    const float v = value;
    combineZ ([v] (float a, float) { return a + v; });
}

void UG2Add::_ProcessBufferZ()
{
    combineZ ([] (float a, float b) { return a + b; });
}

Module* CreateModule2Add() { return new UG2Add(); }
