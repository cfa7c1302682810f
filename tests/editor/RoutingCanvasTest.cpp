/*
 * Drives the effect editor's routing canvas with real mouse events and checks what it writes to
 * the core's stored routing and undo history. Tests build a RoutingState from block placements and
 * flows with makeRouting and load it as a program load would with setRouting. They then press,
 * drag or right-click at the port and tile coordinates listed below. They compare the stored
 * flows, positions, the SelectedEffect value and the undo count before and after. HeldMouse sends
 * raw peer events for held presses and the right button. A replaced menu runner logs each popup's
 * items and returns a chosen item.
 */
#include "editor/RoutingCanvas.h"

#include "EffectEditorFixture.h"
#include "core/model/UndoHistory.h"
#include "core/services/DirtyState.h"
#include "editor/EffectLayout.h"
#include "processor/ParameterTable.h"
#include "processor/PluginProcess.h"
#include "processor/RoutingState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using Flow = RoutingState::Flow;
using Point = juce::Point<int>;
using testsupport::GuiDriver;
using testsupport::runFor;
using testsupport::runUntil;

// Block positions on the canvas, and their ports:
//   Looper   (100, 10): out (160, 25), in (104, 25)
//   Filter 1 (100, 60): out (160, 75), in (104, 75)
//   Filter 2 (200, 10): out (260, 25), in (204, 25)
//   Dstrt    (200, 60): out (260, 75), in (204, 75)
//   Gate     (300, 10): out (360, 25), in (304, 25)
//   Pan      (300, 60): out (360, 75), in (304, 75)
//   Delay    ( 30, 90): out ( 90, 105), in ( 34, 105)
// Input out (14, 19); output bus 0 (407, 19), bus 1 (407, 42).
struct Placement
{
    // block is the index 0 to 6 given to setPosition; x and y are the tile's top-left corner.
    int block, x, y;
};
// All seven blocks on the canvas, at the positions in the table above.
const std::vector<Placement> everyBlock = { { 0, 100, 10 }, { 1, 100, 60 }, { 2, 200, 10 }, { 3, 200, 60 },
                                            { 4, 300, 10 }, { 5, 300, 60 }, { 6, 30, 90 } };

RoutingState makeRouting (const std::vector<Placement>& placed, const std::vector<Flow>& flows)
{
    // Starts from the default, which keeps every block off the canvas, so a block left out of
    // placed stays hidden.
    auto state = RoutingState::createDefault();
    for (const auto& p : placed)
        state.setPosition (p.block, { p.x, p.y });
    // Sizing first lets setFlow fill indices 0 to n - 1 in the given order, which flowsOf reads
    // back in the same order.
    state.setNumFlows ((int) flows.size());
    for (size_t i = 0; i < flows.size(); ++i)
        state.setFlow ((int) i, flows[i]);
    return state;
}

std::vector<Flow> flowsOf (const RoutingState& state)
{
    std::vector<Flow> result;
    for (int i = 0; i < state.getNumFlows(); ++i)
        result.push_back (state.getFlow (i));
    return result;
}

// Takes placed by value and returns the copy without that block, e.g. without (everyBlock, 4)
// leaves the Gate unplaced and hidden.
std::vector<Placement> without (std::vector<Placement> placed, int block)
{
    placed.erase (std::remove_if (placed.begin(), placed.end(), [block] (const Placement& p) { return p.block == block; }),
                  placed.end());
    return placed;
}

// What the GuiDriver has no call for: a press held across steps (so that a
// test can act in mid-drag) and the right button alone. Its clock runs far
// ahead of the driver's, so that the two never make a multiple click.
class HeldMouse
{
public:
    explicit HeldMouse (juce::Component& c) : target (c) {}

    // The buttonless event first brings the pointer to p, so the press that follows lands where
    // the pointer already is.
    void press (Point p, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        send (p, {});
        send (p, buttons);
    }
    // Moves with the left button held from the last point to p in a few steps.
    void dragTo (Point p)
    {
        // Moves a quarter of the way per step with integer division, e.g. from (160, 25) to (280,
        // 50) the first step is (190, 31) and the fourth is exactly p.
        const auto from = last;
        for (int i = 1; i <= 4; ++i)
            send (from + (p - from) * i / 4, juce::ModifierKeys::leftButtonModifier);
    }
    // A release is an event at p with no button held.
    void release (Point p) { send (p, {}); }
    void rightClick (Point p)
    {
        press (p, juce::ModifierKeys::rightButtonModifier);
        release (p);
    }

private:
    // Records p as the start of the next dragTo and sets the global current modifiers, which stay
    // set until the next event or an explicit reset.
    void send (Point p, juce::ModifierKeys buttons)
    {
        last = p;
        juce::ModifierKeys::currentModifiers = buttons;
        auto& peer = testsupport::GuiDriver::peerOf (target);
        // p is in the canvas' coordinates and is converted into those of the peer's component
        // before it is sent.
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                               peer.getComponent().getLocalPoint (&target, p).toFloat(), buttons,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time += 1000);
    }

    // Must outlive the HeldMouse; mouse() hands out copies that all refer to the fixture's canvas.
    juce::Component& target;
    Point last;
    // Shared by all instances and advanced by 1000 ms per event, so consecutive events from any
    // HeldMouse lie a second apart.
    static inline juce::int64 time = juce::Time::currentTimeMillis() + 1000000000;
};

