#pragma once

#include "voice/Module.h"

#include <cstdint>

// White noise in -1..+1 from a linear congruential generator. Each instance
// takes its own seed from a process-wide counter. Output 0 is flagged volatile
// unless event 29 switches that off.
class UGNoise : public Module
{
public:
    UGNoise();
    ~UGNoise() override = default;

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override;
    void handleEvent (const Event& e) override;

    uint32_t getState() const { return state; }

    // The seed the next instance will take (first one: 1647348).
    static uint32_t peekNextSeed();

private:
    uint32_t state;
    float* out0 = nullptr;
    bool isVolatile = true;
};

Module* CreateModuleNoise();
