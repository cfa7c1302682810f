// Step sequencer pictures: the three grids behind the rows, the bar strips and on-cells
// drawn into the grids' gaps, the play-position strip with its head, the play lamp and
// the link button.
#include "Painters.h"

namespace art
{
namespace
{
juce::Colour lighter (juce::Colour c) { return c.interpolatedWith (juce::Colours::white, 0.35f); }

// Vertical grid lines at every step boundary (14 k, two columns wide), the beat ones
// brighter, over the rows [top, top + height).
void stepLines (juce::Graphics& g, int top, int height)
{
    for (int k = 0; k <= seq::steps; ++k)
        fillPixels (g, k * seq::pitch, top, seq::lineWidth, height,
                    seq::isBeat (k) ? colour::gridBeat : colour::grid);
}

constexpr int gridWidth = seq::steps * seq::pitch + seq::lineWidth; // 450: the last line ends here

// One grid band: line rows at the top and bottom, cell fill in the gaps between.
void gridBand (juce::Graphics& g, int top, int height, juce::Colour cellFill)
{
    fillPixels (g, 0, top, gridWidth, height, colour::grid);
    for (int k = 0; k < seq::steps; ++k)
        fillPixels (g, k * seq::pitch + seq::gapStart, top + seq::lineWidth, seq::gapWidth,
                    height - 2 * seq::lineWidth, cellFill);
}

// A flat on-cell: the gap filled in the block colour with a 1-px lighter top edge.
void onCell (juce::Graphics& g, int x, int top, int bottom, juce::Colour c)
{
    fillPixels (g, x, top, seq::gapWidth, bottom - top + 1, c);
    fillPixels (g, x, top, seq::gapWidth, 1, lighter (c));
}
} // namespace

void floatGrid (Canvas& c)
{
    gridBand (c.g, 0, seq::barHeight, colour::cell);
    // A faint guide at the middle value: the zero of the centred rows.
    const auto guide = colour::cell.interpolatedWith (colour::grid, 0.6f);
    for (int k = 0; k < seq::steps; ++k)
        fillPixels (c.g, k * seq::pitch + seq::gapStart, seq::barCentreRow, seq::gapWidth, 1, guide);
    stepLines (c.g, 0, seq::barHeight);
}

void boolGrid (Canvas& c)
{
    gridBand (c.g, 0, seq::boolHeight, colour::cell);
    stepLines (c.g, 0, seq::boolHeight);
}

void masterGrid (Canvas& c)
{
    // Each row tinted with its block's colour, so the rows read as the blocks they switch.
    for (int r = 0; r < seq::masterRows; ++r)
        gridBand (c.g, r * seq::masterPitch, seq::masterPitch + seq::lineWidth,
                  colour::cell.interpolatedWith (colour::blocks[std::size_t (r)], 0.12f));
    stepLines (c.g, 0, seq::masterRows * seq::masterPitch + seq::lineWidth);
}

void positionMarker (Canvas& c)
{
    // A guide line under the steps, a short two-column tick at every step boundary and a
    // tall one-column tick at every fourth. The display cuts the strip one column after the
    // last boundary (two after it when that boundary is not a beat), so both end cleanly.
    fillPixels (c.g, 0, 3, gridWidth, 1, colour::grid);
    for (int k = 0; k <= seq::steps; ++k)
    {
        if (seq::isBeat (k))
        {
            fillPixels (c.g, k * seq::pitch, 0, 1, seq::markerHeight, colour::gridBeat);
        }
        else
        {
            fillPixels (c.g, k * seq::pitch, 2, seq::lineWidth, 3, colour::gridBeat);
        }
    }
}

void playHead (Canvas& c)
{
    // Over the step's gap; the last of the 8 rows stays empty, since the strip is 7 high.
    const int x = seq::gapStart - seq::headOffset;
    fillPixels (c.g, x + 1, 1, seq::gapWidth - 2, 1, colour::accent);
    fillPixels (c.g, x, 2, seq::gapWidth, 3, colour::accent);
    fillPixels (c.g, x + 1, 5, seq::gapWidth - 2, 1, colour::accent);
}

void barStrip (Canvas& c, char block, bool centred)
{
    const auto body = colour::blocks[std::size_t (blockIndex (block))];
    const auto cap = lighter (body);
    for (int f = 0; f < seq::barFrames; ++f)
    {
        const int x = f * seq::barFrameWidth + seq::gapStart;
        int top, bottom, capRow;
        if (! centred)
        {
            if (f == 0)
                continue;
            top = seq::barBottom - f + 1;
            bottom = seq::barBottom;
            capRow = top;
        }
        else if (f >= seq::barFrames / 2)
        {
            // Frame 60 (value just above one half) is the one-row zero mark, growing upward.
            top = seq::barCentreRow - (f - seq::barFrames / 2);
            bottom = seq::barCentreRow;
            capRow = top;
        }
        else
        {
            top = seq::barCentreRow;
            bottom = seq::barCentreRow + (seq::barFrames / 2 - 1 - f);
            capRow = bottom;
        }
        fillPixels (c.g, x, top, seq::gapWidth, bottom - top + 1, body);
        if (bottom - top >= 2)
            fillPixels (c.g, x, capRow, seq::gapWidth, 1, cap);
    }
}

void boolOn (Canvas& c, char block)
{
    onCell (c.g, seq::gapStart - seq::boolCellOffset, seq::lineWidth, seq::boolHeight - seq::lineWidth - 1,
            colour::blocks[std::size_t (blockIndex (block))]);
}

void metaOn (Canvas& c, char block)
{
    onCell (c.g, seq::gapStart - seq::boolCellOffset, seq::lineWidth, seq::masterPitch - 1,
            colour::blocks[std::size_t (blockIndex (block))]);
}

void playLamp (Canvas& c)
{
    c.g.setColour (colour::accent);
    c.g.fillEllipse (0.5f, 0.5f, 9.0f, 9.0f);
    c.g.setColour (lighter (colour::accent));
    c.g.fillEllipse (3.0f, 2.5f, 3.5f, 3.5f);
}

void linkButton (Canvas& c, bool on)
{
    if (on)
    {
        c.g.setColour (colour::accent.withAlpha (0.25f));
        c.g.fillRoundedRectangle (1.0f, 1.0f, 16.0f, 16.0f, 3.0f);
    }
    // Two links of a chain, crossing at the middle.
    const auto stroke = on ? colour::accent : colour::dimText;
    c.g.setColour (stroke);
    const juce::PathStrokeType pen (1.6f);
    for (int i = 0; i < 2; ++i)
    {
        juce::Path link;
        link.addRoundedRectangle (-5.0f, -2.6f, 10.0f, 5.2f, 2.6f);
        const float offset = i == 0 ? -2.6f : 2.6f;
        link.applyTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::pi / 4.0f)
                                 .translated (9.0f + offset, 9.0f - offset));
        c.g.strokePath (link, pen);
    }
}
} // namespace art
