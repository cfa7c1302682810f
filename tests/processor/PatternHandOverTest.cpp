// The current pattern and the hand-over of sequences: internal parameter
// changes and selected patterns reach the module tables converted, the header
// of a selected pattern reaches the parameters, and the delivered pattern
// reaches the internal parameters without ever writing into another pattern.

#include "harness/PatternPlugin.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

using namespace effecttest;

namespace
{
constexpr int numSequences = RawPattern::numSequences;

// Every real and integer sequence of pattern p at a value no other pattern
// holds; on/off sequences at p mod 2.
float signature (int p, int k)
{
    switch (RawPattern::getSequenceKind (k))
    {
        case RawPattern::SequenceKind::onOff: return (float) (p % 2);
        case RawPattern::SequenceKind::integer: return (float) (100 * (p + 1) + k);
        case RawPattern::SequenceKind::real: break;
    }
    return (float) (p * numSequences + k + 1) / 1024.0f;
}

RawPattern signedPattern (int p)
{
    RawPattern pattern;
    for (int k = 0; k < numSequences; ++k)
        fillSequence (pattern, k, signature (p, k));
    for (int cell = 0; cell < 224; ++cell)
        pattern.setWord (RawPattern::firstGridWord + cell, (cell + p) % 3 == 0 ? 1 : 0);
    return pattern;
}

// The engine value of a normalised step value of sequence k.
float converted (int k, float x)
{
    switch (k)
    {
        case 5: return 24.0f * x - 12.0f;
        case 6: return 6.0f * x - 3.0f;
        case 8: return std::pow (10.0f, (30.0f * x - 24.0f) / 20.0f);
        case 9:
        case 18: return 2.0f * x - 1.0f;
        default: return x;
    }
}

class PatternHandOver : public ::testing::Test
{
protected:
    bool internalHolds (int k, const RawPattern& p)
    {
        return plugin.core->getInternalValue (parameterid::firstSequence + k).equals (*makeSequenceValue (p, k));
    }
    bool tablesHold (const RawPattern& p)
    {
        for (int k = 0; k < numSequences; ++k)
            for (int s = 0; s < RawPattern::numSteps; ++s)
                if (std::abs (plugin.table (k, s) - converted (k, sequenceValue (p, k, s))) > 1e-5f)
                    return false;
        return true;
    }

    PatternPlugin plugin;
};
} // namespace

TEST_F (PatternHandOver, ConversionsOnTheWayIntoTheModulesWhileThePatternKeepsTheStoredValue)
{
    struct Case
    {
        int k;
        float stored, engine;
    };
    const Case cases[] = {
        { 18, 0.5f, 0.0f },   { 18, 0.0f, -1.0f },  { 18, 1.0f, 1.0f }, // pan position
        { 8, 0.8f, 1.0f },    { 8, 0.0f, 0.0630957f }, { 8, 1.0f, 1.9952623f }, // looper level
        { 5, 0.5f, 0.0f },    { 5, 0.0f, -12.0f },  { 5, 1.0f, 12.0f }, // pitch
        { 6, 0.0f, -3.0f },   { 6, 1.0f, 3.0f },    { 6, 0.5f, 0.0f }, // pitch decay
        { 9, 0.5f, 0.0f },    { 9, 0.0f, -1.0f },   { 9, 1.0f, 1.0f }, // level decay
        // Unconverted values, and every other table once.
        { 0, 1.0f, 1.0f },    { 1, 7.0f, 7.0f },    { 2, 3.0f, 3.0f },    { 3, 12.0f, 12.0f },
        { 4, 1.0f, 1.0f },    { 7, 1.0f, 1.0f },    { 10, 0.3f, 0.3f },   { 11, 0.6f, 0.6f },
        { 12, 0.35f, 0.35f }, { 13, 0.65f, 0.65f }, { 14, 0.4f, 0.4f },   { 15, 1.0f, 1.0f },
        { 16, 0.45f, 0.45f }, { 17, 0.7f, 0.7f },   { 19, 0.55f, 0.55f }, { 20, 0.9f, 0.9f },
        { 21, 0.15f, 0.15f },
    };
    constexpr int other = 9;
    for (const auto& c : cases)
    {
        const auto label = ::testing::Message() << "sequence " << c.k << " at " << c.stored;

        // An edit of the current pattern's sequence.
        plugin.select (0);
        plugin.core->setInternalParameterValue (parameterid::firstSequence + c.k, *uniformSequence (c.k, c.stored));
        for (int s = 0; s < 32; ++s)
        {
            EXPECT_NEAR (plugin.table (c.k, s), c.engine, 1e-5f) << label << " edited, step " << s;
            EXPECT_EQ (sequenceValue (plugin.patterns().getPattern (0), c.k, s), c.stored) << label << " step " << s;
        }

        // A selected pattern holding the value.
        RawPattern p;
        fillSequence (p, c.k, c.stored);
        plugin.patterns().setPattern (other, p);
        plugin.core->setInternalParameterValue (parameterid::firstSequence + c.k, *uniformSequence (c.k, 0.0f));
        plugin.select (other);
        for (int s = 0; s < 32; ++s)
            EXPECT_NEAR (plugin.table (c.k, s), c.engine, 1e-5f) << label << " applied, step " << s;
        EXPECT_EQ (plugin.patterns().getPattern (other), p) << label;
    }
}

