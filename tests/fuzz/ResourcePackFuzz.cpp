// The resource pack reader, on damaged packs.

#include "core/services/Bundle.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace
{
// Walks the tree a few levels deep, touching every listed item's bytes.
unsigned walk (const Bundle& bundle, std::uint32_t table, int depth)
{
    unsigned sum = 0;
    for (const auto& [name, file] : bundle.listFiles (table))
        for (std::uint32_t i = 0; i < file.size; ++i)
            sum += (unsigned char) file.data[i];
    if (depth < 4)
        for (const auto& [name, sub] : bundle.listSubdirectories (table))
            sum += walk (bundle, sub, depth + 1);
    return sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The pack's own copy, so that reads past its end are caught.
    const std::vector<char> bytes (data, data + size);
    try
    {
        const Bundle bundle ((std::uint32_t) bytes.size(), bytes.data());
        volatile unsigned sum = walk (bundle, Bundle::rootTable, 0);
        (void) sum;
        for (const char* path : { "a", "a/b", "fonts/x.ttf", "images/knob.png", "" })
        {
            try
            {
                bundle.findFile (path);
            }
            catch (const std::runtime_error&)
            {
            }
        }
        std::ostringstream listing;
        bundle.dump (listing);
    }
    catch (const std::runtime_error&)
    {
    }
    return 0;
}
