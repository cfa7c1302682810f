/*
 * Holds Module's default virtual handlers and its wiring into the graph. It also turns enable and
 * disable requests into dirty chain orders, which take effect when the graph is recalculated.
 */
#include "voice/Module.h"

#include "voice/AudioStream.h"
#include "voice/Chain.h"

bool Module::notifyStartProcess() { return true; }
// The default Z step is a one-sample process, and processZBlock repeats it n times.
void Module::processZ() { process (1); }
void Module::processZBlock (int n)
{
    for (int s = 0; s < n; ++s)
        processZ();
}
bool Module::beginZBlock (int) { return false; }
void Module::finishZBlock (int) {}
void Module::sampleRateChangedHandler (float) {}
void Module::setConfigParam (const ConfigParam&) {}
void* Module::getUIStateObject() { return nullptr; }
void Module::notifyReset() {}
void Module::notifyDisabled() {}

void Module::notePlanChange()
{
    if (stream != nullptr)
        stream->notePlanChange();
}

void Module::initModule (AudioStream* s, Chain* chain, int newChainId, int newModuleId)
{
    stream = s;
    chainId = newChainId;
    moduleId = newModuleId;
    // Outputs and inputs are built before notifyInit, because notifyInit registers pointer
    // variables into these tables.
    outputs.init (moduleId, numOutputs, stream);
    inputs.init (stream, numInputs);
    ownChain = chain != nullptr ? chain : stream->getChain (chainId);
    ownChainEnabled = ownChain != nullptr ? ownChain->getEnabledFlag() : nullptr;
    // Chain ids -1 and -2 are looked up as the post and pre chains.
    postChain = stream->getChain (-1);
    preChain = stream->getChain (-2);
    notifyInit();
}

void Module::setEnabled()
{
    enabled = true;
    if (ownChain != nullptr)
        ownChain->setOrderDirty();

    for (int i = 0; i < inputs.getCount(); ++i)
    {
        int sourceChainId = 0, sourceModuleId = 0, sourceOutput = 0;
        inputs.getInput (i, &sourceChainId, &sourceModuleId, &sourceOutput);
        // A connected source with module id 0 is skipped and never enabled.
        if (sourceChainId == -999 || sourceModuleId == 0)
            continue;

        Chain* sourceChain = sourceChainId == chainId ? ownChain : stream->getChain (sourceChainId);
        if (sourceChain == nullptr)
            continue;
        Module* source = sourceChain->getModule (sourceModuleId);
        if (source != nullptr && ! source->isEnabled())
        {
            sourceChain->setOrderDirty();
            // The source is enabled on entry before it follows its own inputs, so a cycle ends at
            // the isEnabled check.
            source->setEnabled();
        }
    }
}

void Module::setDisabled()
{
    // A module that is already disabled leaves its chain's order untouched.
    if (! enabled)
        return;
    enabled = false;
    if (ownChain != nullptr)
        ownChain->setOrderDirty();
}

void Module::notifyDSPGraphRecalculated()
{
    // Only a change since the last recalculation acts, so repeated rebuilds reconnect or reset a
    // module once.
    if (enabled == lastNotifiedEnabled)
        return;
    if (enabled)
    {
        reconnectBuffers();
    }
    else
    {
        notifyReset();
        notifyDisabled();
    }
    lastNotifiedEnabled = enabled;
}

void Module::processNull (int)
{
    for (int i = 0; i < outputs.getCount(); ++i)
        outputs.processNullBuffer (i);
}

