#pragma once

#include "voice/Module.h"

class Tuner;

// Audio-rate oscillator: saw, pulse of variable width, triangle (with
// band-limited step and slope corrections) and sine. Input 0 pitch, 1 sync in
// (output 1 of another oscillator), 2 pulse width. Output 0 audio, 1 sync out.
class UGSuperOsc : public Module
{
public:
    enum Shape { Saw = 0, Pulse = 2, Triangle = 3, Sine = 1 };
    static constexpr int HOP_SAMPLES = 24;

    UGSuperOsc();
    ~UGSuperOsc() override = default;

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override;
    void processZ() override;
    void sampleRateChangedHandler (float rate) override;
    void handleEvent (const Event& e) override;

    void insertBLStep (int position, float phaseSinceEvent, float increment, float height);
    void insertBLSlope (int position, float phaseSinceEvent, float increment, float slopeChange);
    void slideCircularBuffer();
    static float _wrapwidth (float width, float increment);
    static int getSliceSamples (int n) { return n < HOP_SAMPLES ? n : HOP_SAMPLES; }

    float getIncrement() const { return increment; }
    float getPhase() const { return phase; }

private:
    using BlockRoutine = void (UGSuperOsc::*)(int);
    using ZRoutine = void (UGSuperOsc::*)();
    enum class Pitch { Sliced, PerSample };

    void updateIncrement (float pitch);
    int shapeIndex() const;
    void reset();
    void stepCorrection (float x, float height);
    void slopeCorrection (float x, float slopeChange);
    void emit (float plain);

    // Crossings of the shape's edges while the phase runs up to v; the
    // corrections are placed at (v - edge + extra) / increment.
    float advanceSaw (float v, float extra, bool& wrapped);
    float advancePulse (float v, float extra, bool& wrapped);
    float advanceTri (float v, float extra, bool& wrapped);
    float triPlain (float p) const;
    float readWidth();

    template <int S, bool Sync>
    float sample();
    template <int S, Pitch P, bool Sync>
    void processBlock (int n);
    template <int S, bool Sync>
    void processOneZ();
    template <int S>
    void resetZ();

    float* pitchIn = nullptr;
    float* syncIn = nullptr;
    float* widthIn = nullptr;
    float* audioOut = nullptr;
    float* syncOut = nullptr;
    int pitchStep = 0, syncStep = 0, widthStep = 0;
    BlockRoutine blockRoutine = nullptr;
    ZRoutine zRoutine = nullptr;
    float phase = 0.0f;
    float correction[256 + 72] = {};
    int readIndex = 0;
    bool resetPending = true;
    int secondHalf = 0;
    float edgePoint = 0.5f;
    float level = 0.5f;
    int pitchStatic = 0;
    int shape = Saw;
    float lastPitch = -9999.999f;
    float increment = 0.000001f;
    float sampleRate = 44100.0f;
    const Tuner* tuner = nullptr;
};

Module* CreateModuleSuperOsc();
