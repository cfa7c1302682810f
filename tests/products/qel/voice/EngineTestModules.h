#pragma once

// Small modules that tests of the engine runtime build graphs from.

#include "voice/AudioStream.h"
#include "voice/Module.h"
#include "voice/Renderer.h"

#include <vector>

namespace enginetest
{
// Type ids under which registerTestModules registers the modules below.
enum TypeId
{
    hostInType = 10001,
    gainType = 10002,
    mix2Type = 10003,
    sourceType = 10004,
    recorderType = 10005,
    alwaysRecorderType = 10006,
};

// A pre-chain module whose buffer the stream fills from a host input.
class HostIn : public Module
{
public:
    HostIn() { numOutputs = 1; }
    void notifyInit() override { outputs.setWritePtr (0, &out); }
    bool notifyStartBlockProcess() override { return true; }
    void process (int n) override { out += n; }
    void handleEvent (const Event&) override {}

private:
    float* out = nullptr;
};

// out = gain x (sum of the inputs); event type 12 sets the gain. One or two inputs.
class Gain : public Module
{
public:
    explicit Gain (int inputCount = 1)
    {
        numInputs = inputCount;
        numOutputs = 1;
    }
    void notifyInit() override
    {
        for (int i = 0; i < numInputs; ++i)
            inputs.setReadPtr (i, &in[i]);
        outputs.setWritePtr (0, &out);
    }
    bool notifyStartBlockProcess() override
    {
        for (int i = 0; i < numInputs; ++i)
            stride[i] = inputs.isStaticBuffer (i) ? 0 : 1;
        return true;
    }
    void process (int n) override
    {
        if (n > 1)
            ++blockCalls;
        for (int s = 0; s < n; ++s)
        {
            float sum = 0.0f;
            for (int i = 0; i < numInputs; ++i)
            {
                sum += *in[i];
                in[i] += stride[i];
            }
            *out++ = gain * sum;
        }
    }
    void handleEvent (const Event& e) override
    {
        if (e.getType() == 12)
            gain = e.getFloatValue();
    }

    float gain = 1.0f;
    int blockCalls = 0; // process calls of more than one sample

private:
    float* in[2] = {};
    int stride[2] = {};
    float* out = nullptr;
};

class Mix2 : public Gain
{
public:
    Mix2() : Gain (2) {}
};

// One value on its output, flagged by mode: 0 plain (every sample written),
// 1 static (only element 0 written), 2 null (nothing written).
// Event type 12 sets the value, 10001 the mode.
class Source : public Module
{
public:
    Source() { numOutputs = 1; }
    void notifyInit() override { outputs.setWritePtr (0, &out); }
    bool notifyStartBlockProcess() override
    {
        if (mode == 1)
            outputs.setStaticBuffer (0);
        else if (mode == 2)
            outputs.setNullBuffer (0);
        return true;
    }
    void process (int n) override
    {
        if (mode == 0)
            for (int s = 0; s < n; ++s)
                out[s] = value;
        else if (mode == 1)
            out[0] = value;
        out += n;
    }
    void handleEvent (const Event& e) override
    {
        if (e.getType() == 12)
            value = e.getFloatValue();
        else if (e.getType() == 10001)
            mode = e.getIntegerValue();
    }

    float value = 0.0f;
    int mode = 0;

private:
    float* out = nullptr;
};

// Passes its input through and records what the engine does to it: events
// with the sample position at which they arrive (samples rendered so far),
// sub-block lengths, and the notifications.
class Recorder : public Module
{
public:
    struct Received
    {
        int type;
        int value;
        long position;
    };

    Recorder()
    {
        numInputs = 1;
        numOutputs = 1;
        receivesStartProcess = true;
        receivesSampleRate = true;
    }
    void notifyInit() override
    {
        inputs.setReadPtr (0, &in);
        outputs.setWritePtr (0, &out);
    }
    bool notifyStartProcess() override
    {
        ++startProcessCalls;
        return true;
    }
    bool notifyStartBlockProcess() override
    {
        stride = inputs.isStaticBuffer (0) ? 0 : 1;
        return true;
    }
    void process (int n) override
    {
        subBlocks.push_back (n);
        samplesInCurrentBlock.push_back (stream->getSamplesInCurrentBlock());
        for (int s = 0; s < n; ++s)
        {
            *out++ = *in;
            in += stride;
        }
        position += n;
    }
    void sampleRateChangedHandler (float rate) override { sampleRates.push_back (rate); }
    void setConfigParam (const ConfigParam& p) override { configs.push_back (p.value); }
    void handleEvent (const Event& e) override { events.push_back ({ e.getType(), e.getIntegerValue(), position }); }
    void notifyReset() override { ++resets; }
    void notifyDisabled() override { ++disables; }

