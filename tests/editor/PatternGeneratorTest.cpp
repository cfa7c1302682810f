/*
 * Checks the editor's pattern generator. Each sequence command must change exactly its own
 * internal sequence parameter, keep its values in range, leave every exposed parameter alone and
 * record one undo step that undo takes back fully. Before and after each command a snapshot is
 * taken of all exposed values and of clones of the internal values from Routing to Cmpt131Smth,
 * and the two are compared. A further test replays the fill functions' random draws with a second
 * generator of the same seed, which pins down their order. Another shows that draws from the
 * process-wide generator do not reach the editor's seeded generator.
 */
#include "RowsFixture.h"

#include "editor/PatternGenerator.h"

#include <cmath>
#include <memory>

using namespace rowstest;
using namespace parameterid;

namespace
{
// How a command's result is checked: onOff and integer values against low..high over 32 steps,
// floating values within 0..1, and grid cells as 0 or 1 with a bounded count of zeros.
enum class Kind
{
    onOff,
    integer,
    floating,
    grid
};

struct Command
{
    // command is the id given to handleCommand; parameter is the only internal parameter that
    // command may change.
    int command, parameter;
    Kind kind;
    // Inclusive bounds, read only for the onOff and integer kinds; the other kinds are checked
    // against fixed limits in the test.
    int low, high;
};

// One entry per command that must be handled; the unknown-command test picks ids just around and
// far outside these.
const Command commands[] = {
    { 20062, LoopTrigSeq, Kind::onOff, 0, 1 },       { 20064, LoopRptsSeq, Kind::integer, 1, 32 },
    { 20066, LoopLenSeq, Kind::integer, 0, 20 },     { 20068, LoopOffstSeq, Kind::integer, 0, 15 },
    { 20070, LoopRvrsSeq, Kind::onOff, 0, 1 },       { 20072, LoopPtchSeq, Kind::floating, 0, 1 },
    { 20074, LoopPtchDcySeq, Kind::floating, 0, 1 }, { 20076, LoopSyncSeq, Kind::onOff, 0, 1 },
    { 20078, LoopLvlSeq, Kind::floating, 0, 1 },     { 20080, LoopLvlDcySeq, Kind::floating, 0, 1 },
    { 20126, Fltr1CutoffSeq, Kind::floating, 0, 1 }, { 20129, Fltr1ResSeq, Kind::floating, 0, 1 },
    { 20149, Fltr2CutoffSeq, Kind::floating, 0, 1 }, { 20152, Fltr2ResSeq, Kind::floating, 0, 1 },
    { 20167, DistortDriveSeq, Kind::floating, 0, 1 }, { 20179, GateTrigSeq, Kind::onOff, 0, 1 },
    { 20182, GateDpthSeq, Kind::floating, 0, 1 },    { 20185, GateSlewSeq, Kind::floating, 0, 1 },
    { 20206, PanPosSeq, Kind::floating, 0, 1 },      { 20217, DlySndSeq, Kind::floating, 0, 1 },
    { 20221, DlyTmeSeq, Kind::floating, 0, 1 },      { 20225, DlyFdbkSeq, Kind::floating, 0, 1 },
    { 20246, MasterOnSeq, Kind::grid, 0, 1 },
};

// Every parameter's value, exposed and internal.
struct Snapshot
{
    // Indexed by exposed parameter id, from 0 to getNumParameters() - 1.
    std::vector<float> exposed;
    // Clones, so later changes to the core's values leave the snapshot as taken; entry i holds
    // parameter Routing + i.
    std::vector<std::unique_ptr<InternalParameter>> internal;
};
} // namespace

class PatternGeneratorTest : public RowsTest
{
protected:
    Snapshot snapshot()
    {
        Snapshot s;
        for (int id = 0; id < core->getNumParameters(); ++id)
            s.exposed.push_back (core->getParameterValue (id));
        // Inclusive at both ends, so Cmpt131Smth itself is captured.
        for (int id = Routing; id <= Cmpt131Smth; ++id)
            s.internal.emplace_back (core->getInternalValue (id).clone());
        return s;
    }

    // The internal parameters that differ between two snapshots.
    static std::vector<int> changedInternal (const Snapshot& a, const Snapshot& b)
    {
        std::vector<int> changed;
        // Indexes b with a's positions, so both snapshots must cover the same id range; a
        // differing entry i is reported as id Routing + i, e.g. i = 3 gives Routing + 3.
        for (size_t i = 0; i < a.internal.size(); ++i)
            if (! a.internal[i]->isEqual (*b.internal[i]))
                changed.push_back (Routing + (int) i);
        return changed;
    }
};

