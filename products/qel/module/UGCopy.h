/*
 * Module that copies its input to its output unchanged. process forwards each block to whichever
 * routine blockOp points at; that pointer starts null, so it has to be set before process runs.
 */
#pragma once

#include "voice/Module.h"

// Passes its input on unchanged.
class UGCopy : public Module
{
public:
    UGCopy();

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override { (this->*blockOp) (n); }
    // Input plus the denormal guard.
    void processZ() override;
    void handleEvent (const Event&) override {}

private:
    using BlockOp = void (UGCopy::*) (int);

    void _ProcessNull (int n);
    void _ProcessStatic (int n);
    void _ProcessDynamic (int n);

    float* in = nullptr;
    float* out = nullptr;
    int stride = 1;
    BlockOp blockOp = nullptr;
};

Module* CreateModuleCopy();
