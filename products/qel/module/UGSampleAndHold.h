#pragma once

#include "voice/Module.h"

// Holds its input and takes a new sample whenever the trigger crosses the
// threshold (event type 12) upwards: previous trigger <= threshold < trigger.
class UGSampleAndHold : public Module
{
public:
    UGSampleAndHold();

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override { (this->*blockOp) (n); }
    void processZ() override;
    void handleEvent (const Event& e) override;
    void notifyDisabled() override;

private:
    void _ProcessNull (int n);
    void _ProcessHold (int n);
    template <bool StaticSignal>
    void _ProcessSample (int n);
    float step (float signal, float trigger);

    float* in = nullptr;
    float* trigger = nullptr;
    float* out = nullptr;
    int strideIn = 1;
    int strideTrigger = 1;
    float held = 0.0f;
    float previousTrigger = 0.0f;
    float threshold = 0.0f;
    void (UGSampleAndHold::*blockOp) (int) = nullptr;
};

Module* CreateModuleSampleAndHold();
