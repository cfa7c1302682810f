/*
 * Declares a filter module that runs one of two filter forms: a first-order low-pass or high-pass,
 * or a two-zero notch. Block and per-sample work go through member-function pointers, and each
 * routine is a template instance bound to one Kind at compile time. The coefficient calculations
 * are public, as are getters for b0..b2, so coefficients can be set and read without running
 * audio. Cutoff and radius are followed through smoothed copies, each with its own rate, next to
 * the raw input pointers.
 */
#pragma once

#include "voice/Module.h"

// Tuner is only held through a const pointer here, so a forward declaration is enough.
class Tuner;

// First-order low-pass or high-pass (filter types 0 and 1), or a normalised
// two-zero notch (type 3). Inputs: 0 audio, 1 cutoff (pitch), 2 notch radius
// 0..1. Output 0: audio.
class UGGenFilter : public Module
{
public:
    UGGenFilter();
    ~UGGenFilter() override = default;

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override;
    void processZ() override;
    void handleEvent (const Event& e) override;
    void notifyReset() override;

    // Callable outside processing; each writes b0..b2 for its form, and the getters below read
    // them back.
    void _CalcCoefficients_2Pole (float hz);
    void _CalcCoefficients_STKNotch (float hz, float radius);
    void _SetFilterType (int type);

    float getB0() const { return b0; }
    float getB1() const { return b1; }
    float getB2() const { return b2; }

private:
    using BlockRoutine = void (UGGenFilter::*)(int);
    using ZRoutine = void (UGGenFilter::*)();

    // The routines of both kinds come from one template each: _Process<TwoPole>
    // is the first-order block routine (_Process_2Pole), _Process<STKNotch> the
    // notch's (_Process_STKNotch); the per-sample routines likewise.
    enum Kind { TwoPole, STKNotch };

    template <int K>
    void coefficients (float hz, float radius);
    template <int K>
    float compute (float x);
    template <int K>
    void smoothControls();
    template <int K>
    void advanceControls (int samples);
    bool controlTick();

    template <int K>
    void _Process (int n);
    template <int K>
    void _ProcessZVolatile();
    template <int K>
    void _ProcessZStaticCalcCoeffs();
    template <int K>
    void _ProcessZStatic();
    template <int K>
    void _ProcessZNonStatic();
    template <int K>
    void useRoutines();

    // Read pointers for the audio, cutoff and radius inputs and the output write pointer;
    // stride0..stride2 are the per-sample steps of the three inputs.
    float* in0 = nullptr;
    float* in1 = nullptr;
    float* in2 = nullptr;
    float* out0 = nullptr;
    int stride0 = 0, stride1 = 0, stride2 = 0;
    int silentSamples = 0;
    float smoothedCutoff = 0.0f;
    float cutoffGlideRate = 0.0085f;
    float smoothedRadius = 0.0f;
    float radiusCoefficient = 0.0085f;
    const Tuner* tuner = nullptr;
    int filterType = 0;
    // b0..b2 are the coefficients of whichever form is selected; s1 and s2 are the filter state
    // carried from one call to the next.
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
    // Routines currently in use, each taken from the templates above for the active Kind.
    BlockRoutine blockRoutine = nullptr;
    ZRoutine zRoutine = nullptr;
    ZRoutine zVolatile = nullptr;
    ZRoutine zStaticFirst = nullptr;
    ZRoutine zStatic = nullptr;
    ZRoutine zNonStatic = nullptr;
    int controlCountdown = 0;
    int controlInterval = 1;
    float lastOmega = 0.0f;
    bool outputNull = false;
    bool controlsVolatile = false;
    bool controlsStatic = false;
};

Module* CreateModuleGenFilter();
