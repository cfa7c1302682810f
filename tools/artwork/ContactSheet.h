// One picture showing every generated item on a checkerboard, labelled with its name
// and size, for a person to look over. Strips show their first, quarter, middle,
// three-quarter and last frames; small pictures are shown enlarged as well.
#pragma once

#include "ArtworkTable.h"

#include <vector>

namespace art
{
juce::Image makeContactSheet (const std::vector<std::pair<const ArtworkItem*, juce::Image>>& pictures,
                              const ArtFonts& fonts);
} // namespace art
