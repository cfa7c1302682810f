/*
 * Adds input A to input B, or to a fixed value while input 1 is unconnected. At each sub-block
 * start the routine set for null, static, dynamic and Z processing is chosen from the operands'
 * flags. The per-sample work goes through combine helpers with an addition lambda.
 */
#include "module/UG2Add.h"

template <bool SA, bool SB>
void UG2Add::_ProcessDynamicBuffer (int n)
{
    // The lambda takes auto parameters, so it serves whatever operand type combine passes to it.
    combine<SA, SB> (n, [] (auto a, auto b) { return a + b; });
}

bool UG2Add::notifyStartBlockProcess()
{
    const auto o = readOperands();
    // Without input 1 the output can be null only when A is null and value is within kZero of 0.
    if (! inputs.isInputConnected (1))
    {
        pickRoutines (o.nullA() && variant::isZero (value), o.staticA(), o.volatileA(),
                      &UG2Add::_ProcessStaticValue, &UG2Add::_ProcessDynamicValue, &UG2Add::_ProcessValueZ,
                      &UG2Add::_ProcessValueZBlock);
        return true;
    }

    // One of four instances, one for each pair of static flags of A and B.
    BlockOp dynamicOp = variant::pick ([] (auto sa, auto sb) -> BlockOp {
        return &UG2Add::_ProcessDynamicBuffer<decltype (sa)::value, decltype (sb)::value>;
    }, o.staticA(), o.staticB());
    // A null operand contributes zeros, so the sum is a plain copy of the other operand.
    if (o.nullA())
        dynamicOp = &UG2Add::_ProcessCopyB;
    else if (o.nullB())
        dynamicOp = &UG2Add::_ProcessCopyA;
    // The output is static only when both operands are static, and volatile when either one is.
    pickRoutines (o.nullA() && o.nullB(), o.staticA() && o.staticB(), o.volatileA() || o.volatileB(),
                  &UG2Add::_ProcessStaticBuffer, dynamicOp, &UG2Add::_ProcessBufferZ, &UG2Add::_ProcessBufferZBlock);
    return true;
}

void UG2Add::_ProcessStaticValue (int) { writeStatic (inA[0] + value); }

void UG2Add::_ProcessDynamicValue (int n)
{
    // Copied to a local so that the lambda captures the value rather than this.
    const float v = value;
    combine<false, true> (n, [v] (auto a, auto) { return a + v; });
}

void UG2Add::_ProcessStaticBuffer (int) { writeStatic (inA[0] + inB[0]); }

void UG2Add::_ProcessCopyA (int n) { copyFrom (inA, strideA, n); }
void UG2Add::_ProcessCopyB (int n) { copyFrom (inB, strideB, n); }

void UG2Add::_ProcessValueZ()
{
    const float v = value;
    combineZ ([v] (auto a, auto) { return a + v; });
}

void UG2Add::_ProcessBufferZ()
{
    combineZ ([] (auto a, auto b) { return a + b; });
}

void UG2Add::_ProcessValueZBlock (int n)
{
    const float v = value;
    combineZBlock (n, [v] (auto a, auto) { return a + v; });
}

void UG2Add::_ProcessBufferZBlock (int n)
{
    combineZBlock (n, [] (auto a, auto b) { return a + b; });
}

Module* CreateModule2Add() { return new UG2Add(); }
