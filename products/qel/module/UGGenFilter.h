#pragma once

#include "voice/Module.h"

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

    void _CalcCoefficients_2Pole (float hz);
    void _CalcCoefficients_STKNotch (float hz, float radius);
    void _SetFilterType (int type);

    float getB0() const { return b0; }
    float getB1() const { return b1; }
    float getB2() const { return b2; }

private:
    using BlockRoutine = void (UGGenFilter::*)(int);
    using ZRoutine = void (UGGenFilter::*)();

    void glide (float cutoff);
    void smoothRadius (float radius);
    float compute2Pole (float x);
    float computeNotch (float x);
    bool controlTick();

    void _Process_2Pole (int n);
    void _Process_STKNotch (int n);
    void _ProcessZVolatile_2Pole();
    void _ProcessZStaticCalcCoeffs_2Pole();
    void _ProcessZStatic_2Pole();
    void _ProcessZNonStatic_2Pole();
    void _ProcessZVolatile_STKNotch();
    void _ProcessZStaticCalcCoeffs_STKNotch();
    void _ProcessZStatic_STKNotch();
    void _ProcessZNonStatic_STKNotch();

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
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
    BlockRoutine blockRoutine = &UGGenFilter::_Process_2Pole;
    ZRoutine zRoutine = &UGGenFilter::_ProcessZStatic_2Pole;
    ZRoutine zVolatile = &UGGenFilter::_ProcessZVolatile_2Pole;
    ZRoutine zStaticFirst = &UGGenFilter::_ProcessZStaticCalcCoeffs_2Pole;
    ZRoutine zStatic = &UGGenFilter::_ProcessZStatic_2Pole;
    ZRoutine zNonStatic = &UGGenFilter::_ProcessZNonStatic_2Pole;
    int controlCountdown = 0;
    int controlInterval = 1;
    float lastOmega = 0.0f;
    bool outputNull = false;
    bool cutoffVolatile = false, cutoffStatic = false;
    bool radiusVolatile = false, radiusStatic = false;
};

Module* CreateModuleGenFilter();
