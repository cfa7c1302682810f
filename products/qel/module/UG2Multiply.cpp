/*
 * Multiplies A by B, or A by a value while input 1 is unconnected. At block start it hands
 * pickRoutines a silent test, a static test and a volatile test, together with static, dynamic and
 * two per-sample routines: a single-sample one and a block one. When one operand is static, its
 * first sample becomes a gain for the other. scaleBy then copies the other operand unchanged if
 * that gain is exactly 1.
 */
#include "module/UG2Multiply.h"

// Inline: the block routines are this and little else.
inline void UG2Multiply::scaleBy (float g, float*& in, int n)
{
    // A gain of exactly 1 copies the varying operand with stride 1 instead of multiplying.
    if (variant::isOne (g))
    {
        copyFrom (in, 1, n);
        return;
    }
    float* const dst = variant::take<false> (out, n);
    variant::map1<false> (dst, variant::take<false> (in, n), n, [g] (auto x) { return x * g; });
}

template <bool SA, bool SB>
void UG2Multiply::_ProcessDynamicBuffer (int n)
{
    // A static operand supplies its first sample as the gain for the other. Only when neither
    // operand is static does combine multiply pairwise.
    if constexpr (SA)
        scaleBy (inA[0], inB, n);
    else if constexpr (SB)
        scaleBy (inB[0], inA, n);
    else
        combine<false, false> (n, [] (auto a, auto b) { return a * b; });
}

bool UG2Multiply::notifyStartBlockProcess()
{
    const auto o = readOperands();
    if (! inputs.isInputConnected (1))
    {
        const bool valueIsZero = variant::isZero (value);
        // A zero value silences the output whatever A holds. For the same reason the volatile flag
        // is dropped then, since the result no longer depends on A.
        pickRoutines (o.nullA() || valueIsZero, o.staticA(), o.volatileA() && ! valueIsZero,
                      &UG2Multiply::_ProcessStaticValue, &UG2Multiply::_ProcessDynamicValue, &UG2Multiply::_ProcessValueZ,
                      &UG2Multiply::_ProcessValueZBlock);
        return true;
    }

    const bool isNull = o.nullA() || o.nullB();
    const bool isStatic = o.staticA() && o.staticB();
    // Volatile is reported only for the dynamic case. A silent or static result carries no
    // volatile flag even if an input is volatile.
    pickRoutines (isNull, isStatic, ! isNull && ! isStatic && (o.volatileA() || o.volatileB()),
                  &UG2Multiply::_ProcessStaticBuffer,
                  variant::pick ([] (auto sa, auto sb) -> BlockOp {
                      // This is one of four instantiations, chosen from the two runtime static
                      // flags by variant::pick.
                      return &UG2Multiply::_ProcessDynamicBuffer<decltype (sa)::value, decltype (sb)::value>;
                  }, o.staticA(), o.staticB()),
                  &UG2Multiply::_ProcessBufferZ, &UG2Multiply::_ProcessBufferZBlock);
    return true;
}

void UG2Multiply::_ProcessStaticValue (int) { writeStatic (inA[0] * value); }
void UG2Multiply::_ProcessStaticBuffer (int) { writeStatic (inA[0] * inB[0]); }

void UG2Multiply::_ProcessDynamicValue (int n) { scaleBy (value, inA, n); }

void UG2Multiply::_ProcessValueZ()
{
    const float v = value;
    combineZ ([v] (auto a, auto) { return a * v; });
}

void UG2Multiply::_ProcessBufferZ()
{
    combineZ ([] (auto a, auto b) { return a * b; });
}

void UG2Multiply::_ProcessValueZBlock (int n)
{
    const float v = value;
    combineZBlock (n, [v] (auto a, auto) { return a * v; });
}

void UG2Multiply::_ProcessBufferZBlock (int n)
{
    combineZBlock (n, [] (auto a, auto b) { return a * b; });
}

Module* CreateModule2Multiply() { return new UG2Multiply(); }
