#pragma once

#include "voice/Module.h"

// A phase ramp at the frequency in Hz of input 0 (negative frequencies run
// forwards at their magnitude). Output 0 phase (volatile), output 1 increment
// per sample (static while the input is static).
class UGPhasorHz : public Module
{
public:
    UGPhasorHz();

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override { (this->*blockOp) (n); }
    void processZ() override { (this->*zStep)(); }
    void sampleRateChangedHandler (float rate) override;
    void handleEvent (const Event&) override {}

private:
    void updateIncrement (float frequency);
    void produceSample();

    void _ProcessS (int n);
    void _ProcessV (int n);
    void _ProcessZS0();
    void _ProcessZS();
    void _ProcessZV();

    void (UGPhasorHz::*zStep)() = nullptr;
    void (UGPhasorHz::*blockOp) (int) = nullptr;
    float phase = 0.0f;
    float increment = 0.0f;
    float* in = nullptr;
    float* outPhase = nullptr;
    float* outIncrement = nullptr;
    int inputStep = 1;
    float lastFrequency = -100.0f;
    float inverseSampleRate = 0.0f;
};

Module* CreateModulePhasorHz();