TEST_F (PatternHandOver, StepsAndGridCellsKeepTheirPlaces)
{
    ClosedIntegerBuffer lengths;
    ClosedFloatBuffer pan;
    ClosedMetaBuffer grid;
    for (int s = 0; s < 32; ++s)
    {
        lengths.setValue (s, s);
        pan.setValue (s, (float) s / 31.0f);
        grid.setOn (s % 7, s, true);
    }
    plugin.core->setInternalParameterValue (parameterid::LoopLenSeq, lengths);
    plugin.core->setInternalParameterValue (parameterid::PanPosSeq, pan);
    plugin.core->setInternalParameterValue (parameterid::MasterOnSeq, grid);

    const auto pattern = plugin.patterns().getPattern (0);
    const auto cells = plugin.readGrid();
    for (int s = 0; s < 32; ++s)
    {
        EXPECT_EQ (plugin.table (2, s), (float) s) << s;
        EXPECT_NEAR (plugin.table (18, s), 2.0f * s / 31.0f - 1.0f, 1e-6f) << s;
        EXPECT_EQ (pattern.getWord (RawPattern::sequenceWord (2, s)), s) << s;
    }
    for (int cell = 0; cell < 224; ++cell)
    {
        EXPECT_EQ (cells[(size_t) cell], grid.getValue (cell)) << cell;
        EXPECT_EQ (pattern.getWord (RawPattern::firstGridWord + cell), grid.getValue (cell)) << cell;
    }

    // Another pattern and back: the edits come back from the pattern.
    plugin.select (1);
    EXPECT_EQ (plugin.table (2, 31), 9.0f);
    plugin.select (0);
    EXPECT_EQ (plugin.table (2, 31), 31.0f);
    EXPECT_NEAR (plugin.table (18, 0), -1.0f, 1e-6f);
}

