// The routing canvas: its screen, the input and output nodes that stick out of its left
// and right edges, the block tiles in their four states and the block name labels.
#include "Painters.h"

namespace art
{
namespace
{
// A port: a light ring around the point where the flows start or end.
void port (juce::Graphics& g, float x, float y)
{
    g.setColour (colour::text);
    g.fillEllipse (x - 3.0f, y - 3.0f, 6.0f, 6.0f);
    g.setColour (colour::screen);
    g.fillEllipse (x - 1.25f, y - 1.25f, 2.5f, 2.5f);
}

// The end nodes: only the part on the canvas shows, 18 columns of the input (its right
// end) and 17 of the output (its left end).
constexpr int inputVisibleFrom = 47;
constexpr int outputVisibleTo = 17;
} // namespace

void routerScreen (Canvas& c)
{
    drawPanel (c.g, { 0.0f, 0.0f, float (c.width), float (c.height) }, 3.0f, colour::screen, colour::border);
    for (int y = 12; y < c.height - 4; y += 12)
        for (int x = 24; x < c.width - 20; x += 12)
            fillPixels (c.g, x, y, 1, 1, colour::grid);
}

void inputNode (Canvas& c)
{
    drawPanel (c.g, { 20.0f, 0.0f, 45.0f, 32.0f }, 4.0f, colour::surfaceRaised, colour::gridBeat);
    drawText (c, "in", { float (inputVisibleFrom), 6.0f, 10.0f, 16.0f }, 11.0f, true, colour::text,
              juce::Justification::centred);
    port (c.g, 61.0f, 14.0f);
}

void outputNode (Canvas& c)
{
    drawPanel (c.g, { 0.0f, 0.0f, 45.0f, 42.0f }, 4.0f, colour::surfaceRaised, colour::gridBeat);
    drawText (c, "out", { 1.0f, 19.0f, float (outputVisibleTo - 1), 13.0f }, 10.5f, true, colour::text,
              juce::Justification::centred);
    port (c.g, 5.0f, 14.0f);
    port (c.g, 5.0f, 37.0f);
}

void blockTile (Canvas& c, bool on, bool selected, char block)
{
    const auto base = block != 0 ? colour::blocks[std::size_t (blockIndex (block))] : colour::gridBeat;
    const auto fill = on ? base.interpolatedWith (colour::screen, 0.55f) : juce::Colour (0xff2c3035);
    const auto edge = on ? base : colour::gridBeat;
    const juce::Rectangle<float> tile (0.0f, 0.0f, 64.0f, 31.0f);
    if (selected)
    {
        drawPanel (c.g, tile, 5.0f, juce::Colours::white, juce::Colours::white);
        drawPanel (c.g, tile.reduced (2.0f), 3.0f, fill, edge);
    }
    else
    {
        drawPanel (c.g, tile, 4.0f, fill, edge);
    }
    port (c.g, 4.0f, 15.0f);
    port (c.g, 60.0f, 15.0f);
}

void blockLabel (Canvas& c, const char* name)
{
    drawText (c, name, { 9.0f, 0.0f, 46.0f, 31.0f }, 12.0f, true, juce::Colours::white, juce::Justification::centred);
}
} // namespace art
