#pragma once

#include "voice/Module.h"

// Narrows or widens a stereo pair (inputs 0 and 1) by mid/side scaling: width
// = input 2 plus the offset of event 12; 1 passes the pair, 0 gives mono, -1
// swaps the sides, above 1 widens.
class UGWidenStereo : public Module
{
public:
    UGWidenStereo();
    ~UGWidenStereo() override = default;

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override;
    void handleEvent (const Event& e) override;

private:
    void widen (float w);

    float* in0 = nullptr;
    float* in1 = nullptr;
    float* in2 = nullptr;
    int stride0 = 0, stride1 = 0, stride2 = 0;
    float* out0 = nullptr;
    float* out1 = nullptr;
    float widthOffset = 0.0f;
    bool outputNull = false;
    bool widthStatic = false;
};

Module* CreateModuleWidenStereo();
