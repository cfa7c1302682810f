#pragma once

#include "module/ProcessVariant.h"
#include "voice/Module.h"

// One input, one output, one per-sample rule (Derived::shape): the frame shared
// by UGWrap and UGBounds. Output flags follow the input: null when the input
// is null and Derived::keepsNull() says the rule maps 0 to 0, else static for a
// static input; volatile for a volatile input (also on a null output). In Z
// mode each sample gets Derived::kZOffset added.
template <typename Derived>
class RangeShaper : public Module
{
public:
    RangeShaper()
    {
        numInputs = 1;
        numOutputs = 1;
    }

    void notifyInit() override
    {
        inputs.setReadPtr (0, &in0);
        outputs.setWritePtr (0, &out0);
    }

    bool notifyStartBlockProcess() override
    {
        stride0 = variant::strideOf (inputs.isStaticBuffer (0));
        if (inputs.isNullBuffer (0) && self().keepsNull())
            blockRoutine = &RangeShaper::processNull;
        else if (inputs.isStaticBuffer (0))
            blockRoutine = &RangeShaper::processStatic;
        else
            blockRoutine = &RangeShaper::processEach;

        if (blockRoutine == &RangeShaper::processNull)
            outputs.setNullBuffer (0);
        else if (blockRoutine == &RangeShaper::processStatic)
            outputs.setStaticBuffer (0);
        if (inputs.isVolatileBuffer (0))
            outputs.setVolatileBuffer (0);
        return true;
    }

    void process (int n) override { (this->*blockRoutine) (n); }

    void processZ() override
    {
        *out0++ = self().shape (*in0) + Derived::kZOffset;
        in0 += stride0;
    }

private:
    using BlockRoutine = void (RangeShaper::*)(int);

    Derived& self() { return static_cast<Derived&> (*this); }

    void processNull (int) { outputs.processNullBuffer (0); }

    void processStatic (int) { outputs.processStaticBuffer (0, self().shape (*in0)); }

    void processEach (int n)
    {
        for (int k = 0; k < n; ++k)
            out0[k] = self().shape (in0[k]);
        out0 += n;
        in0 += n;
    }

    float* in0 = nullptr;
    float* out0 = nullptr;
    int stride0 = 0;
    BlockRoutine blockRoutine = &RangeShaper::processNull;
};
