// The effect's engine graph against a transcription of its tables
// (fixtures/engine_graph.txt), the block clocks and the master link.

#include "core/services/EventFifo.h"
#include "processor/EngineGraph.h"
#include "processor/OwnModules.h"
#include "voice/Module.h"
#include "voice/Renderer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <typeindex>
#include <vector>

using namespace enginegraph;

namespace
{
// kPre and kPost are the chain ids the renderer reports for the two chains. An Endpoint starts at
// kNone, and the open-input check expects that value after getInput().
constexpr int kPre = -2, kPost = -1, kNone = -999;

int chainOf (const std::string& name)
{
    // Any name other than "pre" maps to the post chain.
    return name == "pre" ? kPre : kPost;
}

// The source of a connection. Equality compares all three fields, and operator<< prints it as
// chain:module.port, for example -2:15.0.
struct Endpoint
{
    int chain = kNone, module = 0, port = 0;
    bool operator== (const Endpoint& o) const { return chain == o.chain && module == o.module && port == o.port; }
};

std::ostream& operator<< (std::ostream& os, const Endpoint& e)
{
    return os << e.chain << ":" << e.module << "." << e.port;
}

// Parses "15.0" as module 15, port 0. With no dot, find() returns npos, and both substr calls then
// take the whole string, so the port equals the module. std::stoi throws on a non-numeric part.
Endpoint parseEndpoint (const std::string& chain, const std::string& idPort)
{
    const auto dot = idPort.find ('.');
    return { chainOf (chain), std::stoi (idPort.substr (0, dot)), std::stoi (idPort.substr (dot + 1)) };
}

struct ExpectedEvent
{
    int chain, module, type, intValue;
    float floatValue;
};

// Connections are keyed by destination input, so each input has at most one expected source, and a
// later fixture line for the same input overwrites an earlier one. The events keep file order.
struct GraphFixture
{
    std::map<std::pair<int, int>, int> moduleTypes;           // (chain, id) -> type
    std::map<std::tuple<int, int, int>, Endpoint> connections; // (chain, id, input) -> source
    std::map<int, int> inputPorts, outputPorts;
    std::vector<ExpectedEvent> events;
};

// The first token of each line names its kind: "m chain id type", "c srcChain src.port dstChain
// dst.port", "in|out port id" or "e chain module type int float". Empty lines, lines starting with
// '#' and unknown kinds are skipped. A missing file records a failure but returns an empty
// fixture, so the size checks in the tests fail as well.
GraphFixture readFixture()
{
    GraphFixture f;
    std::ifstream in (std::string (VELMORA_FIXTURES_DIR) + "/engine_graph.txt");
    EXPECT_TRUE (in.good());
    std::string line;
    while (std::getline (in, line))
    {
        std::istringstream s (line);
        std::string kind;
        if (! (s >> kind) || kind[0] == '#')
            continue;
        if (kind == "m")
        {
            std::string chain;
            int id, type;
            s >> chain >> id >> type;
            f.moduleTypes[{ chainOf (chain), id }] = type;
        }
        else if (kind == "c")
        {
            std::string sc, sp, dc, dp;
            s >> sc >> sp >> dc >> dp;
            const auto dst = parseEndpoint (dc, dp);
            f.connections[{ dst.chain, dst.module, dst.port }] = parseEndpoint (sc, sp);
        }
        else if (kind == "in" || kind == "out")
        {
            int port, id;
            s >> port >> id;
            (kind == "in" ? f.inputPorts : f.outputPorts)[port] = id;
        }
        else if (kind == "e")
        {
            std::string chain;
            ExpectedEvent e {};
            s >> chain >> e.module >> e.type >> e.intValue >> e.floatValue;
            e.chain = chainOf (chain);
            f.events.push_back (e);
        }
    }
    return f;
}

// The class an engine type id creates, found by creating one in a renderer of its own.
std::type_index classOfType (int type)
{
    // The static cache means each type is probed only once per test process.
    static std::map<int, std::type_index> known;
    auto it = known.find (type);
    if (it != known.end())
        return it->second;
    // A fresh renderer with the own modules registered creates one module of the type at pre:1,
    // and its dynamic class is read. If nothing is created, typeid(void) is recorded, which no
    // real module matches.
    Renderer probe;
    registerOwnModules (probe);
    probe.addModuleToChain (type, kPre, 1);
    Module* m = probe.getModule (kPre, 1);
    const std::type_index t = m != nullptr ? std::type_index (typeid (*m)) : std::type_index (typeid (void));
    known.emplace (type, t);
    return t;
}

// Pops every queued event into a vector, keeping queue order.
std::vector<Event> drain (EventFifo& fifo)
{
    std::vector<Event> out;
    fifo.popAll (out);
    return out;
}

struct BuiltGraph
{
    Renderer renderer;
    EventFifo fifo { 4096 };
    ModuleReferences refs;
    std::vector<Event> initialEvents;

