// PluginProcess: the routing as engine connections.

#include "processor/PluginProcess.h"

#include "processor/RoutingEvents.h"

void PluginProcess::applyRouting (const RoutingState& state)
{
    routing::pushRoutingEvents (*eventFifo, state);
}
