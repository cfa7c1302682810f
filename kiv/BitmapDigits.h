#pragma once

// Numbers in the toolkit's bitmap digit font (image 10018): glyph cells 10
// pixels apart and 10 high, each glyph with its own width, for 0-9, "%", "."
// and ",". Message thread only.

#include <juce_graphics/juce_graphics.h>

class ImageTable;

namespace bitmapdigits
{
constexpr int fontImage = 10018;
constexpr int cellWidth = 10;
constexpr int glyphHeight = 10;

struct Glyph
{
    int cell;
    int width;
};

// The glyph of a character; false for one the font does not have.
bool findGlyph (juce::juce_wchar character, Glyph& glyph);
} // namespace bitmapdigits

// Draws the text right-aligned so that its last glyph ends at rightX; the
// glyphs touch, and characters the font lacks are skipped without space.
void drawBitmapDigits (juce::Graphics& g, const juce::String& text, int rightX, int y, ImageTable* images);