    // Draining right after building means initialEvents holds exactly what buildEngineGraph()
    // queued.
    BuiltGraph()
    {
        refs = buildEngineGraph (renderer, fifo);
        initialEvents = drain (fifo);
    }
};
} // namespace

TEST (EngineGraph, ModulesHaveTheirIdsChainsAndTypesAndNoOthersExist)
{
    const auto fixture = readFixture();
    ASSERT_EQ (fixture.moduleTypes.size(), 132u); // ids 2-133, one module each
    BuiltGraph g;
    // Every id from 0 to 255 on both chains is checked. An id missing from the fixture must have
    // no module, and a listed id must have a module of the same class as a probe of its type.
    for (int chain : { kPre, kPost })
        for (int id = 0; id < 256; ++id)
        {
            Module* m = g.renderer.getModule (chain, id);
            const auto it = fixture.moduleTypes.find ({ chain, id });
            if (it == fixture.moduleTypes.end())
            {
                EXPECT_EQ (m, nullptr) << "unexpected module " << chain << ":" << id;
                continue;
            }
            ASSERT_NE (m, nullptr) << "missing module " << chain << ":" << id;
            EXPECT_EQ (std::type_index (typeid (*m)), classOfType (it->second))
                << "module " << chain << ":" << id << " is not of type " << it->second;
        }
}

TEST (EngineGraph, FixedConnectionsAreMadeAndEveryOtherInputIsOpen)
{
    const auto fixture = readFixture();
    BuiltGraph g;
    for (const auto& [key, type] : fixture.moduleTypes)
    {
        (void) type;
        const auto [chain, id] = key;
        Module* m = g.renderer.getModule (chain, id);
        ASSERT_NE (m, nullptr);
        // Every input of every listed module is compared with the fixture, and an input without a
        // fixture line must report chain kNone.
        for (int input = 0; input < m->getInputs(); ++input)
        {
            Endpoint actual;
            m->getInput (input, &actual.chain, &actual.module, &actual.port);
            const auto it = fixture.connections.find ({ chain, id, input });
            if (it == fixture.connections.end())
                EXPECT_EQ (actual.chain, kNone) << "input " << chain << ":" << id << "." << input << " fed by " << actual;
            else
                EXPECT_EQ (actual, it->second) << "input " << chain << ":" << id << "." << input;
        }
    }
    // every listed connection names an input the module has
    for (const auto& [key, source] : fixture.connections)
    {
        (void) source;
        // Checks that the fixture names no input index beyond what the module has. The loop above
        // only visits existing inputs, so such a line would otherwise go unchecked.
        Module* m = g.renderer.getModule (std::get<0> (key), std::get<1> (key));
        ASSERT_NE (m, nullptr);
        EXPECT_LT (std::get<2> (key), m->getInputs()) << "module " << std::get<1> (key);
    }
}

