#pragma once

#include "voice/Module.h"

// Where its chain stands: output 0 the chain id, output 1 the chain's unison
// voice number, both static.
class UGChainState : public Module
{
public:
    UGChainState();

    void notifyInit() override;
    bool notifyStartBlockProcess() override;
    void process (int) override;
    void handleEvent (const Event&) override {}

private:
    float* outChain = nullptr;
    float* outUnison = nullptr;
    float chainId = 0.0f;
    float unisonVoiceNumber = 0.0f;
};

Module* CreateModuleChainState();
