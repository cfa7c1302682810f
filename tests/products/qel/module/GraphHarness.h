#pragma once

// A small engine graph for unit-generator tests: a Renderer whose two host
// inputs feed UGBuffer modules 0 and 1 of the pre chain, output ports on
// post-chain modules, and helpers for sources, events and output flags.

#include "voice/Event.h"
#include "voice/Module.h"
#include "voice/Renderer.h"

#include <vector>

namespace qeltest
{
constexpr int kPre = -2;
constexpr int kPost = -1;
constexpr int kUnconnected = -999;

// Module type ids of the engine.
namespace type
{
constexpr int InertiaV = 1, Copy = 5, Buffer = 6, Multiply = 7, Smoother = 8, Static = 10, Add = 11, Add4 = 12,
              Subtract = 13, Divide = 14, LinearCrossfade = 15, PhasorHz = 16, PhasorTuned = 17, PhasorTempo = 18,
              Delay = 19, Echo = 20, SampleAndHold = 25, State = 29, ChainState = 30, SelectIn = 32;
}

// Pre-chain ids of the two host-input buffers (not 0: the graph rebuild does
// not follow sources with module id 0).
constexpr int kHostIn0 = 1;
constexpr int kHostIn1 = 2;

struct Flags
{
    bool isNull;
    bool isStatic;
    bool isVolatile;
    bool operator== (const Flags& o) const { return isNull == o.isNull && isStatic == o.isStatic && isVolatile == o.isVolatile; }
};

class Graph
{
public:
    explicit Graph (float sampleRate = 48000.0f) : rate (sampleRate)
    {
        renderer.setInputCount (2);
        renderer.setOutputCount (2);
        for (int i = 0; i < 2; ++i)
        {
            renderer.addModuleToChain (type::Buffer, kPre, kHostIn0 + i);
            renderer.setInputModuleID (i, kHostIn0 + i, 0);
            renderer.setInputEnabled (i, true);
        }
    }

    void add (int typeId, int id, int chain = kPost) { renderer.addModuleToChain (typeId, chain, id); }
    void connect (int srcChain, int src, int srcOutput, int dst, int dstInput, int dstChain = kPost)
    {
        renderer.connectModules (srcChain, src, srcOutput, dstChain, dst, dstInput);
    }
    void connect (int src, int dst, int dstInput) { connect (kPost, src, 0, dst, dstInput); }

    // A post-chain constant source (UGStatic) with the given value.
    void addConstant (int id, float value)
    {
        add (type::Static, id);
        send (event::setFloatValue (value).toPost (id));
    }

    // Adds a unit whose input `input` lies on a feedback cycle that adds
    // nothing but the denormal guard: the source goes through a UG4Add (id 20)
    // whose second input is the unit's output times 0 (a UG2Multiply, id 21),
    // so that the unit runs sample by sample in Z mode. The adder comes first
    // in the processing order, so the one-sample delay of the cycle lies on
    // the zero path and the unit reads the source at its own sample.
    void addWithFeedback (int unitType, int unit, int input, int srcChain, int src, int srcOutput = 0)
    {
        constexpr int adder = 20, zero = 21;
        add (type::Add4, adder);
        add (unitType, unit);
        add (type::Multiply, zero);
        connect (srcChain, src, srcOutput, adder, 0);
        connect (unit, zero, 0);
        connect (zero, adder, 1);
        connect (adder, unit, input);
    }

    void output (int port, int module, int moduleOutput = 0)
    {
        renderer.setOutputModuleID (port, module, moduleOutput);
        renderer.setOutputEnabled (port, true);
    }

    void send (const Event& e) { pending.push_back (e); }
    void sendValue (int module, float value, int delta = 0) { send (event::setFloatValue (value).toPost (module).at (delta)); }

    // Renders one host block; the host inputs default to zeros. Returns the
    // two output channels.
    std::vector<std::vector<float>> renderBoth (int n, std::vector<float> in0 = {}, std::vector<float> in1 = {})
    {
        if (! started)
        {
            renderer.setSampleRate (rate);
            renderer.DSPOn();
            started = true;
        }
        in0.resize ((size_t) n, 0.0f);
        in1.resize ((size_t) n, 0.0f);
        std::vector<std::vector<float>> outs (2, std::vector<float> ((size_t) n, -12345.0f));
        float* ins[2] = { in0.data(), in1.data() };
        float* outPtrs[2] = { outs[0].data(), outs[1].data() };
        const std::vector<Event> events = pending;
        pending.clear();
        renderer.processBuffer (ins, outPtrs, n, events, false);
        return outs;
    }

    std::vector<float> render (int n, std::vector<float> in0 = {}, std::vector<float> in1 = {})
    {
        return renderBoth (n, std::move (in0), std::move (in1))[0];
    }

    Module* module (int id, int chain = kPost) { return renderer.getModule (chain, id); }

    // Output flags of a module as set for the last rendered sub-block.
    Flags flags (int id, int moduleOutput = 0, int chain = kPost)
    {
        const auto& outputs = module (id, chain)->getOutputManager();
        return { outputs.isNullBuffer (moduleOutput), outputs.isStaticBuffer (moduleOutput), outputs.isVolatileBuffer (moduleOutput) };
    }

    Renderer renderer;

private:
    float rate;
    bool started = false;
    std::vector<Event> pending;
};

inline constexpr Flags kNullFlags { true, true, false };
inline constexpr Flags kStaticFlags { false, true, false };
inline constexpr Flags kVaryingFlags { false, false, false };
inline constexpr Flags kVolatileFlags { false, false, true };

inline std::vector<float> ramp (int n, float start = 0.0f, float step = 1.0f)
{
    std::vector<float> v ((size_t) n);
    for (int k = 0; k < n; ++k)
        v[(size_t) k] = start + step * (float) k;
    return v;
}
} // namespace qeltest