TEST (EngineGraph, InitialSettingsArePushedInOrderAtOffsetZero)
{
    const auto fixture = readFixture();
    BuiltGraph g;
    // Counts must match first, then each event in order, all at delta 0. Float values are compared
    // within a few ULPs.
    ASSERT_EQ (g.initialEvents.size(), fixture.events.size());
    for (std::size_t i = 0; i < fixture.events.size(); ++i)
    {
        const auto& want = fixture.events[i];
        const auto& got = g.initialEvents[i];
        SCOPED_TRACE ("event " + std::to_string (i) + " to module " + std::to_string (want.module));
        EXPECT_EQ (got.getDelta(), 0);
        EXPECT_EQ (got.getChainId(), want.chain);
        EXPECT_EQ (got.getModuleId(), want.module);
        EXPECT_EQ (got.getType(), want.type);
        EXPECT_EQ (got.getIntegerValue(), want.intValue);
        EXPECT_FLOAT_EQ (got.getFloatValue(), want.floatValue);
    }
}

TEST (EngineGraph, PortsAreBoundAndProcessingIsOn)
{
    const auto fixture = readFixture();
    BuiltGraph g;
    auto* stream = g.renderer.getAudioStream();
    // Processing must be on, with two stream inputs and two stream outputs, and each fixture
    // output port must map to its module id.
    EXPECT_TRUE (stream->isDSPOn());
    ASSERT_EQ (stream->getNumInputs(), 2);
    ASSERT_EQ (stream->getNumOutputs(), 2);
    for (const auto& [port, id] : fixture.outputPorts)
        EXPECT_EQ (stream->getOutputModule (port), id);
}

TEST (EngineGraph, ModuleReferencesPointAtTheirModules)
{
    BuiltGraph g;
    const std::pair<const void*, int> refs[] = {
        { g.refs.masterGrid, 115 }, { g.refs.looper, 15 },        { g.refs.fltr1Cutoff, 26 },
        { g.refs.fltr1Resonance, 27 }, { g.refs.fltr2Cutoff, 41 }, { g.refs.fltr2Resonance, 42 },
        { g.refs.drive, 68 },       { g.refs.panPosition, 81 },   { g.refs.gateEnvelope, 54 },
        { g.refs.delaySend, 96 },   { g.refs.delayTime, 97 },     { g.refs.delayFeedback, 98 },
    };
    for (const auto& [ref, id] : refs)
    {
        ASSERT_NE (ref, nullptr) << "module " << id;
        // dynamic_cast to const void* yields the address of the most-derived object, so a
        // reference typed as a base or derived class still matches.
        EXPECT_EQ (ref, dynamic_cast<const void*> (g.renderer.getModule (kPre, id))) << "module " << id;
    }
}

TEST (BlockClock, StepCountAndDivisionSetCounterAndPhasor)
{
    struct Case
    {
        int steps, division, numerator, denominator;
    } cases[] = {
        { 32, 11, 32, 16 }, // 32 sixteenths: one cycle every two whole notes
        { 1, 0, 1, 1 },     // one whole note
        { 3, 4, 3, 3 },     // three half-note triplets
        { 5, 12, 15, 64 },  // dotted thirty-seconds
        { 7, 17, 7, 64 },
    };
    // Cases show the expected numerator as steps times the row's numerator, with the row's
    // denominator unreduced. For example, 32 steps at row 11 (1/16) give 32/16, 3 steps at row 4
    // (1/3) give 3/3, and 5 steps at row 12 (3/64) give 15/64.
    for (const auto& c : cases)
    {
        EventFifo fifo (64);
        // Arguments: delta 17, the step module 21, the clock module 20, then steps and division.
        // Four events are expected: two to module 21 carrying the steps as an int and as a float,
        // then the numerator and the denominator to module 20.
        pushBlockClock (fifo, 17, 21, 20, c.steps, c.division);
        const auto events = drain (fifo);
        ASSERT_EQ (events.size(), 4u);
        for (const auto& e : events)
        {
            EXPECT_EQ (e.getDelta(), 17);
            EXPECT_EQ (e.getChainId(), kPre);
        }
        EXPECT_EQ (events[0].getType(), 10002);
        EXPECT_EQ (events[0].getModuleId(), 21);
        EXPECT_EQ (events[0].getIntegerValue(), c.steps);
        EXPECT_EQ (events[1].getType(), 10001);
        EXPECT_EQ (events[1].getModuleId(), 21);
        EXPECT_EQ (events[1].getFloatValue(), (float) c.steps);
        EXPECT_EQ (events[2].getType(), eventtype::SetNumerator);
        EXPECT_EQ (events[2].getModuleId(), 20);
        EXPECT_EQ (events[2].getIntegerValue(), c.numerator);
        EXPECT_EQ (events[3].getType(), eventtype::SetDenominator);
        EXPECT_EQ (events[3].getModuleId(), 20);
        EXPECT_EQ (events[3].getIntegerValue(), c.denominator);
    }
}

