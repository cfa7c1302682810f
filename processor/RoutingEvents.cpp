/*
 * Turns the flows of a RoutingState into connect events for the engine's adders. Each destination
 * block owns a left and right adder on the pre chain, and each output bus owns a pair on the post
 * chain. pushRoutingEvents gives each flow the next unused input of its destination's pair, taking
 * block flows first and then output flows. Every input left unused is then disconnected, so each
 * adder input gets exactly one event per call.
 */
#include "processor/RoutingEvents.h"

#include "core/services/EventFifo.h"
#include "processor/EngineGraph.h"
#include "processor/RoutingState.h"

#include <algorithm>

namespace routing
{
namespace
{
using namespace enginegraph;

constexpr int numBuses = 2;

struct Adders
{
    int chain;
    int left;
    int right;
};

constexpr Adders busAdders[numBuses] = {
    { postChain, moduleid::bus0Left, moduleid::bus0Right },
    { postChain, moduleid::bus1Left, moduleid::bus1Right },
};

using Flow = RoutingState::Flow;
constexpr int inputNode = RoutingState::inputNode;
constexpr int outputNode = RoutingState::outputNode;

bool isSource (int node) { return node >= 0 && node <= inputNode; }
bool isBlock (int node) { return node >= 0 && node < numBlocks; }

// Precondition: node passes isSource. inputNode maps to the audio input modules; any other source
// is a block whose output modules feed the adders.
void sourceModules (int node, int& left, int& right)
{
    if (node == inputNode)
    {
        left = moduleid::inputLeft;
        right = moduleid::inputRight;
        return;
    }
    left = blockModules[node].outputLeft;
    right = blockModules[node].outputRight;
}

Event addressed (Event e, int chain, int moduleId)
{
    return chain == postChain ? e.toPost (moduleId) : e.toPre (moduleId);
}

// The two events name the same input index, one for the left and one for the right adder, so a
// stereo source fills matching inputs.
void connectInput (EventFifo& fifo, const Adders& adders, int input, int sourceChain, int left, int right)
{
    fifo.push (addressed (event::connect (sourceChain, left, 0, input).at (0), adders.chain, adders.left));
    fifo.push (addressed (event::connect (sourceChain, right, 0, input).at (0), adders.chain, adders.right));
}

// counter is the next free input. Once it reaches adderInputs the flow is dropped, so with 4
// inputs a fifth flow to one block connects nothing.
void connectFlow (EventFifo& fifo, const Adders& adders, int& counter, const Flow& flow)
{
    if (counter >= adderInputs)
        return;
    int left = 0, right = 0;
    sourceModules (flow.source, left, right);
    connectInput (fifo, adders, counter, preChain, left, right);
    ++counter;
}

// Inputs from counter up are sent to noChain, module 0. A block that got two flows has inputs 2
// and 3 disconnected.
void disconnectRest (EventFifo& fifo, const Adders& adders, int counter)
{
    for (int input = std::max (counter, 0); input < adderInputs; ++input)
        connectInput (fifo, adders, input, noChain, 0, 0);
}

Adders blockAdders (int block)
{
    return { preChain, blockModules[block].adderLeft, blockModules[block].adderRight };
}
} // namespace

void pushRoutingEvents (EventFifo& fifo, const RoutingState& state)
{
    const int n = state.getNumFlows();
    // The counters start at zero, so the input a flow receives follows the stored order of the
    // flows.
    int blockCounters[numBlocks] = {};
    int busCounters[numBuses] = {};

    for (int i = 0; i < n; ++i)
    {
        const Flow flow = state.getFlow (i);
        if (isSource (flow.source) && isBlock (flow.destination))
            connectFlow (fifo, blockAdders (flow.destination), blockCounters[flow.destination], flow);
    }
    for (int i = 0; i < n; ++i)
    {
        const Flow flow = state.getFlow (i);
        if (isSource (flow.source) && flow.destination == outputNode)
        {
            // Any bus value other than 0 selects bus 1, so the index stays inside busAdders.
            const int bus = flow.bus != 0 ? 1 : 0;
            connectFlow (fifo, busAdders[bus], busCounters[bus], flow);
        }
    }

    for (int block = 0; block < numBlocks; ++block)
        disconnectRest (fifo, blockAdders (block), blockCounters[block]);
    for (int bus = 0; bus < numBuses; ++bus)
        disconnectRest (fifo, busAdders[bus], busCounters[bus]);
}
} // namespace routing
