#pragma once

#include "voice/Module.h"

// A phase ramp at the frequency that the stream's tuner gives for the pitch
// of input 0; whenever the sync input falls (a driving phasor wraps), the
// phase jumps to the sync input's value. Output 0 phase (volatile), output 1
// increment per sample (static while the pitch input is static).
class UGPhasorTuned : public Module
{
public:
    UGPhasorTuned();

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override { (this->*blockOp) (n); }
    void processZ() override { (this->*zStep)(); }
    void sampleRateChangedHandler (float rate) override;
    void handleEvent (const Event&) override {}
    void notifyReset() override { phase = 0.5f; }

private:
    using BlockOp = void (UGPhasorTuned::*) (int);
    using ZStep = void (UGPhasorTuned::*)();

    void updateIncrement (float pitch);
    void applySync (float sync);
    void produceSample();

    // One variant per combination of static (true) pitch and sync inputs.
    template <bool StaticPitch, bool StaticSync>
    void _Process (int n);
    // Per-sample variants; First marks the first sample of a sub-block, which
    // reads a static pitch.
    template <bool StaticPitch, bool StaticSync, bool First>
    void _ProcessZ();

    ZStep zStep = nullptr;
    BlockOp blockOp = nullptr;
    float phase = 0.5f;
    float* inPitch = nullptr;
    float* inSync = nullptr;
    float* outPhase = nullptr;
    float* outIncrement = nullptr;
    int pitchStep = 1;
    int syncStep = 1;
    float lastPitch = -100.0f;
    float lastSync = 0.0f;
    float inverseSampleRate = 0.0f;
    float increment = 0.0f;
};

Module* CreateModulePhasorTuned();