TEST (BlockClock, DivisionTableRows)
{
    // numerator, denominator and label of every row, longest step first
    const std::tuple<int, int, const char*> rows[] = {
        { 1, 1, "1/1" },    { 3, 4, "1/2." },   { 1, 2, "1/2" },    { 3, 8, "1/4." },   { 1, 3, "1/2t" },
        { 1, 4, "1/4" },    { 3, 16, "1/8." },  { 1, 6, "1/4t" },   { 1, 8, "1/8" },    { 3, 32, "1/16." },
        { 1, 12, "1/8t" },  { 1, 16, "1/16" },  { 3, 64, "1/32." }, { 1, 24, "1/16t" }, { 1, 32, "1/32" },
        { 3, 128, "1/64." }, { 1, 48, "1/32t" }, { 1, 64, "1/64" },
    };
    ASSERT_EQ (numDivisions, 18);
    // stepsPerWholeNote must equal the denominator divided by the numerator. For example, "1/4."
    // is 3/8, so it has 8/3 ≈ 2.67 steps per whole note.
    for (int i = 0; i < numDivisions; ++i)
    {
        EXPECT_EQ (DivisionTable[i].numerator, std::get<0> (rows[i])) << i;
        EXPECT_EQ (DivisionTable[i].denominator, std::get<1> (rows[i])) << i;
        EXPECT_STREQ (DivisionTable[i].label, std::get<2> (rows[i])) << i;
        EXPECT_FLOAT_EQ (DivisionTable[i].stepsPerWholeNote, (float) std::get<1> (rows[i]) / (float) std::get<0> (rows[i]));
    }
}

TEST (MasterLink, RewiresAllFourteenCrossfadeControls)
{
    // block: crossfades, on level, master product
    const int blocks[7][4] = {
        { 16, 17, 12, 116 }, { 31, 32, 23, 117 }, { 46, 47, 38, 118 }, { 72, 73, 67, 119 },
        { 59, 60, 53, 120 }, { 85, 86, 79, 121 }, { 109, 110, 92, 122 },
    };
    // Both settings must give 14 Connect events, two per block in table order. Each goes from
    // buffer 0 of the source to buffer 2 of a crossfade module. The source is the block's master
    // product module when on and its own on-level module when off.
    for (bool on : { true, false })
    {
        EventFifo fifo (64);
        pushMasterLink (fifo, 33, on);
        const auto events = drain (fifo);
        ASSERT_EQ (events.size(), 14u);
        for (int b = 0; b < 7; ++b)
            for (int side = 0; side < 2; ++side)
            {
                const auto& e = events[(std::size_t) (2 * b + side)];
                EXPECT_EQ (e.getType(), eventtype::Connect);
                EXPECT_EQ (e.getDelta(), 33);
                EXPECT_EQ (e.getChainId(), kPre);
                EXPECT_EQ (e.getModuleId(), blocks[b][side]);
                EXPECT_EQ (eventreader::getConnectSourceChain (e), kPre);
                EXPECT_EQ (eventreader::getConnectSourceModule (e), on ? blocks[b][3] : blocks[b][2]);
                EXPECT_EQ (eventreader::getConnectSourceBuffer (e), 0);
                EXPECT_EQ (eventreader::getConnectDestBuffer (e), 2);
            }
    }
}
