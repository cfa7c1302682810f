// The effect editor's panels: main background, sequencer screen, pattern panel and its
// keys, the block panels with their row panels, and the small buttons on them.
#include "Painters.h"

namespace art
{
namespace
{
// Block panels: a name tab left of x 129 over the body. Right of the tab the top rows
// stay transparent: the partset buttons of the main panel lie there, under the panel.
constexpr int tabWidth = 129;
constexpr int tabHeight = 19;
constexpr int panelWidth = 185;
constexpr int panelHeight = 405;
constexpr int rowPanelTop = 300;
constexpr int seqGenX = 152;

// The block panel's outline and fill, moved up by yOffset (a row panel covers the
// panel's bottom and redraws its edges).
void panelBody (juce::Graphics& g, int yOffset, bool withTab)
{
    const float top = float (tabHeight - yOffset);
    const juce::Rectangle<float> body (0.0f, top, float (panelWidth), float (panelHeight - tabHeight));
    const juce::Rectangle<float> tab (0.0f, float (-yOffset), float (tabWidth), float (tabHeight + 6));
    g.setColour (colour::border);
    g.fillRoundedRectangle (body, 4.0f);
    if (withTab)
        g.fillRoundedRectangle (tab, 4.0f);
    g.setColour (colour::surface);
    g.fillRoundedRectangle (body.reduced (1.0f), 3.0f);
    if (withTab)
        g.fillRoundedRectangle (tab.reduced (1.0f), 3.0f);
}

// A section's title band, reaching to the seqgen button at its right end.
void titleBand (Canvas& c, int y, int height, const char* title, juce::Colour mark)
{
    fillPixels (c.g, 1, y, panelWidth - 2, height, colour::surfaceRaised);
    fillPixels (c.g, 1, y, 3, height, mark);
    drawText (c, title, { 9.0f, float (y), float (seqGenX - 9 - 4), float (height) }, 12.0f, true, colour::text);
}

// A small button face under an icon.
juce::Colour buttonFace (Canvas& c, bool over)
{
    c.g.setColour (over ? colour::gridBeat : colour::knobBody);
    c.g.fillRoundedRectangle (0.5f, 0.5f, float (c.width) - 1.0f, float (c.height) - 1.0f, 3.0f);
    return over ? colour::accent : colour::text;
}

const char* const noteNames[12] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
bool isSharp (int note) { return noteNames[note][1] == '#'; }
} // namespace

void mainBackground (Canvas& c)
{
    // The status bar shows through the rows under y 513; the columns right of 786 lie
    // outside the editor at its normal width and keep the plain fill.
    constexpr int statusTop = 513;
    fillPixels (c.g, 0, 0, c.width, statusTop, colour::background);

    // Captions of the two top-panel switches (29 x 19 at (220, 29) and (321, 29)).
    // The top panels start at y 45.
    drawText (c, "routing", { 254.0f, 29.0f, 62.0f, 16.0f }, 12.0f, false, colour::text);
    drawText (c, "patterns", { 355.0f, 29.0f, 70.0f, 16.0f }, 12.0f, false, colour::text);

    // A plate behind the crossfade and volume knobs (48 x 78 at (650, 49) and (705, 49)).
    drawPanel (c.g, { 642.0f, 40.0f, 120.0f, 92.0f }, 4.0f, colour::surface, colour::border);

    // The name, with the seven block colours under it, below the block panels.
    drawText (c, "velmora", { 22.0f, 446.0f, 180.0f, 36.0f }, 32.0f, true, colour::text);
    for (int i = 0; i < 7; ++i)
        fillPixels (c.g, 24 + i * 22, 486, 20, 3, colour::blocks[std::size_t (i)]);
}

void sequencerScreen (Canvas& c)
{
    drawPanel (c.g, { 0.0f, 0.0f, float (c.width), float (c.height) }, 3.0f, colour::screen, colour::border);
    // Between the upper rows (to y 153 with their play strip) and the lower ones (from 160).
    fillPixels (c.g, 85, 156, seq::rowWidth, 1, colour::grid);
}

void patternBase (Canvas& c)
{
    drawPanel (c.g, { 0.0f, 0.0f, float (c.width), float (c.height) }, 4.0f, colour::surface, colour::border);
    // The keyboard's bed around the twelve keys (35 x 30, x 20-294, y 27-89), and the
    // command buttons' bed with their captions.
    drawPanel (c.g, { 12.0f, 21.0f, 291.0f, 76.0f }, 4.0f, colour::screen, colour::border);
    drawPanel (c.g, { 318.0f, 2.0f, 97.0f, 98.0f }, 4.0f, colour::screen, colour::border);
}

void blockPanel (Canvas& c, const BlockPanel& panel)
{
    panelBody (c.g, 0, true);
    fillPixels (c.g, 6, 5, 3, 10, panel.colour);
    drawText (c, panel.name, { 14.0f, 0.0f, float (tabWidth - 18), float (tabHeight) }, 13.0f, true, colour::text);
    if (panel.upperTitle != nullptr)
        titleBand (c, 191, 18, panel.upperTitle, panel.colour);
    if (panel.lowerTitle != nullptr)
        titleBand (c, 298, 18, panel.lowerTitle, panel.colour);
}

void rowPanel (Canvas& c, const char* title, juce::Colour mark)
{
    panelBody (c.g, rowPanelTop, false);
    titleBand (c, 0, 16, title, mark);
}

void patternKey (Canvas& c, int note, KeyState state)
{
    const bool sharp = isSharp (note);
    juce::Colour fill, edge, ink;
    switch (state)
    {
        case KeyState::on:
            fill = colour::accent, edge = colour::accentDark, ink = juce::Colours::white;
            break;
        case KeyState::down:
            fill = colour::accentDark, edge = colour::screen, ink = colour::text;
            break;
        case KeyState::off:
            fill = sharp ? colour::knobBody : colour::editorGrey;
            edge = sharp ? colour::knobRim : juce::Colour (0xff9a9ea4);
            ink = sharp ? colour::text : colour::surface;
            break;
    }
    const float drop = state == KeyState::down ? 1.0f : 0.0f;
    const juce::Rectangle<float> key (0.0f, drop, 35.0f, 30.0f - drop);
    drawPanel (c.g, key, 3.0f, fill, edge);
    drawText (c, noteNames[note], key.withTrimmedTop (10.0f).withTrimmedBottom (2.0f), 12.5f, true, ink,
              juce::Justification::centred);
}

void partsetOpen (Canvas& c, bool over)
{
    const auto ink = buttonFace (c, over);
    juce::Path folder;
    folder.startNewSubPath (4.5f, 4.5f);
    folder.lineTo (8.0f, 4.5f);
    folder.lineTo (9.5f, 6.0f);
    folder.lineTo (15.5f, 6.0f);
    folder.lineTo (15.5f, 13.5f);
    folder.lineTo (4.5f, 13.5f);
    folder.closeSubPath();
    c.g.setColour (ink);
    c.g.strokePath (folder, juce::PathStrokeType (1.2f));
    fillPixels (c.g, 5, 8, 10, 1, ink);
}

void partsetSave (Canvas& c, bool over)
{
    const auto ink = buttonFace (c, over);
    // A disk: body, label and shutter.
    c.g.setColour (ink);
    c.g.drawRoundedRectangle (4.5f, 4.5f, 11.0f, 11.0f, 1.5f, 1.2f);
    fillPixels (c.g, 7, 5, 6, 3, ink);
    fillPixels (c.g, 7, 11, 6, 4, ink);
}

void seqGen (Canvas& c, bool over)
{
    const auto ink = buttonFace (c, over);
    // A die showing three: a random pattern.
    c.g.setColour (ink);
    c.g.drawRoundedRectangle (4.5f, 3.5f, 11.0f, 11.0f, 2.0f, 1.2f);
    for (int i = 0; i < 3; ++i)
        c.g.fillEllipse (6.5f + 2.5f * float (i), 5.5f + 2.5f * float (i), 2.0f, 2.0f);
}
} // namespace art
