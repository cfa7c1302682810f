#include "module/UG2Divide.h"

bool UG2Divide::notifyStartBlockProcess()
{
    readStrides();
    const bool nullA = inputs.isNullBuffer (0), nullB = inputs.isNullBuffer (1);
    const bool staticA = inputs.isStaticBuffer (0), staticB = inputs.isStaticBuffer (1);
    const bool volA = inputs.isVolatileBuffer (0), volB = inputs.isVolatileBuffer (1);

    bool isNull = false, isStatic = false;
    switch (operandMode())
    {
        case Mode::VB:
            isNull = nullB;
            isStatic = staticB;
            setOutputFlags (isNull, isStatic, volB);
            blockOp = isStatic ? &UG2Divide::_ProcessStaticVB : &UG2Divide::_ProcessDynamicVB;
            sampleOp = &UG2Divide::_ProcessVBZ;
            break;
        case Mode::BV:
            isNull = variant::isZero (value) || nullA;
            isStatic = staticA;
            setOutputFlags (isNull, isStatic, volA);
            blockOp = isStatic ? &UG2Divide::_ProcessStaticBV : &UG2Divide::_ProcessDynamicBV;
            sampleOp = &UG2Divide::_ProcessBVZ;
            break;
        case Mode::BB:
            isNull = nullA || nullB;
            isStatic = staticA && staticB;
            setOutputFlags (isNull, isStatic, volA || volB);
            if (isStatic)
                blockOp = &UG2Divide::_ProcessStaticBB;
            else
                blockOp = variant::pick ([] (auto sa, auto sb) -> BlockOp {
                    return &UG2Divide::_ProcessDynamicBB<decltype (sa)::value, decltype (sb)::value>;
                }, staticA, staticB);
            sampleOp = &UG2Divide::_ProcessBBZ;
            break;
    }
    if (isNull)
    {
        blockOp = &UG2Divide::_ProcessNull;
        sampleOp = &UG2Divide::_ProcessNullZ;
    }
    return true;
}

void UG2Divide::_ProcessStaticVB (int) { writeStatic (quotient (value, inB[0])); }
void UG2Divide::_ProcessStaticBV (int) { writeStatic (quotient (inA[0], value)); }
void UG2Divide::_ProcessStaticBB (int) { writeStatic (quotient (inA[0], inB[0])); }

void UG2Divide::_ProcessDynamicVB (int n)
{
    const float v = value;
    combine<true, false> (n, [v] (float, float b) { return quotient (v, b); });
}

void UG2Divide::_ProcessDynamicBV (int n)
{
    const float v = value;
    combine<false, true> (n, [v] (float a, float) { return quotient (a, v); });
}

template <bool SA, bool SB>
void UG2Divide::_ProcessDynamicBB (int n)
{
    combine<SA, SB> (n, quotient);
}

void UG2Divide::divideZ (float a, float b)
{
    *out++ = quotientZ (a, b);
    inA += strideA;
    inB += strideB;
}

void UG2Divide::_ProcessVBZ() { divideZ (value, *inB); }
void UG2Divide::_ProcessBVZ() { divideZ (*inA, value); }
void UG2Divide::_ProcessBBZ() { divideZ (*inA, *inB); }

Module* CreateModule2Divide() { return new UG2Divide(); }
