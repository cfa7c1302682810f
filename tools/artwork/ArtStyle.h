// Colours, sequencer geometry and drawing helpers shared by every picture of the
// artwork generator. The grids, the cell images, the play-position strip and its head
// all take their columns and rows from the constants here, so they line up in the editor.
#pragma once

#include "ArtFonts.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace art
{
// The picture being drawn: a graphics context over a cleared ARGB image.
struct Canvas
{
    juce::Graphics& g;
    const ArtFonts& fonts;
    int width;
    int height;
};

namespace colour
{
// Dark surfaces, on which the widgets' light texts read.
const juce::Colour background { 0xff232629 };
const juce::Colour surface { 0xff2a2d31 };
const juce::Colour surfaceRaised { 0xff33373c };
const juce::Colour border { 0xff3a3f45 };
const juce::Colour screen { 0xff16181b };
const juce::Colour cell { 0xff1c1f23 };
const juce::Colour grid { 0xff30343a };
const juce::Colour gridBeat { 0xff4a5058 };
const juce::Colour text { 0xffe1e1d6 };
const juce::Colour dimText { 0xff8c9096 };
const juce::Colour accent { 0xff00acf4 };
const juce::Colour accentDark { 0xff0079ad };
const juce::Colour knobBody { 0xff3d4248 };
const juce::Colour knobRim { 0xff5b6168 };

// What the small images of the frame sit on.
const juce::Colour header { 0xff484848 };
const juce::Colour editorGrey { 0xffd8d8d8 };
const juce::Colour listText { 0xff555555 };

// Blocks in the engine's order: Looper, Filter 1, Filter 2, Distortion, Gate, Pan, Delay.
const std::array<juce::Colour, 7> blocks { juce::Colour (0xffe5484d), juce::Colour (0xfff28c28),
                                           juce::Colour (0xffe9c547), juce::Colour (0xff3fb37f),
                                           juce::Colour (0xff3b82f6), juce::Colour (0xff6366f1),
                                           juce::Colour (0xffa855f7) };
} // namespace colour

// Index into colour::blocks of a colour letter (r, o, y, g, b, i, v).
int blockIndex (char letter);

namespace seq
{
// Step k of every sequencer widget starts at x = 14 k. The two columns 14 k and 14 k + 1
// are grid lines; the step's own area is the gap from 14 k + 2 to 14 k + 13.
constexpr int steps = 32;
constexpr int pitch = 14;
constexpr int lineWidth = 2;
constexpr int gapStart = lineWidth;          // first column of a step's gap
constexpr int gapWidth = pitch - lineWidth;  // 12 columns
constexpr int rowWidth = 451;

// Bar rows: 123 high, grid lines in rows 0-1 and 121-122, bars rise from row 120.
constexpr int barHeight = 123;
constexpr int barTop = lineWidth;                  // first row inside the grid
constexpr int barBottom = barHeight - lineWidth - 1; // 120, the row of value 0
constexpr int barFrames = 120;
constexpr int barFrameWidth = 17;                  // cells start at 14 k: gap at frame columns 2-13
constexpr int barCentreRow = (barTop + barBottom) / 2; // 61: the zero of centred bars

// On/off rows: 21 high, lines in rows 0-1 and 19-20; cells (19 x 21) start at 14 k - 1.
constexpr int boolHeight = 21;
constexpr int boolCellOffset = -1;

// Master grid (94 high): 7 rows 13 apart, lines in rows 13 r and 13 r + 1; cells 20 x 15 at
// (14 c - 1, 13 r).
constexpr int masterRows = 7;
constexpr int masterPitch = 13;

// Play-position strip, 7 high, and its 19 x 8 head drawn at 14 s - 1 (its last row is cut off).
constexpr int markerHeight = 7;
constexpr int headOffset = -1;

constexpr bool isBeat (int boundary) { return boundary % 4 == 0; }
} // namespace seq

// Pixel-exact fills (no anti-aliasing).
void fillPixels (juce::Graphics& g, int x, int y, int w, int h, juce::Colour c);

// Text in the generator's own fonts; the text is shrunk horizontally to fit the area.
void drawText (Canvas& c, const juce::String& text, juce::Rectangle<float> area, float height, bool bold,
               juce::Colour colour, juce::Justification justification = juce::Justification::centredLeft);

float textWidth (const Canvas& c, const juce::String& text, float height, bool bold);

// A rounded panel with a 1-px border inside its bounds.
void drawPanel (juce::Graphics& g, juce::Rectangle<float> bounds, float corner, juce::Colour fill,
                juce::Colour edge);
} // namespace art
