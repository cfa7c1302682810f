#pragma once

#include "processor/OwnModule.h"

class Tuner;

// The filter of both filter blocks: a two-pole state-variable filter with a
// nonlinear damping path solved in closed form every sample; lowpass,
// bandpass and highpass outputs; a change of filter type morphs from one
// response to the next over 400 samples per step. Inputs: left, right,
// cutoff (tuner pitch signal), resonance. A channel whose state is not finite
// (after a NaN or infinite input) starts from zero at the next sub-block.
// Audio thread.
class CModule_StereoSatFilter : public OwnModule<4, 2>
{
public:
    CModule_StereoSatFilter() : OwnModule(true) { mendStateInProcess(); }
    static Module* create();

    bool notifyStartBlockProcess() override;
    void process(int n) override;
    void sampleRateChangedHandler(float rate) override;
    void handleEvent(const Event& e) override;
    void notifyReset() override;

private:
    // Once per sub-block: a state that is not finite starts afresh.
    void mendState();
    struct Channel
    {
        float highpass = 0.0f;
        float lowpass = 0.0f;
        float bandpass = 0.0f;
        float g = 0.0f;
        float s1 = 0.0f, s2 = 0.0f; // 2F, 2H
        float* selectedOutput = &lowpass; // output when no morph runs
        float sampleRate = 0.0f;
        float piOverSampleRate = 0.0f;
        float F = 0.0f, H = 0.0f;
        Tuner* tuner = nullptr;
        float lastCutoff = -100.0f;
        float morphStep = 0.0025f;
        bool morphing = false;
        float morphPosition = 0.0f;
        float morphTarget = 0.0f;
        float morphIncrement = 0.0f;

        void clearFilter();
    };

    Channel left, right;
};
