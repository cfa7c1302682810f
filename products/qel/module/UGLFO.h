#pragma once

#include "voice/Module.h"

// Waveshaper for modulation: turns the phase ramp on input 0 (0..1) into a
// saw, sine, triangle or square in -1..+1 (event 30; triangle until then).
// Saw and square are smoothed by a one-pole filter against hard jumps.
class UGLFO : public Module
{
public:
    UGLFO();
    ~UGLFO() override = default;

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override;
    void processZ() override;
    void handleEvent (const Event& e) override;

private:
    using BlockRoutine = void (UGLFO::*)(int);
    using ZRoutine = void (UGLFO::*)();

    template <float (*shape) (float, float)>
    void processBlock (int n);
    template <float (*shape) (float, float)>
    void processOne();

    BlockRoutine blockRoutine = nullptr;
    ZRoutine zRoutine = nullptr;
    float* in0 = nullptr;
    float* out0 = nullptr;
    int inputStep = 0;
    float lastValue = 0.0f;
};

Module* CreateModuleLFO();
