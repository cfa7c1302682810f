#pragma once

#include "voice/Module.h"

// Chooses per sample between A (selector below 0.5) and B (selector 0.5 or
// more, or NaN); the value set by event type 12 stands in for B while input 1
// is unconnected.
class UGSelectIn : public Module
{
public:
    UGSelectIn();

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override { (this->*blockOp) (n); }
    void handleEvent (const Event& e) override;

private:
    using BlockOp = void (UGSelectIn::*) (int);

    static bool choosesA (float selector) { return selector < 0.5f; }

    void _ProcessNull (int n);
    void _ProcessStatic (int n);
    // Selector varying: one choice per sample.
    template <bool SA, bool SB, bool UseValue>
    void _ProcessSelect (int n);
    // Selector static: one choice for the whole sub-block.
    void _ProcessSelectOnce (int n);
    void copyInput (int input, int n);

    float* in[3] = {};
    int strides[3] = { 1, 1, 1 };
    float* out = nullptr;
    float value = 0.0f;
    bool useValue = false;
    BlockOp blockOp = nullptr;
};

Module* CreateModuleSelectIn();
