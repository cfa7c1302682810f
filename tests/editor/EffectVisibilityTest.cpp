// Which layer of each stack the effect editor shows, for every block, row,
// mode and top-panel state: right after construction and one tick after a
// change, against the test's own copy of the rules.

#include "EffectEditorFixture.h"

#include <functional>
#include <map>

namespace
{
using testsupport::EffectEditorTest;

enum : int
{
    // The same parameter ids the layout table binds: 94 on the top-panel radio pair, 97 on the
    // block selector, 98, 111 and 115 on the looper, gate and delay row selectors, and 124 on the
    // distortion box.
    TopPanelView = 94,
    SelectedEffect = 97,
    LoopVisParam = 98,
    GateVisParam = 111,
    DlyVisParam = 115,
    DstrtMode = 124
};

struct ViewState
{
    // Each field is a step index, not a normalised value; every field starts at step 0.
    int selected = 0, loopRow = 0, gateRow = 0, delayRow = 0, topPanel = 0, distortionMode = 0;
};

using Rule = std::function<bool (const ViewState&)>;

// The rules: each widget with the condition under which it is shown.
std::map<int, Rule> expectedRules()
{
    std::map<int, Rule> rules;
    // Each id may be governed by only one rule; emplace fails on a second rule for the same id,
    // and the test reports that id.
    const auto add = [&rules] (std::initializer_list<int> ids, Rule rule) {
        for (const int id : ids)
            EXPECT_TRUE (rules.emplace (id, rule).second) << id;
    };
    const auto selected = [] (int block) { return [block] (const ViewState& s) { return s.selected == block; }; };
    // A looper-row rule holds only while the looper, block 1, is selected and the row is one of
    // those given.
    const auto looperRow = [] (std::initializer_list<int> rows) {
        std::vector<int> r (rows);
        return [r] (const ViewState& s) {
            return s.selected == 1 && std::find (r.begin(), r.end(), s.loopRow) != r.end();
        };
    };
    add ({ 20057 }, [] (const ViewState& s) { return s.selected == 5 || s.selected == 1; });
    // Top-panel step 0 shows the routing widget 20003 and the partset pair 20278/20279; any other
    // step shows the key panel 20004 instead.
    add ({ 20003, 20278, 20279 }, [] (const ViewState& s) { return s.topPanel == 0; });
    add ({ 20004 }, [] (const ViewState& s) { return s.topPanel != 0; });
    // Per looper row: its seqgen button, row panel, sequence editor and link; rows 3 and 6 have no
    // link.
    add ({ 20064, 20027, 20091, 20100 }, looperRow ({ 0 }));
    add ({ 20066, 20028, 20092, 20101 }, looperRow ({ 1 }));
    add ({ 20068, 20029, 20093, 20102 }, looperRow ({ 2 }));
    add ({ 20070, 20030, 20094 }, looperRow ({ 3 }));
    add ({ 20072, 20031, 20095, 20103 }, looperRow ({ 4 }));
    add ({ 20074, 20032, 20096, 20104 }, looperRow ({ 5 }));
    add ({ 20076, 20033, 20097 }, looperRow ({ 6 }));
    add ({ 20078, 20034, 20098, 20105 }, looperRow ({ 7 }));
    add ({ 20080, 20035, 20099, 20106 }, looperRow ({ 8 }));
    add ({ 20182, 20191, 20036, 20188 }, [] (const ViewState& s) { return s.selected == 5 && s.gateRow == 0; });
    add ({ 20185, 20192, 20037, 20189 }, [] (const ViewState& s) { return s.selected == 5 && s.gateRow == 1; });
    add ({ 20221, 20233, 20229, 20038 }, [] (const ViewState& s) { return s.selected == 7 && s.delayRow == 0; });
    add ({ 20225, 20234, 20230, 20039 }, [] (const ViewState& s) { return s.selected == 7 && s.delayRow == 1; });
    add ({ 20246, 20243, 20245, 20244, 20026 }, selected (0));
    add ({ 20264, 20265, 20107, 20019, 20090, 20058, 20082, 20081, 20083, 20084, 20085, 20086, 20087, 20088, 20089 },
         selected (1));
    add ({ 20266, 20267, 20130, 20122, 20123, 20120, 20121, 20114, 20115, 20020, 20116, 20117 }, selected (2));
    add ({ 20268, 20269, 20153, 20145, 20146, 20143, 20144, 20137, 20138, 20021, 20139, 20140 }, selected (3));
    add ({ 20270, 20271, 20169, 20168, 20162, 20166, 20023 }, selected (4));
    add ({ 20274, 20275, 20207, 20203, 20200, 20201, 20025, 20194 }, selected (6));
    add ({ 20272, 20273, 20193, 20190, 20175, 20176, 20186, 20187, 20022 }, selected (5));
    add ({ 20276, 20277, 20237, 20208, 20232, 20226, 20227, 20235, 20236, 20228, 20024 }, selected (7));
    // The two looper position widgets: 20059 for the bool rows 3 and 6, and 20060 for rows 0, 7
    // and 8.
    add ({ 20059 }, looperRow ({ 3, 6 }));
    add ({ 20060 }, looperRow ({ 0, 7, 8 }));
    add ({ 20160 }, [] (const ViewState& s) { return s.selected == 4 && s.distortionMode == 0; });
    add ({ 20161 }, [] (const ViewState& s) { return s.selected == 4 && s.distortionMode == 1; });
    return rules;
}

class EffectVisibilityTest : public EffectEditorTest
{
protected:
    void setHostStep (int id, int step)
    {
        // Maps a step to step / (n - 1): step 4 of 9 gives 0.5. No editor tick follows, unlike the
        // fixture's setStep.
        const int n = getter().getParameterNumSteps (id);
        core->setParameterNotifyingHost (id, (float) step / (float) (n - 1));
    }

