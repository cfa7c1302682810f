#pragma once

#include "voice/Module.h"

// An output buffer that the stream fills from outside (a host input channel).
// With the null-buffer check on, a sub-block of digital silence is flagged null.
class UGBuffer : public Module
{
public:
    UGBuffer();

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int) override {}
    void handleEvent (const Event& e) override;

private:
    float* out = nullptr;
    bool nullBufferCheck = false;
};

Module* CreateModuleBuffer();
