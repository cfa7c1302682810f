/*
 * Implements the shared drawing helpers. They map a colour letter to its block index, fill exact
 * pixel rectangles, measure text, and draw text that is squeezed horizontally into its area.
 */
#include "ArtStyle.h"

#include <cstring>
#include <stdexcept>

namespace art
{
int blockIndex (char letter)
{
    const char* letters = "roygbiv";
    const char* found = std::strchr (letters, letter);
    // The zero test is needed because strchr also finds the string's terminator: without it,
    // letter 0 would return index 7, one past the seven block colours. For example, 'g' is found
    // at offset 3 and gives colour::blocks[3].
    if (letter == 0 || found == nullptr)
        throw std::logic_error (std::string ("no block colour ") + letter);
    return int (found - letters);
}

void fillPixels (juce::Graphics& g, int x, int y, int w, int h, juce::Colour c)
{
    g.setColour (c);
    g.fillRect (x, y, w, h);
}

float textWidth (const Canvas& c, const juce::String& text, float height, bool bold)
{
    return c.fonts.font (height, bold).getStringWidthFloat (text);
}

void drawText (Canvas& c, const juce::String& text, juce::Rectangle<float> area, float height, bool bold,
               juce::Colour colour, juce::Justification justification)
{
    auto font = c.fonts.font (height, bold);
    const float width = font.getStringWidthFloat (text);
    // Only text wider than its area is squeezed: 80 px of text in a 60-px area gets a horizontal
    // scale of 0.75. The width test keeps the division away from zero.
    if (width > area.getWidth() && width > 0.0f)
        font.setHorizontalScale (area.getWidth() / width);
    c.g.setColour (colour);
    c.g.setFont (font);
    c.g.drawText (text, area, justification, false);
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> bounds, float corner, juce::Colour fill,
                juce::Colour edge)
{
    g.setColour (edge);
    g.fillRoundedRectangle (bounds, corner);
    g.setColour (fill);
    // The edge colour stays visible only as the 1-px ring between the outer and inner fills. The
    // inner corner is one less so its curve follows the outer one, and it is clamped at 0 for
    // corners under 1.
    g.fillRoundedRectangle (bounds.reduced (1.0f), juce::jmax (0.0f, corner - 1.0f));
}
} // namespace art