    void setState (const ViewState& s)
    {
        // This only sets the core's values; an editor opened afterwards reads them at
        // construction, while an open one needs a tick.
        setHostStep (SelectedEffect, s.selected);
        setHostStep (LoopVisParam, s.loopRow);
        setHostStep (GateVisParam, s.gateRow);
        setHostStep (DlyVisParam, s.delayRow);
        setHostStep (TopPanelView, s.topPanel);
        setHostStep (DstrtMode, s.distortionMode);
    }

    // Every governed widget's own visibility against the rules.
    void expectLayers (const ViewState& s)
    {
        SCOPED_TRACE (juce::String::formatted ("block %d, looper row %d, gate row %d, delay row %d, top %d, mode %d",
                                               s.selected, s.loopRow, s.gateRow, s.delayRow, s.topPanel,
                                               s.distortionMode)
                          .toStdString());
        // isVisible is the widget's own flag, not isShowing, so a hidden parent does not affect
        // the result for its children.
        for (const auto& [id, rule] : rules)
            EXPECT_EQ (widget (id).isVisible(), rule (s)) << id;
    }

    const std::map<int, Rule> rules = expectedRules();
};
} // namespace

TEST_F (EffectVisibilityTest, TheRulesGovernTheirWidgetsOnceEach)
{
    auto& e = open (false);
    std::map<int, int> count;
    // Counts only entries driven by SelectedEffect or TopPanelView; each governed widget must
    // appear exactly once there, and the set must equal the rules' ids.
    for (const auto& entry : e.getVisibilityController().getEntries())
        if (entry.parameterId == SelectedEffect || entry.parameterId == TopPanelView)
            ++count[entry.widgetId];
    EXPECT_EQ (count.size(), rules.size());
    EXPECT_EQ (rules.size(), 138u);
    for (const auto& [id, n] : count)
    {
        EXPECT_EQ (n, 1) << id;
        EXPECT_EQ (rules.count (id), 1u) << id;
    }
}

