/*
 * Divides A by B, a value by B, or A by a value, and picks its routines once per block. The block
 * start passes pickRoutines three tests (silent, static, volatile) and three routines. The
 * routines are a single static quotient, a sample-by-sample divide through combine, and a
 * per-sample form that adds the denormal guard. Every path goes through quotient or quotientZ, so
 * a near-zero divisor gives 0, not infinity.
 */
#include "module/UG2Divide.h"

template <bool SA, bool SB>
void UG2Divide::_ProcessDynamicBB (int n)
{
    combine<SA, SB> (n, quotient);
}

bool UG2Divide::notifyStartBlockProcess()
{
    const auto o = readOperands();
    switch (operandMode())
    {
        case Mode::VB:
            // A null B is silent because quotient turns value / 0 into 0.
            pickRoutines (o.nullB(), o.staticB(), o.volatileB(),
                          &UG2Divide::_ProcessStaticVB, &UG2Divide::_ProcessDynamicVB, &UG2Divide::_ProcessVBZ);
            break;
        case Mode::BV:
            // This is silent either way: a zero value is a zero divisor, and a null A gives 0 /
            // value = 0.
            pickRoutines (variant::isZero (value) || o.nullA(), o.staticA(), o.volatileA(),
                          &UG2Divide::_ProcessStaticBV, &UG2Divide::_ProcessDynamicBV, &UG2Divide::_ProcessBVZ);
            break;
        case Mode::BB:
            pickRoutines (o.nullA() || o.nullB(), o.staticA() && o.staticB(), o.volatileA() || o.volatileB(),
                          &UG2Divide::_ProcessStaticBB,
                          variant::pick ([] (auto sa, auto sb) -> BlockOp {
                              // variant::pick turns the two static flags into types whose ::value
                              // is a constant, so one of four instantiations is chosen.
                              return &UG2Divide::_ProcessDynamicBB<decltype (sa)::value, decltype (sb)::value>;
                          }, o.staticA(), o.staticB()),
                          &UG2Divide::_ProcessBBZ);
            break;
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

void UG2Divide::divideZ (float a, float b)
{
    *out++ = quotientZ (a, b);
    // Both inputs move by their own strides, including the one the value replaces in _ProcessVBZ
    // or _ProcessBVZ.
    inA += strideA;
    inB += strideB;
}

void UG2Divide::_ProcessVBZ() { divideZ (value, *inB); }
void UG2Divide::_ProcessBVZ() { divideZ (*inA, value); }
void UG2Divide::_ProcessBBZ() { divideZ (*inA, *inB); }

Module* CreateModule2Divide() { return new UG2Divide(); }
