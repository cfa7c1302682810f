#pragma once

// Turns a routing (flows between the seven blocks, the input and the two
// output buses) into engine connections.

class EventFifo;
class RoutingState;

namespace routing
{
constexpr int adderInputs = 4;
// One connect event for each input of the 18 adders.
constexpr int eventsPerRouting = 72;

// Pushes 72 connect events at sample offset 0: every flow to a block takes
// the next free input of the destination's two adders (in stored order),
// then every flow to the output the next free input of its bus's adders (bus
// 1 for any bus other than 0); every adder input left over is disconnected.
// A flow that names no existing source or destination, or whose adders are
// already full, is skipped.
void pushRoutingEvents (EventFifo& fifo, const RoutingState& state);
} // namespace routing