// The effect editor over a real core, in a window on the display, and its canvas.
class RoutingCanvasTest : public testsupport::EffectEditorTest
{
protected:
    RoutingCanvasTest()
    {
        // The canvas is looked up once and kept for the whole test; runFor lets the new window lay
        // out and paint.
        open();
        canvas = &widgetAs<RoutingCanvas> (effectlayout::routingCanvas);
        runFor (50);
    }

    ~RoutingCanvasTest() override
    {
        // A menu that a test left open is dismissed before the editor goes.
        juce::PopupMenu::dismissAllActiveMenus();
        runFor (20);
    }

    void drag (Point from, Point to) { GuiDriver::drag (*canvas, from, to); }
    HeldMouse mouse() { return HeldMouse (*canvas); }

    const RoutingState& stored() const
    {
        // The routing as the core holds it; the dynamic_cast on a reference throws if the Routing
        // value has another type.
        return dynamic_cast<const RoutingState&> (core->getInternalValue (parameterid::Routing));
    }

    // Sets the routing as a program load does and waits until the canvas has it.
    void setRouting (const RoutingState& state)
    {
        core->setInternalParameterValue (parameterid::Routing, state);
        // One editor tick delivers the change, and runUntil then waits until the canvas holds an
        // equal routing.
        effectEditor().timerCallback();
        ASSERT_TRUE (runUntil ([&] { return canvas->getRouting() != nullptr && canvas->getRouting()->isEqual (state); }));
    }

    // A host's change, then one editor tick.
    void setParameter (int id, float value)
    {
        core->setParameterNotifyingHost (id, value);
        effectEditor().timerCallback();
    }

    // The history's position, compared before and after a gesture to count the steps that gesture
    // recorded.
    int numUndoSteps() const { return core->getUndoHistory()->getPosition(); }

    // The tiles where the routing held now puts them, and no flow being drawn.
    ::testing::AssertionResult showsStored() const
    {
        if (canvas->getPendingFlow() != nullptr)
            return ::testing::AssertionFailure() << "a flow is still being drawn";
        for (int k = 0; k < RoutingCanvas::numBlocks; ++k)
        {
            const auto position = stored().getPosition (k);
            const auto* tile = canvas->getBlockComponent (k);
            // A negative x means the block is off the canvas, so its tile must be hidden;
            // otherwise the tile must be visible at exactly the stored corner.
            if (position.x < 0 ? tile->isVisible()
                               : ! tile->isVisible() || tile->getPosition() != Point (position.x, position.y))
                return ::testing::AssertionFailure() << "block " << k << " is shown at " << tile->getPosition().toString()
                                                     << (tile->isVisible() ? "" : " (hidden)");
        }
        return ::testing::AssertionSuccess();
    }

    // Records the menus the canvas shows and chooses an item.
    struct MenuLog
    {
        int calls = 0;
        std::vector<juce::String> texts;
        std::vector<bool> enabled;
    };
    void chooseFromMenu (MenuLog& log, int item)
    {
        // The log is captured by reference and must outlive the runner, and each call replaces the
        // record of the previous menu. The returned item is the choice: 0 means none, as for a
        // dismissed juce::PopupMenu, and item k + 1 is the entry for block k.
        canvas->setMenuRunner ([&log, item] (juce::PopupMenu& menu, Point) {
            ++log.calls;
            log.texts.clear();
            log.enabled.clear();
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            {
                log.texts.push_back (it.getItem().text);
                log.enabled.push_back (it.getItem().isEnabled);
                EXPECT_FALSE (it.getItem().isTicked);
            }
            return item;
        });
    }

    RoutingCanvas* canvas = nullptr;
};

} // namespace

// Lets gtest print flows and positions in failure messages, as source->destination/bus and (x, y).
static std::ostream& operator<< (std::ostream& out, const RoutingState::Flow& f)
{
    return out << f.source << "->" << f.destination << "/" << f.bus;
}

static std::ostream& operator<< (std::ostream& out, const RoutingState::Position& p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}

