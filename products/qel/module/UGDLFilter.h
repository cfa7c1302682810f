/*
 * Declares the two-section filter module. The buffer pointers and strides are bound per sub-block,
 * and the coefficient and section state are shared by every routine. Member pointers to the chosen
 * block and Z routines start on the silent routines until a sub-block start replaces them.
 */
#pragma once

#include "module/DLFilterTables.h"
#include "voice/Module.h"

class Tuner;

// Resonant filter of two cascaded state-variable sections. The four section
// coefficients come from a table over cutoff ratio and resonance, read with
// bilinear interpolation. Low-pass, high-pass or band-pass (event 15).
// Inputs: 0 audio, 1 cutoff (pitch), 2 resonance 0..1. Output 0: audio.
class UGDLFilter : public Module
{
public:
    UGDLFilter();
    ~UGDLFilter() override = default;

    void notifyInit() override;
    bool notifyStartProcess() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override;
    void processZ() override;
    void handleEvent (const Event& e) override;
    void notifyReset() override;

    // Being public, it can be called directly and its results read back through getCoefficient and
    // getOutputGain.
    void CalculateCoefficients (float hz, float res);

    float getOutputGain() const { return outputGain; }
    float getCoefficient (dlfilter::Coefficient c) const;
    float getSmoothedCutoff() const { return smoothedCutoff; }

private:
    using ZRoutine = void (UGDLFilter::*)();
    using BlockRoutine = void (UGDLFilter::*)(int);

    void glide (float cutoff);
    float computeSample (float x);
    void processNull (int n);
    void processVolatile (int n);
    void processStatic (int n);
    void processNonStatic (int n);

    void _ProcessZNull();
    void _ProcessZVolatile();
    void _ProcessZStaticCalcCoeffs();
    void _ProcessZStatic();
    void _ProcessZNonStatic();

    float* in0 = nullptr;
    float* in1 = nullptr;
    float* in2 = nullptr;
    float* out0 = nullptr;
    int stride0 = 0, stride1 = 0, stride2 = 0;

    float outputGain = 0.0f;
    float f1 = 0.0f, q1 = 0.0f, f2 = 0.0f, q2 = 0.0f;
    float prevIn1 = 0.0f, prevIn2 = 0.0f;
    float lp1 = 0.0f, bp1 = 0.0f, hp1 = 0.0f;
    // Points at one of lp1, hp1 or bp1. handleEvent repoints it together with outputSource, which
    // points at the matching section-2 state.
    float* section2Input = &lp1;
    float lp2 = 0.0f, bp2 = 0.0f, hp2 = 0.0f;
    float* outputSource = &lp2;
    float smoothedCutoff = 0.0f;
    float glideRate = 0.0085f;
    const Tuner* tuner = nullptr;
    // Both start at 0, so a first call whose ratio and resonance lie within the threshold of 0
    // computes nothing.
    float lastCutoffRatio = 0.0f;
    float lastResonance = 0.0f;
    int filterType = 0;
    // Set by each rendering routine and cleared in notifyStartProcess, which scrubs non-finite
    // state only when this is set.
    bool rendered = true;
    ZRoutine zRoutine = &UGDLFilter::_ProcessZNull;
    int controlCountdown = 0;
    int controlInterval = 1;
    int silentSamples = 0;
    BlockRoutine blockRoutine = &UGDLFilter::processNull;
};

Module* CreateModuleDLFilter();
