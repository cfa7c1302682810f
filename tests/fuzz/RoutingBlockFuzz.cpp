// The routing block as stored in documents.

#include "FuzzInput.h"

#include "processor/RoutingState.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    RoutingState state;
    state.readFrom (fuzzinput::bytes (data, size));
    for (int slot = 0; slot < state.getNumFlows(); ++slot)
        if (! RoutingState::isValidFlow (state.getFlow (slot)))
            std::abort();

    // What was read writes back and reads again to an equal state.
    juce::MemoryBlock written;
    state.writeTo (written);
    RoutingState again;
    again.readFrom (written);
    if (! again.equals (state))
        std::abort();
    return 0;
}
