#pragma once

#include "voice/Module.h"

// A constant, set by event type 12; null while its magnitude is 1e-6 or less.
class UGStatic : public Module
{
public:
    UGStatic();

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int) override;
    void handleEvent (const Event& e) override;

private:
    float value = 0.0f;
    float* out = nullptr;
};

Module* CreateModuleStatic();
