#pragma once

#include "voice/Module.h"

// Blends A and B: A + p x (B - A), with p = clamp (position input + offset)
// to 0..1 (NaN to 0); the offset is set by event type 12 (initially 0.5).
class UGLinearCrossfade : public Module
{
public:
    UGLinearCrossfade();

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override { (this->*blockOp) (n); }
    void handleEvent (const Event& e) override;

private:
    using BlockOp = void (UGLinearCrossfade::*) (int);

    void _ProcessNull (int n);
    // Position varying: p per sample.
    template <bool SA, bool SB>
    void _ProcessBlend (int n);
    // Position static: p once, with shortcuts for a null side and for p at 0 or 1.
    template <bool SA, bool SB>
    void _ProcessStaticPosition (int n);
    template <bool SA, bool SB>
    void _ProcessStaticPositionANull (int n);
    template <bool SA, bool SB>
    void _ProcessStaticPositionBNull (int n);
    void copyInput (int input, int n);

    float* in[3] = {};
    float* out = nullptr;
    int strides[3] = { 1, 1, 1 };
    float offset = 0.5f;
    BlockOp blockOp = nullptr;
};

Module* CreateModuleLinearCrossfade();
