/*
 * Makes a contact sheet of all pictures, in two passes. The first pass builds a cell for each
 * picture, with the frames to show, a zoom, a label and the cell's size. It then places the cells
 * left to right in rows that wrap within the 1800-px width. Layout must finish before drawing,
 * because the sheet's height is only known once the last row is placed. The second pass draws each
 * label, then each shown frame on a checkerboard, and then, for small single pictures, an enlarged
 * copy.
 */
#include "ContactSheet.h"

#include <algorithm>

namespace art
{
namespace
{
constexpr int sheetWidth = 1800;
constexpr int margin = 12;
constexpr int labelHeight = 16;
// Small pictures are shown enlarged as well.
int zoomFor (int width, int height)
{
    // For example, the 19 x 8 head and the 13 x 13 checkbox get zoom 4. The 451 x 7 play strip
    // also gets 4, because any picture 10 or fewer rows high does. A 35 x 30 pattern key gets 2,
    // and a 64 x 31 block tile gets 2.
    if ((width <= 60 && height <= 24) || height <= 10)
        return 4;
    return width <= 70 && height <= 42 ? 2 : 1;
}
constexpr int frameGap = 6;

const juce::Colour sheetColour { 0xff1a1a1a };
const juce::Colour checkLight { 0xffa0a0a0 };
const juce::Colour checkDark { 0xff707070 };

std::vector<int> shownFrames (int frames)
{
    // A strip shows the frames at its quarter points, rounded. With 9 frames these are 0, 2, 4, 6
    // and 8. A strip with fewer than five frames shows some frames twice.
    if (frames <= 1)
        return { 0 };
    std::vector<int> shown;
    for (int q = 0; q <= 4; ++q)
        shown.push_back (juce::roundToInt ((frames - 1) * q / 4.0));
    return shown;
}

struct Cell
{
    const ArtworkItem* item;
    const juce::Image* image;
    std::vector<int> frames;
    int frameWidth;
    int zoom;
    juce::String label;
    int width;  // of the pictures
    int height;
    int x = 0, y = 0;
};

void checkerboard (juce::Graphics& g, juce::Rectangle<int> area)
{
    constexpr int square = 6;
    g.setColour (checkDark);
    g.fillRect (area);
    g.setColour (checkLight);
    // Each row of squares starts one square further right than the row above, so the squares
    // alternate like a chessboard. Each square is clipped to the area so the squares at the right
    // and bottom edges do not spill over.
    for (int y = area.getY(); y < area.getBottom(); y += square)
        for (int x = area.getX() + (((y - area.getY()) / square) % 2) * square; x < area.getRight(); x += 2 * square)
            g.fillRect (juce::Rectangle<int> (x, y, square, square).getIntersection (area));
}

void drawPicture (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> source, int x, int y, int scale)
{
    const juce::Rectangle<int> target (x, y, source.getWidth() * scale, source.getHeight() * scale);
    checkerboard (g, target);
    // Low resampling quality keeps an enlarged picture in crisp pixel blocks instead of blurring
    // it.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImage (image, target.getX(), target.getY(), target.getWidth(), target.getHeight(), source.getX(),
                 source.getY(), source.getWidth(), source.getHeight());
}
} // namespace

juce::Image makeContactSheet (const std::vector<std::pair<const ArtworkItem*, juce::Image>>& pictures,
                              const ArtFonts& fonts)
{
    // Lay the cells out in rows, in table order.
    std::vector<Cell> cells;
    for (const auto& picture : pictures)
    {
        const auto& item = *picture.first;
        // The frame width uses integer division, so a strip's width must be a multiple of its
        // frame count. The height starts at the picture's own height and grows only with zoom.
        Cell cell { &item, &picture.second, shownFrames (item.frames), item.width / item.frames, 1, {}, 0, item.height };
        cell.label = juce::String (item.name) + "  " + juce::String (item.width) + " x " + juce::String (item.height);
        if (cell.frames.size() > 1)
        {
            cell.label << "  frames";
            for (int f : cell.frames)
                cell.label << " " << f;
        }
        // The cell width covers the frames side by side with a 6-px gap between them. Five 17-px
        // bar frames give 5 x 23 - 6 = 109.
        cell.width = int (cell.frames.size()) * (cell.frameWidth + frameGap) - frameGap;
        // Only single pictures are enlarged; strips keep zoom 1.
        if (cell.frames.size() == 1)
            cell.zoom = zoomFor (cell.frameWidth, item.height);
        if (cell.zoom > 1)
        {
            // The enlarged copy follows the frames after one more gap. For example, the 13 x 13
            // checkbox at zoom 4 gives a width of 13 + 6 + 52 = 71 and a height of 52.
            cell.width += frameGap + cell.frameWidth * cell.zoom;
            cell.height *= cell.zoom;
        }
        cells.push_back (cell);
    }

    int x = margin, y = margin, rowHeight = 0;
    for (auto& cell : cells)
    {
        // The label is measured in the same 12-px font used to draw it, with 4 px to spare. A cell
        // then takes up the wider of its pictures and its label.
        const int labelWidth = juce::roundToInt (fonts.font (12.0f, false).getStringWidthFloat (cell.label)) + 4;
        const int cellWidth = std::max (cell.width, labelWidth);
        // The wrap only happens when the cell is not already first in its row. A cell wider than
        // the sheet therefore gets a row of its own instead of leaving an empty row behind.
        if (x > margin && x + cellWidth > sheetWidth - margin)
        {
            x = margin;
            y += rowHeight + margin;
            rowHeight = 0;
        }
        cell.x = x;
        cell.y = y;
        x += cellWidth + 2 * margin;
        // A row is as tall as its tallest cell, counting the 16-px label band above the pictures.
        rowHeight = std::max (rowHeight, labelHeight + cell.height);
    }
    const int height = y + rowHeight + margin;

    juce::Image sheet (juce::Image::ARGB, sheetWidth, height, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (sheetColour);
    for (const auto& cell : cells)
    {
        g.setColour (juce::Colours::white);
        g.setFont (fonts.font (12.0f, false));
        // The label may run to the sheet's right edge. It is kept 2 px short of the label band so
        // it does not touch the pictures below.
        g.drawText (cell.label, cell.x, cell.y, sheetWidth - cell.x, labelHeight - 2, juce::Justification::centredLeft, false);

        const int top = cell.y + labelHeight;
        int fx = cell.x;
        for (int f : cell.frames)
        {
            drawPicture (g, *cell.image, { f * cell.frameWidth, 0, cell.frameWidth, cell.item->height }, fx, top, 1);
            fx += cell.frameWidth + frameGap;
        }
        if (cell.zoom > 1)
            drawPicture (g, *cell.image, { 0, 0, cell.frameWidth, cell.item->height }, fx, top, cell.zoom);
    }
    return sheet;
}
} // namespace art
