/*
 * Checks the editor's step-position strips and play lamps. The tests check which module each
 * widget follows, how an atomic step value moves a strip's head and lights its lamp, and that
 * rendering audio moves the heads until the step module's reset clears them. Each widget reads its
 * position from a state object, by default the core's module UI state object in the pre-chain. The
 * tests swap in their own atomic or none and call settle() to let the widgets update. They then
 * compare pixel snapshots column by column to find where the head was drawn.
 */
#include "RowsFixture.h"

#include "editor/PlayState.h"
#include "editor/PositionDisplay.h"
#include "processor/EngineGraph.h"
#include "voice/Module.h"

#include <atomic>
#include <set>

using namespace rowstest;
using namespace parameterid;

namespace
{
// Block index passed to reveal together with the Filter 1 strip and lamp widget ids below.
constexpr int filter1 = 2;
constexpr int filter1Strip = 20114;
constexpr int filter1Lamp = 20258;

// The columns in which two snapshots of a component differ; empty when none.
juce::Range<int> changedColumns (const juce::Image& a, const juce::Image& b)
{
    // Columns are scanned left to right, so first keeps the leftmost differing column and last the
    // rightmost; both images must have the same size.
    int first = -1, last = -1;
    for (int x = 0; x < a.getWidth(); ++x)
        for (int y = 0; y < a.getHeight(); ++y)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
            {
                if (first < 0)
                    first = x;
                last = x;
            }
    // Half-open, e.g. differences in columns 55 to 73 give the range 55..74; no difference gives
    // an empty range.
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}
} // namespace

class PlayPositionTest : public RowsTest
{
};

TEST_F (PlayPositionTest, TheStripsAndLampsAreWiredToTheirBlocksStepModules)
{
    auto& e = open();
    struct Wiring
    {
        int widget, module;
    };
    // Pairs of widget id and module id; several strips follow one module and must then share its
    // state object.
    const Wiring strips[] = { { 20058, 10 }, { 20059, 10 }, { 20060, 10 }, { 20114, 21 }, { 20115, 21 },
                              { 20137, 36 }, { 20138, 36 }, { 20162, 64 }, { 20175, 51 }, { 20176, 51 },
                              { 20200, 77 }, { 20226, 90 }, { 20227, 90 }, { 20244, 114 } };
    for (const auto& w : strips)
    {
        SCOPED_TRACE (w.widget);
        auto* display = dynamic_cast<PositionDisplay*> (e.findWidget (w.widget));
        ASSERT_NE (display, nullptr);
        EXPECT_EQ (display->getModuleId(), w.module);
        EXPECT_EQ (display->getStateObject(), core->getModuleUIStateObject (enginegraph::preChain, w.module));
        EXPECT_NE (display->getStateObject(), nullptr);
        // Both start true, so the check fails unless the display reports both as off.
        bool self = true, children = true;
        display->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children);
    }
    const Wiring lamps[] = { { 20257, 10 }, { 20258, 21 }, { 20259, 36 }, { 20260, 64 },
                             { 20261, 51 }, { 20262, 77 }, { 20263, 90 } };
    for (const auto& w : lamps)
    {
        SCOPED_TRACE (w.widget);
        auto* lamp = dynamic_cast<PlayState*> (e.findWidget (w.widget));
        ASSERT_NE (lamp, nullptr);
        EXPECT_EQ (lamp->getModuleId(), w.module);
        EXPECT_EQ (lamp->getStateObject(), core->getModuleUIStateObject (enginegraph::preChain, w.module));
    }
}

TEST_F (PlayPositionTest, AStateObjectOfTheTestsMovesTheHeadAndLightsTheLamp)
{
    open();
    // Thirty-two steps make position 32 a valid last step.
    setSteps (Fltr1Steps, 32);
    auto& display = reveal<PositionDisplay> (filter1Strip, filter1);
    auto& lamp = reveal<PlayState> (filter1Lamp, filter1);
    // Stands in for the module's state: 0 means no step, and v means step v - 1.
    std::atomic<std::int32_t> position { 0 };
    display.setStateObject (&position);
    lamp.setStateObject (&position);
    settle();
    EXPECT_EQ (display.getCurrentStep(), -1);
    EXPECT_FALSE (lamp.isLit());
    // The picture with no head drawn, against which each head is located.
    const auto noHead = display.createComponentSnapshot (display.getLocalBounds());

    for (const int v : { 1, 5, 32 })
    {
        SCOPED_TRACE (v);
        position = v;
        settle();
        EXPECT_EQ (display.getCurrentStep(), v - 1);
        EXPECT_TRUE (lamp.isLit());
        // The head is drawn in its 19 pixels from x = 14 (v - 1) - 1.
        const auto columns = changedColumns (noHead, display.createComponentSnapshot (display.getLocalBounds()));
        EXPECT_FALSE (columns.isEmpty());
        // For v = 5 the changed columns must lie within 55 to 74, starting no earlier than 14 * 4
        // - 1 and spanning at most 19 pixels.
        EXPECT_GE (columns.getStart(), 14 * (v - 1) - 1);
        EXPECT_LE (columns.getEnd(), 14 * (v - 1) - 1 + 19);
    }

    position = 0;
    settle();
    EXPECT_EQ (display.getCurrentStep(), -1);
    EXPECT_FALSE (lamp.isLit());

    // Without a state object the strip is drawn, with no head and a dark lamp.
    position = 7;
    // Position 7 stays set, so an idle head and a dark lamp show that the detached widgets ignore
    // it.
    display.setStateObject (nullptr);
    lamp.setStateObject (nullptr);
    settle();
    EXPECT_EQ (display.getCurrentStep(), -1);
    EXPECT_FALSE (lamp.isLit());
    EXPECT_TRUE (changedColumns (noHead, display.createComponentSnapshot (display.getLocalBounds())).isEmpty());
}

TEST_F (PlayPositionTest, RenderedBlocksMoveTheHeadsAndAResetClearsThem)
{
    open();
    auto& display = reveal<PositionDisplay> (filter1Strip, filter1);
    auto& lamp = reveal<PlayState> (filter1Lamp, filter1);
    settle();
    EXPECT_EQ (display.getCurrentStep(), -1);
    EXPECT_FALSE (lamp.isLit());

    constexpr int block = 512;
    // 512-sample blocks at 44.1 kHz; the loop renders up to 400 of them but stops once three
    // different steps have been seen.
    core->prepareToPlay (44100.0, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    std::set<int> seen;
    for (int i = 0; i < 400 && seen.size() < 3; ++i)
    {
        buffer.clear();
        core->processBlock (buffer, midi);
        // Reads the head after settle() on every 20th block, i.e. after blocks 19, 39, 59 and so
        // on.
        if (i % 20 == 19)
        {
            settle();
            seen.insert (display.getCurrentStep());
        }
    }
    EXPECT_GE (seen.size(), 3u); // the head moved
    // Once playing, the head must never read as idle.
    EXPECT_EQ (seen.count (-1), 0u);
    EXPECT_TRUE (lamp.isLit());

    // The step module's reset, which the engine applies at the start of the
    // block after PluginCore::reset (and then plays on).
    core->getModule (enginegraph::preChain, 21)->notifyReset();
    // Module 21 drives the Filter 1 strip and lamp, as the wiring test pairs it with widgets 20114
    // and 20258; after settle() both must show idle.
    settle();
    EXPECT_EQ (display.getCurrentStep(), -1);
    EXPECT_FALSE (lamp.isLit());
    // Pairs with the prepareToPlay call above.
    core->releaseResources();
}
