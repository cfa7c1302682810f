/*
 * Holds tables that tie widget ids of the sequencer screen to settings the widgets cannot get at
 * creation, and walks them to set up each widget that is found. Every id is looked up in the
 * editor and cast to the class its table expects; an id that is missing or belongs to another
 * class is skipped without notice. followTextMode switches the delay time row and the drive row
 * between two text modes by the step of DlySync or DstrtMode. applyTextModes runs that with the
 * parameters' current values, so it needs the widget tree and the parameter getter to exist
 * already.
 */
#include "editor/RowSettings.h"

#include "core/model/ServiceInterfaces.h"
#include "editor/FloatSeq.h"
#include "editor/IntSeq.h"
#include "editor/PlayState.h"
#include "editor/PositionDisplay.h"
#include "editor/StartControl.h"
#include "kiv/EditorBase.h"
#include "processor/ParameterTable.h"

#include <algorithm>

namespace
{
using rowsettings::lowerIndicatorId;
using rowsettings::upperIndicatorId;

// These two row ids are named because followTextMode looks the rows up again after set-up, besides
// listing them in floatRows.
constexpr int delayTimeRow = 20233;
constexpr int driveRow = 20168;

// One float row: its widget id, the value indicator it writes into, its text mode, the bipolar and
// quantised flags, and the default value, all passed to the row unchanged.
struct FloatRow
{
    int widget, indicator, textMode;
    bool bipolar, quantised;
    float defaultValue;
};

constexpr FloatRow floatRows[] = {
    { 20095, lowerIndicatorId, 4, true, true, 0.5f },    // looper pitch
    { 20096, lowerIndicatorId, 5, true, false, 0.5f },   // looper pitch decay
    { 20098, lowerIndicatorId, 6, false, false, 0.8f },  // looper level
    { 20099, lowerIndicatorId, 5, true, false, 0.5f },   // looper level decay
    { 20122, upperIndicatorId, 2, false, false, 1.0f },  // filter 1 cutoff
    { 20123, lowerIndicatorId, 2, false, false, 0.2f },  // filter 1 resonance
    { 20145, upperIndicatorId, 2, false, false, 1.0f },  // filter 2 cutoff
    { 20146, lowerIndicatorId, 2, false, false, 0.2f },  // filter 2 resonance
    { driveRow, upperIndicatorId, 2, false, false, 0.0f }, // distortion drive
    { 20191, lowerIndicatorId, 2, false, false, 0.0f },  // gate depth
    { 20192, lowerIndicatorId, 2, false, false, 0.0f },  // gate slew
    { 20203, upperIndicatorId, 7, true, false, 0.5f },   // pan position
    { 20232, upperIndicatorId, 2, false, false, 1.0f },  // delay send
    { delayTimeRow, lowerIndicatorId, 8, false, false, 0.0f }, // delay time
    { 20234, lowerIndicatorId, 2, false, false, 0.25f }, // delay feedback
};

// rangeStart and rangeEnd go to setRange as given; in each entry the end is one more than the last
// value its comment names, e.g. 1 and 33 for repeats 1..32.
struct IntRow
{
    int widget, rangeStart, rangeEnd, textMode, defaultValue;
};

constexpr IntRow intRows[] = {
    { 20091, 1, 33, 1, 1 }, // looper repeats 1..32
    { 20092, 0, 21, 3, 9 }, // looper length 0..20, as note lengths
    { 20093, 0, 16, 1, 0 }, // looper offset 0..15
};

// Start strips get only the upper value indicator; their step counts come from their own
// parameters.
constexpr int startStrips[] = { 20107, 20130, 20153, 20169, 20193, 20207, 20237, 20243 };

struct ModuleOf
{
    int widget, module;
};

// Play-position strips by their blocks' step modules.
constexpr ModuleOf positionStrips[] = {
    { 20058, 10 }, { 20059, 10 }, { 20060, 10 }, { 20114, 21 }, { 20115, 21 }, { 20137, 36 }, { 20138, 36 },
    { 20162, 64 }, { 20175, 51 }, { 20176, 51 }, { 20200, 77 }, { 20226, 90 }, { 20227, 90 }, { 20244, 114 },
};

// The block selector's play lamps.
constexpr ModuleOf playLamps[] = {
    { 20257, 10 }, { 20258, 21 }, { 20259, 36 }, { 20260, 64 }, { 20261, 51 }, { 20262, 77 }, { 20263, 90 },
};

// Null when no widget has the id or the widget is of another class, and every loop below then sets
// nothing.
template <typename WidgetClass>
WidgetClass* find (EditorBase& editor, int id)
{
    return dynamic_cast<WidgetClass*> (editor.findWidget (id));
}

// The zero-based step of a discrete parameter for a value in 0..1: value * n truncated, capped at
// n - 1. With n = 2, 0.4 gives 0 and 0.5 or 1.0 give 1. No getter, fewer than two steps, a value
// at or below zero, or a NaN all give 0.
int stepOf (EditorBase& editor, int parameterId, float value)
{
    auto* getter = editor.getParameterGetter();
    const int n = getter != nullptr ? getter->getParameterNumSteps (parameterId) : 0;
    if (n < 2 || ! (value > 0.0f))
        return 0;
    return std::min (n - 1, (int) ((float) n * std::min (value, 1.0f)));
}
} // namespace