    long position = 0;
    std::vector<Received> events;
    std::vector<int> subBlocks;
    std::vector<int> samplesInCurrentBlock;
    std::vector<float> sampleRates;
    std::vector<int> configs;
    int startProcessCalls = 0;
    int resets = 0;
    int disables = 0;

private:
    float* in = nullptr;
    float* out = nullptr;
    int stride = 1;
};

// A recorder that every graph rebuild enables, wanted by an output or not.
class AlwaysRecorder : public Recorder
{
public:
    AlwaysRecorder() { alwaysEnabled = true; }
};

inline void registerTestModules (Renderer& r)
{
    r.registerModule (hostInType, [] () -> Module* { return new HostIn(); });
    r.registerModule (gainType, [] () -> Module* { return new Gain(); });
    r.registerModule (mix2Type, [] () -> Module* { return new Mix2(); });
    r.registerModule (sourceType, [] () -> Module* { return new Source(); });
    r.registerModule (recorderType, [] () -> Module* { return new Recorder(); });
    r.registerModule (alwaysRecorderType, [] () -> Module* { return new AlwaysRecorder(); });
}

template <class T>
T* moduleAs (Renderer& r, int chainId, int moduleId)
{
    return dynamic_cast<T*> (r.getModule (chainId, moduleId));
}

// A value event (type 12) for a module at a sample offset.
inline Event valueTo (int chainId, int moduleId, float value, int delta)
{
    return event::setFloatValue (value).toPre (moduleId).to (chainId).at (delta);
}

// Host channels of one block: stereo in and out.
struct HostBuffers
{
    explicit HostBuffers (int n, float outFill = 0.0f)
        : in (2, std::vector<float> (static_cast<std::size_t> (n), 0.0f)),
          out (2, std::vector<float> (static_cast<std::size_t> (n), outFill))
    {
        for (int c = 0; c < 2; ++c)
        {
            inPtrs[c] = in[static_cast<std::size_t> (c)].data();
            outPtrs[c] = out[static_cast<std::size_t> (c)].data();
        }
    }
    std::vector<std::vector<float>> in;
    std::vector<std::vector<float>> out;
    float* inPtrs[2] = {};
    float* outPtrs[2] = {};
};
// A renderer with the test modules registered, 48 kHz, two host inputs and
// outputs (not yet assigned), DSP on.
class EngineFixture
{
public:
    EngineFixture()
    {
        registerTestModules (renderer);
        renderer.setSampleRate (48000.0f);
        renderer.setInputCount (2);
        renderer.setOutputCount (2);
        renderer.DSPOn();
    }

    AudioStream& stream() { return *renderer.getAudioStream(); }

    // Pre-chain module 1 takes host input 0.
    void addHostInput()
    {
        renderer.addModuleToChain (hostInType, -2, 1);
        renderer.setInputModuleID (0, 1, 0);
        renderer.setInputEnabled (0, true);
    }

    // Output port 0 plays the post chain's module.
    void playOnOutput0 (int moduleId)
    {
        renderer.setOutputModuleID (0, moduleId, 0);
        renderer.setOutputEnabled (0, true);
    }

    // Renders one block with host input 0 taken from input (padded with zeros).
    HostBuffers render (int n, const std::vector<Event>& events = {}, const std::vector<float>& input = {},
                        bool accumulate = false, float outFill = 0.0f)
    {
        HostBuffers io (n, outFill);
        for (std::size_t i = 0; i < input.size() && i < io.in[0].size(); ++i)
            io.in[0][i] = input[i];
        renderer.processBuffer (io.inPtrs, io.outPtrs, n, events, accumulate);
        return io;
    }

    Renderer renderer;
};
} // namespace enginetest
