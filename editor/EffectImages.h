#pragma once

// The effect editor's images: ids 1 to 118, each bound to one picture of the
// "plugin" pack (the toolkit's own images are 10000 and above).

#include <vector>

namespace effectimages
{
struct Entry
{
    int id;
    const char* path;
};

// Every image in ascending id order.
const std::vector<Entry>& table();
} // namespace effectimages
