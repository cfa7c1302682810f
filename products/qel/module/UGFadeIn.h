#pragma once

#include "voice/Module.h"

// Gain ramp that opens on a gate: input 0 times a gain rising from 0 to 1 over
// the fade time (ms, event 8), then the input unchanged. Null until opened.
class UGFadeIn : public Module
{
public:
    enum Phase { Closed = 0, Opening, Open };

    UGFadeIn();
    ~UGFadeIn() override = default;

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override;
    void handleEvent (const Event& e) override;
    void notifyReset() override;

    float getGain() const { return gain; }

private:
    float fadeTime = 15.0f;
    float increment = 0.0f;
    int phase = Closed;
    int previousPhase = Closed;
    float gain = 0.0f;
    float* in0 = nullptr;
    float* out0 = nullptr;
    int stride0 = 0;
    bool outputNull = true;
};

Module* CreateModuleFadeIn();
