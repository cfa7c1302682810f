// The pattern commands: copy, paste, initialise and paste to all as undoable
// actions, and the smoothing switch as one undo step.

#include "core/model/UndoHistory.h"
#include "core/services/DirtyState.h"
#include "harness/PatternPlugin.h"

#include <gtest/gtest.h>

using namespace effecttest;

namespace
{
// Command numbers passed to handleCommand; 20257, one past paste to all, is used below as a
// command that neither the process nor the core handles.
constexpr int copyCommand = 20253, pasteCommand = 20254, initCommand = 20255, pasteAllCommand = 20256,
              smoothingCommand = 20280;

// Pattern with every real sequence at v, the loop at `loop` steps and the first
// grid row on.
RawPattern patternWith (float v, int loopSteps)
{
    RawPattern p;
    for (int k = 0; k < RawPattern::numSequences; ++k)
        if (RawPattern::getSequenceKind (k) == RawPattern::SequenceKind::real)
            fillSequence (p, k, v);
    // The step count word holds the loop length minus one, so loopSteps 2 writes 1, which
    // applied() reads back as the parameter value 1/31.
    p.setWord (RawPattern::stepCountWord, loopSteps - 1);
    for (int s = 0; s < 32; ++s)
        p.setWord (RawPattern::gridWord (0, s), 1);
    return p;
}

class PatternCommands : public ::testing::Test
{
protected:
    PatternCommands()
    {
        // Pattern n holds (n+1)/16 in its real sequences and loops n+2 steps, so any two patterns
        // differ in both things applied() checks.
        for (int n = 0; n < Patterns::numPatterns; ++n)
            plugin.patterns().setPattern (n, patternWith ((float) (n + 1) / 16.0f, n + 2));
        // Selecting 1 first makes the selection of 0 a real switch, so pattern 0's header and
        // tables reach the parameters and the engine.
        plugin.select (1);
        plugin.select (0);
        // Marking the document clean lets each test tell which commands dirty it.
        plugin.core->getDirtyState()->setClean();
    }

    int steps() { return plugin.core->getUndoHistory()->getNumSteps(); }
    // The second argument is 0 in every call here.
    bool command (int c) { return plugin.process->handleCommand (c, 0); }
    // The engine shows pattern p: the fltr1 cutoff table and the loop step count.
    bool applied (const RawPattern& p)
    {
        // Sequence 10 reaches its table unconverted, so the table step equals the stored value;
        // the loop step count is compared as the normalised word, word/31.
        return plugin.table (10, 0) == sequenceValue (p, 10, 0)
               && plugin.core->getParameterValue (parameterid::LoopSteps)
                      == (float) p.getWord (RawPattern::stepCountWord) / 31.0f;
    }
    RawPattern pattern (int n) { return plugin.patterns().getPattern (n); }

    PatternPlugin plugin;
};
} // namespace

TEST_F (PatternCommands, PasteWithoutACopyAndUnknownCommands)
{
    const auto before = pattern (0);
    // With nothing copied, both pastes still report the command as handled but add no undo step,
    // leave the document clean and leave pattern 0 as it was.
    EXPECT_TRUE (command (pasteCommand));
    EXPECT_TRUE (command (pasteAllCommand));
    EXPECT_EQ (steps(), 0);
    EXPECT_FALSE (plugin.core->getDirtyState()->isDirty());
    EXPECT_EQ (pattern (0), before);

    EXPECT_FALSE (command (20257));
    EXPECT_FALSE (plugin.core->handleCommand (20257, 0));
    EXPECT_EQ (steps(), 0);
}

TEST_F (PatternCommands, CopyThenPasteIntoAnotherPatternWithUndoAndRedo)
{
    const auto two = pattern (2), five = pattern (5);
    plugin.select (2);
    plugin.core->getDirtyState()->setClean();
    const int before = steps();
    // A copy changes no pattern, so it adds no undo step and no dirty mark.
    EXPECT_TRUE (command (copyCommand));
    EXPECT_EQ (steps(), before);
    EXPECT_FALSE (plugin.core->getDirtyState()->isDirty());

    plugin.select (5);
    EXPECT_TRUE (command (pasteCommand));
    EXPECT_EQ (steps(), before + 1);
    EXPECT_TRUE (plugin.core->getDirtyState()->isDirty());
    // The paste writes pattern 2's content into the current pattern 5 and applies it to the engine
    // at once.
    EXPECT_EQ (pattern (5), two);
    EXPECT_TRUE (applied (two));

    plugin.core->undo();
    EXPECT_EQ (pattern (5), five);
    EXPECT_TRUE (applied (five));
    plugin.core->redo();
    EXPECT_EQ (pattern (5), two);
    EXPECT_TRUE (applied (two));
}

