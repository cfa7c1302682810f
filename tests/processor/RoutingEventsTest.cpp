// Routing flows to engine connections, and the limits kept on stored routings.

#include "core/services/EventFifo.h"
#include "processor/RoutingEvents.h"
#include "processor/RoutingState.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

using namespace routing;
using Flow = RoutingState::Flow;

namespace
{
// These chain ids follow the tests' use: block adders sit in chain kPre, bus adders in chain
// kPost, and every source sits in chain kPre. An adder input with nothing routed to it is expected
// to be connected from chain kNone, module 0.
constexpr int kPre = -2, kPost = -1, kNone = -999;

// (chain, adder, input) -> (source chain, source module)
using Inputs = std::map<std::tuple<int, int, int>, std::pair<int, int>>;

// These are the left and right adder module ids of blocks 0 to 6. Each adder has four inputs, so
// the seven blocks account for 7 × 2 × 4 = 56 of the 72 connect events, and the two buses below
// for the other 16.
const int blockAdders[7][2] = { { 13, 14 }, { 28, 29 }, { 43, 44 }, { 69, 70 }, { 55, 56 }, { 82, 83 }, { 99, 100 } };
const int busAdders[2][2] = { { 126, 127 }, { 128, 129 } };
// These are the left and right source module ids of nodes 0 to 7, indexed by a flow's source. In
// these tests node 7 only ever feeds; a flow whose destination is 7 is skipped.
const int sources[8][2] = { { 18, 19 }, { 33, 34 }, { 48, 49 }, { 74, 75 }, { 61, 62 }, { 87, 88 }, { 111, 112 }, { 7, 8 } };

struct Applied
{
    std::vector<Event> events;
    Inputs inputs;
};

// Stores at most 16 flows, then sets the count separately. A test can therefore give a count that
// differs from the number of flows, including zero or a negative count.
RoutingState stateOf (const std::vector<Flow>& flows, int count)
{
    auto state = RoutingState::createDefault();
    for (std::size_t i = 0; i < flows.size() && i < 16; ++i)
        state.setFlow ((int) i, flows[i]);
    state.setNumFlows (count);
    return state;
}

// Pushes the connect events for the state and checks that each one is an immediate connect from
// buffer 0. It then maps every (chain, module, input) it sets to its source chain and module. A
// key set twice fails the test, so the returned map has exactly one entry for each distinct input
// that was connected.
Applied applyFlows (const std::vector<Flow>& flows, int count)
{
    EventFifo fifo (4096);
    pushRoutingEvents (fifo, stateOf (flows, count));
    Applied a;
    fifo.popAll (a.events);
    for (const auto& e : a.events)
    {
        EXPECT_EQ (e.getType(), eventtype::Connect);
        EXPECT_EQ (e.getDelta(), 0);
        EXPECT_EQ (eventreader::getConnectSourceBuffer (e), 0);
        const auto key = std::make_tuple (e.getChainId(), e.getModuleId(), eventreader::getConnectDestBuffer (e));
        EXPECT_EQ (a.inputs.count (key), 0u) << "input set twice";
        a.inputs[key] = { eventreader::getConnectSourceChain (e), eventreader::getConnectSourceModule (e) };
    }
    return a;
}

Applied applyFlows (const std::vector<Flow>& flows)
{
    // Uses as many flows as are given, up to the 16 stateOf stores.
    return applyFlows (flows, (int) flows.size());
}

// Every adder input: the source feeding it, or none.
Inputs expectedInputs (const std::map<std::tuple<int, int, int>, int>& fed)
{
    Inputs out;
    // For both sides of one adder pair this expects all four inputs. Fed inputs come from the
    // source module in chain kPre; the rest come from kNone, module 0.
    auto add = [&] (int chain, const int (&adders)[2]) {
        for (int side = 0; side < 2; ++side)
            for (int input = 0; input < 4; ++input)
            {
                const auto key = std::make_tuple (chain, adders[side], input);
                const auto it = fed.find (key);
                out[key] = it == fed.end() ? std::pair { kNone, 0 } : std::pair { kPre, it->second };
            }
    };
    for (const auto& a : blockAdders)
        add (kPre, a);
    for (const auto& a : busAdders)
        add (kPost, a);
    return out;
}

// input i of the left and right adders of a block (or bus) fed by a source node
void feed (std::map<std::tuple<int, int, int>, int>& fed, int chain, const int (&adders)[2], int input, int source)
{
    fed[{ chain, adders[0], input }] = sources[source][0];
    fed[{ chain, adders[1], input }] = sources[source][1];
}
} // namespace

TEST (RoutingEvents, DefaultRoutingFeedsTheInputToBusZero)
{
    const auto a = applyFlows ({ { 7, 8, 0 } });
    // 7 blocks and 2 buses, each with a left and a right adder of four inputs, give 9 × 2 × 4 = 72
    // connect events, whatever is routed.
    ASSERT_EQ (a.events.size(), 72u);
    std::map<std::tuple<int, int, int>, int> fed;
    feed (fed, kPost, busAdders[0], 0, 7);
    EXPECT_EQ (a.inputs, expectedInputs (fed));
    // the connect comes first, left before right
    EXPECT_EQ (a.events[0].getModuleId(), 126);
    EXPECT_EQ (a.events[1].getModuleId(), 127);
}

