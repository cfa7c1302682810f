// Writes resource packs in the format that Bundle reads: "qVtR", version 1, nested
// directory tables, then the items' data, each starting at a multiple of 16 from the
// pack's start with zero bytes in the gaps, the last item ending at the pack's last byte.
// Entries of every table are sorted by name ignoring ASCII case (names equal but for
// case in byte order), so a pack's bytes depend only on its items.
#pragma once

#include <string>
#include <vector>

namespace packwriter
{
struct Item
{
    std::string path;  // names separated by "/", such as "a/b/c.png"
    std::string bytes;
};

// The pack's bytes. Throws std::runtime_error for an empty or malformed path (empty
// name, leading, trailing or doubled "/"), a path given twice, or a pack that would not
// fit 32-bit offsets.
std::string writePack (const std::vector<Item>& items);

// Orders names as the writer's tables do.
bool nameLess (const std::string& a, const std::string& b);
} // namespace packwriter
