#pragma once

// A small rig for unit-generator tests: signal sources with chosen output
// flags, a recorder that keeps what its inputs carried, and a renderer with
// the unit under test between them.

#include "voice/AudioStream.h"
#include "voice/Event.h"
#include "voice/Module.h"
#include "voice/Renderer.h"
#include "voice/Tuner.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace unittest
{
enum class Flags
{
    Plain,
    Null,
    Static,
    Volatile
};

// Output 0 carries signal (sample index since the start) with the given flags.
class SignalSource : public Module
{
public:
    SignalSource() { numOutputs = 1; }

    void notifyInit() override { outputs.setWritePtr (0, &out); }

    bool notifyStartBlockProcess() override
    {
        if (flags == Flags::Null)
            outputs.setNullBuffer (0);
        else if (flags == Flags::Static)
            outputs.setStaticBuffer (0);
        else if (flags == Flags::Volatile)
            outputs.setVolatileBuffer (0);
        return true;
    }

    void process (int n) override
    {
        if (flags == Flags::Null)
        {
            *out = 0.0f;
            out += n;
        }
        else if (flags == Flags::Static)
        {
            outputs.processStaticBuffer (0, signal (position));
        }
        else
        {
            for (int k = 0; k < n; ++k)
                *out++ = signal (position + k);
        }
        position += n;
    }

    void handleEvent (const Event&) override {}

    std::function<float (std::int64_t)> signal = [] (std::int64_t) { return 0.0f; };
    Flags flags = Flags::Plain;
    std::int64_t position = 0;

private:
    float* out = nullptr;
};

// Always enabled: keeps every sample its inputs carried and their flags at
// every sub-block.
class Recorder : public Module
{
public:
    static constexpr int kInputs = 4;

    struct InputFlags
    {
        bool isNull, isStatic, isVolatile;
    };
    struct SubBlock
    {
        int length;
        InputFlags flags[kInputs];
    };

    Recorder()
    {
        numInputs = kInputs;
        alwaysEnabled = true;
    }

    void notifyInit() override
    {
        for (int i = 0; i < kInputs; ++i)
            inputs.setReadPtr (i, &in[i]);
    }

    bool notifyStartBlockProcess() override
    {
        SubBlock b { stream->getSamplesInCurrentBlock(), {} };
        for (int i = 0; i < kInputs; ++i)
            b.flags[i] = { inputs.isNullBuffer (i), inputs.isStaticBuffer (i), inputs.isVolatileBuffer (i) };
        subBlocks.push_back (b);
        return true;
    }

    void process (int n) override
    {
        for (int i = 0; i < kInputs; ++i)
        {
            const int stride = inputs.isStaticBuffer (i) ? 0 : 1;
            for (int k = 0; k < n; ++k)
                samples[i].push_back (in[i][k * stride]);
            in[i] += stride * n;
        }
    }

    void handleEvent (const Event&) override {}

    void clear()
    {
        subBlocks.clear();
        for (auto& s : samples)
            s.clear();
    }

    std::vector<SubBlock> subBlocks;
    std::vector<float> samples[kInputs];

private:
    float* in[kInputs] = {};
};

// A renderer with sources and the unit under test in the pre chain and a
// recorder in the post chain.
class Rig
{
public:
    static constexpr int kSourceType = 9001;
    static constexpr int kRecorderType = 9002;
    static constexpr int kRecorderId = 200;

    explicit Rig (int unitType, float sampleRate = 48000.0f, int unitId = 100) : unitId (unitId)
    {
        renderer.registerModule (kSourceType, [] () -> Module* { return new SignalSource(); });
        renderer.registerModule (kRecorderType, [] () -> Module* { return new Recorder(); });
        renderer.setSampleRate (sampleRate);
        renderer.addModuleToChain (unitType, -2, unitId);
        renderer.addModuleToChain (kRecorderType, -1, kRecorderId);
        // A port (never enabled) on the recorder requests the first graph rebuild.
        renderer.setOutputCount (1);
        renderer.setOutputModuleID (0, kRecorderId, 0);
        renderer.DSPOn();
    }

    // Source id (1-99) feeding input `input` of the unit.
    SignalSource& source (int id, int input, std::function<float (std::int64_t)> signal,
                          Flags flags = Flags::Plain)
    {
        renderer.addModuleToChain (kSourceType, -2, id);
        renderer.connectModules (-2, id, 0, -2, unitId, input);
        auto& s = *static_cast<SignalSource*> (renderer.getModule (-2, id));
        s.signal = std::move (signal);
        s.flags = flags;
        return s;
    }

    SignalSource& constant (int id, int input, float value, Flags flags = Flags::Static)
    {
        return source (id, input, [value] (std::int64_t) { return value; }, flags);
    }

    // Recorder input `input` reads output `output` of the unit.
    void record (int output, int input)
    {
        renderer.connectModules (-2, unitId, output, -1, kRecorderId, input);
    }

    // Unit output `output` feeds back into its own input `input`.
    void feedback (int output, int input)
    {
        renderer.connectModules (-2, unitId, output, -2, unitId, input);
    }

    void send (Event e) { pending.push_back (e.toPre (unitId)); }

    // Allocates nothing once a block of n samples has been rendered before.
    void render (int n)
    {
        if (host.size() < (std::size_t) n)
            host.resize ((std::size_t) n);
        float* channels[2] = { host.data(), host.data() };
        renderer.processBuffer (channels, channels, n, pending, false);
        pending.clear();
    }

    // Renders in host blocks of at most blockSize samples.
    void renderBlocks (int total, int blockSize)
    {
        for (int done = 0; done < total; done += blockSize)
            render (std::min (blockSize, total - done));
    }

    template <typename T>
    T& unit()
    {
        return *static_cast<T*> (renderer.getModule (-2, unitId));
    }

    Recorder& recorder() { return *static_cast<Recorder*> (renderer.getModule (-1, kRecorderId)); }
    const std::vector<float>& recorded (int input) { return recorder().samples[input]; }

    const int unitId;
    Renderer renderer;
    std::vector<Event> pending;
    std::vector<float> host;
};

// The pitch that the standard tuner turns into hz (found by bisection).
inline float pitchFor (float hz)
{
    Tuner_Standard tuner;
    float lo = -4.0f, hi = 4.0f;
    for (int i = 0; i < 100; ++i)
    {
        const float mid = 0.5f * (lo + hi);
        (tuner.getFreq (mid) < hz ? lo : hi) = mid;
    }
    return 0.5f * (lo + hi);
}
} // namespace unittest
