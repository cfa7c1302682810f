#pragma once

#include "voice/Chain.h"
#include "voice/Event.h"
#include "voice/ModuleFactory.h"
#include "voice/QelCPUMonitor.h"
#include "voice/QelMemBufferPool.h"
#include "voice/Tuner.h"

#include <memory>
#include <vector>

class DynamicChainManager;
class Module;
class VoiceManager;
struct ConfigParam;

// The transport state that modules read at the start of a sub-block.
struct TimeInfo
{
    int timeSigNumerator = 4;
    int timeSigDenominator = 4;
    float tempo = 120.0f;
    double ppqPosition = 0.0;
    double loopStart = 0.0;
    double loopEnd = 4.0;
    bool playing = false;
    bool recording = false;
    bool looping = false;
};

// Called before every sub-block is processed.
class IBlockCallback
{
public:
    virtual ~IBlockCallback() = default;
    virtual void onSubBlock (int startSample, int length) = 0;
};

// The engine: the pre and post chains (and the dynamic chains of a voice
// manager), the module factory, the output buffer pool, the tuner, the CPU
// monitor, the host ports, the transport and the queue of pending events.
// No threads and no locks: the graph is built before rendering and afterwards
// changed only through events or between blocks on the rendering thread.
// getCPUUsage may be called from any thread.
class AudioStream
{
public:
    static constexpr int maxSubBlock = kQelBufferSize;
    static constexpr int eventCapacity = 8192;
    static constexpr int firstAutomaticModuleId = 20000;

    struct IOPort
    {
        int moduleId = 0;
        int outputIndex = 0;
        bool enabled = false;
    };

    struct ModuleStruct
    {
        int chainId;
        int moduleId;
        Module* module;
    };

    using QelMemBuffer = ::QelMemBuffer;
    using QelUniqueMemBuffer = ::QelUniqueMemBuffer;

    AudioStream();
    ~AudioStream();
    AudioStream (const AudioStream&) = delete;
    AudioStream& operator= (const AudioStream&) = delete;

    // Graph building.
    void registerModule (int typeId, ModuleCreator creator);
    // Adds a module of the type; -1 asks for an automatic id (20001 upward).
    // Returns the module id.
    int addModuleToChain (int typeId, int chainId, int moduleId);
    void connectModules (int srcChain, int srcModule, int srcOutput, int dstChain, int dstModule, int dstInput);
    void setModuleParameter (int chainId, int moduleId, const ConfigParam& param);
    bool setInputCount (int n);
    bool setOutputCount (int n);
    void setInputModuleID (int port, int moduleId, int output);
    void setOutputModuleID (int port, int moduleId, int output);
    void setInputEnabled (int port, bool enabled);
    void setOutputEnabled (int port, bool enabled);
    // Outputs added later with this key get a buffer of their own.
    void setModuleMemBufferUnique (int moduleId, int output) { bufferPool.setModuleMemBufferUnique (moduleId, output); }
    void setBlockCallback (IBlockCallback* callback) { blockCallback = callback; }
    void setVoiceManager (std::shared_ptr<VoiceManager> manager);
    void setMatchedChains (int chainId, int otherId);
    void disableAllDynamicChains() { disableDynamicChainsPending = true; }

    // Transport and settings.
    void setSampleRate (float rate);
    void setTempo (float bpm);
    void setTimeSig (int numerator, int denominator);
    void setPPQPosition (double position);
    void setLoopStatus (bool looping, double start, double end);
    void setPlayStatus (bool playing, bool recording);
    void setTuner (TunerType type);
    void DSPOn() { dspOn = true; }
    void DSPOff() { dspOn = false; }
    // Resets every chain at the start of the next rendered block.
    void reset() { resetPending = true; }

    // Renders n samples from the host inputs to the host outputs (added to them
    // when accumulate is true), delivering the events at their sample offsets.
    void processBuffer (float** inputs, float** outputs, int n, const std::vector<Event>& events, bool accumulate);

