// The two Liberation Sans faces the pictures' texts are drawn in, read from the
// TrueType files themselves so that no system font lookup takes part.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace art
{
class ArtFonts
{
public:
    // Reads LiberationSans-Regular.ttf and LiberationSans-Bold.ttf from the folder.
    // Throws std::runtime_error when either cannot be read or loaded.
    explicit ArtFonts (const juce::File& folder);

    juce::Font font (float height, bool bold) const;

private:
    static juce::Typeface::Ptr load (const juce::File& file);

    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr bold;
};
} // namespace art