TEST_F (PatternHandOver, SelectedPatternSetsItsHeaderThroughTheParameters)
{
    struct Case
    {
        int word, value, parameter;
        float normalised;
    };
    const Case cases[] = {
        { 0, 0, parameterid::LoopOn, 0.0f },          { 7, 3, parameterid::MasterOn, 1.0f },
        { 8, 1, parameterid::LoopMixMode, 0.5f },     { 9, 2, parameterid::Fltr1Type, 1.0f },
        { 10, 1, parameterid::Fltr2Type, 0.5f },      { 11, 0, parameterid::DlySync, 0.0f },
        { 15, 1, parameterid::DstrtRndDir, 1.0f },    { 20, 7, parameterid::DstrtMode, 1.0f },
        { 19, 1, parameterid::MasterRndDir, 1.0f },   { 26, 15, parameterid::GateSteps, 15.0f / 31.0f },
        { 25, 3, parameterid::DstrtSteps, 3.0f / 31.0f }, { 29, 0, parameterid::MasterSteps, 0.0f },
        { 34, 9, parameterid::GateStart, 9.0f / 31.0f }, { 33, 4, parameterid::DstrtStart, 4.0f / 31.0f },
        { 37, 31, parameterid::MasterStart, 1.0f },
    };
    RawPattern p;
    for (const auto& c : cases)
        p.setWord (c.word, c.value);
    plugin.patterns().setPattern (4, p);
    plugin.select (4);
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (plugin.core->getParameterValue (c.parameter), c.normalised) << "word " << c.word;

    // Delay sync: any word but 0 is the top of its three steps.
    RawPattern synced;
    synced.setWord (RawPattern::dlySyncWord, 5);
    plugin.patterns().setPattern (5, synced);
    plugin.select (5);
    EXPECT_FLOAT_EQ (plugin.core->getParameterValue (parameterid::DlySync), 1.0f);
    EXPECT_FLOAT_EQ (plugin.core->getParameterValue (parameterid::LoopOn), 1.0f);
}

TEST_F (PatternHandOver, InternalParametersAndTheMasterGridFollowWithTheDelivery)
{
    const auto p = signedPattern (3);
    plugin.patterns().setPattern (3, p);
    const auto gridBefore = plugin.readGrid();
    plugin.select (3);

    // The sequences at once, the grid and the internal parameters only with the delivery.
    EXPECT_TRUE (tablesHold (p));
    EXPECT_EQ (plugin.readGrid(), gridBefore);
    EXPECT_FALSE (internalHolds (10, p));

    ASSERT_TRUE (testsupport::runMessageLoopUntil (
        [&] { return plugin.core->getInternalValue (parameterid::MasterOnSeq).equals (makeGridValue (p)); }, 2000));
    for (int k = 0; k < numSequences; ++k)
        EXPECT_TRUE (internalHolds (k, p)) << k;
    const auto grid = plugin.readGrid();
    for (int cell = 0; cell < 224; ++cell)
        EXPECT_EQ (grid[(size_t) cell], p.getWord (RawPattern::firstGridWord + cell)) << cell;
    EXPECT_EQ (plugin.patterns().getPattern (3), p);
}

TEST_F (PatternHandOver, NoteForThePatternAlreadyCurrentChangesNothing)
{
    plugin.process->handleNoteOn (0, 62, 100, 1); // pattern 2
    testsupport::runMessageLoop (100);
    ASSERT_EQ (plugin.process->getCurrentPatternIndex(), 2);

    // A table marked by hand and a pattern changed behind the parameters'
    // back show any table copy or delivery.
    auto* lookup = dynamic_cast<CModule_ArrayLookup*> (plugin.core->getModule (eventchain::Pre, 26));
    std::array<float, 32> marked;
    marked.fill (0.123f);
    lookup->sequence().publish (marked);
    auto p = plugin.patterns().getPattern (2);
    fillSequence (p, 11, 0.77f);
    plugin.patterns().setPattern (2, p);
    const int version = plugin.core->getInternalVersion (parameterid::Fltr1ResSeq);

    plugin.process->handleNoteOn (0, 14, 100, 1); // pattern 2 again
    testsupport::runMessageLoop (100);
    EXPECT_EQ (lookup->sequence().current(), marked);
    EXPECT_EQ (plugin.core->getInternalVersion (parameterid::Fltr1ResSeq), version);
}