TEST_F (EffectVisibilityTest, ConstructionShowsTheFinalLayersAtOnce)
{
    // Several starting states, each in a new editor, checked before any tick.
    for (int k = 0; k < 8; ++k)
    {
        // For example k = 3 gives block 3, looper row 6, gate row 1, delay row 1, top panel 0 and
        // mode 0.
        const ViewState s { k, (k * 5) % 9, k % 2, (k / 2) % 2, (k / 4) % 2, (k + 1) % 2 };
        setState (s);
        // The editor is opened after the values are set and checked with no tick, so construction
        // alone must produce the layers.
        open (false);
        expectLayers (s);
        closeEditor();
    }
}

TEST_F (EffectVisibilityTest, EachChangeShowsItsLayerOneTickLater)
{
    auto& e = open (false);
    ViewState s;
    setState (s);
    // One tick so the opened editor picks up the state set after it.
    e.timerCallback();
    expectLayers (s);
    struct Axis
    {
        int id, steps;
        int ViewState::*member;
    };
    const Axis axes[] = { { LoopVisParam, 9, &ViewState::loopRow },   { GateVisParam, 2, &ViewState::gateRow },
                          { DlyVisParam, 2, &ViewState::delayRow },   { TopPanelView, 2, &ViewState::topPanel },
                          { DstrtMode, 2, &ViewState::distortionMode } };
    for (int block = 0; block < 8; ++block)
    {
        s.selected = block;
        setStep (SelectedEffect, block);
        expectLayers (s);
        for (const auto& axis : axes)
            for (int i = 1; i <= axis.steps; ++i)
            {
                // Every step, and back to the first.
                s.*axis.member = i % axis.steps;
                setStep (axis.id, s.*axis.member);
                expectLayers (s);
            }
    }
}

TEST_F (EffectVisibilityTest, ALooperRowChosenWhileAnotherBlockIsSelectedShowsWithTheLooper)
{
    open (false);
    // The row is chosen while block 2 is selected, so it must stay hidden until the looper is
    // selected.
    setStep (SelectedEffect, 2);
    setStep (LoopVisParam, 5);
    EXPECT_FALSE (widget (20032).isVisible());
    EXPECT_FALSE (widget (20096).isVisible());
    setStep (SelectedEffect, 1);
    for (const int id : { 20032, 20096, 20104, 20074, 20019 })
        EXPECT_TRUE (widget (id).isVisible()) << id;
    // Row 0's panel and editors, and both position widgets, must stay hidden for row 5.
    for (const int id : { 20027, 20091, 20092, 20060, 20059 })
        EXPECT_FALSE (widget (id).isVisible()) << id;
}

TEST_F (EffectVisibilityTest, AStepValueOfOneIsTheLastStep)
{
    auto& e = open (false);
    struct Case
    {
        int id;
        float value;
        int step;
    };
    // Nine steps: 1.0 gives 8, never 9; a product just below a step stays below.
    for (const auto& c : { Case { LoopVisParam, 0.0f, 0 }, Case { LoopVisParam, 1.0f, 8 },
                           Case { LoopVisParam, 0.999f, 8 }, Case { LoopVisParam, 0.1111f, 0 }, Case { SelectedEffect, 1.0f, 7 },
                           Case { SelectedEffect, 0.5f, 4 }, Case { TopPanelView, 1.0f, 1 },
                           Case { TopPanelView, 0.49f, 0 } })
        EXPECT_EQ (e.valueToStep (c.id, c.value), c.step) << c.id << " " << c.value;

    // The view state follows the host's value.
    core->setParameterNotifyingHost (SelectedEffect, 1.0f);
    // A value of 1.0 is the last of eight steps, block 7, so after one tick the delay panel 20024
    // is visible.
    e.timerCallback();
    EXPECT_TRUE (e.isDelaySelected (0));
    EXPECT_TRUE (widget (20024).isVisible());
}
