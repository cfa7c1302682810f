// Until the effect editor builds its sequencer screen itself: the rows the tests use, made
// in the main panel with their ids, parameters and settings.
#pragma once
#include "editor/BoolSeq.h"
#include "editor/FloatSeq.h"
#include "editor/IntSeq.h"
#include "editor/MetaSeq.h"
#include "editor/PlayState.h"
#include "editor/PositionDisplay.h"
#include "editor/RowSettings.h"
#include "editor/StartControl.h"
#include "kiv/WidgetClassRegistry.h"
namespace rowstest
{
// Builds the sequencer rows once per editor. It registers seven widget classes, creates every
// listed widget and seven PlayState widgets, then applies row settings, play lamps and text modes.
// indicators is passed on only to applyRowSettings.
inline void buildStandIns (UIEditor& e, IValueIndicatorUpdater* indicators)
{
    // Widget 20122 marks a finished build: when it exists, the function returns before registering
    // classes, creating widgets or applying settings again, so repeated calls make no duplicates.
    if (e.findWidget (20122) != nullptr)
        return;
    // The class ids must be registered here, before the createWidget calls below name them as
    // w.cls.
    auto& r = e.getWidgetClasses();
    registerWidgetClass (r, 61680, &createWidgetInstance<PositionDisplay>);
    registerWidgetClass (r, 61681, &createWidgetInstance<BoolSeq>);
    registerWidgetClass (r, 61682, &createWidgetInstance<IntSeq>);
    registerWidgetClass (r, 61683, &createWidgetInstance<FloatSeq>);
    registerWidgetClass (r, 61684, &createWidgetInstance<MetaSeq>);
    registerWidgetClass (r, 61687, &createWidgetInstance<PlayState>);
    registerWidgetClass (r, 61693, &createWidgetInstance<StartControl>);
    // Each entry gives the widget id, its registered class id, the parameter list passed to
    // createWidget, and its x and y. The length of p differs by class, for example one value for
    // PositionDisplay entries and four for most FloatSeq entries.
    struct W { int id, cls; std::vector<int> p; int x, y; };
    // Many entries share x 85 and y 160, and the top-row entries share y 8 or 23.
    const std::vector<W> ws = {
        { 20090, 61681, { 134, 2, 93 }, 85, 125 }, { 20058, 61680, { 2 }, 85, 146 },
        { 20107, 61693, { 125, 2 }, 85, 110 },
        { 20091, 61682, { 135, 99, 2, 93 }, 85, 160 }, { 20092, 61682, { 136, 100, 2, 93 }, 85, 160 },
        { 20093, 61682, { 137, 101, 2, 93 }, 85, 160 }, { 20094, 61681, { 138, 2, 93 }, 85, 160 },
        { 20095, 61683, { 139, 102, 2, 93 }, 85, 160 }, { 20096, 61683, { 140, 103, 2, 93 }, 85, 160 },
        { 20097, 61681, { 141, 2, 93 }, 85, 160 }, { 20098, 61683, { 142, 104, 2, 93 }, 85, 160 },
        { 20099, 61683, { 143, 105, 2, 93 }, 85, 160 }, { 20059, 61680, { 2 }, 85, 181 }, { 20060, 61680, { 2 }, 85, 283 },
        { 20130, 61693, { 126, 29 }, 85, 8 }, { 20122, 61683, { 144, 29, 106, 93 }, 85, 23 },
        { 20114, 61680, { 29 }, 85, 146 }, { 20123, 61683, { 145, 29, 107, 93 }, 85, 160 }, { 20115, 61680, { 29 }, 85, 283 },
        { 20153, 61693, { 127, 41 }, 85, 8 }, { 20145, 61683, { 146, 41, 108, 93 }, 85, 23 },
        { 20137, 61680, { 41 }, 85, 146 }, { 20146, 61683, { 147, 41, 109, 93 }, 85, 160 }, { 20138, 61680, { 41 }, 85, 283 },
        { 20169, 61693, { 128, 53 }, 85, 8 }, { 20168, 61683, { 148, 53, 110, 93 }, 85, 23 }, { 20162, 61680, { 53 }, 85, 146 },
        { 20190, 61681, { 149, 61, 93 }, 85, 125 }, { 20175, 61680, { 61 }, 85, 146 }, { 20193, 61693, { 129, 61 }, 85, 110 },
        { 20191, 61683, { 150, 61, 112, 93 }, 85, 160 }, { 20192, 61683, { 151, 61, 113, 93 }, 85, 160 },
        { 20176, 61680, { 61 }, 85, 283 },
        { 20207, 61693, { 130, 72 }, 85, 8 }, { 20203, 61683, { 152, 72, 114, 93 }, 85, 23 }, { 20200, 61680, { 72 }, 85, 146 },
        { 20232, 61683, { 153, 80, 116, 93 }, 85, 23 }, { 20226, 61680, { 80 }, 85, 146 },
        { 20233, 61683, { 154, 80, 117, 93 }, 85, 160 }, { 20234, 61683, { 155, 80, 118, 93 }, 85, 160 },
        { 20227, 61680, { 80 }, 85, 283 }, { 20237, 61693, { 131, 80 }, 85, 8 },
        { 20243, 61693, { 132, 121 }, 85, 8 }, { 20245, 61684, { 156, 121 }, 85, 26 }, { 20244, 61680, { 121 }, 85, 120 },
    };
    for (const auto& w : ws)
        e.createWidget (1027, w.cls, w.id, w.p, w.x, w.y, 0, 0);
    for (int i = 0; i < 7; ++i)
        e.createWidget (1027, 61687, 20257 + i, {}, 72, 16 + 13 * (i + 1), 0, 0);
    // These run only after every widget above exists.
    rowsettings::applyRowSettings (e, indicators);
    rowsettings::wirePlayLamps (e);
    rowsettings::applyTextModes (e);
}
} // namespace rowstest
