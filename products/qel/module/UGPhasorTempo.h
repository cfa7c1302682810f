#pragma once

#include "voice/Module.h"

#include <limits>

// A phase ramp locked to the host tempo: one period lasts numerator /
// denominator whole notes. It follows the host's song position when playback
// starts, when its settings change and, in sync mode 1, at every host block
// while the host plays. Output 0 phase (volatile), output 1 increment per
// sample (static).
class UGPhasorTempo : public Module
{
public:
    UGPhasorTempo();

    void notifyInit() override;
    bool notifyStartProcess() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override;
    void sampleRateChangedHandler (float) override { resyncPending = true; }
    void handleEvent (const Event& e) override;
    void notifyReset() override { resyncPending = true; }

    // Writes n phases from phase on, adding increment after each and taking
    // 1 off at 1 or more; the same values as adding one at a time.
    static void advance (double& phase, double increment, float* out, int n);

private:
    // Takes the phase from the song position at this sub-block when it has drifted.
    void followSongPosition (double periodQuarters);

    int numerator = 1;
    int denominator = 4;
    double increment = 0.0;
    double periodQuarters = 1.0;
    // What periodQuarters and increment were worked out from (the rate NaN: not yet).
    int incrementNumerator = 0;
    int incrementDenominator = 0;
    float incrementRate = std::numeric_limits<float>::quiet_NaN();
    float incrementTempo = 0.0f;
    double phase = 0.0;
    float* outPhase = nullptr;
    float* outIncrement = nullptr;
    bool wasPlaying = false;
    bool resyncPending = false;
    int syncMode = syncmode::FollowOnStart;
    int samplesIntoBlock = 0;
};

Module* CreateModulePhasorTempo();
