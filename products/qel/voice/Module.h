#pragma once

#include "voice/Event.h"
#include "voice/InputChannelManager.h"
#include "voice/OutputChannelManager.h"

class AudioStream;
class Chain;

// A configuration pair handed to a module by Renderer::setModuleParameter.
struct ConfigParam
{
    int id;
    int value;
};

// Base class of every node of the engine's graph. A derived class sets the
// numbers of inputs and outputs (and any of the receives-/always-enabled
// flags) in its constructor; notifyInit registers its read- and write-pointer
// variables; notifyStartBlockProcess reads the input flags, sets the output
// flags and picks the processing routine; process(n) and processZ() read each
// input at its read pointer and write each output at its write pointer,
// advancing each pointer themselves (a static input by 0 per sample).
// Every per-sub-block operation runs on the audio thread.
class Module
{
public:
    Module() = default;
    virtual ~Module() = default;

    Module (const Module&) = delete;
    Module& operator= (const Module&) = delete;

    //==========================================================================
    // Called once by initModule: register every input's read-pointer variable
    // (inputs.setReadPtr) and every output's write-pointer variable
    // (outputs.setWritePtr).
    virtual void notifyInit() = 0;
    // Once per processBuffer, for modules that receive the start of process.
    virtual bool notifyStartProcess();
    // At every sub-block start after the inputs are resolved; false asks the
    // chain to call processNull instead of process.
    virtual bool notifyStartBlockProcess() = 0;
    // Renders n samples (1 to 256).
    virtual void process (int n) = 0;
    // Renders one sample in Z mode; the default calls process(1).
    virtual void processZ();
    // n samples of processZ, one after the other (units may do them in one loop).
    virtual void processZBlock (int n);
    // A feedback run by blocks (see Chain::processZRun): a unit whose outputs
    // over the next n samples do not depend on its inputs over them (a delay
    // longer than n) may render those outputs now and return true; it then
    // takes its n input samples in finishZBlock, after the rest of the run.
    // The default declines.
    virtual bool beginZBlock (int n);
    virtual void finishZBlock (int n);
    virtual void sampleRateChangedHandler (float rate);
    // Every event addressed to the module that the stream and chain leave.
    virtual void handleEvent (const Event& e) = 0;
    virtual void setConfigParam (const ConfigParam& param);
    // A state object of the module that the editor reads; null by default.
    virtual void* getUIStateObject();
    // Chain resets, and when the module or its chain is switched off.
    virtual void notifyReset();
    // After notifyReset when the module or its chain is switched off.
    virtual void notifyDisabled();

    //==========================================================================
    // Stores the place in the graph, gets the output buffers, builds the input
    // table, finds the own, post and pre chains and calls notifyInit.
    void initModule (AudioStream* stream, Chain* chain, int chainId, int moduleId);

    float* getBuffer (int i) const { return outputs.getBuffer (i); }
    float* getLastWrittenBuffer (int i) { return outputs.getLastWrittenBuffer (i); }
    void getInput (int i, int* chain, int* module, int* output) const { inputs.getInput (i, chain, module, output); }
    void setInput (int i, int chain, int module, int output) { inputs.setInput (i, chain, module, output); }

    // Enables the module and, recursively, every disabled source upstream
    // (sources with module id 0 are not followed); marks the touched chains'
    // orders dirty.
    void setEnabled();
    void setDisabled();
    void setZMode (bool z) { zMode = z; }

    bool isVoiceControl() const { return voiceControl; }
    bool isVoiceControlVotedOff() const { return votedOff; }
    int getInputs() const { return numInputs; }
    int getOutputs() const { return numOutputs; }

    // Re-resolve the inputs at the next sub-block.
    void reconnectBuffers() { inputs.reconnectBuffers(); }
    void resyncZFlowReadBuffers() { inputs.resyncZFlowReadBuffers (orderPosition, chainId); }
    // Zeroes every output buffer and last value (module state is untouched).
    void clearOutputBuffers() { outputs.clearOutputBuffers(); }

