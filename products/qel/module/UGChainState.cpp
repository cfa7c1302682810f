/*
 * Publishes the chain's id and its unison voice number as two static outputs, written once per
 * block by process.
 */
#include "module/UGChainState.h"

#include "voice/Chain.h"

UGChainState::UGChainState()
{
    numInputs = 0;
    numOutputs = 2;
}

void UGChainState::notifyInit()
{
    outputs.setWritePtr (0, &outChain);
    outputs.setWritePtr (1, &outUnison);
    // The chain id is taken once at init.
    chainId = (float) getChainId();
}

bool UGChainState::notifyStartBlockProcess()
{
    // The unison voice number, unlike the chain id, is read again at every block start.
    unisonVoiceNumber = (float) ownChain->getUnisonVoiceNumber();
    outputs.setStaticBuffer (0);
    outputs.setStaticBuffer (1);
    return true;
}

void UGChainState::process (int)
{
    outputs.processStaticBuffer (0, chainId);
    outputs.processStaticBuffer (1, unisonVoiceNumber);
}

Module* CreateModuleChainState() { return new UGChainState(); }
