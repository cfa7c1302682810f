// The host state chunk, restored into the plug-in core with the effect's
// process as a host restores a session.

#include "FuzzPlugin.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& core = fuzzplugin::core();
    core.setStateInformation (data, (int) size);
    fuzzplugin::dispatchMessages();
    fuzzplugin::processBlock();

    // Whatever was restored saves, restores and saves again to the same chunk.
    juce::MemoryBlock saved, again;
    core.getStateInformation (saved);
    core.setStateInformation (saved.getData(), (int) saved.getSize());
    core.getStateInformation (again);
    fuzzplugin::dispatchMessages();
    if (again != saved)
        std::abort();
    return 0;
}
