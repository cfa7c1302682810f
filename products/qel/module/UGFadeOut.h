#pragma once

#include "module/GainFade.h"

// Gain ramp that closes when the gate ends: input 0 unchanged while open, then
// times a gain falling to 0 over the fade time (ms, event 11). With voice
// control set it tells the stream when its voice releases and ends.
class UGFadeOut : public GainFade
{
public:
    enum Phase { Closed = 0, Open, Closing };

    UGFadeOut() : GainFade (1.0f) {}
    ~UGFadeOut() override = default;

    bool notifyStartBlockProcess() override;
    void process (int n) override;
    void handleEvent (const Event& e) override;
    void notifyReset() override { gain = 1.0f; }

    float getGain() const { return gain; }
};

Module* CreateModuleFadeOut();
