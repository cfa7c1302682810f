#pragma once

#include "module/ProcessVariant.h"
#include "voice/Event.h"
#include "voice/Module.h"

// Common state and plumbing of the two-operand arithmetic units: two inputs,
// a value operand set by event type 12, one output, and the block and
// per-sample routines that the derived unit picks once per sub-block.
template <class Derived>
class UGTwoOperand : public Module
{
public:
    UGTwoOperand()
    {
        numInputs = 2;
        numOutputs = 1;
        // The start reads the operand flags, the connections and the value;
        // a static result is the operands' first samples and the value.
        startCacheable = true;
        outputRepeats = true;
    }

    void notifyInit() override
    {
        inputs.setReadPtr (0, &inA);
        inputs.setReadPtr (1, &inB);
        outputs.setWritePtr (0, &out);
    }

    void process (int n) override { (self()->*blockOp) (n); }
    void processZ() override { (self()->*sampleOp)(); }
    void processZBlock (int n) override
    {
        if (zBlockOp != nullptr)
        {
            (self()->*zBlockOp) (n);
            return;
        }
        for (int k = 0; k < n; ++k)
            (self()->*sampleOp)();
    }

    void handleEvent (const Event& e) override
    {
        if (e.getType() == eventtype::SetValue)
        {
            value = e.getFloatValue();
            setStartStale (true);
        }
    }

protected:
    using BlockOp = void (Derived::*) (int);
    using SampleOp = void (Derived::*)();

    Derived* self() { return static_cast<Derived*> (this); }

    // Sets the output's flags; volatile is raised after null, so both may hold.
    void setOutputFlags (bool isNull, bool isStatic, bool isVolatile)
    {
        if (isNull)
            outputs.setNullBuffer (0);
        else if (isStatic)
            outputs.setStaticBuffer (0);
        if (isVolatile)
            outputs.setVolatileBuffer (0);
    }

    // The operand flags of this sub-block, as the two inputs' flag bytes
    // (a byte each keeps them in registers, where six bools went to memory).
    struct Operands
    {
        unsigned char a, b;
        bool nullA() const { return (a & OutputChannelManager::nullFlag) != 0; }
        bool nullB() const { return (b & OutputChannelManager::nullFlag) != 0; }
        bool staticA() const { return (a & OutputChannelManager::staticFlag) != 0; }
        bool staticB() const { return (b & OutputChannelManager::staticFlag) != 0; }
        bool volatileA() const { return (a & OutputChannelManager::volatileFlag) != 0; }
        bool volatileB() const { return (b & OutputChannelManager::volatileFlag) != 0; }
    };
    // Also sets the strides.
    Operands readOperands()
    {
        const Operands o { inputs.getEntry (0).flags, inputs.getEntry (1).flags };
        strideA = variant::strideOf (o.staticA());
        strideB = variant::strideOf (o.staticB());
        return o;
    }

    // Sets the output flags and picks the routines of this sub-block: the null
    // routines for a null output, else the static or the dynamic block routine.
    // A unit may give the routine that does n samples of perSampleOp at once
    // (for a feedback run by blocks).
    void pickRoutines (bool isNull, bool isStatic, bool isVolatile, BlockOp staticOp, BlockOp dynamicOp, SampleOp perSampleOp,
                       BlockOp perSampleBlockOp = nullptr)
    {
        setOutputFlags (isNull, isStatic, isVolatile);
        blockOp = isNull ? &UGTwoOperand::_ProcessNull : (isStatic ? staticOp : dynamicOp);
        sampleOp = isNull ? &UGTwoOperand::_ProcessNullZ : perSampleOp;
        zBlockOp = isNull ? nullptr : perSampleBlockOp;
    }

    // Operand modes of the units whose value may stand first: value op B while
    // input 0 is unconnected, else A op value while input 1 is unconnected,
    // else A op B.
    enum class Mode { VB, BV, BB };
    Mode operandMode() const
    {
        if (! inputs.isInputConnected (0))
            return Mode::VB;
        return inputs.isInputConnected (1) ? Mode::BB : Mode::BV;
    }

    void _ProcessNull (int) { outputs.processNullBuffer (0); }
    void _ProcessNullZ() { *out++ = 0.0f; }

    void writeStatic (float v) { outputs.processStaticBuffer (0, v); }

    template <bool SA, bool SB, typename Op>
    void combine (int n, Op op)
    {
        float* const dst = variant::take<false> (out, n);
        const float* a = variant::take<SA> (inA, n);
        const float* b = variant::take<SB> (inB, n);
        variant::map2<SA, SB> (dst, a, b, n, op);
    }

    // Copies one operand unchanged (a static operand repeats its first sample).
    void copyFrom (float*& in, int stride, int n)
    {
        variant::copyInput (out, in, stride, n);
        in += stride * n;
    }

    template <typename Op>
    void combineZ (Op op)
    {
        *out++ = op (*inA, *inB) + variant::kDenormalGuard;
        inA += strideA;
        inB += strideB;
    }

    // n samples of combineZ, with a loop per pair of strides.
    template <typename Op>
    void combineZBlock (int n, Op op)
    {
        const auto guarded = [op] (auto a, auto b) -> decltype (op (a, b) + variant::kDenormalGuard) {
            return op (a, b) + variant::kDenormalGuard;
        };
        float* const dst = variant::take<false> (out, n);
        const float* a = inA;
        const float* b = inB;
        inA += strideA * n;
        inB += strideB * n;
        if (strideA != 0)
        {
            if (strideB != 0)
                variant::map2<false, false> (dst, a, b, n, guarded);
            else
                variant::map2<false, true> (dst, a, b, n, guarded);
        }
        else if (strideB != 0)
            variant::map2<true, false> (dst, a, b, n, guarded);
        else
            variant::map2<true, true> (dst, a, b, n, guarded);
    }

    BlockOp blockOp = nullptr;
    SampleOp sampleOp = nullptr;
    BlockOp zBlockOp = nullptr;
    float* inA = nullptr;
    float* inB = nullptr;
    float value = 0.0f;
    int strideA = 1;
    int strideB = 1;
    float* out = nullptr;
};