TEST_F (PatternHandOver, DeliveryOfAPatternNoLongerCurrentWritesNothing)
{
    const auto a = signedPattern (2), b = signedPattern (7);
    plugin.patterns().setPattern (2, a);
    plugin.patterns().setPattern (7, b);
    plugin.select (2);
    plugin.select (7);

    plugin.process->patternChanged (2); // late: pattern 7 is current
    EXPECT_EQ (plugin.patterns().getPattern (7), b);
    EXPECT_EQ (plugin.patterns().getPattern (2), a);
    EXPECT_TRUE (tablesHold (b));
    for (int k = 0; k < numSequences; ++k)
    {
        if (RawPattern::getSequenceKind (k) != RawPattern::SequenceKind::onOff) // those match the default
            EXPECT_FALSE (internalHolds (k, a)) << k;
    }

    plugin.process->patternChanged (7);
    for (int k = 0; k < numSequences; ++k)
        EXPECT_TRUE (internalHolds (k, b)) << k;
    EXPECT_EQ (plugin.patterns().getPattern (7), b);
}

TEST_F (PatternHandOver, PatternSelectedDuringADeliveryKeepsItsOwnSequencesAndTables)
{
    const auto a = signedPattern (2), b = signedPattern (7);
    plugin.patterns().setPattern (2, a);
    plugin.patterns().setPattern (7, b);
    plugin.select (2);

    // Pattern 7 is selected just before each of these sets of pattern 2's delivery.
    for (const int switchBefore : { parameterid::firstSequence, parameterid::Fltr1CutoffSeq, parameterid::DlyFdbkSeq,
                                    parameterid::MasterOnSeq })
    {
        plugin.select (2);
        plugin.process->patternChanged (2);
        plugin.select (0);
        plugin.process->patternChanged (0); // internal parameters differ from both

        plugin.select (2);
        plugin.changer.beforeInternalSet = [&] (int id) {
            if (id == switchBefore)
                plugin.select (7);
        };
        plugin.process->patternChanged (2);
        plugin.changer.beforeInternalSet = nullptr;

        EXPECT_EQ (plugin.patterns().getPattern (7), b) << switchBefore;
        EXPECT_EQ (plugin.patterns().getPattern (2), a) << switchBefore;
        EXPECT_TRUE (tablesHold (b)) << switchBefore;

        // Pattern 7's own delivery brings the internal parameters and the grid.
        plugin.process->patternChanged (7);
        for (int k = 0; k < numSequences; ++k)
            EXPECT_TRUE (internalHolds (k, b)) << switchBefore << " " << k;
        EXPECT_TRUE (tablesHold (b)) << switchBefore;
        const auto grid = plugin.readGrid();
        for (int cell = 0; cell < 224; ++cell)
            ASSERT_EQ (grid[(size_t) cell], b.getWord (RawPattern::firstGridWord + cell)) << switchBefore << " " << cell;
        EXPECT_EQ (plugin.patterns().getPattern (7), b) << switchBefore;
    }
}

TEST_F (PatternHandOver, PatternSelectedWhileAnotherIsAppliedKeepsItsHeaderAndEndsInTheEngine)
{
    RawPattern a = signedPattern (2), b = signedPattern (7);
    a.setWord (RawPattern::onSwitchWord, 0);
    a.setWord (RawPattern::stepCountWord + 4, 5); // GateSteps
    b.setWord (RawPattern::stepCountWord + 4, 20);
    plugin.patterns().setPattern (2, a);
    plugin.patterns().setPattern (7, b);

    // Pattern 7 is selected in the middle of pattern 2's header.
    bool switched = false;
    plugin.changer.beforeSet = [&] (int id) {
        if (id == parameterid::Fltr1Type && ! switched)
        {
            switched = true;
            plugin.select (7);
        }
    };
    plugin.select (2);
    plugin.changer.beforeSet = nullptr;
    ASSERT_TRUE (switched);

    EXPECT_EQ (plugin.patterns().getPattern (7), b);
    EXPECT_EQ (plugin.patterns().getPattern (2), a);
    EXPECT_FLOAT_EQ (plugin.core->getParameterValue (parameterid::LoopOn), 1.0f);
    EXPECT_FLOAT_EQ (plugin.core->getParameterValue (parameterid::GateSteps), 20.0f / 31.0f);
    EXPECT_TRUE (tablesHold (b));
}
