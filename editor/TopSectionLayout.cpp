// The main panel and the top section: sequencer screen, value indicators,
// partset buttons, output knobs, block selector with its lamps, the switch
// between routing canvas and pattern panel, and the pattern panel.

#include "editor/EffectLayout.h"
#include "processor/ParameterTable.h"
#include "processor/PluginProcess.h"

namespace effectlayout
{
namespace
{
using namespace parameterid;

// Default of the output volume on its logarithmic scale (0 dB).
constexpr float outputVolumeDefault = 0.795399f;

Table build()
{
    Table t {
        panel (mainPanel, frameRoot, 5, 30, 795, 530, 1),
        panel (sequencerScreen, mainPanel, 210, 183, 550, 300, 2),
    };
    auto canvas = WidgetRow {};
    canvas.id = routingCanvas;
    canvas.parent = mainPanel;
    canvas.classId = effectclass::routingCanvas;
    canvas.bounds = { 210, 46, 0, 0 };
    canvas.parameters = { Routing, SelectedEffect, LoopOn, Fltr1On, Fltr2On, GateOn, PanOn, DstrtOn, DlyOn };
    t.push_back (canvas);
    t.push_back (screenWidget (upperIndicator, effectclass::valueIndicator, {}, 3, 144, true));
    t.push_back (screenWidget (lowerIndicator, effectclass::valueIndicator, {}, 3, 281, true));

    // One pair per partset block (the partset manager's order: Pan 4, Gate 5);
    // all effect blocks' pairs share one place, the routing's lies further right.
    struct PartsetPair
    {
        int block, openId, saveId, openX, saveX;
    };
    for (const auto& p : { PartsetPair { 0, 20264, 20265, 147, 170 }, PartsetPair { 1, 20266, 20267, 147, 170 },
                           PartsetPair { 2, 20268, 20269, 147, 170 }, PartsetPair { 3, 20270, 20271, 147, 170 },
                           PartsetPair { 4, 20274, 20275, 147, 170 }, PartsetPair { 5, 20272, 20273, 147, 170 },
                           PartsetPair { 6, 20276, 20277, 147, 170 }, PartsetPair { 7, 20278, 20279, 577, 600 } })
    {
        t.push_back (partsetOpen (p.openId, p.block, p.openX));
        t.push_back (partsetSave (p.saveId, p.block, p.saveX));
    }

    t.push_back (knob (20001, mainPanel, OutputCrossfade, 650, 49, "crossfade", 0.5f));
    t.push_back (knob (20248, mainPanel, OutputVolume, 705, 49, "volume", outputVolumeDefault));

    // Block selector (0 Master at the top) with a play lamp beside each effect block.
    for (int i = 0; i < 8; ++i)
    {
        t.push_back (radio (automaticId, sequencerScreen, effectclass::sequencerRadioButton, SelectedEffect,
                            { 7, 14 + 13 * i, 62, 13 }, i, 7));
        if (i >= 1)
            t.push_back (screenWidget (20256 + i, effectclass::playState, {}, 72, 16 + 13 * i, true));
    }

    t.push_back (radio (20251, mainPanel, radioButtonClass, TopPanelView, { 220, 29, 0, 0 }, 0, 1));
    t.push_back (radio (20252, mainPanel, radioButtonClass, TopPanelView, { 321, 29, 0, 0 }, 1, 1));

    t.push_back (panel (patternPanel, mainPanel, 210, 45, 420, 127, 54));
    t.push_back (label (patternPanel, 323, 5, "initialise"));
    t.push_back (label (patternPanel, 381, 5, "copy"));
    t.push_back (label (patternPanel, 328, 55, "paste"));
    t.push_back (label (patternPanel, 380, 42, "paste"));
    t.push_back (label (patternPanel, 381, 55, "to all"));

    // One octave of keys: the sharps 33 pixels above the naturals.
    const int keyX[12] = { 20, 40, 60, 80, 100, 140, 160, 180, 200, 220, 240, 260 };
    const int keyY[12] = { 60, 27, 60, 27, 60, 60, 27, 60, 27, 60, 27, 60 };
    for (int k = 0; k < 12; ++k)
        t.push_back (patternButton (20005 + k, k, keyX[k], keyY[k], 77 + 3 * k, 76 + 3 * k, 78 + 3 * k));

    t.push_back (patternCommand (processcommand::initPattern, 329, 22));
    t.push_back (patternCommand (processcommand::copyPattern, 380, 22));
    t.push_back (patternCommand (processcommand::pastePattern, 329, 75));
    t.push_back (patternCommand (processcommand::pasteAllPatterns, 380, 75));
    return t;
}
} // namespace

const Table& topSection()
{
    static const Table table = build();
    return table;
}
} // namespace effectlayout
