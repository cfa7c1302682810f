// The resource packs built into this binary, by file name ("framework.rbx",
// "plugin.rbx"). Link the target velmora_packs to have them.
#pragma once

#include <cstdint>
#include <string>

namespace linkedpacks
{
struct Pack
{
    const char* data = nullptr;
    std::uint32_t size = 0;
};

// The pack linked in under the file name; no data and size 0 for any other name.
Pack find (const std::string& fileName);
} // namespace linkedpacks
