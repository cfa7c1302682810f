#pragma once

#include "voice/Module.h"

// Output = the sum of four inputs; unconnected inputs read as zeros.
class UG4Add : public Module
{
public:
    UG4Add();

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override { (this->*blockOp) (n); }
    // Sum of the four current samples plus the denormal guard, whatever the flags.
    void processZ() override;
    void handleEvent (const Event&) override {}

private:
    using BlockOp = void (UG4Add::*) (int);

    void _ProcessN (int n);
    void _ProcessSSSS (int n);
    // One variant per combination of static (true) and varying inputs.
    template <bool S0, bool S1, bool S2, bool S3>
    void _ProcessMixed (int n);

    float* in[4] = {};
    int strides[4] = { 1, 1, 1, 1 };
    float* out = nullptr;
    BlockOp blockOp = nullptr;
};

Module* CreateModule4Add();
