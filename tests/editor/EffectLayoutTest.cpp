// The effect interface's widget tree against the layout as specified: every
// fixed widget with its parent, class, bounds and parameters, and the order
// of creation (which is the stacking order inside each parent).

#include "EffectEditorFixture.h"

#include "core/model/UsesParameters.h"
#include "kiv/KivRadioButton.h"
#include "kiv/KivRotary.h"
#include "kiv/MetroBox.h"
#include "kiv/MetroTextLabel.h"
#include "kiv/PartsetButtons.h"
#include "kiv/WidgetClassRegistry.h"

#include <map>
#include <typeinfo>

namespace
{
using testsupport::EffectEditorTest;

// Class ids.
enum : int
{
    // The class ids under which the editor's widget class registry is looked up by
    // createWidgetOfClass in the first test, so each table row's class is checked against whatever
    // type the registry creates for that id.
    knobClass = 1,
    buttonClass = 2,
    commandClass = 3,
    radioClass = 10,
    openClass = 12,
    saveClass = 13,
    panelClass = 24,
    // From here the ids run consecutively, one per class, in the order listed.
    positionClass = 61680,
    boolClass = 61681,
    intClass = 61682,
    floatClass = 61683,
    metaClass = 61684,
    indicatorClass = 61685,
    routingClass = 61686,
    lampClass = 61687,
    keyClass = 61688,
    linkClass = 61689,
    selectorClass = 61690,
    rowLabelClass = 61691,
    boxClass = 61692,
    startClass = 61693
};

// Default sizes by class; a row label is fitted to its text.
juce::Point<int> defaultSize (int classId)
{
    // Each case gives the width and height that at() writes into a row; any class not listed
    // (commands, open, save, panels, keys, selectors, row labels) gets -1,-1, which is why those
    // rows are built with sized() instead.
    switch (classId)
    {
        case knobClass: return { 48, 78 };
        case buttonClass:
        case radioClass: return { 29, 19 };
        case boxClass: return { 60, 36 };
        case indicatorClass: return { 58, 12 };
        case linkClass: return { 18, 18 };
        case routingClass: return { 419, 124 };
        case lampClass: return { 10, 10 };
        case positionClass: return { 451, 7 };
        case startClass: return { 451, 15 };
        case floatClass:
        case intClass: return { 451, 123 };
        case boolClass: return { 451, 21 };
        case metaClass: return { 451, 94 };
        default: return { -1, -1 };
    }
}

// One row of the table: the widget id, the id its direct parent must have, the registered class
// id, the bounds, and the parameter ids it must report, primary first, then secondaries; the list
// is empty for widgets that take no parameters.
struct Expected
{
    int id, parent, classId, x, y, w, h;
    std::vector<int> parameters;
};

// At the class's default size.
Expected at (int id, int parent, int classId, int x, int y, std::vector<int> parameters = {})
{
    // Bounds come from defaultSize, so at() is only meaningful for the classes that switch lists.
    const auto size = defaultSize (classId);
    return { id, parent, classId, x, y, size.x, size.y, std::move (parameters) };
}

// Explicit size; a width of -1, as the row labels pass, makes the first test compare only the
// position.
Expected sized (int id, int parent, int classId, int x, int y, int w, int h, std::vector<int> parameters = {})
{
    return { id, parent, classId, x, y, w, h, std::move (parameters) };
}

// Ids shared by every block panel: the panel, then each widget id followed by the parameter it
// binds (the P field) for the on and rand switches and the division, steps and volume knobs.
struct Common
{
    int panel, on, onP, rnd, rndP, div, divP, steps, stepsP, vol, volP;
};

// Appends the shared widgets in the panel's creation order: the on and rand switches, then any
// block-specific switches given in ownSwitches, then the division and steps knobs, then the volume
// knob.
void addCommon (std::vector<Expected>& t, const Common& c, std::vector<Expected> ownSwitches = {})
{
    t.push_back (at (c.on, c.panel, buttonClass, 26, 39, { c.onP }));
    t.push_back (at (c.rnd, c.panel, buttonClass, 26, 82, { c.rndP }));
    t.insert (t.end(), ownSwitches.begin(), ownSwitches.end());
    t.push_back (at (c.div, c.panel, knobClass, 68, 21, { c.divP }));
    t.push_back (at (c.steps, c.panel, knobClass, 123, 21, { c.stepsP }));
    // A zero volume id means the block has no volume knob; only the Master call passes 0, 0.
    if (c.vol != 0)
        t.push_back (at (c.vol, c.panel, knobClass, 123, 105, { c.volP }));
}

// A 20×18 command button at x 152 of its block panel; the calls below use y 191 for the first row
// of a block and y 298 for the row panels.
Expected seqGen (int id, int parent, int y)
{
    return sized (id, parent, commandClass, 152, y, 20, 18);
}

// Every fixed id, in creation order.
std::vector<Expected> expectedTree()
{
    // The table is in the editor's creation order, so its order within each parent is the stacking
    // order the first test checks; moving a push_back changes what is expected.
    std::vector<Expected> t {
        sized (1027, 1000, panelClass, 5, 30, 795, 530),
        sized (20002, 1027, panelClass, 210, 183, 550, 300),
        at (20003, 1027, routingClass, 210, 46, { 133, 97, 0, 27, 39, 59, 70, 51, 78 }),
        at (20017, 20002, indicatorClass, 3, 144),
        at (20018, 20002, indicatorClass, 3, 281),
    };
    // Partset pairs in the partset manager's block order: Pan before Gate.
    for (const int id : { 20264, 20266, 20268, 20270, 20274, 20272, 20276, 20278 })
    {
        // Every pair but the last shares x 147, and the visibility rules show one of them per
        // selected block; 20278 alone sits at x 577. Visiting 20274 before 20272 keeps the block
        // order noted above.
        const int x = id == 20278 ? 577 : 147;
        t.push_back (sized (id, 1027, openClass, x, 26, 20, 18));
        // The save partner of each open button has the next id and sits 23 px to its right, for
        // example 20265 at x 170.
        t.push_back (sized (id + 1, 1027, saveClass, x + 23, 26, 20, 20));
    }
    t.push_back (at (20001, 1027, knobClass, 650, 49, { 95 }));
    t.push_back (at (20248, 1027, knobClass, 705, 49, { 96 }));
    // Seven lamps 13 px apart with ids 20257 to 20263: i = 1 gives y 29 and i = 7 gives y 107.
    for (int i = 1; i <= 7; ++i)
        t.push_back (at (20256 + i, 20002, lampClass, 72, 16 + 13 * i));
    // Both radio buttons bind parameter 94; the second test checks that they take indexes 0 and 1
    // of its two steps.
    t.push_back (at (20251, 1027, radioClass, 220, 29, { 94 }));
    t.push_back (at (20252, 1027, radioClass, 321, 29, { 94 }));
    t.push_back (sized (20004, 1027, panelClass, 210, 45, 420, 127));
    // The x and y of each of the twelve pattern keys inside panel 20004, in key order; the y
    // alternates between 60 and 27.
    const int keys[12][2] = { { 20, 60 },  { 40, 27 },  { 60, 60 },  { 80, 27 },  { 100, 60 }, { 140, 60 },
                              { 160, 27 }, { 180, 60 }, { 200, 27 }, { 220, 60 }, { 240, 27 }, { 260, 60 } };
    // Keys take ids 20005 to 20016 and all bind parameter 93; their index is k, as the second test
    // checks.
    for (int k = 0; k < 12; ++k)
        t.push_back (sized (20005 + k, 20004, keyClass, keys[k][0], keys[k][1], 35, 30, { 93 }));
    // The four command buttons are listed in creation order, not id order: 20255, 20253, 20254,
    // 20256.
    t.push_back (sized (20255, 20004, commandClass, 329, 22, 29, 19));
    t.push_back (sized (20253, 20004, commandClass, 380, 22, 29, 19));
    t.push_back (sized (20254, 20004, commandClass, 329, 75, 29, 19));
    t.push_back (sized (20256, 20004, commandClass, 380, 75, 29, 19));

    // Block panels, then row panels.
    for (const int id : { 20019, 20020, 20021, 20022, 20023, 20024, 20025, 20026 })
        t.push_back (sized (id, 1027, panelClass, 18, 28, 185, 405));
    // Nine looper row panels, 20027 to 20035, stacked on one spot in the looper panel 20019; the
    // visibility rules show one at a time.
    for (int id = 20027; id <= 20035; ++id)
        t.push_back (sized (id, 20019, panelClass, 0, 300, 185, 105));
    // The gate's two row panels are in 20022 and the delay's two in 20024, at the same spot as the
    // looper's rows.
    t.push_back (sized (20036, 20022, panelClass, 0, 300, 185, 105));
    t.push_back (sized (20037, 20022, panelClass, 0, 300, 185, 105));
    t.push_back (sized (20038, 20024, panelClass, 0, 300, 185, 105));
    t.push_back (sized (20039, 20024, panelClass, 0, 300, 185, 105));

    // Looper.
    t.push_back (sized (20057, 20002, rowLabelClass, 45, 128, -1, -1));
    // Looper block: panel 20019, with its own switch 20045 created between the rand switch and the
    // division knob; its steps parameter is 2.
    addCommon (t, { 20019, 20040, 0, 20044, 3, 20042, 1, 20043, 2, 20041, 6 },
               { at (20045, 20019, buttonClass, 26, 125, { 4 }) });
    t.push_back (at (20046, 20019, boxClass, 65, 105, { 5 }));
    t.push_back (at (20047, 20019, buttonClass, 26, 232, { 7 }));
    t.push_back (at (20061, 20019, knobClass, 123, 214, { 8 }));
    // The looper's sequence widgets live in the main panel 20002, not in the block panel; each
    // lists parameter 2, the looper's steps parameter, as a secondary.
    t.push_back (at (20090, 20002, boolClass, 85, 125, { 134, 2, 93 }));
    t.push_back (at (20058, 20002, positionClass, 85, 146, { 2 }));
    t.push_back (at (20107, 20002, startClass, 85, 110, { 125, 2 }));
    t.push_back (seqGen (20062, 20019, 191));
    // Nine buttons, 20064, 20066 and so on up to 20080, one per looper row at the row panels'
    // height; 20062 is the single button at y 191.
    for (int id = 20064; id <= 20080; id += 2)
        t.push_back (seqGen (id, 20019, 298));
    // Per row: the first widget id, its parameter, and the second knob's id; the second knob binds
    // the next parameter, so row 0 binds 9 and 10 and row 8 binds 25 and 26.
    const int looperRowKnobs[9][3] = { { 20048, 9, 20063 },  { 20049, 11, 20065 }, { 20050, 13, 20067 },
                                       { 20051, 15, 20069 }, { 20052, 17, 20071 }, { 20053, 19, 20073 },
                                       { 20054, 21, 20075 }, { 20055, 23, 20077 }, { 20056, 25, 20079 } };
    for (int r = 0; r < 9; ++r)
    {
        const auto& k = looperRowKnobs[r];
        // Rows 3 and 6 have a switch at 26,38 instead of a first knob at 15,21; the second knob is
        // at 123,21 in every row.
        const bool onOffRow = r == 3 || r == 6;
        t.push_back (onOffRow ? at (k[0], 20027 + r, buttonClass, 26, 38, { k[1] })
                              : at (k[0], 20027 + r, knobClass, 15, 21, { k[1] }));
        t.push_back (at (k[2], 20027 + r, knobClass, 123, 21, { k[1] + 1 }));
    }
    // One sequence editor per looper row, all at 85,160 in the main panel, each listing its own
    // parameter, then its link parameter if the row has a link, then 2 and 93; the bool editors
    // for rows 3 and 6 have no link.
    t.push_back (at (20091, 20002, intClass, 85, 160, { 135, 99, 2, 93 }));
    t.push_back (at (20092, 20002, intClass, 85, 160, { 136, 100, 2, 93 }));
    t.push_back (at (20093, 20002, intClass, 85, 160, { 137, 101, 2, 93 }));
    t.push_back (at (20094, 20002, boolClass, 85, 160, { 138, 2, 93 }));
    t.push_back (at (20095, 20002, floatClass, 85, 160, { 139, 102, 2, 93 }));
    t.push_back (at (20096, 20002, floatClass, 85, 160, { 140, 103, 2, 93 }));
    t.push_back (at (20097, 20002, boolClass, 85, 160, { 141, 2, 93 }));
    t.push_back (at (20098, 20002, floatClass, 85, 160, { 142, 104, 2, 93 }));
    t.push_back (at (20099, 20002, floatClass, 85, 160, { 143, 105, 2, 93 }));
    for (int i = 0; i < 7; ++i)
        t.push_back (at (20100 + i, 20002, linkClass, 62, 278, { 99 + i }));
    // Two position widgets for the looper rows, at y 181 and y 283.
    t.push_back (at (20059, 20002, positionClass, 85, 181, { 2 }));
    t.push_back (at (20060, 20002, positionClass, 85, 283, { 2 }));
    for (int k = 0; k < 9; ++k)
        t.push_back (sized (20081 + k, 20002, selectorClass, 18, 160 + 13 * k, 62, 13, { 98 }));

    // Filter 1 and Filter 2: ids 23 apart.
    struct FilterParameters
    {
        // Parameter ids of one filter block, plus its panel; the widget ids are not in here but
        // come from the 20108-based numbering plus the offset.
        int panel, on, div, steps, rnd, type, vol, cutScl, cutSmth, cutRnd, resScl, resSmth, resRnd, start, cutSeq,
            resSeq, cutLink, resLink;
    };
    const FilterParameters filters[2] = {
        { 20020, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 126, 144, 145, 106, 107 },
        { 20021, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 127, 146, 147, 108, 109 },
    };
    for (int n = 0; n < 2; ++n)
    {
        const auto& f = filters[n];
        // The offset is 0 for the first filter and 23 for the second, so the second filter's on
        // switch is 20131 and its volume knob 20132, ids the second test lists.
        const int o = 23 * n;
        t.push_back (sized (20116 + o, 20002, rowLabelClass, 45, 128, -1, -1));
        t.push_back (sized (20117 + o, 20002, rowLabelClass, 18, 265, -1, -1));
        // The arguments follow Common's field order: panel, then on, rnd, div, steps and vol, each
        // widget id followed by its parameter.
        addCommon (t, { f.panel, 20108 + o, f.on, 20112 + o, f.rnd, 20110 + o, f.div, 20111 + o, f.steps, 20109 + o,
                        f.vol });
        t.push_back (at (20113 + o, f.panel, boxClass, 65, 105, { f.type }));
        t.push_back (at (20124 + o, f.panel, knobClass, 15, 214, { f.cutScl }));
        t.push_back (at (20118 + o, f.panel, knobClass, 69, 214, { f.cutSmth }));
        t.push_back (at (20125 + o, f.panel, knobClass, 123, 214, { f.cutRnd }));
        t.push_back (at (20127 + o, f.panel, knobClass, 15, 321, { f.resScl }));
        t.push_back (at (20119 + o, f.panel, knobClass, 69, 321, { f.resSmth }));
        t.push_back (at (20128 + o, f.panel, knobClass, 123, 321, { f.resRnd }));
        t.push_back (seqGen (20126 + o, f.panel, 191));
        t.push_back (seqGen (20129 + o, f.panel, 298));
        // The start, sequence and position widgets all take f.steps as a secondary, so they follow
        // the block's step count.
        t.push_back (at (20130 + o, 20002, startClass, 85, 8, { f.start, f.steps }));
        t.push_back (at (20122 + o, 20002, floatClass, 85, 23, { f.cutSeq, f.steps, f.cutLink, 93 }));
        t.push_back (at (20114 + o, 20002, positionClass, 85, 146, { f.steps }));
        t.push_back (at (20120 + o, 20002, linkClass, 62, 141, { f.cutLink }));
        t.push_back (at (20123 + o, 20002, floatClass, 85, 160, { f.resSeq, f.steps, f.resLink, 93 }));
        t.push_back (at (20115 + o, 20002, positionClass, 85, 283, { f.steps }));
        t.push_back (at (20121 + o, 20002, linkClass, 62, 278, { f.resLink }));
    }

    // Distortion.
    t.push_back (sized (20160, 20002, rowLabelClass, 49, 128, -1, -1));
    // Distortion has two row labels; the visibility rules show 20160 for mode 0 and 20161 for mode
    // 1.
    t.push_back (sized (20161, 20002, rowLabelClass, 18, 128, -1, -1));
    // Its steps parameter is 53, which the sequence widgets below list as a secondary.
    addCommon (t, { 20023, 20154, 51, 20158, 54, 20156, 52, 20157, 53, 20155, 55 });
    t.push_back (at (20159, 20023, boxClass, 65, 105, { 124 }));
    t.push_back (at (20163, 20023, knobClass, 15, 214, { 56 }));
    t.push_back (at (20164, 20023, knobClass, 69, 214, { 57 }));
    t.push_back (at (20165, 20023, knobClass, 123, 214, { 58 }));
    t.push_back (at (20169, 20002, startClass, 85, 8, { 128, 53 }));
    t.push_back (seqGen (20167, 20023, 191));
    t.push_back (at (20168, 20002, floatClass, 85, 23, { 148, 53, 110, 93 }));
    t.push_back (at (20162, 20002, positionClass, 85, 146, { 53 }));
    t.push_back (at (20166, 20002, linkClass, 62, 141, { 110 }));

    // Gate.
    addCommon (t, { 20022, 20170, 59, 20174, 62, 20172, 60, 20173, 61, 20171, 63 });
    t.push_back (at (20177, 20022, buttonClass, 26, 232, { 64 }));
    t.push_back (at (20178, 20022, knobClass, 123, 214, { 65 }));
    t.push_back (at (20180, 20036, knobClass, 15, 21, { 66 }));
    t.push_back (at (20181, 20036, knobClass, 123, 21, { 67 }));
    t.push_back (at (20183, 20037, knobClass, 15, 21, { 68 }));
    t.push_back (at (20184, 20037, knobClass, 123, 21, { 69 }));
    t.push_back (at (20190, 20002, boolClass, 85, 125, { 149, 61, 93 }));
    t.push_back (at (20175, 20002, positionClass, 85, 146, { 61 }));
    t.push_back (at (20188, 20002, linkClass, 62, 278, { 112 }));
    t.push_back (at (20189, 20002, linkClass, 62, 278, { 113 }));
    t.push_back (at (20193, 20002, startClass, 85, 110, { 129, 61 }));
    t.push_back (seqGen (20179, 20022, 191));
    t.push_back (seqGen (20182, 20022, 298));
    t.push_back (seqGen (20185, 20022, 298));
    t.push_back (at (20191, 20002, floatClass, 85, 160, { 150, 61, 112, 93 }));
    t.push_back (at (20192, 20002, floatClass, 85, 160, { 151, 61, 113, 93 }));
    t.push_back (at (20176, 20002, positionClass, 85, 283, { 61 }));
    // The two gate row selectors share parameter 111 and sit 13 px apart.
    t.push_back (sized (20186, 20002, selectorClass, 18, 251, 62, 13, { 111 }));
    t.push_back (sized (20187, 20002, selectorClass, 18, 264, 62, 13, { 111 }));

    // Pan.
    t.push_back (sized (20194, 20002, rowLabelClass, 55, 128, -1, -1));
    addCommon (t, { 20025, 20195, 70, 20199, 73, 20197, 71, 20198, 72, 20196, 74 });
    t.push_back (at (20204, 20025, knobClass, 15, 214, { 75 }));
    t.push_back (at (20202, 20025, knobClass, 69, 214, { 76 }));
    t.push_back (at (20205, 20025, knobClass, 123, 214, { 77 }));
    t.push_back (at (20207, 20002, startClass, 85, 8, { 130, 72 }));
    t.push_back (seqGen (20206, 20025, 191));
    t.push_back (at (20203, 20002, floatClass, 85, 23, { 152, 72, 114, 93 }));
    t.push_back (at (20200, 20002, positionClass, 85, 146, { 72 }));
    t.push_back (at (20201, 20002, linkClass, 62, 141, { 114 }));

    // Delay: its sync switch after the volume knob.
    t.push_back (sized (20208, 20002, rowLabelClass, 49, 128, -1, -1));
    // Delay: panel 20024, with its own switch 20247 at 26,125 created before the knobs, while
    // 20231 at 81,125 comes after the volume knob.
    addCommon (t, { 20024, 20209, 78, 20213, 81, 20211, 79, 20212, 80, 20210, 83 },
               { at (20247, 20024, buttonClass, 26, 125, { 123 }) });
    t.push_back (at (20231, 20024, buttonClass, 81, 125, { 82 }));
    t.push_back (at (20214, 20024, knobClass, 15, 214, { 84 }));
    t.push_back (at (20215, 20024, knobClass, 69, 214, { 85 }));
    t.push_back (at (20216, 20024, knobClass, 123, 214, { 86 }));
    // Each delay row panel, 20038 and 20039, holds three knobs at x 15, 69 and 123.
    t.push_back (at (20218, 20038, knobClass, 15, 21, { 87 }));
    t.push_back (at (20219, 20038, knobClass, 69, 21, { 88 }));
    t.push_back (at (20220, 20038, knobClass, 123, 21, { 89 }));
    t.push_back (at (20222, 20039, knobClass, 15, 21, { 90 }));
    t.push_back (at (20223, 20039, knobClass, 69, 21, { 91 }));
    t.push_back (at (20224, 20039, knobClass, 123, 21, { 92 }));
    t.push_back (at (20232, 20002, floatClass, 85, 23, { 153, 80, 116, 93 }));
    t.push_back (at (20226, 20002, positionClass, 85, 146, { 80 }));
    t.push_back (at (20228, 20002, linkClass, 62, 141, { 116 }));
    t.push_back (at (20233, 20002, floatClass, 85, 160, { 154, 80, 117, 93 }));
    t.push_back (at (20234, 20002, floatClass, 85, 160, { 155, 80, 118, 93 }));
    t.push_back (at (20227, 20002, positionClass, 85, 283, { 80 }));
    t.push_back (at (20229, 20002, linkClass, 62, 278, { 117 }));
    t.push_back (at (20230, 20002, linkClass, 62, 278, { 118 }));
    t.push_back (at (20237, 20002, startClass, 85, 8, { 131, 80 }));
    t.push_back (seqGen (20217, 20024, 191));
    t.push_back (seqGen (20221, 20024, 298));
    t.push_back (seqGen (20225, 20024, 298));
    t.push_back (sized (20235, 20002, selectorClass, 18, 251, 62, 13, { 115 }));
    t.push_back (sized (20236, 20002, selectorClass, 18, 264, 62, 13, { 115 }));

    // Master: no volume knob; its seqgen button in the main panel.
    addCommon (t, { 20026, 20239, 119, 20242, 122, 20240, 120, 20241, 121, 0, 0 });
    t.push_back (at (20243, 20002, startClass, 85, 8, { 132, 121 }));
    t.push_back (sized (20246, 1027, commandClass, 170, 26, 20, 18));
    t.push_back (at (20245, 20002, metaClass, 85, 26, { 156, 121 }));
    t.push_back (at (20244, 20002, positionClass, 85, 120, { 121 }));
    return t;
}

// Returns an empty list for widgets that do not implement UsesParameters, otherwise the primary id
// followed by the secondary ids: the same shape as Expected::parameters.
std::vector<int> parametersOf (Widget& w)
{
    std::vector<int> ids;
    if (auto* p = dynamic_cast<UsesParameters*> (&w))
    {
        ids.push_back (p->getPrimaryId());
        ids.insert (ids.end(), p->getSecondaryIds().begin(), p->getSecondaryIds().end());
    }
    return ids;
}

// The ids of a parent's children that are in the table, in stacking order.
std::vector<int> childOrder (juce::Component& parent, const std::map<int, int>& known)
{
    // Children that are not Widgets, or whose id is not a key of known (such as captions with
    // automatic ids), are skipped, so only the relative order of the table's ids is compared.
    std::vector<int> ids;
    for (auto* child : parent.getChildren())
        if (auto* w = dynamic_cast<Widget*> (child); w != nullptr && known.count (w->getId()) != 0)
            ids.push_back (w->getId());
    return ids;
}
} // namespace

