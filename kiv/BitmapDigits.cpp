/*
 * Maps characters to cells of the bitmap digit font and draws a string with them from right to
 * left, so each glyph's left edge is found by subtracting its width from the running x.
 */
#include "kiv/BitmapDigits.h"

#include "kiv/ImageTable.h"

namespace bitmapdigits
{
bool findGlyph (juce::juce_wchar character, Glyph& glyph)
{
    static const int digitWidths[] = { 5, 4, 5, 5, 6, 5, 5, 5, 5, 5 };
    // A digit's cell is its own value, so '7' takes cell 7 with width 5 from the table; the three
    // symbols follow in cells 10 to 12.
    if (character >= '0' && character <= '9')
    {
        glyph = { (int) (character - '0'), digitWidths[character - '0'] };
        return true;
    }
    switch (character)
    {
        case '%': glyph = { 10, 7 }; return true;
        case '.': glyph = { 11, 2 }; return true;
        case ',': glyph = { 12, 3 }; return true;
        default: return false;
    }
}
} // namespace bitmapdigits

void drawBitmapDigits (juce::Graphics& g, const juce::String& text, int rightX, int y, ImageTable* images)
{
    if (images == nullptr)
        return;
    const auto font = images->getImage (bitmapdigits::fontImage);
    if (! font.isValid())
        return;
    int x = rightX;
    // For "1%" at rightX 50, '%' (width 7) is drawn first over 43 to 50, then '1' (width 4) over
    // 39 to 43.
    for (int i = text.length(); --i >= 0;)
    {
        bitmapdigits::Glyph glyph {};
        if (! bitmapdigits::findGlyph (text[i], glyph))
            continue;
        x -= glyph.width;
        // The source x is the cell times 10, so '%' is read from x 100.
        g.drawImage (font, x, y, glyph.width, bitmapdigits::glyphHeight, glyph.cell * bitmapdigits::cellWidth, 0,
                     glyph.width, bitmapdigits::glyphHeight, false);
    }
}
