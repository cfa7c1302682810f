// Partset files of the user's library, applied through the partset manager's
// kinds to the plug-in core.

#include "FuzzPlugin.h"

#include "presets/PartsetManager.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& core = fuzzplugin::core();
    auto& partsets = *core.getPartsetManager();
    for (int i = 0; i < partsets.getNumPartsets(); ++i)
    {
        const int id = partsets.getPartsetIdAt (i);
        const auto locator = "[Part]/" + partsets.getDescriptor (id).getName() + "/Fuzz.xml";
        fuzzplugin::libraryFile (locator).replaceWithData (data, size);
        core.loadPartset (id, locator);
    }
    fuzzplugin::dispatchMessages();
    fuzzplugin::processBlock();
    return 0;
}
