/*
 * Compares input 0 with input 1, or with the event value when input 1 is unconnected, and outputs
 * 1 or 0. At block start the operator, the static case and the value case select one of the
 * _Process instantiations: six operators, each in static or per-sample form, against input 1 or
 * the value. A static result is computed once from the first samples; otherwise each sample is
 * compared in turn, with each input stepping by its stride.
 */
#include "module/UGCompare.h"

#include "module/ProcessVariant.h"

#include <cmath>

namespace
{
enum Operator { Equal = 0, NotEqual, Less, Greater, LessOrEqual, GreaterOrEqual };

template <int Op>
float compare (float a, float b)
{
    bool holds;
    // Equality and inequality use the kZero tolerance, so values within kZero of each other count
    // as equal.
    if constexpr (Op == NotEqual)
        holds = std::fabs (a - b) > variant::kZero;
    else if constexpr (Op == Less)
        holds = a < b;
    else if constexpr (Op == Greater)
        holds = a > b;
    else if constexpr (Op == LessOrEqual)
        holds = a <= b;
    else if constexpr (Op == GreaterOrEqual)
        holds = a >= b;
    else
        holds = std::fabs (a - b) <= variant::kZero;
    return holds ? 1.0f : 0.0f;
}
} // namespace

UGCompare::UGCompare()
{
    numInputs = 2;
    numOutputs = 1;
}

void UGCompare::notifyInit()
{
    inputs.setReadPtr (0, &in0);
    inputs.setReadPtr (1, &in1);
    outputs.setWritePtr (0, &out0);
}

void UGCompare::handleEvent (const Event& e)
{
    if (e.getType() == eventtype::SetValue)
        value = e.getFloatValue();
    else if (e.getType() == eventtype::SetComparisonOperator)
        comparisonOperator = eventreader::getComparisonOp (e);
}

template <int Op, bool Static, bool AgainstValue>
void UGCompare::_Process (int n)
{
    if constexpr (Static)
    {
        // Against the value, input 1 is ignored and only input 0's first sample matters.
        outputs.processStaticBuffer (0, compare<Op> (*in0, AgainstValue ? value : *in1));
    }
    else
    {
        for (int k = 0; k < n; ++k)
        {
            *out0++ = compare<Op> (*in0, AgainstValue ? value : *in1);
            in0 += stride0;
            // in1 advances even when the value replaces it.
            in1 += stride1;
        }
    }
}

bool UGCompare::notifyStartBlockProcess()
{
    // The output is static only if both inputs are static, whether or not input 1 is connected.
    const bool outputStatic = inputs.isStaticBuffer (0) && inputs.isStaticBuffer (1);
    if (outputStatic)
        outputs.setStaticBuffer (0);
    if (inputs.isVolatileBuffer (0) || inputs.isVolatileBuffer (1))
        outputs.setVolatileBuffer (0);
    stride0 = variant::strideOf (inputs.isStaticBuffer (0));
    stride1 = variant::strideOf (inputs.isStaticBuffer (1));

    // Operators outside 0..5 compare for equality.
    const int op = comparisonOperator >= 0 && comparisonOperator <= 5 ? comparisonOperator : 0;
    // This maps the runtime operator to a template instance. Example: op 2, non-static, input 1
    // unconnected selects _Process<Less, false, true>.
    const auto choose = [op] (auto isStatic, auto againstValue) -> Routine {
        constexpr bool S = decltype (isStatic)::value, V = decltype (againstValue)::value;
        switch (op)
        {
            case NotEqual: return &UGCompare::_Process<NotEqual, S, V>;
            case Less: return &UGCompare::_Process<Less, S, V>;
            case Greater: return &UGCompare::_Process<Greater, S, V>;
            case LessOrEqual: return &UGCompare::_Process<LessOrEqual, S, V>;
            case GreaterOrEqual: return &UGCompare::_Process<GreaterOrEqual, S, V>;
            default: return &UGCompare::_Process<Equal, S, V>;
        }
    };
    // variant::pick turns the two runtime flags into the constant types that choose expects.
    routine = variant::pick (choose, outputStatic, ! inputs.isInputConnected (1));
    return true;
}

void UGCompare::process (int n)
{
    (this->*routine) (n);
}

Module* CreateModuleCompare()
{
    return new UGCompare();
}
