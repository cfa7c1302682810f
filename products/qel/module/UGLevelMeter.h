#pragma once

#include "voice/Module.h"

#include <atomic>

// What an editor reads of a level meter, from the message thread, while the
// audio thread writes it: each field is stored whole.
struct LevelMeterState
{
    std::atomic<float> peak { 0.0f };
    std::atomic<bool> clip { false };
};

// Sink that follows the peak level of input 0 (instant rise, decay by 0.9999
// per sample) and latches a clip flag for samples beyond 1. Always enabled.
class UGLevelMeter : public Module
{
public:
    UGLevelMeter();
    ~UGLevelMeter() override = default;

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override;
    void handleEvent (const Event&) override {}
    void* getUIStateObject() override { return &state; }
    void notifyReset() override;

private:
    float* in0 = nullptr;
    int stride0 = 0;
    LevelMeterState state;
};

Module* createLevelMeter();