TEST (RoutingEvents, FlowsFillAddersInStoredOrderBlocksBeforeBuses)
{
    struct Case
    {
        std::vector<Flow> flows;
        std::vector<std::tuple<int, int, int>> fills; // (destination node or 8 + bus, input, source)
    } cases[] = {
        { { { 7, 0, 0 }, { 0, 8, 0 } }, { { 0, 0, 7 }, { 8, 0, 0 } } },
        // two flows into one block take inputs 0 and 1 in stored order
        { { { 7, 3, 0 }, { 1, 3, 0 } }, { { 3, 0, 7 }, { 3, 1, 1 } } },
        { { { 1, 3, 0 } }, { { 3, 0, 1 } } },
        // a flow to the output listed first still comes after the block flows
        { { { 6, 8, 1 }, { 7, 6, 0 }, { 7, 8, 0 }, { 7, 1, 0 } }, { { 9, 0, 6 }, { 6, 0, 7 }, { 8, 0, 7 }, { 1, 0, 7 } } },
        // a bus other than 0 means bus 1
        { { { 5, 8, 3 } }, { { 9, 0, 5 } } },
        // a block into itself and a full fan-in
        { { { 2, 2, 0 }, { 7, 2, 0 }, { 0, 2, 0 }, { 1, 2, 0 } }, { { 2, 0, 2 }, { 2, 1, 7 }, { 2, 2, 0 }, { 2, 3, 1 } } },
        // no flows
        { {}, {} },
    };
    for (const auto& c : cases)
    {
        const auto a = applyFlows (c.flows);
        std::map<std::tuple<int, int, int>, int> fed;
        // Fill destinations 8 and 9 stand for buses 0 and 1. Lower numbers index blockAdders
        // directly.
        for (const auto& [node, input, source] : c.fills)
            if (node >= 8)
                feed (fed, kPost, busAdders[node - 8], input, source);
            else
                feed (fed, kPre, blockAdders[node], input, source);
        // Every case still connects all 72 inputs, including the one with no flows.
        EXPECT_EQ (a.events.size(), 72u);
        EXPECT_EQ (a.inputs, expectedInputs (fed)) << "flows: " << c.flows.size();
    }
}

TEST (RoutingEvents, OnlyTheFirstCountFlowsCountAndANegativeCountSilences)
{
    std::vector<Flow> flows = { { 7, 8, 0 }, { 7, 0, 0 } };
    // With a count of 1 the second flow {7, 0, 0} is ignored, so only bus 0 input 0 is fed.
    auto a = applyFlows (flows, 1);
    std::map<std::tuple<int, int, int>, int> fed;
    feed (fed, kPost, busAdders[0], 0, 7);
    EXPECT_EQ (a.inputs, expectedInputs (fed));
    for (int count : { 0, -5 })
    {
        // A count of zero or below still gives all 72 connects, each one from kNone.
        a = applyFlows (flows, count);
        ASSERT_EQ (a.events.size(), 72u);
        EXPECT_EQ (a.inputs, expectedInputs ({}));
    }
}

TEST (RoutingEvents, SameStateTwiceGivesTheSameConnections)
{
    const std::vector<Flow> flows = { { 7, 0, 0 }, { 0, 1, 0 }, { 1, 8, 0 }, { 0, 8, 1 } };
    // Each call builds a fresh state and fifo, so the two maps must agree input for input.
    const auto first = applyFlows (flows);
    const auto second = applyFlows (flows);
    EXPECT_EQ (first.inputs, second.inputs);
}

TEST (RoutingEvents, FlowsThatDoNotFitAreSkipped)
{
    // Out-of-range nodes, a fifth flow into one block and a fifth into one bus.
    std::vector<Flow> flows = {
        { 9, 0, 0 }, { -1, 0, 0 }, { 8, 0, 0 }, { 7, 7, 0 }, { 7, 42, 0 }, { 7, -3, 0 },
        { 0, 4, 0 }, { 1, 4, 0 }, { 2, 4, 0 }, { 3, 4, 0 }, { 5, 4, 0 },
        { 0, 8, 0 }, { 1, 8, 0 }, { 2, 8, 0 }, { 3, 8, 0 }, { 5, 8, 0 },
    };
    // The 16 flows fill every stored position. Only the four flows into block 4 and the four into
    // bus 0 from sources 0 to 3 land, on inputs 0 to 3 in stored order. The fifth flow into each,
    // from source 5, is dropped.
    const auto a = applyFlows (flows, 16);
    ASSERT_EQ (a.events.size(), 72u);
    std::map<std::tuple<int, int, int>, int> fed;
    for (int i = 0; i < 4; ++i)
    {
        feed (fed, kPre, blockAdders[4], i, i);
        feed (fed, kPost, busAdders[0], i, i);
    }
    EXPECT_EQ (a.inputs, expectedInputs (fed));}

TEST (RoutingEvents, DamagedStoredRoutingStillGivesOneConnectionPerInput)
{
    // 14 positions, a count of 1000 and 40 flows, many out of range
    juce::MemoryBlock block;
    // Appends each value as four raw bytes in the machine's byte order, and readFrom is handed
    // that block as it is.
    auto put = [&block] (std::int32_t v) { block.append (&v, 4); };
    for (int i = 0; i < 14; ++i)
        put (0);
    put (1000);
    for (int i = 0; i < 40; ++i)
    {
        // Sources run from -1 to 9, destinations from -2 to 10 and buses from 0 to 2, so many
        // flows fall outside the node ranges.
        put (i % 11 - 1);
        put (i % 13 - 2);
        put (i % 3);
    }
    RoutingState state;
    state.readFrom (block);
    EventFifo fifo (4096);
    pushRoutingEvents (fifo, state);
    std::vector<Event> events;
    fifo.popAll (events);
    // Only the count is checked here: 72 events, as for any well-formed state.
    EXPECT_EQ (events.size(), 72u);
}
