// The artwork table: every picture the generator draws, with its pack, item name and
// size. It is the only list of the generated pictures: the packs take their items from
// what the generator writes, and the generator writes exactly these.
#pragma once

#include "ArtStyle.h"

#include <functional>
#include <string>
#include <vector>

namespace art
{
struct ArtworkItem
{
    std::string pack; // "framework" or "plugin"
    std::string name; // item name in the pack, such as "rotary.png"
    int width;
    int height;
    std::function<void (Canvas&)> paint;
    int frames = 1; // pictures that are strips of equal frames side by side
};

const std::vector<ArtworkItem>& artworkTable();
} // namespace art
