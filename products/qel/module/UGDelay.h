#pragma once

#include "module/DelayLineModule.h"

// A plain delay: input 0 the signal, input 1 the delay time in ms (plus the
// offset of event type 12), read with interpolation. The input is written
// before the read, so a delay time of 0 passes the input through.
class UGDelay : public DelayLineModule
{
public:
    UGDelay() : DelayLineModule (2) {}

    bool notifyStartBlockProcess() override;
    void process (int n) override { (this->*blockOp) (n); }
    void processZ() override;
    bool beginZBlock (int n) override;
    void finishZBlock (int n) override;

private:
    using BlockOp = void (UGDelay::*) (int);

    float step (float x, float d);
    bool delaysWithin (const float* time, int n, float shortest, float longest) const;

    template <bool StaticSignal, bool StaticTime>
    void _ProcessDelay (int n);

    BlockOp blockOp = nullptr;
};

Module* CreateModuleDelay();
