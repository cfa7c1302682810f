/*
 * Subtracts B from A, B from a value, or a value from A, choosing routines once per block by
 * operand mode. pickRoutines gets a silent test, a static test, a volatile test and static,
 * dynamic and per-sample routines. Unlike multiply and divide, a single null operand does not
 * silence the output, because x - 0 and 0 - x are not zero.
 */
#include "module/UG2Subtract.h"

template <bool SA, bool SB>
void UG2Subtract::_ProcessDynamicBB (int n)
{
    combine<SA, SB> (n, [] (auto a, auto b) { return a - b; });
}

bool UG2Subtract::notifyStartBlockProcess()
{
    const auto o = readOperands();
    switch (operandMode())
    {
        case Mode::VB:
            // The output is silent only if B is null and the value is zero, since 0 - 0 = 0. A
            // null B with value 3 gives a static 3, not silence.
            pickRoutines (o.nullB() && variant::isZero (value), o.staticB(), o.volatileB(),
                          &UG2Subtract::_ProcessStaticVB, &UG2Subtract::_ProcessDynamicVB, &UG2Subtract::_ProcessVBZ);
            break;
        case Mode::BV:
            pickRoutines (o.nullA() && variant::isZero (value), o.staticA(), o.volatileA(),
                          &UG2Subtract::_ProcessStaticBV, &UG2Subtract::_ProcessDynamicBV, &UG2Subtract::_ProcessBVZ);
            break;
        case Mode::BB:
            // Both operands must be null here; one null operand still leaves the other, or its
            // negation, on the output.
            pickRoutines (o.nullA() && o.nullB(), o.staticA() && o.staticB(), o.volatileA() || o.volatileB(),
                          &UG2Subtract::_ProcessStaticBB,
                          variant::pick ([] (auto sa, auto sb) -> BlockOp {
                              return &UG2Subtract::_ProcessDynamicBB<decltype (sa)::value, decltype (sb)::value>;
                          }, o.staticA(), o.staticB()),
                          &UG2Subtract::_ProcessBBZ);
            break;
    }
    return true;
}

void UG2Subtract::_ProcessStaticVB (int) { writeStatic (value - inB[0]); }
void UG2Subtract::_ProcessStaticBV (int) { writeStatic (inA[0] - value); }
void UG2Subtract::_ProcessStaticBB (int) { writeStatic (inA[0] - inB[0]); }

void UG2Subtract::_ProcessDynamicVB (int n)
{
    const float v = value;
    combine<true, false> (n, [v] (auto, auto b) { return v - b; });
}

void UG2Subtract::_ProcessDynamicBV (int n)
{
    // Subtracting zero is a plain copy of A at A's stride.
    if (variant::isZero (value))
    {
        copyFrom (inA, strideA, n);
        return;
    }
    const float v = value;
    combine<false, true> (n, [v] (auto a, auto) { return a - v; });
}

void UG2Subtract::_ProcessVBZ()
{
    const float v = value;
    combineZ ([v] (auto, auto b) { return v - b; });
}

void UG2Subtract::_ProcessBVZ()
{
    const float v = value;
    combineZ ([v] (auto a, auto) { return a - v; });
}

void UG2Subtract::_ProcessBBZ()
{
    combineZ ([] (auto a, auto b) { return a - b; });
}

Module* CreateModule2Subtract() { return new UG2Subtract(); }
