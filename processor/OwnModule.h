#pragma once

#include "voice/Module.h"

#include <cstdint>
#include <cstring>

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

    // For a module that keeps the start above: it reads the input flags
    // alone, so a chain may keep its result while they stay.
    void keepStartWhileInputFlagsStay() { startCacheable = true; }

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

    // Whether a trigger value starts a step (triggeredStep(t) >= 0).
    static bool startsStep(float t) { return t >= 1.0f && t < 33.0f; }

    // Whether one of the scanWidth values at t starts a step: four lanes at
    // a time, without a branch.
    static constexpr int scanWidth = 16;
    static bool anyStartsStep(const float* t)
    {
        using Float4 = float __attribute__((vector_size(16)));
        using Int4 = int32_t __attribute__((vector_size(16)));
        const Float4 low { 1.0f, 1.0f, 1.0f, 1.0f }, high { 33.0f, 33.0f, 33.0f, 33.0f };
        Int4 any {};
        for (int j = 0; j < scanWidth; j += 4)
        {
            Float4 v;
            std::memcpy(&v, t + j, sizeof v);
            any |= (v >= low) & (v < high);
        }
#if defined(__SSE__)
        return __builtin_ia32_movmskps((Float4) any) != 0;
#else
        return (any[0] | any[1] | any[2] | any[3]) != 0;
#endif
    }

    // The last sample of a sub-block of n that starts a step, -1 for none. A
    // static trigger input (stride 0) holds its value for the whole sub-block.
    // Steps are rare: whole groups of samples from the end are passed over
    // at once, and only the group holding the last step is searched.
    static int lastStartedStep(const float* triggers, int stride, int n)
    {
        if (stride == 0)
            return n > 0 && startsStep(triggers[0]) ? n - 1 : -1;
        int i = n;
        while (i >= scanWidth && ! anyStartsStep(triggers + i - scanWidth))
            i -= scanWidth;
        while (--i >= 0)
            if (startsStep(triggers[i]))
                return i;
        return -1;
    }

    float* in[NumInputs] {};
    float* out[NumOutputs] {};
    int32_t inStep[NumInputs] {};
};
