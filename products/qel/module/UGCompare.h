#pragma once

#include "voice/Module.h"

// Compares input 0 (A) with input 1 (B), or with the value of event 12 while
// input 1 is not connected, by the operator of event 22; outputs 1 or 0.
class UGCompare : public Module
{
public:
    UGCompare();
    ~UGCompare() override = default;

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override;
    void handleEvent (const Event& e) override;

private:
    using Routine = void (UGCompare::*)(int);

    // The routines of the operators: Static compares the first samples once
    // (_Process<Op>S, _Process<Op>SVal), else sample by sample (_Process<Op>V,
    // _Process<Op>VVal); AgainstValue compares with the value.
    template <int Op, bool Static, bool AgainstValue>
    void _Process (int n);

    float* in0 = nullptr;
    float* in1 = nullptr;
    float value = 0.0f;
    int stride0 = 0, stride1 = 0;
    float* out0 = nullptr;
    Routine routine = nullptr;
    int comparisonOperator = 0;
};

Module* CreateModuleCompare();
