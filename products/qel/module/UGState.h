#pragma once

#include "voice/Module.h"

// The transport as five signals: 0 tempo in BPM, 1 length of a sixteenth note
// in ms, 2 playing (1 or 0), 3 recording (1 or 0), 4 sample rate in Hz.
// After the first event of type 23, tempo and note length glide by that step
// per sample instead of jumping.
class UGState : public Module
{
public:
    // A value that moves towards its target by a fixed step per sample.
    class Slew
    {
    public:
        // Rests at v.
        void jumpTo (float v);
        void setTarget (float v);
        void setLag (float s);
        float tick();
        bool atRest() const { return direction == rest; }
        bool isFinite() const;

    private:
        enum Direction
        {
            rest = 0,
            rising = 1,
            falling = 2
        };
        int direction = rest;
        float current = 0.0f;
        float step = 1.0f;
        float target = 0.0f;
        float increment = 0.0f;
    };

    UGState();

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override;
    void handleEvent (const Event& e) override;
    void notifyReset() override { resetPending = true; }

private:
    // Writes output i: the value as static while it rests, else the slew per sample.
    void writeGliding (int i, float value, Slew& slew, int n);

    float* out[5] = {};
    float tempo = 0.0f;
    float sixteenthMs = 0.0f;
    float playing = 0.0f;
    float recording = 0.0f;
    float sampleRate = 0.0f;
    bool glideEnabled = false;
    bool resetPending = true;
    Slew tempoSlew;
    Slew noteSlew;
    bool gliding[2] = { false, false };
};

Module* CreateModuleState();