TEST_F (PatternCommands, PasteStepKeepsTheContentItWasMadeWith)
{
    const auto zero = pattern (0);
    command (copyCommand);
    // An edit of the current pattern after the copy is replaced by the paste.
    plugin.core->setInternalParameterValue (parameterid::Fltr1CutoffSeq, ClosedFloatBuffer (0.99f));
    const auto edited = pattern (0);
    command (pasteCommand);
    EXPECT_EQ (pattern (0), zero);

    // A later copy does not change what the step's redo pastes.
    plugin.core->setInternalParameterValue (parameterid::Fltr1CutoffSeq, ClosedFloatBuffer (0.01f));
    plugin.select (3);
    command (copyCommand);
    plugin.select (0);
    // The first undo reverts the 0.01 edit; the second reverts the paste and leaves the 0.99 edit
    // made before it.
    plugin.core->undo(); // the edit to 0.01
    plugin.core->undo(); // the paste
    EXPECT_EQ (pattern (0), edited);
    // The redo pastes the content captured with the step, pattern 0 as first copied, not pattern
    // 3, which was copied later.
    plugin.core->redo();
    EXPECT_EQ (pattern (0), zero);
    EXPECT_TRUE (applied (zero));
}

TEST_F (PatternCommands, PasteToAllIsOneStep)
{
    std::vector<RawPattern> before;
    for (int n = 0; n < Patterns::numPatterns; ++n)
        before.push_back (pattern (n));
    plugin.select (4);
    command (copyCommand);
    plugin.select (9);
    const int stepsBefore = steps();
    EXPECT_TRUE (command (pasteAllCommand));
    EXPECT_EQ (steps(), stepsBefore + 1);
    for (int n = 0; n < Patterns::numPatterns; ++n)
        EXPECT_EQ (pattern (n), before[4]) << n;
    EXPECT_TRUE (applied (before[4]));

    plugin.core->undo();
    for (int n = 0; n < Patterns::numPatterns; ++n)
        EXPECT_EQ (pattern (n), before[(size_t) n]) << n;
    // The single undo restores every record, and the engine shows pattern 9 because it is still
    // current.
    EXPECT_TRUE (applied (before[9]));
}

TEST_F (PatternCommands, InitialiseGivesTheDefaultPatternAndUndoBringsItBack)
{
    plugin.select (6);
    const auto six = pattern (6);
    EXPECT_TRUE (command (initCommand));
    // Initialise writes a default-constructed RawPattern.
    EXPECT_EQ (pattern (6), RawPattern());
    EXPECT_TRUE (applied (RawPattern()));
    plugin.core->undo();
    EXPECT_EQ (pattern (6), six);
    EXPECT_TRUE (applied (six));
}

TEST_F (PatternCommands, UndoAndRedoReapplyTheCurrentPatternNotTheActions)
{
    const auto three = pattern (3), seven = pattern (7), one = pattern (1);
    command (copyCommand); // pattern 0
    plugin.select (3);
    command (pasteCommand);
    plugin.select (7);

    // A table moved away from pattern 7 shows whether it is applied again.
    plugin.markFltr1CutoffTable();
    // Undoing the paste into pattern 3 leaves pattern 7 current and applies it again, replacing
    // the marked table.
    plugin.core->undo();
    EXPECT_EQ (pattern (3), three);
    EXPECT_EQ (plugin.process->getCurrentPatternIndex(), 7);
    EXPECT_EQ (pattern (7), seven);
    EXPECT_TRUE (applied (seven));

    plugin.markFltr1CutoffTable();
    plugin.core->redo();
    // The redo writes pattern 0's content into 3, while the engine keeps showing pattern 7 and
    // pattern 1 stays untouched.
    EXPECT_EQ (pattern (3), pattern (0));
    EXPECT_TRUE (applied (seven));
    EXPECT_EQ (pattern (1), one);
}

TEST_F (PatternCommands, SmoothingToggleIsOneUndoStepEachTime)
{
    const auto value = [&] {
        // Reads the value through a cast to IntegerParameter.
        return static_cast<const IntegerParameter&> (plugin.core->getInternalValue (parameterid::Cmpt131Smth)).getValue();
    };
    plugin.core->setInternalParameterValue (parameterid::Cmpt131Smth, IntegerParameter (0));
    // Steps are counted from here, so the set above does not count.
    const int before = steps();

    EXPECT_TRUE (command (smoothingCommand));
    EXPECT_EQ (value(), 1);
    EXPECT_TRUE (command (smoothingCommand));
    EXPECT_EQ (value(), 0);
    // 0 to 1 to 0 gives two steps, one for each toggle.
    EXPECT_EQ (steps(), before + 2);

    plugin.core->undo();
    EXPECT_EQ (value(), 1);
    plugin.core->undo();
    EXPECT_EQ (value(), 0);
    plugin.core->redo();
    EXPECT_EQ (value(), 1);

    // Any value but 1 switches to 1.
    plugin.core->setInternalParameterValue (parameterid::Cmpt131Smth, IntegerParameter (5));
    command (smoothingCommand);
    EXPECT_EQ (value(), 1);
    plugin.core->undo();
    // The undo brings back 5, not 0, so the step holds the value from before the toggle.
    EXPECT_EQ (value(), 5);
}
