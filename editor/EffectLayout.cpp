/*
 * Builds WidgetRow values for the layout tables. One shared helper fills the kind, id, parent,
 * class and bounds, and each builder then sets only the fields its widget kind reads; the rest
 * keep the struct's defaults. Command, pattern and partset buttons get fixed sizes, while labels,
 * knobs, toggles and choice boxes get 0 by 0 bounds, which means their class's default size.
 * wholeTree gathers the tables in build order.
 */
#include "editor/EffectLayout.h"

namespace effectlayout
{
namespace
{
WidgetRow make (Make how, int id, int parent, int classId, juce::Rectangle<int> bounds)
{
    WidgetRow row;
    row.make = how;
    row.id = id;
    row.parent = parent;
    row.classId = classId;
    row.bounds = bounds;
    return row;
}
} // namespace

WidgetRow panel (int id, int parent, int x, int y, int width, int height, int image, bool visible)
{
    auto row = make (Make::widget, id, parent, imagePanelClass, { x, y, width, height });
    // Only the first image slot is used; the on and pressed slots stay 0.
    row.images = { image, 0, 0 };
    row.visible = visible;
    return row;
}

WidgetRow label (int parent, int x, int y, const char* text)
{
    // The row has no id of its own, so it takes the next automatic id. It also sets no visibility
    // flag, so labels are always created visible.
    auto row = make (Make::widget, automaticId, parent, textLabelClass, { x, y, 0, 0 });
    row.caption = text;
    return row;
}

WidgetRow rowLabel (int id, int x, int y, const char* text, bool visible)
{
    // Row labels always hang off the sequencer screen at 62 by 13.
    auto row = make (Make::widget, id, sequencerScreen, effectclass::rowLabel, { x, y, 62, 13 });
    row.caption = text;
    row.visible = visible;
    return row;
}

WidgetRow knob (int id, int parent, int parameter, int x, int y, const char* caption, float snapValue)
{
    auto row = make (Make::widget, id, parent, rotaryClass, { x, y, 0, 0 });
    row.parameters = { parameter };
    row.caption = caption;
    row.snapValue = snapValue;
    return row;
}

WidgetRow toggle (int id, int parent, int parameter, int x, int y)
{
    auto row = make (Make::widget, id, parent, buttonClass, { x, y, 0, 0 });
    row.parameters = { parameter };
    return row;
}

WidgetRow choiceBox (int id, int parent, int parameter, int x, int y, const char* caption)
{
    auto row = make (Make::widget, id, parent, effectclass::vMetroBox, { x, y, 0, 0 });
    row.parameters = { parameter };
    row.caption = caption;
    return row;
}

WidgetRow radio (int id, int parent, int classId, int parameter, juce::Rectangle<int> bounds, int index,
                 int lastStep, bool visible)
{
    auto row = make (Make::widget, id, parent, classId, bounds);
    row.parameters = { parameter };
    row.index = index;
    row.lastStep = lastStep;
    row.visible = visible;
    return row;
}

WidgetRow screenWidget (int id, int classId, std::vector<int> parameters, int x, int y, bool visible)
{
    auto row = make (Make::widget, id, sequencerScreen, classId, { x, y, 0, 0 });
    row.parameters = std::move (parameters);
    row.visible = visible;
    return row;
}

WidgetRow seqGen (int parent, int command, int x, int y)
{
    // The command number is passed as the row's id.
    return make (Make::seqGenButton, command, parent, commandButtonClass, { x, y, 20, 18 });
}

WidgetRow patternCommand (int command, int x, int y)
{
    return make (Make::patternCommandButton, command, patternPanel, commandButtonClass, { x, y, 29, 19 });
}

WidgetRow patternButton (int id, int pattern, int x, int y, int offImage, int onImage, int downImage)
{
    auto row = make (Make::patternButton, id, patternPanel, effectclass::sizeableRadioButton, { x, y, 35, 30 });
    row.index = pattern;
    row.images = { offImage, onImage, downImage };
    return row;
}

WidgetRow partsetOpen (int id, int block, int x)
{
    // Open and save buttons share the main panel's y of 26 and differ only in height, 18 against
    // 20. The index carries the block.
    auto row = make (Make::partsetOpenButton, id, mainPanel, partsetOpenClass, { x, 26, 20, 18 });
    row.index = block;
    return row;
}

WidgetRow partsetSave (int id, int block, int x)
{
    auto row = make (Make::partsetSaveButton, id, mainPanel, partsetSaveClass, { x, 26, 20, 20 });
    row.index = block;
    return row;
}

std::vector<const Table*> wholeTree()
{
    // The list order is the build order. Within a parent, creation order decides stacking, so
    // moving a table changes what draws over what.
    return { &topSection(), &blockPanels(), &looper(), &filter1(), &filter2(), &distortion(),
             &gate(),        &pan(),         &delay(),  &master() };
}
} // namespace effectlayout
