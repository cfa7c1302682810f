#include "module/UG2Subtract.h"

bool UG2Subtract::notifyStartBlockProcess()
{
    readStrides();
    const bool nullA = inputs.isNullBuffer (0), nullB = inputs.isNullBuffer (1);
    const bool staticA = inputs.isStaticBuffer (0), staticB = inputs.isStaticBuffer (1);
    const bool volA = inputs.isVolatileBuffer (0), volB = inputs.isVolatileBuffer (1);

    bool isNull = false, isStatic = false;
    switch (operandMode())
    {
        case Mode::VB:
            isNull = nullB && variant::isZero (value);
            isStatic = staticB;
            setOutputFlags (isNull, isStatic, volB);
            blockOp = isStatic ? &UG2Subtract::_ProcessStaticVB : &UG2Subtract::_ProcessDynamicVB;
            sampleOp = &UG2Subtract::_ProcessVBZ;
            break;
        case Mode::BV:
            isNull = nullA && variant::isZero (value);
            isStatic = staticA;
            setOutputFlags (isNull, isStatic, volA);
            blockOp = isStatic ? &UG2Subtract::_ProcessStaticBV : &UG2Subtract::_ProcessDynamicBV;
            sampleOp = &UG2Subtract::_ProcessBVZ;
            break;
        case Mode::BB:
            isNull = nullA && nullB;
            isStatic = staticA && staticB;
            setOutputFlags (isNull, isStatic, volA || volB);
            if (isStatic)
                blockOp = &UG2Subtract::_ProcessStaticBB;
            else
                blockOp = variant::pick ([] (auto sa, auto sb) -> BlockOp {
                    return &UG2Subtract::_ProcessDynamicBB<decltype (sa)::value, decltype (sb)::value>;
                }, staticA, staticB);
            sampleOp = &UG2Subtract::_ProcessBBZ;
            break;
    }
    if (isNull)
    {
        blockOp = &UG2Subtract::_ProcessNull;
        sampleOp = &UG2Subtract::_ProcessNullZ;
    }
    return true;
}

void UG2Subtract::_ProcessStaticVB (int) { writeStatic (value - inB[0]); }
void UG2Subtract::_ProcessStaticBV (int) { writeStatic (inA[0] - value); }
void UG2Subtract::_ProcessStaticBB (int) { writeStatic (inA[0] - inB[0]); }

void UG2Subtract::_ProcessDynamicVB (int n)
{
    const float v = value;
    combine<true, false> (n, [v] (float, float b) { return v - b; });
}

void UG2Subtract::_ProcessDynamicBV (int n)
{
    if (variant::isZero (value))
    {
        copyFrom (inA, strideA, n);
        return;
    }
    const float v = value;
    combine<false, true> (n, [v] (float a, float) { return a - v; });
}

template <bool SA, bool SB>
void UG2Subtract::_ProcessDynamicBB (int n)
{
    combine<SA, SB> (n, [] (float a, float b) { return a - b; });
}

void UG2Subtract::_ProcessVBZ()
{
    const float v = value;
    combineZ ([v] (float, float b) { return v - b; });
}

void UG2Subtract::_ProcessBVZ()
{
    const float v = value;
    combineZ ([v] (float a, float) { return a - v; });
}

void UG2Subtract::_ProcessBBZ()
{
    combineZ ([] (float a, float b) { return a - b; });
}

Module* CreateModule2Subtract() { return new UG2Subtract(); }