TEST_F (EffectEditorTest, EveryFixedWidgetHasItsParentClassBoundsAndParameters)
{
    // The editor is not put on the desktop; this test only reads the widget tree.
    auto& e = open (false);
    const auto expected = expectedTree();
    std::map<int, int> parentOf;
    for (const auto& x : expected)
    {
        SCOPED_TRACE (x.id);
        // Checks the table itself: emplace fails on a repeated id, and the order check would then
        // count that id twice.
        EXPECT_TRUE (parentOf.emplace (x.id, x.parent).second) << "twice in the expected table";
        auto* w = e.findWidget (x.id);
        ASSERT_NE (w, nullptr);
        // The direct parent must itself be a Widget with the listed id; a widget wrapped in a
        // plain Component fails here.
        auto* parent = dynamic_cast<Widget*> (w->getParentComponent());
        ASSERT_NE (parent, nullptr);
        EXPECT_EQ (parent->getId(), x.parent);
        // The class is the one registered under the id, whatever stands behind it.
        const std::unique_ptr<Widget> sample (createWidgetOfClass (e.getWidgetClasses(), x.classId));
        ASSERT_NE (sample, nullptr);
        EXPECT_EQ (typeid (*w), typeid (*sample)) << typeid (*w).name();
        // Only rows with a known width compare the full bounds; the row labels' -1 means only x
        // and y are checked.
        if (x.w >= 0)
        {
            EXPECT_EQ (w->getBounds(), juce::Rectangle<int> (x.x, x.y, x.w, x.h));
        }
        else
        {
            EXPECT_EQ (w->getPosition(), juce::Point<int> (x.x, x.y));
        }
        // Widgets that take parameters are bound to the listed ones, primary first.
        if (dynamic_cast<UsesParameters*> (w) != nullptr)
        {
            EXPECT_EQ (parametersOf (*w), x.parameters);
        }
    }
    // No other widget holds a fixed id of the effect interface.
    for (int id = 20001; id <= 20279; ++id)
        if (parentOf.count (id) == 0)
        {
            EXPECT_EQ (e.findWidget (id), nullptr) << id;
        }

    // Creation order is stacking order: the table's order within each parent.
    std::map<int, std::vector<int>> orderByParent;
    // Grouping keeps the table's order within each parent, because each id is pushed in table
    // order.
    for (const auto& x : expected)
        orderByParent[x.parent].push_back (x.id);
    for (const auto& [parentId, ids] : orderByParent)
    {
        SCOPED_TRACE (parentId);
        auto* parent = e.findWidget (parentId);
        ASSERT_NE (parent, nullptr);
        // The actual order comes from the parent's child list, filtered to the table's ids.
        EXPECT_EQ (childOrder (*parent, parentOf), ids);
    }
}

