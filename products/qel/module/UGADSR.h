#pragma once

#include "voice/Module.h"

// One-pole follower of the envelope: level moves towards target by the
// coefficient per sample. The attack runs on the square root of the level.
class Ramp
{
public:
    // Coefficient from the stage time (ms), the sample rate and the distance
    // still to go; within 0.05 of the target the approach speeds up.
    void CalculateLag();

    float sampleRate = 44100.0f;
    float level = 0.0f;
    float rootLevel = 0.0f;
    float target = 1.0f;
    float coefficient = 0.0f;
    float time = 0.0f;
};

// Attack-decay-sustain-release envelope driven by gate events. Output 0: the
// envelope level 0..1 (null while off, static while sustaining). With voice
// control set it tells the stream when its voice releases and ends.
class UGADSR : public Module
{
public:
    enum Stage { Off = 0, Attack, Decay, Sustain, Release, SlewIntoSustain };

    UGADSR();
    ~UGADSR() override;

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override;
    void handleEvent (const Event& e) override;
    void notifyReset() override;

    int getStage() const { return stage; }
    float getLevel() const { return level; }

private:
    using StageRoutine = void (UGADSR::*)(int);

    void _ProcessOff (int n);
    void _ProcessAttack (int n);
    void _ProcessDecay (int n);
    void _ProcessSustain (int n);
    void _ProcessRelease (int n);
    void _ProcessSlewIntoSustain (int n);

    // Follows the ramp for the rest of a stage of the given length; true when
    // the stage ended inside these n samples (k = the samples written).
    bool followRamp (int n, int length, int& k);
    void finishStage (int remaining, float endValue);
    void fill (int n, float value);

    float attackTime = 0.0f;
    float decayTime = 0.0f;
    float sustainLevel = 0.0f;
    float releaseTime = 0.0f;
    int stage = Off;
    int previousStage = Off;
    float* out0 = nullptr;
    Ramp* ramp;
    float level = 0.0f;
    StageRoutine stageRoutine = &UGADSR::_ProcessOff;
    int samplesIntoStage = 0;
    int attackLength = 0, decayLength = 0, releaseLength = 0, slewLength = 0;
    bool startAtZero = false;
    bool legato = false;
    bool retrigger = true;
};

Module* CreateModuleADSR();
