#pragma once

#include "voice/Module.h"

// Places a mono signal (input 0) between a left and a right output with a
// square-law pan. The position (input 1 plus the offset of event 12, 0 left
// to 1 right) glides by a one-pole step per sample.
class UGPan : public Module
{
public:
    UGPan();
    ~UGPan() override = default;

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override;
    void handleEvent (const Event& e) override;

    float getSmoothedPosition() const { return smoothed; }

private:
    float target (float position) const;
    void step (float t);
    void pan (float x, float p);

    float* in0 = nullptr;
    float* in1 = nullptr;
    float* out0 = nullptr;
    float* out1 = nullptr;
    int stride0 = 0, stride1 = 0;
    float positionOffset = 0.5f;
    float smoothed = 0.0f;
    const float smoothing = 0.005f;
    bool outputNull = false;
    bool positionStatic = false;
};

Module* CreateModulePan();
