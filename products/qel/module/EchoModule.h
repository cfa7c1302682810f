#pragma once

#include "module/DelayLineModule.h"

// A delay with feedback: input 0 the signal, input 1 the delay time in ms
// (plus the offset of event type 12), input 2 the feedback gain. The delayed
// signal is read before the input and the delayed signal times the gain are
// written back; the output is the delayed (wet) signal only. It renders
// nothing while its input is null and its line is clear.
class EchoModule : public DelayLineModule
{
public:
    EchoModule() : DelayLineModule (3) {}

    bool notifyStartBlockProcess() override;
    void process (int n) override { (this->*blockOp) (n); }
    void processZ() override { process (1); }

private:
    using BlockOp = void (EchoModule::*) (int);

    float step (float x, float d, float feedback);

    // Delay time and feedback taken once (both static) or per sample.
    template <bool StaticSignal, bool StaticControls>
    void _ProcessEcho (int n);

    BlockOp blockOp = nullptr;
};

Module* CreateModuleEcho();
