/*
 * Forwards each call unchanged, adding no state or checks of its own, so every rule on order,
 * arguments and threads belongs to the AudioStream. The calls fall into building the module graph,
 * wiring the host's input and output ports to module outputs, passing transport and tuning state,
 * switching processing on and off, and rendering with processBuffer. The stream is made in the
 * constructor and never replaced, so every call reaches the same object.
 */
#pragma once

#include "voice/AudioStream.h"

#include <memory>
#include <string>
#include <vector>

// The one object through which the embedding program uses the engine: every
// operation forwards to the AudioStream that the renderer creates and holds.
// Threads: as AudioStream; getCPUUsage and getPlayingPolyphony may be called
// from any thread.
class Renderer
{
public:
    Renderer();

    // The pointer stays valid for as long as this renderer exists; the renderer keeps ownership.
    AudioStream* getAudioStream() const { return stream.get(); }
    // A fixed literal, not asked of the stream.
    std::string getVersionString() const { return "1.10.1"; }

    void registerModule (int typeId, ModuleCreator creator) { stream->registerModule (typeId, creator); }
    int addModuleToChain (int typeId, int chainId, int moduleId) { return stream->addModuleToChain (typeId, chainId, moduleId); }
    void connectModules (int srcChain, int srcModule, int srcOutput, int dstChain, int dstModule, int dstInput)
    {
        stream->connectModules (srcChain, srcModule, srcOutput, dstChain, dstModule, dstInput);
    }
    void setModuleParameter (int chainId, int moduleId, const ConfigParam& param) { stream->setModuleParameter (chainId, moduleId, param); }
    void setModuleMemBufferUnique (int moduleId, int output) { stream->setModuleMemBufferUnique (moduleId, output); }
    void setMatchedChains (int chainId, int otherId) { stream->setMatchedChains (chainId, otherId); }

    // The stream's result is passed back unchanged, so false reports whatever the stream rejects.
    bool setInputCount (int n) { return stream->setInputCount (n); }
    bool setOutputCount (int n) { return stream->setOutputCount (n); }
    void setInputModuleID (int port, int moduleId, int output) { stream->setInputModuleID (port, moduleId, output); }
    void setOutputModuleID (int port, int moduleId, int output) { stream->setOutputModuleID (port, moduleId, output); }
    void setInputEnabled (int port, bool enabled) { stream->setInputEnabled (port, enabled); }
    void setOutputEnabled (int port, bool enabled) { stream->setOutputEnabled (port, enabled); }

    void setSampleRate (float rate) { stream->setSampleRate (rate); }
    void setTempo (float bpm) { stream->setTempo (bpm); }
    void setTimeSig (int numerator, int denominator) { stream->setTimeSig (numerator, denominator); }
    void setPPQPosition (double position) { stream->setPPQPosition (position); }
    void setLoopStatus (bool looping, double start, double end) { stream->setLoopStatus (looping, start, end); }
    void setPlayStatus (bool playing, bool recording) { stream->setPlayStatus (playing, recording); }
    void setTuner (TunerType type) { stream->setTuner (type); }
    void setBlockCallback (IBlockCallback* callback) { stream->setBlockCallback (callback); }
    // The shared pointer is moved on, so the renderer keeps no reference of its own.
    void setVoiceManager (std::shared_ptr<VoiceManager> manager) { stream->setVoiceManager (std::move (manager)); }
    void disableAllDynamicChains() { stream->disableAllDynamicChains(); }
    void DSPOn() { stream->DSPOn(); }
    void DSPOff() { stream->DSPOff(); }
    void reset() { stream->reset(); }

    void processBuffer (float** inputs, float** outputs, int n, const std::vector<Event>& events, bool accumulate)
    {
        stream->processBuffer (inputs, outputs, n, events, accumulate);
    }

    Module* getModule (int chainId, int moduleId) const { return stream->getModule (chainId, moduleId); }
    void* getModuleUIStateObject (int chainId, int moduleId) const { return stream->getModuleUIStateObject (chainId, moduleId); }
    float getCPUUsage() const { return stream->getCPUUsage(); }
    int getPlayingPolyphony() const { return stream->getPlayingPolyphony(); }

private:
    // Held by shared pointer; the shown code hands it to no other owner.
    std::shared_ptr<AudioStream> stream;
};
