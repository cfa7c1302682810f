#pragma once

#include "support/AllocationCounter.h"
#include "voice/Event.h"
#include "voice/Module.h"
#include "voice/Renderer.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

// Feeds the host input channels into the graph: the engine writes host
// input i into output buffer i of this pre-chain module before each
// sub-block, and the module leaves the buffers as they are.
template <int Channels>
class HostInputs : public Module
{
public:
    HostInputs() { numOutputs = Channels; }
    static Module* create() { return new HostInputs(); }
    void notifyInit() override
    {
        for (int k = 0; k < Channels; ++k)
            outputs.setWritePtr(k, &out[k]);
    }
    bool notifyStartBlockProcess() override
    {
        for (int k = 0; k < Channels; ++k)
            if ((staticMask >> k) & 1u)
                outputs.setStaticBuffer(k);
        return false; // processNull: buffers untouched
    }
    void process(int) override {}
    void handleEvent(const Event&) override {}

    // Channels whose buffers are marked static: only their first sample counts.
    unsigned staticMask = 0;

private:
    float* out[Channels] {};
};

// The real engine with one module between input and output: every module
// input is fed by a host input channel (through a feeder in the pre chain),
// every module output goes to a host output channel. The module sits in the
// post chain under moduleId; events are addressed to it there.
class OneModuleHarness
{
public:
    static constexpr int moduleId = 50;
    static constexpr int chain = -1;
    static constexpr int feederType = 900;
    static constexpr int feederId = 1;

    using Signal = std::vector<float>;

    // On a feedback cycle, input 0 comes through an adder (module 60) whose
    // other input is output 0 times 0 (module 61, its value operand 0): the
    // module runs sample by sample (Z mode), the cycle's one-sample delay on
    // the product's input, and reads the same samples.
    static constexpr int cycleAdderId = 60, cycleProductId = 61;

    OneModuleHarness(int typeId, Module* (*creator)(), int inputs, int outputs, float sampleRate = 44100.0f,
                     float tempo = 120.0f, bool onFeedbackCycle = false)
        : numInputs(inputs), numOutputs(outputs)
    {
        renderer.registerModule(typeId, creator);
        renderer.registerModule(feederType, &HostInputs<8>::create);
        renderer.setInputCount(inputs);
        renderer.setOutputCount(outputs);
        renderer.addModuleToChain(feederType, -2, feederId);
        if (onFeedbackCycle)
        {
            constexpr int add4Type = 12, multiplyType = 7;
            renderer.addModuleToChain(add4Type, chain, cycleAdderId);
            renderer.addModuleToChain(multiplyType, chain, cycleProductId);
        }
        renderer.addModuleToChain(typeId, chain, moduleId);
        for (int k = 0; k < inputs; ++k)
        {
            renderer.setInputModuleID(k, feederId, k);
            renderer.setInputEnabled(k, true);
            renderer.connectModules(-2, feederId, k, chain, moduleId, k);
        }
        if (onFeedbackCycle)
        {
            renderer.connectModules(-2, feederId, 0, chain, cycleAdderId, 0);
            renderer.connectModules(chain, cycleProductId, 0, chain, cycleAdderId, 1);
            renderer.connectModules(chain, moduleId, 0, chain, cycleProductId, 0);
            renderer.connectModules(chain, cycleAdderId, 0, chain, moduleId, 0);
        }
        for (int k = 0; k < outputs; ++k)
        {
            renderer.setOutputModuleID(k, moduleId, k);
            renderer.setOutputEnabled(k, true);
        }
        if (sampleRate > 0.0f)
            renderer.setSampleRate(sampleRate);
        renderer.setTempo(tempo);
        renderer.DSPOn();
    }

    // Marks module input k's buffer static in every sub-block from now on.
    void markInputStatic(int k)
    {
        static_cast<HostInputs<8>*>(renderer.getModule(-2, feederId))->staticMask |= 1u << k;
    }

    template <typename M>
    M& module()
    {
        return *static_cast<M*>(renderer.getModule(chain, moduleId));
    }

    // Queues an event for the module at a sample offset of the next run.
    void send(Event e, int delta = 0) { events.push_back(e.toPost(moduleId).at(delta)); }
    void sendFloat(int type, float v, int delta = 0) { send(Event(type).setFloatValue(v), delta); }
    void sendInt(int type, int v, int delta = 0) { send(Event(type).setIntegerValue(v), delta); }

    // Renders the given input signals (all of one length, one per module
    // input) in host blocks of blockSize and returns one signal per output.
    std::vector<Signal> run(const std::vector<Signal>& in, int blockSize = 512)
    {
        const std::size_t n = in.empty() ? 0 : in[0].size();
        std::vector<Signal> out((std::size_t) numOutputs, Signal(n, 0.0f));
        std::vector<float*> inPtrs((std::size_t) numInputs), outPtrs((std::size_t) numOutputs);
        for (std::size_t start = 0; start < n; start += (std::size_t) blockSize)
        {
            const int len = (int) std::min((std::size_t) blockSize, n - start);
            std::vector<Signal> inBlock((std::size_t) numInputs);
            for (int k = 0; k < numInputs; ++k)
            {
                inBlock[(std::size_t) k].assign(in[(std::size_t) k].begin() + (std::ptrdiff_t) start,
                                                in[(std::size_t) k].begin() + (std::ptrdiff_t) start + len);
                inPtrs[(std::size_t) k] = inBlock[(std::size_t) k].data();
            }
            for (int k = 0; k < numOutputs; ++k)
                outPtrs[(std::size_t) k] = out[(std::size_t) k].data() + start;
            testsupport::AllocationScope scope;
            renderer.processBuffer(inPtrs.data(), outPtrs.data(), len, events, false);
            renderAllocations += scope.count();
            events.clear();
        }
        return out;
    }

    // n samples of constant inputs.
    std::vector<Signal> runConstant(std::size_t n, const std::vector<float>& values, int blockSize = 512)
    {
        std::vector<Signal> in;
        for (float v : values)
            in.emplace_back(n, v);
        return run(in, blockSize);
    }

    Renderer renderer;
    // Heap allocations made while the engine rendered.
    std::size_t renderAllocations = 0;

private:
    int numInputs, numOutputs;
    std::vector<Event> events;
};

// A step trigger signal: 0 everywhere, step index + 1 at the given samples.
inline std::vector<float> triggers(std::size_t n, std::initializer_list<std::pair<std::size_t, int>> steps)
{
    std::vector<float> t(n, 0.0f);
    for (const auto& s : steps)
        t[s.first] = (float) (s.second + 1);
    return t;
}
