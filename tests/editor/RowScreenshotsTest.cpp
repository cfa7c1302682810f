/*
 * Runs each effect block's generator commands through the core, selects that block and, where it
 * has one, a row page, then saves a screenshot named after the block. The seed is fixed first, so
 * every run generates the same patterns. Every block's step count is set to 32 before any block is
 * filled.
 */
#include "RowsFixture.h"

#include "editor/PatternGenerator.h"

using namespace rowstest;
using namespace parameterid;

// Each block's sequencer screen after its rows were filled by their generator
// buttons, for people to look at.
TEST_F (RowsTest, ScreenshotsOfEveryBlocksRowsFilledByTheGenerators)
{
    auto& e = open();
    // A fixed seed gives the same generated patterns, and so the same images, on every run.
    e.getPatternGenerator().setSeed (2026);
    struct Block
    {
        const char* name;
        int selected;
        std::vector<int> commands;
        int selector, selectorStep;
    };
    // selected is the SelectedEffect step that shows the block; selector is the parameter whose
    // step picks the visible row page, or -1 when the block has none.
    const Block blocks[] = {
        { "master", 0, { 20246 }, -1, 0 },
        { "looper", 1, { 20062, 20064, 20066, 20068, 20070, 20072, 20074, 20076, 20078, 20080 }, LoopVisParam, 4 },
        { "filter1", 2, { 20126, 20129 }, -1, 0 },
        { "filter2", 3, { 20149, 20152 }, -1, 0 },
        { "distortion", 4, { 20167 }, -1, 0 },
        { "gate", 5, { 20179, 20182, 20185 }, GateVisParam, 0 },
        { "pan", 6, { 20206 }, -1, 0 },
        { "delay", 7, { 20217, 20221, 20225 }, DlyVisParam, 1 },
    };
    // These are set once before the loop, so every block's rows are shown 32 steps long when its
    // generators run and when it is captured.
    for (const int steps : { LoopSteps, Fltr1Steps, Fltr2Steps, DstrtSteps, GateSteps, PanSteps, DlySteps, MasterSteps })
        setSteps (steps, 32);
    for (const auto& b : blocks)
    {
        SCOPED_TRACE (b.name);
        for (const int command : b.commands)
            EXPECT_TRUE (core->handleCommand (command, 0));
        setStep (SelectedEffect, b.selected);
        if (b.selector >= 0)
            setStep (b.selector, b.selectorStep);
        // Called after the last parameter change and before the capture.
        settle();
        EXPECT_TRUE (GuiDriver::saveScreenshot (
            e, testsupport::screenshotFolder().getChildFile ("rows-" + juce::String (b.name) + ".png")));
    }
}