TEST_F (PatternGeneratorTest, EachCommandFillsOnlyItsSequenceWithinTheRowsRangeAsOneUndoStep)
{
    open();
    // Seeded once before the loop, so each command draws where the previous one stopped and the
    // whole run is repeatable.
    ui().getPatternGenerator().setSeed (36);
    for (const auto& c : commands)
    {
        SCOPED_TRACE (c.command);
        // Clearing first makes undoSteps() count only the steps of this command.
        core->getUndoHistory()->clear();
        const auto before = snapshot();
        EXPECT_TRUE (core->handleCommand (c.command, 0));
        const auto after = snapshot();
        EXPECT_EQ (after.exposed, before.exposed);
        // Exactly one internal parameter may differ, and it must be the command's own.
        EXPECT_EQ (changedInternal (before, after), std::vector<int> { c.parameter });
        EXPECT_EQ (undoSteps(), 1);

        const auto& value = core->getInternalValue (c.parameter);
        switch (c.kind)
        {
            case Kind::onOff:
            case Kind::integer:
            {
                // An onOff or integer sequence may be held in either buffer type; whichever cast
                // succeeds supplies the 32 step values.
                const auto* ints = dynamic_cast<const ClosedIntegerBuffer*> (&value);
                const auto* bools = dynamic_cast<const ClosedBoolBuffer*> (&value);
                ASSERT_TRUE (ints != nullptr || bools != nullptr);
                for (int s = 0; s < 32; ++s)
                {
                    const int v = ints != nullptr ? ints->getValue (s) : bools->getValue (s);
                    EXPECT_GE (v, c.low);
                    EXPECT_LE (v, c.high);
                }
                break;
            }
            case Kind::floating:
                for (const float v : sequence<ClosedFloatBuffer> (c.parameter).getValues())
                {
                    EXPECT_GE (v, 0.0f);
                    EXPECT_LE (v, 1.0f);
                }
                break;
            case Kind::grid:
            {
                // Counts the zero cells: at least one must be cleared and at most 95 * 12.
                int cleared = 0;
                for (const int v : sequence<ClosedMetaBuffer> (c.parameter).getValues())
                {
                    EXPECT_TRUE (v == 0 || v == 1);
                    cleared += v == 0 ? 1 : 0;
                }
                EXPECT_GE (cleared, 1);
                EXPECT_LE (cleared, 95 * 12);
                break;
            }
        }

        // After undo no internal parameter may differ from the snapshot taken before the command.
        core->undo();
        EXPECT_TRUE (changedInternal (before, snapshot()).empty());
    }
}

TEST_F (PatternGeneratorTest, AnUnknownCommandIsRefusedAndChangesNothing)
{
    open();
    core->getUndoHistory()->clear();
    const auto before = snapshot();
    // 20063 falls between two listed ids, 20247 is one past the last one, and 20000 and 0 lie far
    // outside.
    for (const int command : { 20063, 20247, 20000, 0 })
        EXPECT_FALSE (ui().handleUnknownCommand (command, 0)) << command;
    EXPECT_TRUE (changedInternal (before, snapshot()).empty());
    EXPECT_EQ (undoSteps(), 0);
}

TEST (PatternGenerators, DrawOrdersDensitiesAndWalks)
{
    for (int seed = 1; seed <= 40; ++seed)
    {
        SCOPED_TRACE (seed);
        // On/off: a threshold drawn once, then one draw per step.
        {
            // mirror replays the draws the fill function is expected to make, in the same order.
            juce::Random random (seed), mirror (seed);
            ClosedBoolBuffer buffer;
            patterngenerators::fillBool (buffer, random);
            // The threshold is the first draw; each step's own draw then sets it on when it
            // reaches the threshold, e.g. with threshold 40 a draw of 40 gives 1 and a draw of 39
            // gives 0.
            const int threshold = mirror.nextInt (100);
            for (int s = 0; s < 32; ++s)
                EXPECT_EQ (buffer.getValue (s), mirror.nextInt (100) >= threshold ? 1 : 0);
        }
        // Float: the random walk keeps neighbours within 0.25 and its bounds exact.
        {
            juce::Random random (seed), mirror (seed);
            ClosedFloatBuffer buffer;
            patterngenerators::fillFloat (buffer, random);
            // The first draw picks the mode, with 0 meaning a walk; in both modes the next draw, a
            // float, is step 0's value.
            const bool walk = mirror.nextInt (2) == 0;
            EXPECT_EQ (buffer.getValue (0), mirror.nextFloat());
            for (int s = 0; s < 32; ++s)
            {
                const float v = buffer.getValue (s);
                EXPECT_TRUE (v >= 0.0f && v <= 1.0f);
                if (walk && s > 0)
                {
                    EXPECT_LE (std::abs (v - buffer.getValue (s - 1)), 0.25f + 1e-6f);
                }
            }
            // Both generators made the same number of draws (33 for a walk, 32 else).
            for (int s = 1; s < 32; ++s)
                mirror.nextFloat();
            // The following int agrees only if the fill stopped at the same point in the sequence
            // as mirror.
            if (walk)
                mirror.nextFloat();
            EXPECT_EQ (random.nextInt(), mirror.nextInt());
        }
        // Integer: offset + nextInt (range).
        {
            juce::Random random (seed);
            ClosedIntegerBuffer buffer;
            // Inclusive bounds 1 and 32, the same range as the loop repeats command.
            patterngenerators::fillInt (buffer, random, 1, 32);
            for (const int v : buffer.getValues())
                EXPECT_TRUE (v >= 1 && v <= 32);
        }
    }
}

// The editor draws from a generator of its own: draws of other threads from
// the process-wide generator do not reach it (nor it theirs).
TEST_F (PatternGeneratorTest, TheEditorsDrawsAreItsOwn)
{
    open();
    std::vector<std::unique_ptr<InternalParameter>> results;
    for (int round = 0; round < 2; ++round)
    {
        // Reseeding in each round gives both rounds the same start; round 1 then draws ten times
        // from the system generator before the command, round 0 not at all.
        ui().getPatternGenerator().setSeed (99);
        for (int i = 0; i < 10 * round; ++i)
            juce::Random::getSystemRandom().nextInt();
        EXPECT_TRUE (core->handleCommand (20126, 0));
        results.emplace_back (core->getInternalValue (Fltr1CutoffSeq).clone());
        // Undo restores the sequence, so the second round starts from the same state as the first.
        core->undo();
    }
    // Equal results show that the ten system draws did not shift the editor's generator.
    EXPECT_TRUE (results[0]->isEqual (*results[1]));
}
