#pragma once

#include "module/GainFade.h"

// Gain ramp that opens on a gate: input 0 times a gain rising from 0 to 1 over
// the fade time (ms, event 8), then the input unchanged. Null until opened.
class UGFadeIn : public GainFade
{
public:
    enum Phase { Closed = 0, Opening, Open };

    UGFadeIn() : GainFade (0.0f) {}
    ~UGFadeIn() override = default;

    bool notifyStartBlockProcess() override;
    void process (int n) override;
    void handleEvent (const Event& e) override;
    void notifyReset() override { gain = 0.0f; }

    float getGain() const { return gain; }
};

Module* CreateModuleFadeIn();