    // Reconnects when the module came back after a graph rebuild; resets and
    // notifies it when it went away.
    void notifyDSPGraphRecalculated();
    // Advances every write pointer by one sample without writing (pointers are
    // re-aimed at every sub-block start).
    void processNull (int n);
    // Resets the outputs (write pointers to buffer start, flags cleared).
    void resolveOutputBuffers() { outputs.startBlockProcess(); }
    // Sub-block start when some chain has a Z-mode module: the outputs reset,
    // then nothing more while the own chain is off, else the inputs' handlers
    // and notifyStartBlockProcess. Sources after the module in its own order
    // read as reset. Inline: the chain runs it for every module at every
    // sub-block.
    bool startBlockProcess()
    {
        outputs.startBlockProcess();
        if (ownChainEnabled != nullptr && ! *ownChainEnabled)
            return true;
        inputs.startBlockProcess<true> (zMode, orderPosition, chainId);
        return notifyStartBlockProcess();
    }
    // Sub-block start when no chain has a Z-mode module.
    bool startBlockProcessNoZ()
    {
        if (ownChainEnabled != nullptr && ! *ownChainEnabled)
            return true;
        outputs.startBlockProcessNoZ();
        inputs.startBlockProcess<false> (false, orderPosition, chainId);
        return notifyStartBlockProcess();
    }
    // After a Z-mode run: keep each output's last written sample.
    void storeLastValues() { outputs.storeLastValues(); }

    //==========================================================================
    int getChainId() const { return chainId; }
    int getModuleId() const { return moduleId; }
    AudioStream* getStream() const { return stream; }
    Chain* getOwnChain() const { return ownChain; }
    bool isEnabled() const { return enabled; }
    bool isAlwaysEnabled() const { return alwaysEnabled; }
    bool isStartProcessReceiver() const { return receivesStartProcess; }
    bool isSampleRateReceiver() const { return receivesSampleRate; }
    bool isZMode() const { return zMode; }
    int getOrderPosition() const { return orderPosition; }
    void setOrderPosition (int position) { orderPosition = position; }
    // The start depends only on the inputs' flags and connections and on
    // what the module's events set: a chain may keep the last start's result
    // while these stay as they were (see Chain's plan).
    bool startFollowsInputFlags() const { return startCacheable && ! (zMode && startWorksInZMode); }
    // Something the start depends on changed since the last start; a start
    // that sets it asks the chain to start the module again next time.
    bool isStartStale() const { return startStale; }
    // While its start is kept, its inputs and outputs are static or null and
    // its inputs hold the values of its last run, the module's process would
    // write the same values again and change nothing else: a chain may leave
    // it out (see Chain's plan).
    bool repeatsWhileStartKept() const { return outputRepeats; }
    // The input whose samples the routine its last start picked copies to
    // the module's one output, sample for sample, or -1: a chain may leave
    // the module out and aim its readers at that input's source (see Chain's plan).
    int getPassThroughInput() const { return passInput; }
    void setStartStale (bool stale)
    {
        startStale = stale;
        if (stale)
            notePlanChange();
    }
    bool hasWalkMark() const { return walkMark; }
    void setWalkMark (bool mark) { walkMark = mark; }
    InputChannelManager& getInputManager() { return inputs; }
    const InputChannelManager& getInputManager() const { return inputs; }
    OutputChannelManager& getOutputManager() { return outputs; }
    const OutputChannelManager& getOutputManager() const { return outputs; }

private:
    void notePlanChange();

protected:
    // What every sub-block start reads lies in the object's first cache line,
    // with the pointer to the virtual functions: the chain's flag, then the
    // output and input tables (their records and counts first).
    const bool* ownChainEnabled = nullptr; // the own chain's on/off flag (Chain::getEnabledFlag)
    OutputChannelManager outputs;
    InputChannelManager inputs;
    int chainId = 0;
    int moduleId = 0;
    int numInputs = 0;
    int numOutputs = 0;
    bool receivesStartProcess = false;
    bool receivesSampleRate = false;
    AudioStream* stream = nullptr;
    bool enabled = false;
    bool alwaysEnabled = false;
    bool lastNotifiedEnabled = false;
    bool voiceControl = false;
    bool votedOff = false;
    bool zMode = false;
    int orderPosition = 0;
    bool walkMark = false;
    bool startCacheable = false; // set by derived classes whose start follows the input flags alone
    bool startStale = true;      // set by such classes when an event changes what the start reads
    // Set by such classes whose start, in Z mode only, also does the work of
    // a sub-block start that their process does otherwise.
    bool startWorksInZMode = false;
    bool outputRepeats = false;  // set by derived classes whose static process is a function of the start and the input values
    int passInput = -1;          // set by the start of derived classes that can pass an input on
    Chain* ownChain = nullptr;
    Chain* postChain = nullptr;
    Chain* preChain = nullptr;
};
