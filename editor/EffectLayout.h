#pragma once

// The effect interface's widget tree as data: one table per panel, each row a
// widget in creation order (creation order is stacking order within a parent).
// UIEditor::buildFromTable reads the rows; the functions below build the rows
// so that the tables read like the layout they describe.

#include "editor/EffectWidgetClasses.h"
#include "kiv/ToolkitClassIds.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace effectlayout
{
// How a row's widget is made: by the widget manager alone, or by one of the
// editor's layout operations for buttons that need a painter or a block.
enum class Make
{
    widget,
    seqGenButton,
    patternCommandButton,
    patternButton,
    partsetOpenButton,
    partsetSaveButton
};

// A row's id that asks for the next automatic id.
constexpr int automaticId = 0;

// Fixed widget ids the editor's code names.
enum Ids : int
{
    frameRoot = 1000,
    mainPanel = 1027,
    sequencerScreen = 20002,
    routingCanvas = 20003,
    patternPanel = 20004,
    upperIndicator = 20017,
    lowerIndicator = 20018,
    distortionDriveRow = 20168,
    delayTimeRow = 20233
};

struct WidgetRow
{
    Make make = Make::widget;
    int id = automaticId;
    int parent = 0;
    int classId = 0;
    juce::Rectangle<int> bounds; // 0 x 0: the class's default size
    std::vector<int> parameters;
    bool visible = true;
    // A panel's image, or the off, on and pressed images of a radio button.
    std::array<int, 3> images {};
    // A label's text, a knob's or a box's caption.
    const char* caption = nullptr;
    // A radio button's index and last step; a partset button's block; a
    // pattern button's pattern.
    int index = 0, lastStep = 0;
    // The value a knob snaps to within its tolerance; none when negative.
    float snapValue = -1.0f;
};

using Table = std::vector<WidgetRow>;

// Row builders.
WidgetRow panel (int id, int parent, int x, int y, int width, int height, int image, bool visible = true);
WidgetRow label (int parent, int x, int y, const char* text);
WidgetRow rowLabel (int id, int x, int y, const char* text, bool visible = true);
WidgetRow knob (int id, int parent, int parameter, int x, int y, const char* caption, float snapValue = -1.0f);
WidgetRow toggle (int id, int parent, int parameter, int x, int y);
WidgetRow choiceBox (int id, int parent, int parameter, int x, int y, const char* caption);
WidgetRow radio (int id, int parent, int classId, int parameter, juce::Rectangle<int> bounds, int index,
                 int lastStep, bool visible = true);
// A widget of the sequencer screen at its default size.
WidgetRow screenWidget (int id, int classId, std::vector<int> parameters, int x, int y, bool visible);
WidgetRow seqGen (int parent, int command, int x, int y);
WidgetRow patternCommand (int command, int x, int y);
WidgetRow patternButton (int id, int pattern, int x, int y, int offImage, int onImage, int downImage);
WidgetRow partsetOpen (int id, int block, int x);
WidgetRow partsetSave (int id, int block, int x);

// The tables, each in creation order.
// The main panel and everything that belongs to no effect block.
const Table& topSection();
// The eight block panels, then the thirteen row panels.
const Table& blockPanels();
// Each block's controls and sequencer widgets, interleaved as created.
const Table& looper();
const Table& filter1();
const Table& filter2();
const Table& distortion();
const Table& gate();
const Table& pan();
const Table& delay();
const Table& master();

// Every table in the order the tree is built.
std::vector<const Table*> wholeTree();
} // namespace effectlayout
