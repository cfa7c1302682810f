#pragma once

#include "voice/Module.h"

// Gain ramp that closes when the gate ends: input 0 unchanged while open, then
// times a gain falling to 0 over the fade time (ms, event 11). With voice
// control set it tells the stream when its voice releases and ends.
class UGFadeOut : public Module
{
public:
    enum Phase { Closed = 0, Open, Closing };

    UGFadeOut();
    ~UGFadeOut() override = default;

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override;
    void handleEvent (const Event& e) override;
    void notifyReset() override;

    float getGain() const { return gain; }

private:
    float fadeTime = 15.0f;
    float decrement = 0.0f;
    int phase = Closed;
    int previousPhase = Closed;
    float gain = 1.0f;
    float* in0 = nullptr;
    float* out0 = nullptr;
    int stride0 = 0;
    bool outputNull = true;
};

Module* CreateModuleFadeOut();