TEST_F (RoutingCanvasTest, DrawsAFlowOnlyWhereTheRoutingAllowsOne)
{
    // In these flows source 7 is the input and destination 8 the output, as the "input to a block"
    // case shows. Sixteen flows are accepted; fifteen leaves room for one more, and sixteen
    // refuses a seventeenth.
    const std::vector<Flow> sixteen = { { 7, 0, 0 }, { 7, 1, 0 }, { 0, 2, 0 }, { 0, 3, 0 }, { 1, 4, 0 }, { 1, 5, 0 },
                                        { 2, 6, 0 }, { 3, 6, 0 }, { 4, 6, 0 }, { 5, 6, 0 }, { 6, 8, 0 }, { 2, 8, 0 },
                                        { 3, 8, 0 }, { 4, 8, 0 }, { 5, 8, 1 }, { 0, 8, 1 } };
    const std::vector<Flow> fifteen (sixteen.begin(), sixteen.end() - 1);
    const std::vector<Flow> none;

    struct Case
    {
        const char* what;
        Point press, release;
        std::vector<Flow> start;
        std::vector<Flow> added; // empty: refused
    };
    // A release a pixel or two off a port still connects, e.g. (105, 26) for the Looper's input at
    // (104, 25). A press on an input draws the flow backward to the output where it is released.
    const Case cases[] = {
        { "input to a block", { 14, 19 }, { 105, 26 }, { { 7, 8, 0 } }, { { 7, 0, 0 } } },
        { "a block to output bus 1", { 160, 25 }, { 406, 41 }, { { 7, 0, 0 } }, { { 0, 8, 1 } } },
        { "backward from a block's input", { 204, 25 }, { 161, 24 }, { { 7, 0, 0 } }, { { 0, 2, 0 } } },
        { "backward from output bus 1", { 407, 42 }, { 259, 76 }, { { 7, 8, 0 } }, { { 3, 8, 1 } } },
        { "the source itself", { 160, 25 }, { 104, 25 }, { { 7, 0, 0 } }, none },
        { "a node upstream", { 160, 75 }, { 104, 25 }, { { 7, 0, 0 }, { 0, 1, 0 } }, none },
        { "backward to a node downstream", { 104, 25 }, { 260, 25 }, { { 0, 2, 0 } }, none },
        { "a block already fed", { 160, 25 }, { 104, 75 }, { { 0, 1, 0 } }, none },
        { "backward from a block already fed", { 104, 75 }, { 160, 25 }, { { 0, 1, 0 } }, none },
        { "a fifth flow into a block", { 360, 25 }, { 204, 75 }, { { 7, 3, 0 }, { 0, 3, 0 }, { 1, 3, 0 }, { 2, 3, 0 } }, none },
        { "a fifth flow into a block, one on bus 1",
          { 360, 25 },
          { 204, 75 },
          { { 7, 3, 0 }, { 0, 3, 0 }, { 1, 3, 0 }, { 2, 3, 1 } },
          none },
        { "a fifth flow onto a bus", { 360, 25 }, { 407, 19 }, { { 0, 8, 0 }, { 1, 8, 0 }, { 2, 8, 0 }, { 3, 8, 0 } }, none },
        { "the other bus then", { 360, 25 }, { 407, 42 }, { { 0, 8, 0 }, { 1, 8, 0 }, { 2, 8, 0 }, { 3, 8, 0 } }, { { 4, 8, 1 } } },
        { "a sixteenth flow", { 14, 19 }, { 204, 25 }, fifteen, { { 7, 2, 0 } } },
        { "a seventeenth flow", { 14, 19 }, { 204, 25 }, sixteen, none },
        { "a release away from every port", { 14, 19 }, { 250, 110 }, { { 7, 8, 0 } }, none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Flows that survive a change keep their place: start from none.
        setRouting (makeRouting (everyBlock, {}));
        const auto start = makeRouting (everyBlock, c.start);
        setRouting (start);
        // Counted after both loads, so only the drag's own step is compared.
        const int steps = numUndoSteps();

        drag (c.press, c.release);
        EXPECT_EQ (canvas->getPendingFlow(), nullptr);

        auto expected = c.start;
        expected.insert (expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ (flowsOf (stored()), expected);
        EXPECT_EQ ((int) canvas->getFlows().size(), (int) expected.size());
        // A refused drag must leave the routing equal to start and record nothing; an accepted one
        // records exactly one step, which undo takes back.
        if (c.added.empty())
        {
            EXPECT_TRUE (stored().isEqual (start));
            EXPECT_EQ (numUndoSteps(), steps);
            continue;
        }
        EXPECT_EQ (numUndoSteps(), steps + 1);
        core->undo();
        EXPECT_TRUE (stored().isEqual (start));
    }
}

TEST_F (RoutingCanvasTest, ShowMenuPlacesAHiddenBlockAndSelectsIt)
{
    // The tests pair block k with a SelectedEffect value of (k + 1) / 7, so 1 / 7 selects the
    // Looper here and 5 / 7 the Gate below.
    setParameter (parameterid::SelectedEffect, 1.0f / 7.0f);
    // Gate (4) and Delay (6) are left unplaced, so only their menu entries may be enabled.
    const auto start = makeRouting (without (without (everyBlock, 4), 6), { { 7, 8, 0 } });
    setRouting (start);
    const int steps = numUndoSteps();

    MenuLog log;
    // Item 5 is the fifth entry, Show Gate.
    chooseFromMenu (log, 5);
    mouse().rightClick ({ 380, 100 });

    ASSERT_EQ (log.calls, 1);
    EXPECT_EQ (log.texts, (std::vector<juce::String> { "Show Looper", "Show Filter1", "Show Filter2", "Show Distortion",
                                                       "Show Gate", "Show Pan", "Show Delay" }));
    EXPECT_EQ (log.enabled, (std::vector<bool> { false, false, false, false, true, false, true }));

    // Placed at the click, kept inside the canvas.
    EXPECT_EQ (stored().getPosition (4), (RoutingState::Position { 419 - 64 - 1, 124 - 31 - 2 }));
    EXPECT_EQ (flowsOf (stored()), flowsOf (start));
    // Showing the block also selects it, within the same single undo step as the placement.
    EXPECT_FLOAT_EQ (core->getParameterValue (parameterid::SelectedEffect), 5.0f / 7.0f);
    EXPECT_EQ (numUndoSteps(), steps + 1);
    // The selection mark moves to the Gate, also once the selection came back.
    effectEditor().timerCallback();
    auto* gate = canvas->getBlockComponent (4);
    EXPECT_TRUE (gate->isVisible());
    // The click at (380, 100) would carry the 64 by 31 tile past 419 and 124, so it sits at (354,
    // 91), which is (419 - 64 - 1, 124 - 31 - 2).
    EXPECT_EQ (gate->getBounds(), juce::Rectangle<int> (354, 91, 64, 31));
    EXPECT_TRUE (gate->isSelected());
    EXPECT_FALSE (canvas->getBlockComponent (0)->isSelected());

    // One step takes back both the block and the selection.
    core->undo();
    EXPECT_TRUE (stored().isEqual (start));
    EXPECT_FLOAT_EQ (core->getParameterValue (parameterid::SelectedEffect), 1.0f / 7.0f);
    // The tile hides on a later update, hence the wait.
    EXPECT_TRUE (runUntil ([&] { return ! gate->isVisible(); }));
}

TEST_F (RoutingCanvasTest, WithEveryBlockShownTheMenuOffersNothing)
{
    const auto start = makeRouting (everyBlock, { { 7, 8, 0 } });
    setRouting (start);
    const int steps = numUndoSteps();

    MenuLog log;
    // Choosing 0 dismisses the menu; with every block on the canvas every entry is disabled and
    // nothing changes.
    chooseFromMenu (log, 0);
    mouse().rightClick ({ 380, 100 });
    ASSERT_EQ (log.calls, 1);
    EXPECT_EQ (log.enabled, std::vector<bool> (7, false));
    EXPECT_TRUE (stored().isEqual (start));
    EXPECT_EQ (numUndoSteps(), steps);
}

TEST_F (RoutingCanvasTest, ABlockDraggedOutIsTakenOffOnlyWhenUnconnected)
{
    struct Case
    {
        const char* what;
        int block;
        Point grab, drop;
        RoutingState::Position expected;
    };
    // Filter 2 has no flow, the Looper is fed by the input.
    const Case cases[] = {
        { "unconnected, 6 px out", 2, { 230, 20 }, { -6, 50 }, { -100, 0 } },
        { "unconnected, 5 px out", 2, { 230, 20 }, { -5, 50 }, { 1, 40 } },
        { "unconnected, below", 2, { 230, 20 }, { 200, 130 }, { -100, 0 } },
        { "connected, down left", 0, { 120, 20 }, { -50, 200 }, { 1, 124 - 31 - 2 } },
        { "connected, up right", 0, { 120, 20 }, { 500, -20 }, { 419 - 64 - 1, 1 } },
    };
    // The grab point lies 30 px right of and 10 px below Filter 2's corner. With the pointer 6 px
    // past the left edge the unconnected block is taken off (x -100), while at 5 px it is clamped
    // at x 1 and y 50 - 10 = 40. The connected Looper is never taken off, only clamped to the
    // edges.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from the same routing: one flow from the input into the Looper.
        setRouting (makeRouting (everyBlock, { { 7, 0, 0 } }));
        const int steps = numUndoSteps();
        drag (c.grab, c.drop);
        EXPECT_EQ (stored().getPosition (c.block), c.expected);
        EXPECT_EQ (numUndoSteps(), steps + 1);
        EXPECT_EQ (canvas->getBlockComponent (c.block)->isVisible(), c.expected.x >= 0);
        // The flow follows its block.
        const auto& flow = canvas->getFlows().front();
        // That flow's end must sit on the Looper's input port wherever the tile went.
        EXPECT_EQ (flow.component->getEnd(), canvas->inputPort (0, 0));
    }
}

TEST_F (RoutingCanvasTest, TheRightButtonRemovesOneFlowOrAnUnconnectedBlock)
{
    // Both flows leave the input's port to the right.
    setRouting (makeRouting (everyBlock, { { 7, 8, 0 }, { 7, 0, 0 } }));
    MenuLog log;
    // Choosing 0 would dismiss a menu, but none may appear, since each click lands on a flow or a
    // block.
    chooseFromMenu (log, 0);

    struct Step
    {
        const char* what;
        Point click;
        std::vector<Flow> flowsAfter;
        int filter2X;
        bool recorded;
    };
    // The first click hits both flows at the input's port and removes only the first one listed. A
    // click on the connected Looper away from its flow records nothing. The unconnected Filter 2
    // is taken off to x -100.
    const Step steps[] = {
        { "on two flows: the first goes", { 22, 19 }, { { 7, 0, 0 } }, 200, true },
        { "on a connected block away from its flow", { 130, 35 }, { { 7, 0, 0 } }, 200, false },
        { "on an unconnected block", { 210, 20 }, { { 7, 0, 0 } }, -100, true },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        const int before = numUndoSteps();
        mouse().rightClick (s.click);
        EXPECT_EQ (flowsOf (stored()), s.flowsAfter);
        EXPECT_EQ (stored().getPosition (2).x, s.filter2X);
        EXPECT_EQ (numUndoSteps(), before + (s.recorded ? 1 : 0));
    }
    EXPECT_EQ (log.calls, 0);
}

TEST_F (RoutingCanvasTest, ADoubleClickSwitchesTheBlockWithoutAnUndoStepOfItsOwn)
{
    setRouting (makeRouting (everyBlock, { { 7, 8, 0 } }));
    // Switched on through the host, so the double-clicks below turn the Gate off and then on
    // again.
    setParameter (parameterid::GateOn, 1.0f);
    ASSERT_TRUE (canvas->getBlockComponent (4)->isOn());
    const int steps = numUndoSteps();

    for (const float expected : { 0.0f, 1.0f })
    {
        GuiDriver::doubleClick (*canvas, { 320, 20 });
        EXPECT_FLOAT_EQ (core->getParameterValue (parameterid::GateOn), expected);
        // The canvas node follows the parameter later, hence the wait.
        EXPECT_TRUE (runUntil ([&] { return canvas->getNodes()[4].on == (expected > 0.5f); }));
        EXPECT_EQ (canvas->getBlockComponent (4)->isOn(), expected > 0.5f);
    }
    // The clicks select the Gate; no step holds its switch.
    EXPECT_FLOAT_EQ (core->getParameterValue (parameterid::SelectedEffect), 5.0f / 7.0f);
    auto* history = core->getUndoHistory();
    // Scans only the steps recorded since the double-clicks began; none may carry a GateOn change,
    // although the selection did change.
    for (int i = steps; i < history->getNumSteps(); ++i)
        for (int k = 0; k < history->getStep (i).getNumExposedChanges(); ++k)
            EXPECT_NE (history->getStep (i).getExposedChange (k).index, parameterid::GateOn);
}

TEST_F (RoutingCanvasTest, RebuildsFromTheRoutingKeepingSurvivingFlows)
{
    // The default routing: no tile, one flow from the input straight to bus 0.
    setRouting (RoutingState::createDefault());
    for (int k = 0; k < 7; ++k)
        EXPECT_FALSE (canvas->getBlockComponent (k)->isVisible()) << k;
    ASSERT_EQ (canvas->getFlows().size(), 1u);
    const auto* straight = canvas->getFlows()[0].component;
    // A line from (14, 19) to (407, 19) whose bounds reach 2 px past each end and side, giving x
    // 12, width 407 - 14 + 4 = 397 and height 4.
    EXPECT_EQ (straight->getStart(), Point (14, 19));
    EXPECT_EQ (straight->getEnd(), Point (407, 19));
    EXPECT_EQ (straight->getBounds(), juce::Rectangle<int> (12, 17, 397, 4));
    EXPECT_EQ (straight->getColour(), juce::Colour (0xffd3d3d3));

    // A flow listed twice, and one into a block on both buses, are drawn once.
    setRouting (makeRouting (everyBlock, { { 7, 8, 0 }, { 7, 8, 0 }, { 7, 0, 0 }, { 7, 0, 1 } }));
    // Two components: the duplicate is dropped, and both buses into the Looper share one curve.
    ASSERT_EQ (canvas->getFlows().size(), 2u);
    // The surviving flow keeps its component instead of getting a new one.
    EXPECT_EQ (canvas->getFlows()[0].component, straight);
    const auto* intoLooper = canvas->getFlows()[1].component;
    EXPECT_EQ (intoLooper->getEnd(), Point (104, 25));
    int curves = 0;
    // Counting the canvas' flow children checks that no stale flow component is left behind.
    for (auto* child : canvas->getChildren())
        curves += dynamic_cast<RoutingCanvas::FlowCmpnt*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (curves, 2);

    // An equal routing changes nothing, not even a flow being drawn.
    const auto bounds = intoLooper->getBounds();
    auto m = mouse();
    m.press ({ 160, 75 });
    m.dragTo ({ 250, 110 });
    // Set directly, without waiting, while the press on Filter 1's output is still held.
    core->setInternalParameterValue (parameterid::Routing,
                                     makeRouting (everyBlock, { { 7, 8, 0 }, { 7, 8, 0 }, { 7, 0, 0 }, { 7, 0, 1 } }));
    effectEditor().timerCallback();
    EXPECT_NE (canvas->getPendingFlow(), nullptr);
    m.release ({ 250, 110 });
    // After the release the Looper flow still has the same component.
    EXPECT_EQ (canvas->getFlows()[1].component, intoLooper);

    // A new one keeps the survivors first, then the new flows in its order.
    setRouting (makeRouting (everyBlock, { { 0, 8, 1 }, { 7, 0, 0 } }));
    ASSERT_EQ (canvas->getFlows().size(), 2u);
    // The survivor stays first with unchanged bounds, and the new flow to bus 1 follows it.
    EXPECT_EQ (canvas->getFlows()[0].component, intoLooper);
    EXPECT_EQ (intoLooper->getBounds(), bounds);
    EXPECT_EQ (canvas->getFlows()[1].component->getEnd(), Point (407, 42));
}

TEST_F (RoutingCanvasTest, AnUndoInMidDragDropsThePendingFlow)
{
    const auto start = makeRouting (everyBlock, { { 7, 8, 0 } });
    setRouting (start);
    // Adds a flow from the input into the Looper as one undo step, so that undo has something to
    // take back in mid-drag.
    drag ({ 14, 19 }, { 104, 25 });
    ASSERT_EQ (flowsOf (stored()).size(), 2u);

    auto m = mouse();
    m.press ({ 160, 25 });
    // A flow that starts has both ends on the port: no pull, 4 x 4 around it.
    ASSERT_NE (canvas->getPendingFlow(), nullptr);
    EXPECT_EQ (canvas->getPendingFlow()->component->getBounds(), juce::Rectangle<int> (158, 23, 4, 4));
    m.dragTo ({ 280, 50 });
    ASSERT_NE (canvas->getPendingFlow(), nullptr);
    EXPECT_EQ (canvas->getPendingFlow()->component->getColour(), juce::Colour (0xff808080));
    // Undo takes back the added flow and ends the pending one; the remaining moves and the release
    // must record nothing.
    core->undo();
    ASSERT_TRUE (runUntil ([&] { return canvas->getPendingFlow() == nullptr; }));
    m.dragTo ({ 407, 19 });
    m.release ({ 407, 19 });

    EXPECT_TRUE (stored().isEqual (start));
    // Redo must still be available, which shows that the release added no new step.
    EXPECT_TRUE (core->canRedo());
}

TEST_F (RoutingCanvasTest, LoadedRoutingsWithCyclesOrSelfLoopsStayEditable)
{
    struct Case
    {
        const char* what;
        std::vector<Flow> start;
        Point press, release;
        std::vector<Flow> added;
    };
    // With the cycle 0 to 1 to 0, a backward drag from the Looper's input to Filter 1's output is
    // refused. One from the Distortion's output is accepted, as is a forward one from Filter 1 to
    // Filter 2. With a self-loop on block 3, its own output is refused but the Looper's is not.
    const Case cases[] = {
        { "a cycle, backward into it", { { 7, 0, 0 }, { 0, 1, 0 }, { 1, 0, 0 }, { 1, 8, 0 } }, { 104, 25 }, { 160, 75 }, {} },
        { "a cycle, backward from outside it", { { 7, 0, 0 }, { 0, 1, 0 }, { 1, 0, 0 }, { 1, 8, 0 } }, { 104, 25 }, { 260, 75 }, { { 3, 0, 0 } } },
        { "a cycle, forward", { { 7, 0, 0 }, { 0, 1, 0 }, { 1, 0, 0 }, { 1, 8, 0 } }, { 160, 75 }, { 204, 25 }, { { 1, 2, 0 } } },
        { "a self-loop, backward to itself", { { 3, 3, 0 } }, { 204, 75 }, { 260, 75 }, {} },
        { "a self-loop, backward from another", { { 3, 3, 0 } }, { 204, 75 }, { 160, 25 }, { { 0, 3, 0 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setRouting (makeRouting (everyBlock, c.start));
        drag (c.press, c.release);
        auto expected = c.start;
        expected.insert (expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ (flowsOf (stored()), expected);
    }
}

TEST_F (RoutingCanvasTest, HiddenBlocksOfferNoPortsToADragPastTheEdge)
{
    // The default routing keeps every block off the canvas with its ports at
    // x -96 (inputs) and -40 (outputs).
    const auto start = RoutingState::createDefault();
    struct Case
    {
        const char* what;
        Point press, release;
    };
    // Releases where a hidden block's ports would lie must neither change the routing nor record a
    // step.
    for (const auto& c : { Case { "forward onto the Looper's input", { 14, 19 }, { -96, 73 } },
                           Case { "forward onto a lower input", { 14, 19 }, { -96, 105 } },
                           Case { "backward onto the Looper's output", { 407, 42 }, { -40, 73 } } })
    {
        SCOPED_TRACE (c.what);
        setRouting (start);
        const int steps = numUndoSteps();
        drag (c.press, c.release);
        EXPECT_TRUE (stored().isEqual (start));
        EXPECT_EQ (numUndoSteps(), steps);
    }
}

TEST_F (RoutingCanvasTest, PositionsAtTheEndsOfTheirRangeAreBroughtOntoTheCanvasEdges)
{
    // The largest and smallest int values.
    constexpr int big = 2147483647, small = -2147483647 - 1;
    setRouting (makeRouting ({ { 0, big, big }, { 1, small, small }, { 2, big, small }, { 3, -50, 60 } },
                             { { 7, 0, 0 }, { 0, 1, 0 }, { 1, 8, 1 }, { 7, 2, 0 }, { 2, 8, 0 }, { 7, 3, 0 } }));
    const auto& nodes = canvas->getNodes();
    // Large values are held at 419 and 124, the most negative x takes the block off at -100 and
    // the most negative y becomes 0; block 3 at x -50 is also off.
    const std::pair<int, int> expected[] = { { 419, 124 }, { -100, 0 }, { 419, 0 }, { -100, 60 } };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (nodes[(size_t) k].x, expected[k].first) << k;
        EXPECT_EQ (nodes[(size_t) k].y, expected[k].second) << k;
    }
    EXPECT_FALSE (canvas->getBlockComponent (3)->isVisible());

    // Gestures all over the canvas and past its edges find nothing to overflow.
    MenuLog log;
    chooseFromMenu (log, 0);
    auto m = mouse();
    // Each point gets a hover, a press, drags past both corners, a release and a right-click; the
    // runner returns 0, so any menu shown is dismissed.
    for (const auto& p : { Point (14, 19), Point (418, 123), Point (0, 0), Point (410, 30) })
    {
        GuiDriver::moveMouse (*canvas, p);
        m.press (p);
        m.dragTo ({ 470, 130 });
        m.dragTo ({ -60, -10 });
        m.release ({ -60, -10 });
        m.rightClick (p);
    }
    // A flow removed or the Gate shown: either writes the routing back, in
    // the range a user can make.
    const int steps = numUndoSteps();
    // Item 5 shows the Gate; the write-back must leave every position either off at -100 or within
    // 0..419 and 0..124.
    chooseFromMenu (log, 5);
    m.rightClick ({ 200, 100 });
    EXPECT_EQ (numUndoSteps(), steps + 1);
    for (int k = 0; k < 7; ++k)
    {
        const auto p = stored().getPosition (k);
        EXPECT_TRUE (p.x == -100 || (p.x >= 0 && p.x <= 419)) << k << " " << p.x;
        EXPECT_TRUE (p.y >= 0 && p.y <= 124) << k << " " << p.y;
    }
}

TEST_F (RoutingCanvasTest, TheEditorClosedWhileTheMenuIsOpenEndsTheRelease)
{
    setRouting (RoutingState::createDefault());
    bool closed = false;
    // Queued now, it only runs inside the modal loop of the real popup menu that the right-click
    // below opens.
    juce::MessageManager::callAsync ([this, &closed] {
        closeEditor();
        juce::PopupMenu::dismissAllActiveMenus();
        closed = true;
    });
    // The real menu: it runs its own loop, in which the message above arrives.
    HeldMouse (window).rightClick (window.getLocalPoint (canvas, Point (200, 100)));
    EXPECT_TRUE (closed);
    // The editor is gone, and no modal component may remain.
    EXPECT_TRUE (editor == nullptr);
    EXPECT_TRUE (runUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
}

TEST_F (RoutingCanvasTest, Screenshot)
{
    // Four blocks placed and the other three off the canvas at x -100.
    setRouting (makeRouting ({ { 0, 60, 8 }, { 1, 170, 8 }, { 2, 60, 70 }, { 3, 170, 70 }, { 4, -100, 90 },
                               { 5, -100, 90 }, { 6, -100, 90 } },
                             { { 7, 0, 0 }, { 0, 1, 0 }, { 1, 8, 0 }, { 7, 2, 0 }, { 2, 3, 0 }, { 3, 8, 1 } }));
    // Exposed parameters set to 1 by raw id.
    for (const int id : { 0, 27, 39, 59, 70, 78 })
        core->setParameterNotifyingHost (id, 1.0f);
    core->setParameterNotifyingHost (parameterid::DstrtOn, 0.0f);
    // 2 / 7 selects Filter 1, block 1.
    setParameter (parameterid::SelectedEffect, 2.0f / 7.0f);

    // On parameters by id: the list names the Gate before the Distortion.
    EXPECT_TRUE (canvas->getBlockComponent (1)->isSelected());
    EXPECT_FALSE (canvas->getBlockComponent (3)->isOn());
    EXPECT_TRUE (canvas->getBlockComponent (4)->isOn());
    EXPECT_TRUE (canvas->getBlockComponent (1)->isOn());
    EXPECT_FALSE (canvas->getBlockComponent (0)->isSelected());

    // The hover highlight on the flow under the pointer.
    GuiDriver::moveMouse (*canvas, { 140, 23 });
    EXPECT_TRUE (canvas->getFlows()[1].component->isHighlighted());
    EXPECT_FALSE (canvas->getFlows()[0].component->isHighlighted());
    // Gives the canvas time to repaint before the screenshot.
    runFor (50);
    EXPECT_TRUE (testsupport::GuiDriver::saveScreenshot (*canvas, testsupport::screenshotFolder().getChildFile ("routing-canvas.png")));
    GuiDriver::moveMouse (*canvas, { 300, 120 });

    // A flow being drawn, not yet on a port.
    auto m = mouse();
    // Released away from every port, so the second screenshot shows a flow still pending.
    m.press ({ 230, 79 });
    m.dragTo ({ 330, 100 });
    runFor (50);
    EXPECT_TRUE (testsupport::GuiDriver::saveScreenshot (*canvas, testsupport::screenshotFolder().getChildFile ("routing-drawing.png")));
    // Ends the pending flow; a release here connects nothing.
    m.release ({ 330, 100 });
}

namespace
{
// What the program or the pattern changes to while the canvas' button is
// down, as the host, a MIDI note in a rendered block or a program change
// would (no message-thread timer in between).
enum class Interruption
{
    programLoad,
    hostAutomation,
    midiNote
};

// Text for each case's SCOPED_TRACE.
const char* describe (Interruption interruption)
{
    return interruption == Interruption::programLoad      ? "a program load"
           : interruption == Interruption::hostAutomation ? "host automation selecting a pattern"
                                                          : "a MIDI note selecting a pattern";
}
} // namespace

// A program loaded or another pattern selected while the button is down ends
// the press: the rest of it changes nothing, the canvas shows the routing
// held now (the loaded one stays), and what the press sent before (the
// block it selected) stays one undo step, none after a load.
TEST_F (RoutingCanvasTest, APressEndsWhenAProgramIsLoadedOrAPatternSelected)
{
    // Each pattern interruption switches to the other of patterns 0 and 1 (other = 1 - current); a
    // program load instead loads a preset, which replaces the routing.
    const auto interrupt = [this] (Interruption interruption) {
        auto& process = dynamic_cast<PluginProcess&> (*core->getPluginProcess());
        const int other = 1 - process.getCurrentPatternIndex();
        if (interruption == Interruption::programLoad)
        {
            // A fatal assertion here returns only from the lambda; ASSERT_NO_FATAL_FAILURE at the
            // call site then stops the test.
            ASSERT_TRUE (core->loadPreset ("[Fact]/2", false));
        }
        else if (interruption == Interruption::hostAutomation)
        {
            // The other pattern's index divided by 11, e.g. 1 / 11 for pattern 1.
            core->setParameter (parameterid::CurrentPattern, (float) other / 11.0f);
        }
        else
        {
            // Note 60 selects pattern 0 and note 61 pattern 1, inside a rendered block.
            testsupport::renderNoteOn (*core, 60 + other);
        }
        if (interruption != Interruption::programLoad)
            ASSERT_EQ (process.getCurrentPatternIndex(), other);
    };
    // Delivers the process' queued changes, then runs one editor tick as the message thread would.
    const auto tick = [this] {
        dynamic_cast<PluginProcess&> (*core->getPluginProcess()).deliverPendingChanges();
        effectEditor().timerCallback();
    };

    // A press, a move before the interruption and one after it, where the
    // release comes. Filter 2 (200, 10) has no flow; its tile is grabbed at
    // (230, 20).
    struct Gesture
    {
        const char* what;
        Point press, before, after;
        bool selects; // the press selects a block
    };
    // The first two grab Filter 2's tile. The third draws from the input and passes a port before
    // the interruption.
    const Gesture gestures[] = {
        { "moving a block", { 230, 20 }, { 260, 40 }, { 300, 100 }, true },
        { "taking a block off", { 230, 20 }, { 230, -20 }, { -20, 60 }, true },
        { "drawing a flow, snapped to a port", { 14, 19 }, { 205, 26 }, { 205, 76 }, false },
    };
    const auto start = makeRouting (everyBlock, { { 7, 8, 0 } });

    for (const auto interruption : { Interruption::programLoad, Interruption::hostAutomation, Interruption::midiNote })
    {
        const bool load = interruption == Interruption::programLoad;
        for (const bool tickBeforeTheRest : { false, true })
        {
            for (const auto& g : gestures)
            {
                SCOPED_TRACE (std::string (g.what) + ", " + describe (interruption)
                              + (tickBeforeTheRest ? ", a tick before the rest" : ", no tick before the release"));
                setRouting (start);
                // The Looper is selected (1 / 7), so a press on Filter 2 moves the selection to 3
                // / 7 as its one step.
                setParameter (parameterid::SelectedEffect, 1.0f / 7.0f);
                // Cleared after the setup, so the count below holds only the press's steps.
                core->getUndoHistory()->clear();

                auto m = mouse();
                m.press (g.press);
                m.dragTo (g.before);
                ASSERT_NO_FATAL_FAILURE (interrupt (interruption));
                // The routing after the interruption is what must remain; for a load it must also
                // differ from start.
                const RoutingState held = stored();
                if (load)
                    ASSERT_FALSE (held.isEqual (start));
                // Read after the press has already selected its block.
                const float selection = core->getParameterValue (parameterid::SelectedEffect);
                if (tickBeforeTheRest)
                    tick();
                m.dragTo (g.after);
                m.release (g.after);
                // Clears the global modifiers that HeldMouse sets, so no held button carries into
                // the next case.
                juce::ModifierKeys::currentModifiers = {};

                EXPECT_TRUE (stored().isEqual (held)) << "the routing changed";
                EXPECT_TRUE (showsStored());
                EXPECT_FLOAT_EQ (core->getParameterValue (parameterid::SelectedEffect), selection);
                if (load)
                {
                    // A load leaves no step and a clean state, even though the press had selected
                    // a block.
                    EXPECT_EQ (core->getUndoHistory()->getNumSteps(), 0);
                    EXPECT_FALSE (core->getDirtyState()->isDirty());
                    continue;
                }
                // The block selected at the press is the one step; undo takes it back.
                EXPECT_EQ (core->getUndoHistory()->getNumSteps(), g.selects ? 1 : 0);
                // Only the selecting gestures have a step to take back.
                if (! g.selects || core->getUndoHistory()->getNumSteps() != 1)
                    continue;
                EXPECT_FLOAT_EQ (selection, 3.0f / 7.0f);
                core->undo();
                EXPECT_FLOAT_EQ (core->getParameterValue (parameterid::SelectedEffect), 1.0f / 7.0f);
                EXPECT_TRUE (stored().isEqual (start));
            }
        }

        // The "Show ..." menu's loop sees the change; the Gate chosen is not shown.
        SCOPED_TRACE (std::string ("the Show menu, ") + describe (interruption));
        setRouting (makeRouting (without (everyBlock, 4), { { 7, 8, 0 } }));
        setParameter (parameterid::SelectedEffect, 1.0f / 7.0f);
        core->getUndoHistory()->clear();
        // The runner stands in for the menu loop: it applies the interruption and then returns 5,
        // the Show Gate entry.
        canvas->setMenuRunner ([&] (juce::PopupMenu&, Point) {
            interrupt (interruption);
            return 5;
        });
        const RoutingState before = stored();
        const float selectionBefore = core->getParameterValue (parameterid::SelectedEffect);
        mouse().rightClick ({ 380, 100 });
        juce::ModifierKeys::currentModifiers = {};
        if (! load)
        {
            EXPECT_TRUE (stored().isEqual (before));
            EXPECT_FLOAT_EQ (core->getParameterValue (parameterid::SelectedEffect), selectionBefore);
        }
        // (354, 91) is where the click at (380, 100) would place the Gate.
        EXPECT_FALSE (stored().getPosition (4) == (RoutingState::Position { 354, 91 })) << "the Gate was shown";
        EXPECT_TRUE (showsStored());
        EXPECT_EQ (core->getUndoHistory()->getNumSteps(), 0);
        // Restores the default menu runner before the next interruption.
        canvas->setMenuRunner ({});
    }
}
