// The drawing functions of the artwork generator, one per kind of picture. Each draws
// into a cleared canvas of the size the artwork table gives for its item.
#pragma once

#include "ArtStyle.h"

namespace art
{
// Frame and toolkit pictures (ToolkitArt.cpp).
enum class ButtonState { normal, over, off };
void midiLamp (Canvas& c, bool output, bool lit);
void digitFont (Canvas& c);
void checkbox (Canvas& c, bool ticked);
void readoutBackground (Canvas& c, const juce::String& caption);
void textButton (Canvas& c, bool depressed);
void dropArrow (Canvas& c);
void programArrow (Canvas& c, bool next, bool over);
void searchButton (Canvas& c, bool over);
void browserFolder (Canvas& c, bool blue);
void browserNote (Canvas& c, bool blue);
void browserCategories (Canvas& c);
void browserSample (Canvas& c);
void undoRedo (Canvas& c, bool redo, ButtonState state);
void knobStrip (Canvas& c);
enum class SwitchState { off, on, depressed };
void switchButton (Canvas& c, SwitchState state);
void aboutPicture (Canvas& c);

// Digit glyphs of the bitmap font, in the order of its cells ("0123456789%.,").
constexpr int digitCells = 13;
constexpr int digitCellWidth = 10;
constexpr int digitWidths[digitCells] { 5, 4, 5, 5, 6, 5, 5, 5, 5, 5, 7, 2, 3 };

// Step sequencer pictures (SequencerArt.cpp).
void floatGrid (Canvas& c);
void boolGrid (Canvas& c);
void masterGrid (Canvas& c);
void positionMarker (Canvas& c);
void playHead (Canvas& c);
void barStrip (Canvas& c, char block, bool centred);
void boolOn (Canvas& c, char block);
void metaOn (Canvas& c, char block);
void playLamp (Canvas& c);
void linkButton (Canvas& c, bool on);

// Panels and their buttons (PanelArt.cpp).
struct BlockPanel
{
    const char* name;
    juce::Colour colour;
    const char* upperTitle; // section title at y 191, or null
    const char* lowerTitle; // section title at y 298, or null (rows with a row panel draw their own)
};
void mainBackground (Canvas& c);
void sequencerScreen (Canvas& c);
void patternBase (Canvas& c);
void blockPanel (Canvas& c, const BlockPanel& panel);
void rowPanel (Canvas& c, const char* title, juce::Colour mark);
enum class KeyState { on, off, down };
void patternKey (Canvas& c, int note, KeyState state);
void partsetOpen (Canvas& c, bool over);
void partsetSave (Canvas& c, bool over);
void seqGen (Canvas& c, bool over);

// Routing canvas (RoutingArt.cpp).
void routerScreen (Canvas& c);
void inputNode (Canvas& c);
void outputNode (Canvas& c);
void blockLabel (Canvas& c, const char* name);
void blockTile (Canvas& c, bool on, bool selected, char block);
} // namespace art
