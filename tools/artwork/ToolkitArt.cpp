// Pictures of the editor frame and the toolkit: status lamps, the bitmap digit font and
// its readouts, header buttons, browser icons, the knob strip, the switch button and the
// About picture.
#include "Painters.h"

namespace art
{
namespace
{
const juce::Colour headerIcon { 0xffd0d0d0 };
const juce::Colour headerIconOff { 0xff6b6b6b };
const juce::Colour iconBlue { 0xff1f6fa8 };
const juce::Colour iconBlueFill { 0xff8fd0f2 };
const juce::Colour iconGrey { 0xff6b6b6b };
const juce::Colour iconGreyFill { 0xffc8c8c8 };

// Glyphs of the digit font, 7 rows each, '#' set; each glyph leaves its cell's last
// column free, so glyphs drawn touching still stand apart.
const char* const digitGlyphs[digitCells][7] {
    { ".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##." },
    { ".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###" },
    { ".##.", "#..#", "...#", "..#.", ".#..", "#...", "####" },
    { "###.", "...#", "...#", ".##.", "...#", "...#", "###." },
    { "...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#." },
    { "####", "#...", "###.", "...#", "...#", "#..#", ".##." },
    { ".##.", "#...", "#...", "###.", "#..#", "#..#", ".##." },
    { "####", "...#", "..#.", "..#.", ".#..", ".#..", ".#.." },
    { ".##.", "#..#", "#..#", ".##.", "#..#", "#..#", ".##." },
    { ".##.", "#..#", "#..#", ".###", "...#", "...#", ".##." },
    { "##...#", "##..#.", "...#..", "..#...", ".#..##", "#...##", "......" },
    { ".", ".", ".", ".", ".", ".", "#" },
    { "..", "..", "..", "..", "..", "..", ".#" },
};
constexpr int digitTop = 2; // glyph rows 2-8 of the 10-row cell: centred in a 15-high readout at y 2

void strokeLine (juce::Graphics& g, float x1, float y1, float x2, float y2, float width)
{
    g.drawLine (x1, y1, x2, y2, width);
}

juce::Path triangle (float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path p;
    p.addTriangle (x1, y1, x2, y2, x3, y3);
    return p;
}
} // namespace

void midiLamp (Canvas& c, bool output, bool lit)
{
    // A round lamp with a small arrow: into the lamp for MIDI in, out of it for MIDI out.
    const auto fill = lit ? colour::accent : juce::Colour (0xffa9a9a9);
    const auto edge = lit ? colour::accentDark : juce::Colour (0xff7a7a7a);
    const float lampX = output ? 0.5f : 3.5f;
    c.g.setColour (edge);
    c.g.fillEllipse (lampX, 3.0f, 9.0f, 9.0f);
    c.g.setColour (fill);
    c.g.fillEllipse (lampX + 1.0f, 4.0f, 7.0f, 7.0f);
    if (lit)
    {
        c.g.setColour (juce::Colour (0xffbfeaff));
        c.g.fillEllipse (lampX + 2.5f, 5.0f, 2.5f, 2.5f);
    }
    c.g.setColour (edge);
    if (output)
        c.g.fillPath (triangle (11.0f, 4.5f, 14.5f, 7.5f, 11.0f, 10.5f));
    else
        c.g.fillPath (triangle (0.0f, 4.5f, 3.0f, 7.5f, 0.0f, 10.5f));
}

void digitFont (Canvas& c)
{
    for (int cell = 0; cell < digitCells; ++cell)
        for (int row = 0; row < 7; ++row)
        {
            const char* line = digitGlyphs[cell][row];
            for (int col = 0; line[col] != 0; ++col)
                if (line[col] == '#')
                    fillPixels (c.g, cell * digitCellWidth + col, digitTop + row, 1, 1, colour::text);
        }
}

void checkbox (Canvas& c, bool ticked)
{
    const juce::Rectangle<float> box (0.0f, 0.0f, 13.0f, 13.0f);
    drawPanel (c.g, box, 2.5f, ticked ? colour::accent : juce::Colours::white,
               ticked ? colour::accentDark : juce::Colour (0xff8a8a8a));
    if (ticked)
    {
        juce::Path tick;
        tick.startNewSubPath (3.2f, 6.8f);
        tick.lineTo (5.6f, 9.2f);
        tick.lineTo (10.0f, 3.8f);
        c.g.setColour (juce::Colours::white);
        c.g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void readoutBackground (Canvas& c, const juce::String& caption)
{
    // A dark display for the light digits, which end 2 px from its right edge; the caption
    // sits at the left, where the numbers do not reach.
    drawPanel (c.g, { 0.0f, 0.0f, float (c.width), float (c.height) }, 2.5f, colour::screen, juce::Colour (0xff5a5f66));
    drawText (c, caption, { 3.0f, 0.0f, float (c.width) * 0.45f, float (c.height) }, 9.0f, false, colour::dimText);
}

void textButton (Canvas& c, bool depressed)
{
    const juce::Rectangle<float> r (0.0f, 0.0f, float (c.width), float (c.height));
    drawPanel (c.g, r, 3.0f, depressed ? juce::Colour (0xff2c3035) : colour::knobBody, colour::screen);
    // The 1-px bevel: light at the top when raised, dark when pressed.
    fillPixels (c.g, 3, 1, c.width - 6, 1, depressed ? colour::screen : colour::knobRim);
}

void dropArrow (Canvas& c)
{
    c.g.setColour (colour::listText);
    c.g.fillPath (triangle (0.5f, 2.0f, 7.5f, 2.0f, 4.0f, 6.5f));
}

void programArrow (Canvas& c, bool next, bool over)
{
    c.g.setColour (over ? juce::Colours::white : headerIcon);
    if (next)
        c.g.fillPath (triangle (2.0f, 3.0f, 9.5f, 8.5f, 2.0f, 14.0f));
    else
        c.g.fillPath (triangle (9.0f, 3.0f, 1.5f, 8.5f, 9.0f, 14.0f));
}

void searchButton (Canvas& c, bool over)
{
    c.g.setColour (over ? colour::accent : colour::listText);
    c.g.drawEllipse (1.5f, 1.5f, 8.0f, 8.0f, 1.7f);
    strokeLine (c.g, 8.6f, 8.6f, 12.6f, 12.6f, 2.2f);
}

void browserFolder (Canvas& c, bool blue)
{
    const auto edge = blue ? iconBlue : iconGrey;
    const auto fill = blue ? iconBlueFill : iconGreyFill;
    juce::Path folder;
    folder.startNewSubPath (0.5f, 1.5f);
    folder.lineTo (5.0f, 1.5f);
    folder.lineTo (6.5f, 3.0f);
    folder.lineTo (13.5f, 3.0f);
    folder.lineTo (13.5f, 12.5f);
    folder.lineTo (0.5f, 12.5f);
    folder.closeSubPath();
    c.g.setColour (fill);
    c.g.fillPath (folder);
    c.g.setColour (edge);
    c.g.strokePath (folder, juce::PathStrokeType (1.0f));
    fillPixels (c.g, 1, 5, 12, 1, edge);
}

void browserNote (Canvas& c, bool blue)
{
    // An eighth note: head, stem and flag.
    c.g.setColour (blue ? iconBlue : iconGrey);
    c.g.fillEllipse (2.0f, 8.0f, 5.5f, 4.5f);
    fillPixels (c.g, 6, 1, 2, 10, blue ? iconBlue : iconGrey);
    juce::Path flag;
    flag.startNewSubPath (7.0f, 1.0f);
    flag.quadraticTo (12.5f, 3.0f, 11.0f, 8.0f);
    c.g.strokePath (flag, juce::PathStrokeType (1.8f));
}

void browserCategories (Canvas& c)
{
    // A price tag: the categories a preset is filed under.
    juce::Path tag;
    tag.startNewSubPath (0.5f, 6.5f);
    tag.lineTo (6.0f, 1.0f);
    tag.lineTo (12.5f, 1.0f);
    tag.lineTo (12.5f, 7.5f);
    tag.lineTo (7.0f, 12.5f);
    tag.closeSubPath();
    c.g.setColour (iconBlueFill);
    c.g.fillPath (tag);
    c.g.setColour (iconBlue);
    c.g.strokePath (tag, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved));
    c.g.fillEllipse (8.5f, 3.0f, 2.5f, 2.5f);
}

void browserSample (Canvas& c)
{
    // A waveform.
    const int heights[] { 2, 5, 9, 6, 11, 7, 4, 8, 3, 5, 2, 1 };
    for (int i = 0; i < 12; ++i)
    {
        const int h = heights[i];
        fillPixels (c.g, 1 + i, 6 - h / 2, 1, h | 1, iconBlue);
    }
}

void undoRedo (Canvas& c, bool redo, ButtonState state)
{
    const auto ink = state == ButtonState::over ? colour::accent
                   : state == ButtonState::off  ? headerIconOff
                                                : colour::text;
    // Redo: an arc over the top from left to right with the head pointing down at its
    // end; undo is its mirror image.
    const float pi = juce::MathConstants<float>::pi;
    juce::Path arc;
    arc.addCentredArc (10.0f, 12.0f, 6.0f, 6.0f, 0.0f, -pi * 0.55f, pi * 0.5f, true);
    juce::Path head;
    head.addTriangle (12.5f, 11.0f, 19.5f, 11.0f, 16.0f, 16.5f);
    if (! redo)
    {
        const auto mirror = juce::AffineTransform::scale (-1.0f, 1.0f).translated (21.0f, 0.0f);
        arc.applyTransform (mirror);
        head.applyTransform (mirror);
    }
    c.g.setColour (ink);
    c.g.strokePath (arc, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    c.g.fillPath (head);
}

void knobStrip (Canvas& c)
{
    constexpr int frames = 256;
    constexpr float size = 48.0f;
    constexpr float cx = 24.0f, cy = 24.0f;
    constexpr float arcRadius = 19.0f, bodyRadius = 14.0f;
    const float start = -juce::MathConstants<float>::pi * 0.75f;
    const float sweep = juce::MathConstants<float>::pi * 1.5f;
    const juce::PathStrokeType arcPen (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    for (int k = 0; k < frames; ++k)
    {
        juce::Graphics::ScopedSaveState state (c.g);
        c.g.reduceClipRegion (int (size) * k, 0, int (size), int (size));
        c.g.setOrigin (int (size) * k, 0);

        const float angle = start + sweep * float (k) / float (frames - 1);
        juce::Path track;
        track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, start, start + sweep, true);
        c.g.setColour (colour::screen);
        c.g.strokePath (track, arcPen);
        if (k > 0)
        {
            juce::Path value;
            value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, start, angle, true);
            c.g.setColour (colour::accent);
            c.g.strokePath (value, arcPen);
        }

        c.g.setColour (colour::knobRim);
        c.g.fillEllipse (cx - bodyRadius, cy - bodyRadius, 2.0f * bodyRadius, 2.0f * bodyRadius);
        c.g.setColour (colour::knobBody);
        c.g.fillEllipse (cx - bodyRadius + 1.0f, cy - bodyRadius + 1.0f, 2.0f * bodyRadius - 2.0f,
                         2.0f * bodyRadius - 2.0f);

        const float s = std::sin (angle), co = std::cos (angle);
        c.g.setColour (colour::text);
        juce::Path pointer;
        pointer.startNewSubPath (cx + 4.0f * s, cy - 4.0f * co);
        pointer.lineTo (cx + 12.0f * s, cy - 12.0f * co);
        c.g.strokePath (pointer, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void switchButton (Canvas& c, SwitchState state)
{
    // Drawn at four times the size it is shown at (29 x 19): every stroke is 4 px or more.
    const bool pressed = state == SwitchState::depressed;
    const float drop = pressed ? 4.0f : 0.0f;
    const juce::Rectangle<float> key (4.0f, 4.0f + drop, 108.0f, 68.0f - drop);

    c.g.setColour (colour::screen);
    c.g.fillRoundedRectangle (key.expanded (4.0f), 14.0f);
    c.g.setColour (pressed ? juce::Colour (0xff2e3237) : colour::knobBody);
    c.g.fillRoundedRectangle (key, 10.0f);
    // Bevel: a light top edge on a raised key, a dark one on a pressed key.
    c.g.setColour (pressed ? colour::screen : colour::knobRim);
    c.g.fillRect (key.getX() + 10.0f, key.getY(), key.getWidth() - 20.0f, 4.0f);

    // The lamp slot: lit in the accent when on.
    const juce::Rectangle<float> lamp (28.0f, 30.0f + drop * 0.5f, 60.0f, 16.0f);
    c.g.setColour (colour::screen);
    c.g.fillRoundedRectangle (lamp.expanded (4.0f), 8.0f);
    c.g.setColour (state == SwitchState::on ? colour::accent : juce::Colour (0xff23272b));
    c.g.fillRoundedRectangle (lamp, 6.0f);
    if (state == SwitchState::on)
    {
        c.g.setColour (juce::Colour (0xff7fd6ff));
        c.g.fillRoundedRectangle (lamp.getX() + 6.0f, lamp.getY() + 4.0f, lamp.getWidth() - 12.0f, 4.0f, 2.0f);
    }
}

void aboutPicture (Canvas& c)
{
    // The name on the surface, the seven block colours under it, and a dark field from
    // y 100 down on which the About box writes its white text (from x 9, baseline 124).
    fillPixels (c.g, 0, 0, c.width, 100, colour::surface);
    fillPixels (c.g, 0, 100, c.width, c.height - 100, colour::screen);
    drawText (c, "velmora", { 20.0f, 10.0f, 250.0f, 60.0f }, 52.0f, true, colour::text);
    drawText (c, "stereo multi-effect", { 24.0f, 66.0f, 250.0f, 18.0f }, 15.0f, false, colour::dimText);
    // A row of step bars in the block colours, as the sequencer shows them.
    const int heights[] { 34, 52, 22, 60, 40, 28, 48 };
    for (int i = 0; i < 7; ++i)
        fillPixels (c.g, 282 + i * 14, 82 - heights[i], 12, heights[i], colour::blocks[std::size_t (i)]);
    const int stripe = 400 / 7;
    for (int i = 0; i < 7; ++i)
        fillPixels (c.g, i * stripe, 96, i == 6 ? c.width - 6 * stripe : stripe, 4, colour::blocks[std::size_t (i)]);
}
} // namespace art
