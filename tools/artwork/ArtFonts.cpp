/*
 * Loads the two Liberation Sans typefaces from TrueType files in a given folder and hands out
 * fonts of a chosen height in either face. Any failure to read or parse a file throws, so a
 * constructed object always holds both faces.
 */
#include "ArtFonts.h"

#include <stdexcept>

namespace art
{
ArtFonts::ArtFonts (const juce::File& folder)
    : regular (load (folder.getChildFile ("LiberationSans-Regular.ttf"))),
      bold (load (folder.getChildFile ("LiberationSans-Bold.ttf")))
{
}

juce::Typeface::Ptr ArtFonts::load (const juce::File& file)
{
    juce::MemoryBlock data;
    // An empty file counts as unreadable, so createSystemTypefaceFor is never handed zero bytes.
    if (! file.loadFileAsData (data) || data.getSize() == 0)
        throw std::runtime_error ("cannot read " + file.getFullPathName().toStdString());
    auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    if (typeface == nullptr)
        throw std::runtime_error ("cannot load " + file.getFullPathName().toStdString());
    return typeface;
}

juce::Font ArtFonts::font (float height, bool wantBold) const
{
    // The face is picked per call and only the height is applied; no other font setting is
    // changed.
    return juce::Font (wantBold ? bold : regular).withHeight (height);
}
} // namespace art
