// Program and bank files of the user's library, loaded through the preset
// manager into the plug-in core (older versions upgraded on the way).

#include "FuzzPlugin.h"

#include "core/services/DirtyState.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& core = fuzzplugin::core();
    static const auto file = fuzzplugin::libraryFile ("[User]/Fuzz.xml");
    file.replaceWithData (data, size);

    // The same file as a program and as a bank of programs. The program is
    // marked changed first: the current clean program of the same locator
    // would not be read again, and every input after the first loaded one
    // would go unread.
    for (const char* locator : { "[User]/Fuzz.xml", "[UsBk]/Fuzz.xml/0", "[UsBk]/Fuzz.xml/1" })
    {
        core.getDirtyState()->setDirty();
        core.loadPreset (locator, true);
        fuzzplugin::dispatchMessages();
    }
    fuzzplugin::processBlock();
    return 0;
}
