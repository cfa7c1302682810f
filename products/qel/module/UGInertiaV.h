#pragma once

#include "voice/Module.h"

// A value that glides at a fixed rate per sample to a target set by events,
// with separate rise and fall times in milliseconds.
class UGInertiaV : public Module
{
public:
    UGInertiaV();

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override;
    void handleEvent (const Event& e) override;
    void notifyReset() override
    {
        resetPending = true;
        setStartStale (true);
    }

private:
    enum Direction
    {
        atRest = 1,
        rising = 2,
        falling = 3
    };

    void _ProcessNull (int n);
    void _ProcessStatic (int n);
    void _ProcessGlide (int n);

    float slewUpTime = 1.0f;
    float slewDownTime = 1.0f;
    float target = 0.0f;
    int inertiaMode = inertiamode::Linear;
    float distance = 0.0f;
    float increment = 0.0f;
    int direction = atRest;
    float current = 0.0f;
    float* out = nullptr;
    bool resetPending = true;
    bool startAtTarget = true;
    bool firstRun = true;
    void (UGInertiaV::*blockOp) (int) = nullptr;
};

Module* CreateModuleInertiaV();
