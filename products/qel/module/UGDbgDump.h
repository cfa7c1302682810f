#pragma once

#include "voice/Module.h"

#include <cstdio>

// Debugging sink: writes input 0 (times the gain of event 12), timing marks or
// the voice count (event 33) as 16-bit mono samples into "dbgdump<id>.wav" in
// the current directory. The WAV header is completed when the module is
// destroyed. Always enabled; not meant for production graphs.
class UGDbgDump : public Module
{
public:
    enum Mode { Input = 0, ProcessMarks = 1, SubBlockMarks = 2, VoiceCount = 3 };

    UGDbgDump();
    ~UGDbgDump() override;

    void notifyInit() override;
    bool notifyStartProcess() override;
    bool notifyStartBlockProcess() override;
    void process (int n) override;
    void handleEvent (const Event& e) override;

private:
    void writeSample (int value);
    void writeHeader();

    float* in0 = nullptr;
    int stride0 = 0;
    std::FILE* file = nullptr;
    int samplesWritten = 0;
    float gain = 1.0f;
    int dumpMode = Input;
    bool markPending = true;
};

Module* CreateModuleDbgDump();
