/*
 * Declares the one-pole lag module; process calls whichever routine notifyStartBlockProcess stored
 * in blockOp.
 */
#pragma once

#include "voice/Module.h"

// One-pole lag: y += (x - y) x coefficient, coefficient set by event type 23.
class UGSmoother : public Module
{
public:
    UGSmoother();

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override { (this->*blockOp) (n); }
    void processZ() override;
    void handleEvent (const Event& e) override;
    void notifyReset() override;

private:
    void _ProcessNull (int n);
    template <bool StaticInput>
    void _ProcessLag (int n);
    float step (float x);

    float* in = nullptr;
    float* out = nullptr;
    int stride = 1;
    float state = 0.0f;
    // The default until a lag event arrives: each sample moves 7.5% of the remaining way to the
    // input.
    float coefficient = 0.075f;
    // The last value written, which decides whether the output may switch to null.
    float lastOutput = 0.0f;
    void (UGSmoother::*blockOp) (int) = nullptr;
};

Module* CreateModuleSmoother();
