#pragma once

#include "voice/Module.h"

#include <cstdint>

// Shape shared by the effect's own engine modules: one read pointer and one
// input step per input, one write pointer per output. The engine re-aims the
// pointers at every sub-block; a module reads input k and advances its
// pointer by the input step (0 when the engine marks the input static for
// the sub-block, else 1), and writes each output sample advancing by one.
template <int NumInputs, int NumOutputs>
class OwnModule : public Module
{
public:
    void notifyInit() override
    {
        for (int k = 0; k < NumInputs; ++k)
            inputs.setReadPtr(k, &in[k]);
        for (int k = 0; k < NumOutputs; ++k)
            outputs.setWritePtr(k, &out[k]);
    }

    bool notifyStartBlockProcess() override
    {
        updateInputSteps();
        return true;
    }

    void handleEvent(const Event&) override {}

protected:
    explicit OwnModule(bool wantsSampleRateCalls = false)
    {
        Module::numInputs = NumInputs;
        Module::numOutputs = NumOutputs;
        receivesSampleRate = wantsSampleRateCalls;
    }

    void updateInputSteps()
    {
        for (int k = 0; k < NumInputs; ++k)
            inStep[k] = inputs.isStaticBuffer(k) ? 0 : 1;
    }

    float read(int k)
    {
        const float v = *in[k];
        in[k] += inStep[k];
        return v;
    }

    void write(int k, float v) { *out[k]++ = v; }

    // The step a trigger value starts: t >= 1 starts step trunc(t) - 1; -1
    // for no step. Triggers beyond the 32 table entries start no step.
    static int triggeredStep(float t)
    {
        if (! (t >= 1.0f) || t >= 33.0f)
            return -1;
        return (int) t - 1;
    }

    // The last sample of a sub-block of n that starts a step, -1 for none. A
    // static trigger input (stride 0) holds its value for the whole sub-block.
    static int lastStartedStep(const float* triggers, int stride, int n)
    {
        for (int i = (stride == 0 ? 0 : n - 1); i >= 0; --i)
            if (triggeredStep(triggers[i]) >= 0)
                return stride == 0 ? n - 1 : i;
        return -1;
    }

    float* in[NumInputs] {};
    float* out[NumOutputs] {};
    int32_t inStep[NumInputs] {};
};