namespace rowsettings
{
void applyRowSettings (EditorBase& editor, IValueIndicatorUpdater* indicators)
{
    for (const auto& row : floatRows)
        if (auto* seq = find<FloatSeq> (editor, row.widget))
        {
            seq->setIndicator (indicators, row.indicator);
            seq->setTextMode (row.textMode);
            seq->setBipolar (row.bipolar);
            seq->setQuantised (row.quantised);
            seq->setDefaultValue (row.defaultValue);
        }
    for (const auto& row : intRows)
        if (auto* seq = find<IntSeq> (editor, row.widget))
        {
            seq->setRange (row.rangeStart, row.rangeEnd);
            seq->setIndicator (indicators, lowerIndicatorId);
            seq->setTextMode (row.textMode);
            seq->setDefaultValue (row.defaultValue);
        }
    for (const int id : startStrips)
        if (auto* strip = find<StartControl> (editor, id))
            strip->setIndicator (indicators, upperIndicatorId);
    // Several strips can share one module: 20058, 20059 and 20060 all follow module 10.
    for (const auto& strip : positionStrips)
        if (auto* display = find<PositionDisplay> (editor, strip.widget))
            display->setModule (strip.module);
}

// Gives each play lamp of the block selector its block's step module; a lamp that is not found or
// is not a PlayState is left as it is.
void wirePlayLamps (EditorBase& editor)
{
    for (const auto& lamp : playLamps)
        if (auto* state = find<PlayState> (editor, lamp.widget))
            state->setModule (lamp.module);
}

// Any other parameter id changes nothing. Step 0 picks the mode the table starts with (8 for delay
// time, 2 for drive) and any other step the alternative (9 or 10), so DlySync at 1.0 with two
// steps gives mode 9.
void followTextMode (EditorBase& editor, int parameterId, float value)
{
    if (parameterId == parameterid::DlySync)
    {
        if (auto* row = find<FloatSeq> (editor, delayTimeRow))
            row->setTextMode (stepOf (editor, parameterId, value) == 0 ? 8 : 9);
    }
    else if (parameterId == parameterid::DstrtMode)
    {
        if (auto* row = find<FloatSeq> (editor, driveRow))
            row->setTextMode (stepOf (editor, parameterId, value) == 0 ? 2 : 10);
    }
}

// Without a getter the rows keep the table's modes; otherwise both parameters are read now, so the
// rows match the current values and not just the defaults.
void applyTextModes (EditorBase& editor)
{
    if (auto* getter = editor.getParameterGetter())
        for (const int id : { (int) parameterid::DlySync, (int) parameterid::DstrtMode })
            followTextMode (editor, id, getter->getParameterValue (id));
}
} // namespace rowsettings