    // Queries.
    Chain* getChain (int id) const;
    Module* getModule (int chainId, int moduleId) const;
    void* getModuleUIStateObject (int chainId, int moduleId) const;
    TimeInfo* getTimeInfo() { return &timeInfo; }
    float getSampleRate() const { return sampleRate; }
    int getControlRate() const { return controlRate; }
    int getSamplesInCurrentBlock() const { return samplesInCurrentBlock; }
    float* getGlobalNullBufferPtr() const { return bufferPool.getGlobalNullBufferPtr(); }
    // Counts the input resolutions of every module: what is worked out from
    // the resolved inputs holds while the count stays.
    void noteInputsResolved() { ++inputResolutions; }
    // Counts what may change a kept start's outcome (a module's event, a
    // reconnection, new output flags of some start): a chain keeps the starts
    // of its last sub-block only while the count stays (see Chain's plan).
    void notePlanChange() { ++planChanges; }
    unsigned getPlanChanges() const { return planChanges; }
    // The chains start their modules through their plans (on by default);
    // off, module by module through each module's own tables.
    void setPlanEnabled (bool on) { planEnabled = on; }
    bool isPlanEnabled() const { return planEnabled; }
    unsigned getInputResolutions() const { return inputResolutions; }
    Tuner* getTuner() const { return tuner; }
    int getNumOutputs() const { return static_cast<int> (outputPorts.size()); }
    int getNumInputs() const { return static_cast<int> (inputPorts.size()); }
    int getOutputModule (int port) const { return outputPorts[static_cast<std::size_t> (port)].moduleId; }
    bool requiresRebuild() const { return requiresRebuildFlag; }
    bool isDSPOn() const { return dspOn; }
    float getCPUUsage() const { return cpuMonitor.GetAverageCPUUsage(); }
    int getPlayingPolyphony() const;
    std::shared_ptr<VoiceManager> getVoiceManager() const { return voiceManager; }
    int getNumDynamicChains() const;
    // The chains' processing order in a sub-block: pre first, then the
    // dynamic chains by id, post last.
    static int getChainRank (int chainId)
    {
        return chainId == eventchain::Pre ? 0 : (chainId == eventchain::Post ? 1 << 30 : chainId + 1);
    }
    int getUnisonCount() const { return unisonCount; }
    int getQueuedEventCount() const { return static_cast<int> (eventQueue.size()); }
    void reconnectPostChainBuffers() { postChain.reconnectBuffers(); }
    // A chain deleted the module: the stream's module lists forget it.
    void notifyModuleDeleted (const Module* module);
    void releaseNote (int chainId);
    void offNote (int chainId);

    // Output buffer pool, keyed by (module id, output index); see QelMemBufferPool.
    float* getRefCountedBuffer (int moduleId, int output) { return bufferPool.getRefCountedBuffer (moduleId, output); }
    QelMemBuffer* getRefCountedRecord (int moduleId, int output) { return bufferPool.getRefCountedRecord (moduleId, output); }
    void releaseRefCountedBuffer (int moduleId, int output, const float* buffer = nullptr)
    {
        bufferPool.releaseRefCountedBuffer (moduleId, output, buffer);
    }
    const QelMemBufferPool& getBufferPool() const { return bufferPool; }

private:
    int addModuleToOneChain (int typeId, int chainId, int moduleId);
    void setInput (int dstChain, int dstModule, int dstInput, int srcChain, int srcModule, int srcOutput);
    void connectFromEvent (const Event& event);
    void dispatchEvent (const Event& event);
    void deliverToChains (const Event& event);
    void rebuildGraph();
    void enableModule (Module* module);
    void copyInputs (float** inputs, int start, int length);
    void writeOutputs (float** outputs, int start, int length, bool accumulate);
    void processChains (bool zMode, int length);
    template <typename Fn> void forEachChain (Fn&& fn);

    std::shared_ptr<VoiceManager> voiceManager;
    // Declared before the chains: the modules' destructors release their
    // buffers into it after it has been emptied.
    QelMemBufferPool bufferPool;
    unsigned inputResolutions = 0;
    unsigned planChanges = 0;
    bool planEnabled = true;
    Chain preChain;
    Chain postChain;
    std::shared_ptr<DynamicChainManager> dynamicChains;
    ModuleFactory factory;
    std::vector<IOPort> outputPorts;
    std::vector<IOPort> inputPorts;
    // Both kinds of tuner live as long as the stream, so that a tuner change
    // neither allocates on the audio thread nor frees a tuner a module still holds.
    std::unique_ptr<Tuner> standardTuner;
    std::unique_ptr<Tuner> c5Tuner;
    Tuner* tuner = nullptr;
    bool dspOn = false;
    float sampleRate = 0.0f;
    TimeInfo timeInfo;
    int controlRate = 0;
    QelCPUMonitor cpuMonitor;
    bool requiresRebuildFlag = true;
    bool resetPending = false;
    std::vector<ModuleStruct> startProcessList;
    std::vector<ModuleStruct> sampleRateList;
    std::vector<ModuleStruct> alwaysEnabledList;
    bool rebuildRequested = false;
    bool disableDynamicChainsPending = false;
    int unisonCount = 1;
    int samplesInCurrentBlock = 0;
    IBlockCallback* blockCallback = nullptr;
    int automaticModuleId = firstAutomaticModuleId;
    std::vector<Event> eventQueue;
    std::vector<Event> sortScratch;
    event::DeltaSorter sorter;
};