TEST_F (EffectEditorTest, CaptionsSelectorsAndSettingsAreThoseOfTheLayout)
{
    auto& e = open (false);

    // Captions with automatic ids, by parent, in stacking order.
    struct Caption
    {
        int x, y;
        juce::String text;
    };
    // Lists every MetroTextLabel child with an id above 30000 as "x,y text", in child order; the
    // fixed-id row labels fall below that and are checked separately.
    const auto captionsOf = [&] (int parentId) {
        std::vector<juce::String> texts;
        for (auto* child : e.findWidget (parentId)->getChildren())
            if (auto* label = dynamic_cast<MetroTextLabel*> (child); label != nullptr && label->getId() > 30000)
                texts.push_back (juce::String (label->getX()) + "," + juce::String (label->getY()) + " "
                                 + label->getText());
        return texts;
    };
    using Texts = std::vector<juce::String>;
    // The two captions every block panel starts with; with() appends the block's own captions
    // after them.
    const Texts common { "32,22 on", "21,65 rand dir" };
    const auto with = [] (Texts a, const Texts& b) {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    };
    EXPECT_EQ (captionsOf (20004),
               (Texts { "323,5 initialise", "381,5 copy", "328,55 paste", "380,42 paste", "381,55 to all" }));
    EXPECT_EQ (captionsOf (20019), with (common, { "28,106 fade", "32,215 on" }));
    EXPECT_EQ (captionsOf (20024), with (common, { "29,106 thru", "83,106 sync" }));
    EXPECT_EQ (captionsOf (20022), with (common, { "32,215 on" }));
    // The other block panels have only the common captions.
    for (const int id : { 20020, 20021, 20023, 20025, 20026 })
        EXPECT_EQ (captionsOf (id), common) << id;
    // Looper rows 3 and 6 (panels 20027 + 3 and 20027 + 6) are the ones with a switch and carry an
    // "on" caption at 32,21.
    for (const int id : { 20030, 20033 })
        EXPECT_EQ (captionsOf (id), Texts { "32,21 on" }) << id;

    struct RowCaption
    {
        int id;
        const char* text;
    };
    // The second filter's labels are 20139 and 20140, 23 above the first filter's 20116 and 20117.
    for (const auto& c : { RowCaption { 20057, "Trigger" }, RowCaption { 20116, "Cutoff" },
                           RowCaption { 20117, "Resonance" }, RowCaption { 20139, "Cutoff" },
                           RowCaption { 20140, "Resonance" }, RowCaption { 20160, "Drive" }, RowCaption { 20161, "Bits" },
                           RowCaption { 20194, "Pan" }, RowCaption { 20208, "Send" } })
        EXPECT_EQ (widgetAs<MetroTextLabel> (c.id).getText(), c.text) << c.id;

    // The block selector: eight buttons with automatic ids on SelectedEffect.
    std::vector<juce::Rectangle<int>> selector;
    // The block selector's buttons have automatic ids, so they are found by type and primary
    // parameter 97. Their index must match the order in which they are found, so stacking order is
    // index order, and the last step of 7 gives eight steps.
    for (auto* child : e.findWidget (20002)->getChildren())
        if (auto* b = dynamic_cast<KivRadioButton*> (child); b != nullptr && b->getPrimaryId() == 97)
        {
            EXPECT_GT (b->getId(), 30000);
            EXPECT_EQ (b->getIndex(), (int) selector.size());
            EXPECT_EQ (b->getLastStep(), 7);
            selector.push_back (b->getBounds());
        }
    ASSERT_EQ (selector.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (selector[(size_t) i], juce::Rectangle<int> (7, 14 + 13 * i, 62, 13));

    // Radio buttons' steps.
    struct Radio
    {
        int id, index, last;
    };
    // The switch pairs on two-step parameters take last step 1; the looper selectors take 8 and
    // the keys 11.
    std::vector<Radio> radios { { 20251, 0, 1 }, { 20252, 1, 1 }, { 20186, 0, 1 },
                                { 20187, 1, 1 }, { 20235, 0, 1 }, { 20236, 1, 1 } };
    for (int k = 0; k < 9; ++k)
        radios.push_back ({ 20081 + k, k, 8 });
    for (int k = 0; k < 12; ++k)
        radios.push_back ({ 20005 + k, k, 11 });
    for (const auto& r : radios)
    {
        auto& b = widgetAs<KivRadioButton> (r.id);
        EXPECT_EQ (b.getIndex(), r.index) << r.id;
        EXPECT_EQ (b.getLastStep(), r.last) << r.id;
    }
    // Pattern key k: off 77 + 3k, on 76 + 3k, pressed 78 + 3k.
    for (int k = 0; k < 12; ++k)
    {
        auto& key = widgetAs<KivRadioButton> (20005 + k);
        // For k = 2 an unselected key shows image 83 and a selected one 82; the pressed image is
        // not checked.
        EXPECT_EQ (key.currentImageId(), key.isSelected() ? 76 + 3 * k : 77 + 3 * k) << k;
    }

    // Partset buttons send their partset block (Pan 4, Gate 5).
    struct Partset
    {
        int open, block;
    };
    // The block numbers follow the table's visiting order, so 20274 carries block 4 and 20272
    // block 5; each save button at open + 1 carries the same block.
    for (const auto& p : { Partset { 20264, 0 }, Partset { 20266, 1 }, Partset { 20268, 2 }, Partset { 20270, 3 },
                           Partset { 20274, 4 }, Partset { 20272, 5 }, Partset { 20276, 6 }, Partset { 20278, 7 } })
    {
        EXPECT_EQ (widgetAs<PartsetOpen> (p.open).getBlock(), p.block) << p.open;
        EXPECT_EQ (widgetAs<PartsetSave> (p.open + 1).getBlock(), p.block) << p.open;
    }

    // Knobs: captions, snap points, step counts.
    struct Knob
    {
        int id;
        const char* caption;
        float snap;
        int steps;
    };
    // A snap of -1 means no snap values are expected, and 0 steps skips the step-count check.
    std::vector<Knob> knobs { { 20001, "crossfade", 0.5f, 0 }, { 20248, "volume", 0.795399f, 0 } };
    for (const int volume : { 20041, 20109, 20132, 20155, 20171, 20196, 20210 })
        knobs.push_back ({ volume, "volume", 0.921052f, 0 });
    // Eight division and steps knobs, including Master's 20240 and 20241, but only seven volume
    // knobs, since Master has none.
    for (const int division : { 20042, 20110, 20133, 20156, 20172, 20197, 20211, 20240 })
        knobs.push_back ({ division, "division", -1.0f, 18 });
    for (const int steps : { 20043, 20111, 20134, 20157, 20173, 20198, 20212, 20241 })
        knobs.push_back ({ steps, "steps", -1.0f, 32 });
    for (const int rand : { 20061, 20063, 20069, 20079, 20125, 20128, 20148, 20151, 20165, 20178, 20205, 20216, 20220 })
        knobs.push_back ({ rand, "rand", -1.0f, 0 });
    for (const int scale : { 20048, 20056, 20124, 20127, 20163, 20180, 20204, 20214, 20222 })
        knobs.push_back ({ scale, "scale", -1.0f, 0 });
    for (const int smooth : { 20118, 20119, 20141, 20164, 20202, 20215, 20219, 20223 })
        knobs.push_back ({ smooth, "smooth", -1.0f, 0 });
    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.id);
        auto& knob = widgetAs<KivRotary> (k.id);
        EXPECT_EQ (knob.getLabel(), k.caption);
        if (k.snap >= 0.0f)
        {
            EXPECT_EQ (knob.getSnapMode(), KivRotary::snapWithinTolerance);
            // The vector comparison is exact, so the snap value must equal the editor's float bit
            // for bit.
            EXPECT_EQ (knob.getSnapValues(), std::vector<float> { k.snap });
        }
        else
        {
            EXPECT_TRUE (knob.getSnapValues().empty());
        }
        if (k.steps != 0)
        {
            EXPECT_EQ (knob.getNumSteps(), k.steps);
        }
    }
    // The box captions of the looper, the two filters and distortion.
    for (const auto& [id, caption] : { std::pair { 20046, "mode" }, std::pair { 20113, "type" },
                                       std::pair { 20136, "type" }, std::pair { 20159, "mode" } })
        EXPECT_EQ (widgetAs<MetroBox> (id).getLabel(), caption) << id;
}
