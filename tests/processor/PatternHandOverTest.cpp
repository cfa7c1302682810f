// The current pattern and the hand-over of sequences: internal parameter
// changes and selected patterns reach the module tables converted, the header
// of a selected pattern reaches the parameters, and the delivered pattern
// reaches the internal parameters without ever writing into another pattern.

#include "core/services/DirtyState.h"
#include "core/services/EventFifo.h"
#include "core/model/MidiModMatrix.h"
#include "core/model/UndoStep.h"
#include "core/services/MemoryBlockText.h"
#include "kiv/EditorBase.h"
#include "harness/PatternPlugin.h"
#include "presets/PresetFileImport.h"
#include "processor/CModule_Step.h"
#include "processor/ParameterEvents.h"
#include "processor/RoutingState.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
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

// A selection is counted as under way (an odd count) from before its index is
// stored until its pattern is applied and its hand-over posted: a reader that
// sees an even count before and after its reading, with pending changes
// handed over in between, read the selected pattern's values.
TEST_F (PatternHandOver, ASelectionCountsAsUnderWayUntilItsPatternIsAppliedAndPosted)
{
    const auto p = signedPattern (3);
    plugin.patterns().setPattern (3, p);
    const auto before = plugin.process->getPatternSelections();
    ASSERT_EQ (before % 2, 0u);

    std::vector<std::uint64_t> countsWhileApplied;
    plugin.changer.beforeSet = [&] (int) { countsWhileApplied.push_back (plugin.process->getPatternSelections()); };
    plugin.core->setParameter (parameterid::CurrentPattern, 3.0f / 11.0f);
    plugin.changer.beforeSet = nullptr;

    ASSERT_FALSE (countsWhileApplied.empty());
    for (const auto count : countsWhileApplied)
        EXPECT_EQ (count, before + 1) << "a header value was set while the selection counted as done";
    EXPECT_EQ (plugin.process->getPatternSelections(), before + 2);
    plugin.process->deliverPendingChanges();
    for (int k = 0; k < numSequences; ++k)
        EXPECT_TRUE (internalHolds (k, p)) << k;
}

// An undone or redone value for a pattern that is not current goes into that
// pattern's record alone, in the words the parameter itself would write
// there; the parameters and the engine keep the current pattern. For the
// current pattern it goes through the parameters into the engine.
TEST_F (PatternHandOver, RestoredValuesOfAPatternNotCurrentGoIntoItsRecordAlone)
{
    const auto current = signedPattern (0);
    plugin.patterns().setPattern (0, current);
    plugin.select (0);
    plugin.process->deliverPendingChanges();
    const auto other = signedPattern (3);

    // Every per-pattern header parameter at each of its steps: the word is the
    // one the parameter writes while its pattern is current.
    int headerParameters = 0;
    for (int id = 0; id < plugin.core->getNumParameters(); ++id)
    {
        if (! plugin.process->isPerPatternParameter (id))
            continue;
        ++headerParameters;
        const int word = parameterevents::patternWordOf (id);
        const int steps = static_cast<GetParameterValue&> (*plugin.core).getParameterNumSteps (id);
        ASSERT_GT (steps, 1) << id;
        for (int step = 0; step < steps; ++step)
        {
            const float v = (float) step / (float) (steps - 1);
            plugin.patterns().setPattern (3, other);
            const float before = plugin.core->getParameterValue (id);
            plugin.process->restoreExposedValue (3, id, v);
            const auto restored = plugin.patterns().getPattern (3).getWord (word);
            EXPECT_FLOAT_EQ (plugin.core->getParameterValue (id), before) << "parameter " << id;

            plugin.patterns().setPattern (5, other);
            plugin.select (5);
            plugin.core->setParameterNotifyingHost (id, v);
            EXPECT_EQ (restored, plugin.patterns().getPattern (5).getWord (word)) << "parameter " << id << " step " << step;
            plugin.select (0);
        }
    }
    EXPECT_EQ (headerParameters, 37);
    EXPECT_EQ (plugin.patterns().getPattern (0), current);

    // A sequence: the record of pattern 3 alone; parameters and tables keep pattern 0's.
    plugin.process->deliverPendingChanges();
    plugin.patterns().setPattern (3, other);
    const auto sequence = uniformSequence (10, 0.75f);
    plugin.process->restoreInternalValue (3, parameterid::Fltr1CutoffSeq, *sequence);
    EXPECT_FLOAT_EQ (sequenceValue (plugin.patterns().getPattern (3), 10, 7), 0.75f);
    EXPECT_TRUE (internalHolds (10, current));
    EXPECT_TRUE (tablesHold (current));
    EXPECT_EQ (plugin.patterns().getPattern (0), current);

    // Into the current pattern: through the parameter, into the engine.
    plugin.process->restoreInternalValue (0, parameterid::Fltr1CutoffSeq, *sequence);
    EXPECT_TRUE (plugin.core->getInternalValue (parameterid::Fltr1CutoffSeq).isEqual (*sequence));
    EXPECT_FLOAT_EQ (plugin.table (10, 7), 0.75f);
    EXPECT_FLOAT_EQ (sequenceValue (plugin.patterns().getPattern (0), 10, 7), 0.75f);
}

TEST_F (PatternHandOver, NoteForThePatternAlreadyCurrentChangesNothing)
{
    plugin.process->handleNoteOn (0, 62, 100, 1); // pattern 2
    testsupport::runMessageLoop (100);
    plugin.process->deliverPendingChanges(); // however late the timer runs
    ASSERT_EQ (plugin.process->getCurrentPatternIndex(), 2);

    // A table marked by hand and a pattern changed behind the parameters'
    // back show any table copy or delivery.
    plugin.markFltr1CutoffTable();
    const auto marked = plugin.readTable (10);
    auto p = plugin.patterns().getPattern (2);
    fillSequence (p, 11, 0.77f);
    plugin.patterns().setPattern (2, p);
    const int version = plugin.core->getInternalVersion (parameterid::Fltr1ResSeq);

    plugin.process->handleNoteOn (0, 14, 100, 1); // pattern 2 again
    testsupport::runMessageLoop (100);
    EXPECT_EQ (plugin.readTable (10), marked);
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
        {
            EXPECT_FALSE (internalHolds (k, a)) << k;
        }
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

namespace
{
// A sequence edit's value for sequence k: never one of the patterns' signatures.
float editValue (int k, int i)
{
    switch (RawPattern::getSequenceKind (k))
    {
        case RawPattern::SequenceKind::onOff: return (float) (i % 2);
        case RawPattern::SequenceKind::integer: return (float) (9000 + i);
        case RawPattern::SequenceKind::real: break;
    }
    return 0.5f + (float) i / 256.0f;
}

// Selects patterns by note on its own thread, as the audio thread does, and
// reads every table after each selection, as the modules do. A table that is
// not uniform was torn; one whose value is none of the known values came from
// elsewhere.
class NoteSwitcher
{
public:
    NoteSwitcher (PatternPlugin& p, std::vector<std::vector<float>> knownValues)
        : plugin (p), known (std::move (knownValues))
    {
    }

    void run (int selections)
    {
        thread = std::thread ([this, selections] {
            std::vector<Event> events;
            events.reserve (1 << 16);
            juce::Random random (17);
            for (int i = 0; i < selections; ++i)
            {
                plugin.process->handleNoteOn (0, 48 + random.nextInt (12), 100, 1);
                for (int k = 0; k < numSequences; ++k)
                    check (k, plugin.readTable (k));
                events.clear();
                plugin.core->getEventFifo()->popAll (events);
            }
            done.store (true);
        });
    }

    void join() { thread.join(); }

    PatternPlugin& plugin;
    const std::vector<std::vector<float>> known;
    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 }, unknown { 0 };

private:
    void check (int k, const std::array<float, 32>& table)
    {
        for (float v : table)
            if (v != table[0])
            {
                ++torn;
                return;
            }
        for (float v : known[(size_t) k])
            if (std::abs (table[0] - v) <= 1e-5f * std::max (1.0f, std::abs (v)))
                return;
        ++unknown;
    }

    std::thread thread;
};

std::vector<std::vector<float>> engineValues (const std::vector<std::vector<float>>& stored)
{
    auto out = stored;
    for (int k = 0; k < numSequences; ++k)
        for (auto& v : out[(size_t) k])
            v = converted (k, v);
    return out;
}
} // namespace

TEST_F (PatternHandOver, NoteSwitchesAgainstEditsDeliveriesAndAutomationTearNothingAndMixNoPatterns)
{
    std::vector<std::vector<float>> stored (numSequences);
    for (int k = 0; k < numSequences; ++k)
    {
        for (int p = 0; p < Patterns::numPatterns; ++p)
            stored[(size_t) k].push_back (signature (p, k));
        for (int i = 0; i < 32; ++i)
            stored[(size_t) k].push_back (editValue (k, i));
    }
    for (int p = 0; p < Patterns::numPatterns; ++p)
        plugin.patterns().setPattern (p, signedPattern (p));
    plugin.select (1);
    plugin.select (0);
    plugin.process->patternChanged (0);

    NoteSwitcher switcher (plugin, engineValues (stored));
    switcher.run (3000);
    std::thread host ([&] {
        for (int i = 0; ! switcher.done.load(); ++i)
        {
            plugin.core->setParameterValue (parameterid::LoopOn, 0, (float) (i % 2));
            plugin.core->setParameterValue (parameterid::GateSteps, 0, (float) (i % 32) / 31.0f);
            std::this_thread::yield();
        }
    });
    // This thread is the message thread: sequence edits and deliveries.
    juce::Random random (5);
    for (int i = 0; ! switcher.done.load(); ++i)
    {
        const int k = random.nextInt (numSequences);
        plugin.core->setInternalParameterValue (parameterid::firstSequence + k,
                                                *uniformSequence (k, editValue (k, random.nextInt (32))));
        if (i % 4 == 0)
            testsupport::runMessageLoop (1);
    }
    switcher.join();
    host.join();
    testsupport::runMessageLoop (100); // the last selection's delivery

    EXPECT_EQ (switcher.torn.load(), 0);
    EXPECT_EQ (switcher.unknown.load(), 0);

    // Each pattern holds its own values or edits, never another pattern's.
    for (int p = 0; p < Patterns::numPatterns; ++p)
    {
        const auto record = plugin.patterns().getPattern (p);
        for (int k = 0; k < numSequences; ++k)
        {
            if (RawPattern::getSequenceKind (k) == RawPattern::SequenceKind::onOff)
                continue;
            const float v = sequenceValue (record, k, 0);
            bool own = v == signature (p, k);
            for (int i = 0; i < 32; ++i)
                own = own || v == editValue (k, i);
            EXPECT_TRUE (own) << "pattern " << p << " sequence " << k << " holds " << v;
            for (int s = 1; s < 32; ++s)
                ASSERT_EQ (sequenceValue (record, k, s), v) << "pattern " << p << " sequence " << k;
        }
    }

    // The engine and the internal parameters show the current pattern.
    const auto current = plugin.patterns().getPattern (plugin.process->getCurrentPatternIndex());
    EXPECT_TRUE (tablesHold (current));
    for (int k = 0; k < numSequences; ++k)
        EXPECT_TRUE (internalHolds (k, current)) << k;
}

TEST_F (PatternHandOver, NoteSwitchesAgainstPatternActionsTearNoTableAndNoRecord)
{
    std::vector<RawPattern> sources;
    for (int p = 0; p < Patterns::numPatterns; ++p)
        sources.push_back (signedPattern (p));
    sources.emplace_back(); // initialised patterns
    std::vector<std::vector<float>> stored (numSequences);
    for (int k = 0; k < numSequences; ++k)
        for (const auto& source : sources)
            stored[(size_t) k].push_back (sequenceValue (source, k, 0));
    for (int p = 0; p < Patterns::numPatterns; ++p)
        plugin.patterns().setPattern (p, sources[(size_t) p]);
    plugin.select (1);
    plugin.select (0);
    plugin.process->patternChanged (0);

    NoteSwitcher switcher (plugin, engineValues (stored));
    switcher.run (2000);
    // The message thread: copies, pastes, initialisations, undo and redo, deliveries.
    juce::Random random (9);
    for (int i = 0; ! switcher.done.load(); ++i)
    {
        switch (random.nextInt (7))
        {
            case 0: plugin.process->handleCommand (20253, 0); break;
            case 1: plugin.process->handleCommand (20254, 0); break;
            case 2: plugin.process->handleCommand (20255, 0); break;
            case 3: plugin.process->handleCommand (20256, 0); break;
            case 4: plugin.core->undo(); break;
            case 5: plugin.core->redo(); break;
            default: testsupport::runMessageLoop (1); break;
        }
    }
    switcher.join();
    testsupport::runMessageLoop (100);

    EXPECT_EQ (switcher.torn.load(), 0);
    EXPECT_EQ (switcher.unknown.load(), 0);
    // Every record is one of the sources as a whole.
    for (int p = 0; p < Patterns::numPatterns; ++p)
    {
        const auto record = plugin.patterns().getPattern (p);
        EXPECT_NE (std::find (sources.begin(), sources.end(), record), sources.end()) << "pattern " << p;
    }
    const auto current = plugin.patterns().getPattern (plugin.process->getCurrentPatternIndex());
    EXPECT_TRUE (tablesHold (current));
    for (int k = 0; k < numSequences; ++k)
        EXPECT_TRUE (internalHolds (k, current)) << k;
}

TEST_F (PatternHandOver, EditsRacingNoteSwitchesLeaveTheEngineOnTheCurrentRecord)
{
    // Sequence 10 (unconverted) is edited on this thread while notes switch
    // between patterns 0 and 1; whenever both threads rest, its table holds
    // what the current pattern's record holds, before any delivery. An edit's
    // table published after a switch's tables, or an edit written into the
    // newly current record while its table went to the old pattern, would
    // leave them apart (and the delivery, setting the value the parameter
    // already has, would not mend it).
    constexpr int k = 10;
    constexpr int rounds = 150;
    for (int round = 0; round < rounds; ++round)
    {
        std::atomic<int> ready { 0 };
        std::atomic<bool> stop { false };
        std::thread audio ([&] {
            ++ready;
            while (ready.load() < 2) {}
            for (int i = 0; ! stop.load(); ++i)
            {
                plugin.process->handleNoteOn (0, 48 + (i % 2), 100, 1);
                (void) plugin.readTable (k);
            }
        });
        ++ready;
        while (ready.load() < 2) {}
        for (int i = 0; i < 40; ++i)
            plugin.core->setInternalParameterValue (parameterid::firstSequence + k,
                                                    *uniformSequence (k, (float) (round * 40 + i + 1) / 8192.0f));
        stop.store (true);
        audio.join();

        const auto current = plugin.patterns().getPattern (plugin.process->getCurrentPatternIndex());
        const auto table = plugin.readTable (k);
        for (int s = 0; s < RawPattern::numSteps; ++s)
            ASSERT_EQ (table[(size_t) s], sequenceValue (current, k, s)) << "round " << round << " step " << s;
        testsupport::runMessageLoop (1); // the deliveries, between rounds
    }
}

namespace
{
juce::MemoryBlock savedState (PatternPlugin& p)
{
    juce::MemoryBlock state;
    p.core->getStateInformation (state);
    return state;
}

// The state with pattern n's record edited in its "Patterns" element.
juce::MemoryBlock withPatternText (const juce::MemoryBlock& state, int n,
                                   const std::function<juce::String (const juce::String&)>& edit)
{
    auto program = statechunk::decodeChunk (state.getData(), state.getSize());
    auto* section = program->getChildByName ("Patterns");
    section->setAttribute (patternAttributeName (n), edit (section->getStringAttribute (patternAttributeName (n))));
    return statechunk::makeChunk (program->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
}

std::function<juce::String (const juce::String&)> editedWords (std::function<void (RawPattern&)> edit)
{
    return [edit] (const juce::String& text) {
        juce::MemoryBlock block;
        memoryBlockFromText (text, block);
        RawPattern p;
        p.fromBytes (block.getData(), block.getSize());
        edit (p);
        p.toBytes (block);
        return memoryBlockToText (block);
    };
}
} // namespace

// A program whose current pattern disagrees with its per-pattern parameters,
// as a damaged host chunk or file holds it. The load sets a parameter only
// when its value changes; whatever the instance held before, the current
// pattern ends holding the program's parameters, every instance saves the same
// state, and a restore of that state saves the same bytes.
TEST (PatternHandOverOfALoad, CurrentPatternAtOddsWithItsParametersLoadsAlikeInEveryInstance)
{
    constexpr int current = 4;
    juce::MemoryBlock program;
    {
        PatternPlugin p;
        p.select (current);
        p.core->setInternalParameterValue (parameterid::PanPosSeq, *uniformSequence (18, 0.3f));
        program = savedState (p);
    }

    struct Case
    {
        const char* what;
        std::function<juce::String (const juce::String&)> edit;
    };
    const Case cases[] = {
        // One 6-bit character lost: every later word is shifted, sequences
        // 13 to 21 and the grid read as other values.
        { "a character lost in the pattern text",
          [] (const juce::String& text) { return text.substring (0, 2430) + text.substring (2431); } },
        { "a step of a sequence the parameters hold at its default",
          editedWords ([] (RawPattern& p) { p.setFloatWord (RawPattern::sequenceWord (13, 5), 0.9f); }) },
        { "a step of a sequence the parameters hold edited",
          editedWords ([] (RawPattern& p) { p.setFloatWord (RawPattern::sequenceWord (18, 0), 0.8f); }) },
        { "a block switched off", editedWords ([] (RawPattern& p) { p.setWord (RawPattern::onSwitchWord, 0); }) },
        { "a master grid cell", editedWords ([] (RawPattern& p) { p.setWord (RawPattern::gridWord (2, 3), 1); }) },
    };
    for (const auto& c : cases)
    {
        const auto damaged = withPatternText (program, current, c.edit);
        ASSERT_NE (damaged, program) << c.what;
        const auto load = [&damaged] (PatternPlugin& p) {
            p.core->setStateInformation (damaged.getData(), (int) damaged.getSize());
        };

        PatternPlugin fresh;
        load (fresh);
        // The same program loaded once before, its pattern delivered.
        PatternPlugin again;
        load (again);
        testsupport::runMessageLoop (60);
        load (again);
        // Another pattern current before.
        PatternPlugin other;
        other.select (9);
        load (other);

        EXPECT_EQ (fresh.process->getCurrentPatternIndex(), current) << c.what;
        const auto pattern = fresh.patterns().getPattern (current);
        for (int k = 0; k < numSequences; ++k)
            EXPECT_TRUE (fresh.core->getInternalValue (parameterid::firstSequence + k).equals (*makeSequenceValue (pattern, k)))
                << c.what << ", sequence " << k;

        const auto saved = savedState (fresh);
        EXPECT_EQ (savedState (again), saved) << c.what;
        EXPECT_EQ (savedState (other), saved) << c.what;
        PatternPlugin restored;
        restored.core->setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (savedState (restored), saved) << c.what;
    }
}

namespace
{
// A host that plays at 120 BPM and moves on by each block the test renders.
class PlayingHost : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (true);
        info.setPpqPosition (ppq);
        return info;
    }

    double ppq = 0.0;
};

// The whole effect in a host, for pattern switches by note inside one block:
// Filter 1 with a per-pattern on switch and step count, its on switch, rate
// and steps learned for controller 20. The on level jumps to its target, so
// that its module's output is the value the engine plays.
class NoteInBlock
{
public:
    static constexpr double rate = 8000.0; // a step of 1/32 lasts 1/8 quarter note: 12 steps within 40 blocks
    static constexpr int blockSize = 256;
    static constexpr int controller = 20;
    static constexpr int fltr1StepsWord = RawPattern::stepCountWord + 1;
    static constexpr int fltr1OnWord = RawPattern::onSwitchWord + 1;

    explicit NoteInBlock (int learned)
    {
        plugin = effecttest::makeEffectPlugin();
        process = dynamic_cast<PluginProcess*> (plugin->getPluginProcess());
        plugin->setPlayHead (&host);
        plugin->prepareToPlay (rate, blockSize);
        plugin->getMidiModMatrix()->setParameterSource ({ controller, MidiModSource::midiController }, learned);

        // Filter 1 off in every pattern, 4, 12 and 6 steps in patterns 0, 1 and 2.
        auto& patterns = *process->getPatterns();
        for (int p = 0; p < Patterns::numPatterns; ++p)
            patterns.setWord (p, fltr1OnWord, 0);
        patterns.setWord (0, fltr1StepsWord, 3);
        patterns.setWord (1, fltr1StepsWord, 11);
        patterns.setWord (2, fltr1StepsWord, 5);
        process->applyPattern();
        plugin->setParameterValue (parameterid::Fltr1Div, 0, 14.0f / 17.0f); // 1/32

        // Input, Filter 1, output: the engine renders Filter 1's modules.
        auto routing = RoutingState::createDefault();
        routing.setFlow (0, { RoutingState::inputNode, enginegraph::fltr1Block, 0 });
        routing.setFlow (1, { enginegraph::fltr1Block, RoutingState::outputNode, 0 });
        routing.setNumFlows (2);
        plugin->setInternalParameterValue (parameterid::Routing, routing);

        const int onLevel = enginegraph::blockModules[enginegraph::fltr1Block].on;
        plugin->getEventFifo()->push (event::setSlewUpTime (0.0f).at (0).toPre (onLevel));
        plugin->getEventFifo()->push (event::setSlewDownTime (0.0f).at (0).toPre (onLevel));
        for (int b = 0; b < 4; ++b)
            render (blockSize);
    }

    ~NoteInBlock()
    {
        plugin->releaseResources();
        plugin->setPlayHead (nullptr);
    }

    // One block with the MIDI given; counts what the audio thread allocates and locks.
    void render (int numSamples, const juce::MidiBuffer& midi = {})
    {
        renderCounted (*plugin, numSamples, midi, allocations, locks);
        host.ppq += 2.0 * numSamples / rate;
    }

    // Filter 1's on level as its module outputs it, read in a block of one
    // sample after the others, where the level rests at its target.
    float onLevel()
    {
        render (1);
        auto* module = plugin->getModule (eventchain::Pre, enginegraph::blockModules[enginegraph::fltr1Block].on);
        const auto& out = module->getOutputManager();
        return out.isNullBuffer (0) ? 0.0f : out.getBuffer (0)[0];
    }

    // Renders blocks and returns the highest step (1-32) Filter 1's step
    // counter played.
    int highestStep (int blocks)
    {
        auto* counter = dynamic_cast<CModule_Step*> (
            plugin->getModule (eventchain::Pre, enginegraph::clockModules[PluginProcess::fltr1Clock].step));
        int highest = 0;
        for (int b = 0; b < blocks; ++b)
        {
            render (blockSize);
            highest = std::max (highest, counter->getPlayPosition());
        }
        return highest;
    }

    int fltr1Steps() { return juce::roundToInt (plugin->getParameterValue (parameterid::Fltr1Steps) * 31.0f) + 1; }
    bool fltr1On() { return plugin->getParameterValue (parameterid::Fltr1On) > 0.5f; }
    std::int32_t word (int pattern, int w) { return process->getPatterns()->getWord (pattern, w); }

    PlayingHost host;
    std::unique_ptr<PluginCore> plugin;
    PluginProcess* process = nullptr;
    std::size_t allocations = 0, locks = 0;
};
} // namespace

// A change made in the same block as a note that selects a pattern: from a
// learned controller before the note, at the note's offset ahead of it, after
// it, between two notes, or from the host's automation before the note. The
// change goes into the pattern current when it came; the engine plays, after
// the block and 40 blocks later, what the parameters and the current pattern
// hold: Filter 1's on level, or the steps its counter runs through.
TEST (PatternSwitchInBlock, EngineEndsOnWhatTheParametersAndTheCurrentPatternHold)
{
    enum class Setting
    {
        onSwitch, // Fltr1On to on
        rate,     // Fltr1Div to 1/64: the clock's events carry the step count
        steps     // Fltr1Steps to 8
    };
    struct Timing
    {
        const char* name;
        std::vector<std::pair<int, int>> midi; // offset, note (or -1: the controller)
        bool automated;                        // the change comes from the host before the block
        int patternOfChange, finalPattern;
    };
    const Timing timings[] = {
        { "controller before the note", { { 10, -1 }, { 100, 61 } }, false, 0, 1 },
        { "controller at the note's offset, first", { { 100, -1 }, { 100, 61 } }, false, 0, 1 },
        { "controller after the note", { { 100, 61 }, { 150, -1 } }, false, 1, 1 },
        { "controller between two notes", { { 50, 61 }, { 100, -1 }, { 150, 62 } }, false, 1, 2 },
        { "automation before the note", { { 100, 61 } }, true, 0, 1 },
    };
    const int patternSteps[] = { 4, 12, 6 };

    for (const auto setting : { Setting::onSwitch, Setting::rate, Setting::steps })
    {
        for (const auto& t : timings)
        {
            const int id = setting == Setting::onSwitch ? parameterid::Fltr1On
                           : setting == Setting::rate   ? parameterid::Fltr1Div
                                                        : parameterid::Fltr1Steps;
            const int controllerValue = setting == Setting::steps ? 29 : 127; // 29/127 is step 7 of 32: 8 steps
            const float normalised = setting == Setting::steps ? 7.0f / 31.0f : 1.0f;
            SCOPED_TRACE (std::string (t.name) + ", parameter " + std::to_string (id));

            NoteInBlock fx (id);
            juce::MidiBuffer midi;
            for (const auto& [offset, note] : t.midi)
            {
                if (note < 0)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, NoteInBlock::controller, controllerValue), offset);
                else
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), offset);
            }
            if (t.automated)
            {
                JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
                fx.plugin->setParameter (id, normalised);
                JUCE_END_IGNORE_WARNINGS_GCC_LIKE
            }
            fx.render (NoteInBlock::blockSize, midi);
            ASSERT_EQ (fx.process->getCurrentPatternIndex(), t.finalPattern);

            // The change went into the pattern current when it came; the others keep their own.
            const int changedSteps = 8;
            int expectedSteps = patternSteps[t.finalPattern];
            bool expectedOn = false;
            if (setting == Setting::onSwitch)
            {
                for (int p = 0; p < 3; ++p)
                    EXPECT_EQ (fx.word (p, NoteInBlock::fltr1OnWord), p == t.patternOfChange ? 1 : 0) << "pattern " << p;
                expectedOn = t.patternOfChange == t.finalPattern;
            }
            if (setting == Setting::steps)
            {
                for (int p = 0; p < 3; ++p)
                    EXPECT_EQ (fx.word (p, NoteInBlock::fltr1StepsWord) + 1,
                               p == t.patternOfChange ? changedSteps : patternSteps[p]) << "pattern " << p;
                if (t.patternOfChange == t.finalPattern)
                    expectedSteps = changedSteps;
            }
            if (setting == Setting::rate)
            {
                EXPECT_FLOAT_EQ (fx.plugin->getParameterValue (parameterid::Fltr1Div), 1.0f);
            }

            // Parameters, the current pattern's record and the engine agree
            // after the block and 40 blocks on; over those 40 blocks the step
            // counter runs through the steps the block left it with.
            const auto agree = [&] (const char* when) {
                SCOPED_TRACE (when);
                EXPECT_EQ (fx.fltr1On(), expectedOn);
                EXPECT_EQ (fx.word (t.finalPattern, NoteInBlock::fltr1OnWord), expectedOn ? 1 : 0);
                EXPECT_FLOAT_EQ (fx.onLevel(), expectedOn ? 1.0f : 0.0f);
                EXPECT_EQ (fx.fltr1Steps(), expectedSteps);
                EXPECT_EQ (fx.word (t.finalPattern, NoteInBlock::fltr1StepsWord) + 1, expectedSteps);
            };
            agree ("after the block");
            EXPECT_EQ (fx.highestStep (40), expectedSteps) << "the step counter's highest step";
            agree ("40 blocks later");
            EXPECT_EQ (fx.allocations, 0u);
            EXPECT_EQ (fx.locks, 0u);
        }
    }
}

namespace
{
// The narrow windows in which another thread selects a pattern or rewrites
// one while this thread restores a value or applies a pattern. A hook of the
// code under test, or of the test's parameter changer, makes the other side
// act at the chosen point.
constexpr int stepsId = parameterid::Fltr1Steps;
constexpr int stepsWord = RawPattern::stepCountWord + 1;

// Patterns 0-2 with their own header and sequences.
RawPattern windowPattern (int p)
{
    auto pattern = signedPattern (p);
    pattern.setWord (stepsWord, 10 + 5 * p);                           // Fltr1Steps
    pattern.setWord (RawPattern::stepCountWord + 4, 3 + 7 * p);         // GateSteps
    pattern.setWord (RawPattern::startStepWord + 2, 2 * p);             // Fltr2Start
    pattern.setWord (RawPattern::onSwitchWord + 1, p == 1 ? 0 : 1);     // Fltr1On
    return pattern;
}

// The step a normalised value of a parameter of n + 1 steps stands for.
int stepOfValue (float normalised, int n)
{
    return std::min (n, (int) ((float) (n + 1) * normalised));
}

// What a hook runs, once; the hooks themselves are plain functions.
std::function<void()> atRestoreCheck;
std::function<void (int)> atValueStored;
std::function<void()> atNoFreeSlot;

void runOnce (std::function<void()>& f)
{
    if (f)
    {
        auto once = std::move (f);
        f = nullptr;
        once();
    }
}

class WindowHooks
{
public:
    WindowHooks()
    {
        PluginProcess::afterRestoreCheck = [] { runOnce (atRestoreCheck); };
        PluginProcess::noFreeSlot = [] { runOnce (atNoFreeSlot); };
        ParameterManagerImpl::afterValueStored = [] (int id) {
            if (atValueStored)
                atValueStored (id);
        };
    }
    ~WindowHooks()
    {
        PluginProcess::afterRestoreCheck = nullptr;
        PluginProcess::noFreeSlot = nullptr;
        ParameterManagerImpl::afterValueStored = nullptr;
        atRestoreCheck = nullptr;
        atValueStored = nullptr;
        atNoFreeSlot = nullptr;
    }
    WindowHooks (const WindowHooks&) = delete;
    WindowHooks& operator= (const WindowHooks&) = delete;
};

void waitFor (const std::function<bool()>& condition)
{
    while (! condition())
        std::this_thread::yield();
}

// Threads stopped in the middle of applying patterns (by the changer's hook
// calling hold), holding every slot that marks a thread's pattern until let go.
struct SlotHolders
{
    std::atomic<int> held { 0 };
    std::atomic<bool> release { false };
    std::vector<std::thread> threads;

    // Holds the calling thread, once, until let go.
    void hold()
    {
        thread_local bool blocked = false;
        if (blocked || release.load())
            return;
        blocked = true;
        ++held;
        waitFor ([this] { return release.load(); });
    }
    void start (PatternPlugin& p)
    {
        for (int i = 1; i <= PluginProcess::numPatternSlots; ++i)
            threads.emplace_back ([&p, i] { p.select (3 + i); });
        waitFor ([this] { return held.load() == PluginProcess::numPatternSlots; });
    }
    void letGo()
    {
        release.store (true);
        for (auto& t : threads)
            t.join();
        threads.clear();
    }
};

struct Window
{
    const char* what;
    int currentBefore;
    // Runs the window; the test's changer hook and the hooks above are free to use.
    std::function<void (PatternPlugin&)> run;
    // The records expected afterwards (index, content); all others keep theirs.
    std::function<std::vector<std::pair<int, RawPattern>>()> records;
    // The pattern whose header and sequences the parameters and the engine hold.
    int current;
};
} // namespace

TEST (PatternRaceWindows, ValuesGoIntoTheirOwnPatternWhateverIsSelectedMeanwhile)
{
    const auto withWord = [] (int p, int word, std::int32_t value) {
        auto pattern = windowPattern (p);
        pattern.setWord (word, value);
        return pattern;
    };
    const auto withSequence = [] (int p, int k, float value) {
        auto pattern = windowPattern (p);
        fillSequence (pattern, k, value);
        return pattern;
    };
    const float restoredSteps = 5.0f / 31.0f; // word 5
    const auto clipboard = windowPattern (2);

    const Window windows[] = {
        { "an undone header value while a note selects and applies pattern 1 after the check", 0,
          [&] (PatternPlugin& p) {
              atRestoreCheck = [&p] { p.select (1); };
              p.process->restoreExposedValue (0, stepsId, restoredSteps);
          },
          [&] { return std::vector<std::pair<int, RawPattern>> { { 0, withWord (0, stepsWord, 5) } }; }, 1 },

        { "an undone header value while pattern 1's apply sets it between its store and its hand-over", 0,
          [&] (PatternPlugin& p) {
              bool switched = false;
              atValueStored = [&p, &switched] (int id) {
                  if (id != stepsId || switched)
                      return;
                  switched = true;
                  p.select (1);
              };
              p.process->restoreExposedValue (0, stepsId, restoredSteps);
          },
          [&] { return std::vector<std::pair<int, RawPattern>> { { 0, withWord (0, stepsWord, 5) } }; }, 1 },

        { "an undone header value while the pattern's own apply has copied its record", 1,
          [&] (PatternPlugin& p) {
              // A note selects pattern 0; its apply waits after the copy.
              std::atomic<int> stage { 0 };
              std::atomic<std::thread::id> noteThread {};
              p.changer.beforeSet = [&] (int) {
                  int expected = 0;
                  if (std::this_thread::get_id() == noteThread.load() && stage.compare_exchange_strong (expected, 1))
                      waitFor ([&] { return stage.load() == 2; });
              };
              std::thread note ([&] {
                  noteThread.store (std::this_thread::get_id());
                  p.select (0);
              });
              waitFor ([&] { return stage.load() == 1; });
              p.process->restoreExposedValue (0, stepsId, restoredSteps);
              stage.store (2);
              note.join();
          },
          [&] { return std::vector<std::pair<int, RawPattern>> { { 0, withWord (0, stepsWord, 5) } }; }, 0 },

        { "an undone sequence while a note selects pattern 1 before the delivery", 0,
          [&] (PatternPlugin& p) {
              atRestoreCheck = [&p] { p.select (1); };
              p.process->restoreInternalValue (0, parameterid::Fltr1CutoffSeq, *uniformSequence (10, 0.75f));
          },
          [&] { return std::vector<std::pair<int, RawPattern>> { { 0, withSequence (0, 10, 0.75f) } }; }, 1 },

        { "paste to all while a note's apply has copied pattern 0", 1,
          [&] (PatternPlugin& p) {
              p.changer.beforeSet = [&p] (int) {
                  p.changer.beforeSet = nullptr;
                  p.process->handleCommand (processcommand::pasteAllPatterns, 0);
              };
              p.select (0);
          },
          [&] {
              std::vector<std::pair<int, RawPattern>> all;
              for (int n = 0; n < Patterns::numPatterns; ++n)
                  all.emplace_back (n, clipboard);
              return all;
          },
          0 },

        { "paste while a note's apply has copied pattern 0", 1,
          [&] (PatternPlugin& p) {
              p.changer.beforeSet = [&p] (int) {
                  p.changer.beforeSet = nullptr;
                  p.process->handleCommand (processcommand::pastePattern, 0);
              };
              p.select (0);
          },
          [&] { return std::vector<std::pair<int, RawPattern>> { { 0, clipboard } }; }, 0 },

        { "initialise while a note's apply has copied pattern 0", 1,
          [&] (PatternPlugin& p) {
              p.changer.beforeSet = [&p] (int) {
                  p.changer.beforeSet = nullptr;
                  p.process->handleCommand (processcommand::initPattern, 0);
              };
              p.select (0);
          },
          [&] { return std::vector<std::pair<int, RawPattern>> { { 0, RawPattern() } }; }, 0 },

        // Threads in the middle of applying patterns hold every slot that
        // marks a thread's pattern.
        { "an undone sequence of a pattern not current while every slot is taken", 0,
          [&] (PatternPlugin& p) {
              SlotHolders holders;
              p.changer.beforeSet = [&] (int) { holders.hold(); };
              holders.start (p);
              p.process->restoreInternalValue (2, parameterid::Fltr1CutoffSeq, *uniformSequence (10, 0.75f));
              holders.letGo();
              p.select (0);
          },
          [&] { return std::vector<std::pair<int, RawPattern>> { { 2, withSequence (2, 10, 0.75f) } }; }, 0 },

        { "a note's apply while every slot is taken, with another note in its middle", 0,
          [&] (PatternPlugin& p) {
              SlotHolders holders;
              std::atomic<bool> switched { false };
              const auto self = std::this_thread::get_id();
              p.changer.beforeSet = [&, self] (int) {
                  if (std::this_thread::get_id() == self)
                  {
                      // This thread's apply of pattern 1, once it runs: pattern 2 is selected in its middle.
                      if (! switched.exchange (true))
                          p.select (2);
                      return;
                  }
                  holders.hold();
              };
              holders.start (p);
              // Without a slot this thread waits; the holders are let go meanwhile.
              atNoFreeSlot = [&] { holders.release.store (true); };
              p.select (1);
              holders.letGo();
          },
          [&] { return std::vector<std::pair<int, RawPattern>> {}; }, 2 },
    };

    for (const auto& w : windows)
    {
        SCOPED_TRACE (w.what);
        PatternPlugin plugin;
        for (int p = 0; p < Patterns::numPatterns; ++p)
            plugin.patterns().setPattern (p, windowPattern (p));
        plugin.select (2);
        plugin.process->handleCommand (processcommand::copyPattern, 0);
        plugin.select (w.currentBefore == 0 ? 1 : 0);
        plugin.select (w.currentBefore);
        plugin.process->deliverPendingChanges();

        {
            const WindowHooks hooks;
            w.run (plugin);
            plugin.changer.beforeSet = nullptr;
        }
        testsupport::runMessageLoop (100); // every delivery still pending

        std::vector<RawPattern> expected;
        for (int p = 0; p < Patterns::numPatterns; ++p)
            expected.push_back (windowPattern (p));
        for (const auto& [index, content] : w.records())
            expected[(size_t) index] = content;
        for (int p = 0; p < Patterns::numPatterns; ++p)
            EXPECT_EQ (plugin.patterns().getPattern (p), expected[(size_t) p]) << "pattern " << p;

        ASSERT_EQ (plugin.process->getCurrentPatternIndex(), w.current);
        const auto& current = expected[(size_t) w.current];
        const auto header = [&current] (int word) { return (float) current.getWord (word) / 31.0f; };
        EXPECT_FLOAT_EQ (plugin.core->getParameterValue (stepsId), header (stepsWord));
        EXPECT_FLOAT_EQ (plugin.core->getParameterValue (parameterid::GateSteps), header (RawPattern::stepCountWord + 4));
        EXPECT_FLOAT_EQ (plugin.core->getParameterValue (parameterid::Fltr2Start), header (RawPattern::startStepWord + 2));
        EXPECT_FLOAT_EQ (plugin.core->getParameterValue (parameterid::Fltr1On),
                         current.getWord (RawPattern::onSwitchWord + 1) != 0 ? 1.0f : 0.0f);
        for (int k = 0; k < numSequences; ++k)
            EXPECT_TRUE (plugin.core->getInternalValue (parameterid::firstSequence + k).equals (*makeSequenceValue (current, k)))
                << "sequence " << k;
        for (int k = 0; k < numSequences; ++k)
            for (int s = 0; s < RawPattern::numSteps; ++s)
                ASSERT_NEAR (plugin.table (k, s), converted (k, sequenceValue (current, k, s)), 1e-5f) << "sequence " << k;
    }
}

namespace
{
// Selections at the same instant: by host automation (the core's host
// setter), by a note (as the block callback hands it to the process) or by a
// resend of every value after lost events.
enum class Selector
{
    automation,
    note,
    resend
};

void selectBy (PatternPlugin& p, Selector by, int pattern)
{
    switch (by)
    {
        case Selector::automation:
            JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
            p.core->setParameter (parameterid::CurrentPattern, (float) pattern / 11.0f);
            JUCE_END_IGNORE_WARNINGS_GCC_LIKE
            break;
        case Selector::note: p.process->handleNoteOn (0, 48 + pattern, 100, 1); break;
        case Selector::resend: p.core->resendAllValues(); break;
    }
}

std::function<void()> atIndexStored, atPatternPosted;

class SelectionHooks
{
public:
    SelectionHooks()
    {
        PluginProcess::beforeIndexStored = [] { runOnce (atIndexStored); };
        PluginProcess::beforePatternPosted = [] { runOnce (atPatternPosted); };
    }
    ~SelectionHooks()
    {
        PluginProcess::beforeIndexStored = nullptr;
        PluginProcess::beforePatternPosted = nullptr;
        atIndexStored = nullptr;
        atPatternPosted = nullptr;
    }
    SelectionHooks (const SelectionHooks&) = delete;
    SelectionHooks& operator= (const SelectionHooks&) = delete;
};

// The engine events queued so far, taken as a block would take them.
void drainEvents (PatternPlugin& p)
{
    static std::vector<Event> events = [] {
        std::vector<Event> v;
        v.reserve (1 << 16);
        return v;
    }();
    events.clear();
    p.core->getEventFifo()->popAll (events);
}

// The integer value of the last queued event of the type for the module,
// -1 when there is none; takes every queued event.
int lastQueuedValue (PatternPlugin& p, int module, int type)
{
    std::vector<Event> events;
    events.reserve (1 << 16);
    p.core->getEventFifo()->popAll (events);
    int last = -1;
    for (const auto& e : events)
        if (e.getModuleId() == module && e.getType() == type)
            last = e.getIntegerValue();
    return last;
}

// Patterns 0-3 with their own header and sequences.
void signPatterns (PatternPlugin& p)
{
    for (int n = 0; n < Patterns::numPatterns; ++n)
        p.patterns().setPattern (n, windowPattern (n));
    p.select (1);
    p.select (0);
    p.process->deliverPendingChanges();
}

// The module tables hold the record's sequences, and after the delivery the
// internal parameters do too.
::testing::AssertionResult tablesOnRecord (PatternPlugin& p, const RawPattern& record, int index, bool delivered)
{
    for (int k = 0; k < numSequences; ++k)
        for (int s = 0; s < RawPattern::numSteps; ++s)
            if (std::abs (p.table (k, s) - converted (k, sequenceValue (record, k, s))) > 1e-5f)
                return ::testing::AssertionFailure() << "table of sequence " << k << " not that of pattern " << index;
    if (delivered)
        for (int k = 0; k < numSequences; ++k)
            if (! p.core->getInternalValue (parameterid::firstSequence + k).equals (*makeSequenceValue (record, k)))
                return ::testing::AssertionFailure() << "sequence " << k << " not delivered for pattern " << index;
    return ::testing::AssertionSuccess();
}

// The parameter, the index, the header parameters and the tables all on one
// pattern, and after the delivery the internal parameters too.
::testing::AssertionResult onOnePattern (PatternPlugin& p, bool delivered)
{
    const int index = p.process->getCurrentPatternIndex();
    if (p.selected() != index)
        return ::testing::AssertionFailure() << "parameter on pattern " << p.selected() << ", process on " << index;
    const auto record = p.patterns().getPattern (index);
    const auto header = [&record] (int word) { return (float) record.getWord (word) / 31.0f; };
    if (std::abs (p.core->getParameterValue (stepsId) - header (stepsWord)) > 1e-6f
        || std::abs (p.core->getParameterValue (parameterid::GateSteps) - header (RawPattern::stepCountWord + 4)) > 1e-6f)
        return ::testing::AssertionFailure() << "header parameters not those of pattern " << index;
    return tablesOnRecord (p, record, index, delivered);
}
} // namespace

// A second selection that runs whole between the first one's reading of the
// pattern to select and its store of the index: the second was set last and
// wins everywhere, the parameter, the process's index, the engine and the
// delivery.
TEST (PatternSelectionRaces, TheSelectionSetLastWinsEverywhere)
{
    struct Interleaving
    {
        const char* what;
        Selector first;
        int firstPattern;
        Selector second;
        int secondPattern;
    };
    const Interleaving interleavings[] = {
        { "automation, then automation", Selector::automation, 1, Selector::automation, 2 },
        { "a note, then automation", Selector::note, 1, Selector::automation, 2 },
        { "automation, then a note", Selector::automation, 1, Selector::note, 2 },
        { "away and back", Selector::automation, 1, Selector::note, 0 },
    };
    for (const auto& i : interleavings)
    {
        SCOPED_TRACE (i.what);
        PatternPlugin plugin;
        signPatterns (plugin);
        {
            const SelectionHooks hooks;
            atIndexStored = [&] { std::thread ([&] { selectBy (plugin, i.second, i.secondPattern); }).join(); };
            selectBy (plugin, i.first, i.firstPattern);
        }
        EXPECT_EQ (plugin.process->getCurrentPatternIndex(), i.secondPattern);
        EXPECT_TRUE (onOnePattern (plugin, false));
        testsupport::runMessageLoop (100);
        EXPECT_TRUE (onOnePattern (plugin, true));
        for (int p = 0; p < Patterns::numPatterns; ++p)
            EXPECT_EQ (plugin.patterns().getPattern (p), windowPattern (p)) << "pattern " << p;
    }
}

// A resend reads the parameter's value, then hands it to the process; a note
// selecting another pattern in between is the one that stays.
TEST (PatternSelectionRaces, AResendKeepsAPatternSelectedWhileItRuns)
{
    PatternPlugin plugin;
    signPatterns (plugin);
    {
        const SelectionHooks hooks;
        atIndexStored = [&] { std::thread ([&] { selectBy (plugin, Selector::note, 1); }).join(); };
        plugin.core->resendAllValues();
    }
    EXPECT_EQ (plugin.process->getCurrentPatternIndex(), 1);
    testsupport::runMessageLoop (100);
    EXPECT_TRUE (onOnePattern (plugin, true));
}

// Two threads released together, each selecting a pattern (or resending),
// round after round: no round ends with the parameter and the process, or
// the engine, on different patterns.
TEST (PatternSelectionRaces, SimultaneousSelectionsNeverEndApart)
{
    const std::pair<Selector, Selector> pairs[] = {
        { Selector::note, Selector::automation },
        { Selector::automation, Selector::automation },
        { Selector::resend, Selector::note },
    };
    constexpr int rounds = 400;
    for (const auto& [a, b] : pairs)
    {
        SCOPED_TRACE ((int) a * 10 + (int) b);
        PatternPlugin plugin;
        signPatterns (plugin);
        int mismatches = 0;
        for (int round = 0; round < rounds; ++round)
        {
            const int from = round % 3, pa = (from + 1) % 3, pb = (from + 2) % 3;
            plugin.select (from);
            std::atomic<int> ready { 0 };
            const auto run = [&] (Selector by, int pattern) {
                ++ready;
                while (ready.load() < 2) {}
                selectBy (plugin, by, pattern);
            };
            std::thread first (run, a, pa);
            std::thread second (run, b, pb);
            first.join();
            second.join();
            if (! onOnePattern (plugin, false))
                ++mismatches;
            drainEvents (plugin);
        }
        EXPECT_EQ (mismatches, 0);
        testsupport::runMessageLoop (100);
        EXPECT_TRUE (onOnePattern (plugin, true));
    }
}

// A selection that runs whole after another one's apply, before that apply
// posts its pattern's hand-over: the pattern delivered is the one selected
// last, not the one posted last.
TEST (PatternSelectionRaces, TheDeliveryIsOfThePatternSelectedLast)
{
    PatternPlugin plugin;
    signPatterns (plugin);
    {
        const SelectionHooks hooks;
        atPatternPosted = [&] { std::thread ([&] { plugin.select (2); }).join(); };
        plugin.select (1);
    }
    testsupport::runMessageLoop (100);
    EXPECT_EQ (plugin.process->getCurrentPatternIndex(), 2);
    EXPECT_TRUE (onOnePattern (plugin, true));
}

// An edit's undo reference, taken while selections are under way, standing
// still (their threads held at their first header value, as a preempted
// thread would be): two of them at once, or one held long. The edit reads
// Filter 1's steps and cutoff row, sets them (as a partset application
// does), and is undone once the selections are done: every pattern ends
// with the values it held.
TEST (PatternSelectionRaces, AnEditStartedWhileSelectionsAreUnderWayUndoesIntoItsOwnPattern)
{
    struct Case
    {
        const char* what;
        std::vector<int> selections; // held in the middle of their applies
    };
    const Case cases[] = {
        { "two selections under way", { 1, 2 } },
        { "one selection held long", { 1 } },
    };
    constexpr int cutoffId = parameterid::Fltr1CutoffSeq;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatternPlugin plugin;
        signPatterns (plugin);

        std::atomic<int> held { 0 };
        std::atomic<bool> release { false };
        const auto self = std::this_thread::get_id();
        plugin.changer.beforeSet = [&] (int id) {
            if (std::this_thread::get_id() == self || id != parameterid::LoopOn)
                return;
            thread_local bool once = false;
            if (once)
                return;
            once = true;
            ++held;
            waitFor ([&] { return release.load(); });
        };
        std::vector<std::thread> selecting;
        for (const int pattern : c.selections)
        {
            const int before = held.load();
            selecting.emplace_back ([&plugin, pattern] { plugin.select (pattern); });
            waitFor ([&] { return held.load() == before + 1; });
        }

        float oldSteps = -1.0f;
        std::shared_ptr<InternalParameter> oldCutoff;
        const EditOrigin origin = plugin.core->startEdit (-1, [&] {
            oldSteps = plugin.core->getParameterValue (stepsId);
            oldCutoff.reset (plugin.core->getInternalValue (cutoffId).clone());
        });
        ASSERT_GE (origin.pattern, 0);
        std::shared_ptr<InternalParameter> newCutoff (uniformSequence (10, 0.875f));
        plugin.core->setEditValue (origin, stepsId, 30.0f / 31.0f);
        plugin.core->setEditInternalValue (origin, cutoffId, *newCutoff);
        UndoStep step;
        step.setPattern (origin.pattern);
        step.addExposedChange ({ stepsId, oldSteps, 30.0f / 31.0f });
        step.addInternalChange ({ cutoffId, oldCutoff, newCutoff });
        plugin.core->addUndoStep (step, false);
        EXPECT_EQ (plugin.patterns().getWord (origin.pattern, stepsWord), 30);

        release.store (true);
        for (auto& t : selecting)
            t.join();
        plugin.changer.beforeSet = nullptr;
        testsupport::runMessageLoop (100);

        plugin.core->undo();
        testsupport::runMessageLoop (100);
        for (int p = 0; p < Patterns::numPatterns; ++p)
            EXPECT_EQ (plugin.patterns().getPattern (p), windowPattern (p)) << "pattern " << p << ", edited in " << origin.pattern;
        EXPECT_TRUE (onOnePattern (plugin, true));
    }
}

// Notes switch patterns in every block while another thread automates the
// current pattern's settings back to back, rewriting its record all the
// time, and a third edits, copies and saves: the block callback applies at
// most two patterns a block (counted by the header values it sets), takes no
// lock and allocates nothing; once the automation stops, the next block
// leaves nothing stale.
TEST (PatternSelectionRaces, TheBlockCallbackAppliesAtMostTwoPatternsABlock)
{
    PatternPlugin plugin;
    signPatterns (plugin);
    plugin.render();

    std::atomic<std::thread::id> audioThread {};
    std::atomic<int> appliesThisBlock { 0 };
    plugin.changer.beforeSet = [&] (int id) {
        if (id == parameterid::LoopOn && std::this_thread::get_id() == audioThread.load())
            ++appliesThisBlock;
    };
    std::atomic<bool> stop { false };
    std::thread automation ([&] {
        for (int i = 0; ! stop.load(); ++i)
            plugin.core->setParameterValue (parameterid::GateSteps, 0, (float) (i % 32) / 31.0f);
    });
    int most = 0;
    std::thread audio ([&] {
        audioThread.store (std::this_thread::get_id());
        for (int block = 0; block < 300; ++block)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 3, (juce::uint8) 100), 0);
            appliesThisBlock.store (0);
            plugin.render (midi);
            most = std::max (most, appliesThisBlock.load());
        }
        stop.store (true);
    });
    // This thread is the message thread: edits, state saves and deliveries.
    for (int i = 0; ! stop.load(); ++i)
    {
        plugin.core->setInternalParameterValue (parameterid::Fltr2CutoffSeq, *uniformSequence (12, (float) (i % 64) / 64.0f));
        juce::MemoryBlock state;
        plugin.core->getStateInformation (state);
        testsupport::runMessageLoop (1);
    }
    audio.join();
    automation.join();
    plugin.changer.beforeSet = nullptr;

    EXPECT_LE (most, PluginProcess::appliesPerBlock);
    EXPECT_EQ (plugin.realtimeAllocations, 0u);
    EXPECT_EQ (plugin.realtimeLocks, 0u);

    plugin.render();
    testsupport::runMessageLoop (100);
    EXPECT_TRUE (onOnePattern (plugin, true));
}

// A block's selections beyond its applies: a chord of three pattern notes in
// one block (or a learned controller, or host automation on the block's
// thread, as the third selection), then what a host or the musician does
// before the next block. The third selection is stored at once like any
// other, only its apply owed: the parameter and the index name it from the
// first, a save holds it, a value set after it goes into its record and is
// heard, a later selection or a whole-program apply wins, and no gap in
// processing carries anything over. Rows with two notes show the same for a
// selection applied at once.
TEST (PatternSelectionRaces, ASelectionBeyondTheBlocksAppliesIsStoredAtOnceAndOnlyItsApplyWaits)
{
    enum class Third
    {
        none, // two notes only
        note,
        controller,
        automation
    };
    enum class Between
    {
        nothing,
        bypass,
        save,
        automation,
        selection,
        reset,
        load,
        compare
    };
    enum class Race
    {
        none,
        automation,
        editor
    };
    struct Case
    {
        const char* what;
        Third third;
        Between between;
        bool learnedSetting = false; // a learned controller of Fltr1Steps after the selections
        Race race = Race::none;      // another thread selects 4 while the last selection stores its index
    };
    const Case cases[] = {
        { "a chord", Third::note, Between::nothing },
        { "a learned controller selects third", Third::controller, Between::nothing },
        { "automation on the block's thread selects third", Third::automation, Between::nothing },
        { "a chord, then bypass", Third::note, Between::bypass },
        { "a chord, then a host save", Third::note, Between::save },
        { "a chord, then automation of a header value", Third::note, Between::automation },
        { "a chord, then the host selects", Third::note, Between::selection },
        { "a chord, then the host resets", Third::note, Between::reset },
        { "a chord, then a state restore", Third::note, Between::load },
        { "a chord, then Compare", Third::note, Between::compare },
        { "two notes and a learned setting", Third::none, Between::nothing, true },
        { "a chord and a learned setting", Third::note, Between::nothing, true },
        { "the host selects while the chord's third stores its index", Third::note, Between::nothing, false, Race::automation },
        { "the editor selects while the chord's third stores its index", Third::note, Between::nothing, false, Race::editor },
    };
    constexpr int patternController = 21, stepsController = 22;
    constexpr int savedPattern = 2, hostPattern = 1, racingPattern = 4;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatternPlugin plugin;
        signPatterns (plugin);
        auto* matrix = plugin.core->getMidiModMatrix();
        matrix->setParameterSource ({ patternController, MidiModSource::midiController }, parameterid::CurrentPattern);
        matrix->setParameterSource ({ stepsController, MidiModSource::midiController }, stepsId);
        plugin.render();
        // The program as saved names pattern 2, the pattern the chord passes;
        // the edited one pattern 0.
        plugin.select (savedPattern);
        juce::MemoryBlock saved;
        plugin.core->getStateInformation (saved);
        plugin.core->setStateInformation (saved.getData(), (int) saved.getSize());
        plugin.select (0);
        plugin.process->deliverPendingChanges();
        ASSERT_TRUE (plugin.core->getDirtyState()->isDirty());

        juce::MidiBuffer midi;
        for (const int pattern : { 1, 2 })
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + pattern, (juce::uint8) 100), 0);
        if (c.third == Third::note)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3, (juce::uint8) 100), 1);
        if (c.third == Third::controller)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, patternController, 35), 1); // 35 / 127 names pattern 3
        if (c.learnedSetting)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, stepsController, 127), 2);
        static std::atomic<int> applies { 0 }, indexReads { 0 };
        static std::function<void()> atSecondApply, atThirdIndexRead;
        applies = 0;
        indexReads = 0;
        if (c.third == Third::automation)
            atSecondApply = [&plugin] { selectBy (plugin, Selector::automation, 3); };
        if (c.race != Race::none)
            atThirdIndexRead = [&plugin, race = c.race] {
                std::thread ([&plugin, race] {
                    if (race == Race::automation)
                        selectBy (plugin, Selector::automation, racingPattern);
                    else
                        plugin.select (racingPattern);
                }).join();
            };
        const auto blockThread = std::this_thread::get_id();
        PluginProcess::beforePatternPosted = [] {
            if (++applies == 2 && atSecondApply)
                runOnce (atSecondApply);
        };
        PluginProcess::beforeIndexStored = [] {
            if (++indexReads == 3 && atThirdIndexRead)
                runOnce (atThirdIndexRead);
        };
        plugin.render (midi);
        PluginProcess::beforePatternPosted = nullptr;
        PluginProcess::beforeIndexStored = nullptr;
        atSecondApply = nullptr;
        atThirdIndexRead = nullptr;
        ASSERT_EQ (std::this_thread::get_id(), blockThread);

        // The parameter and the index agree at once on the selection made last.
        const int selectedLast = c.race != Race::none ? racingPattern : c.third == Third::none ? 2 : 3;
        EXPECT_EQ (plugin.selected(), selectedLast);
        EXPECT_EQ (plugin.process->getCurrentPatternIndex(), selectedLast);
        // The learned setting went into the pattern selected before it.
        const int settingPattern = c.learnedSetting ? selectedLast : -1;
        for (const int p : { 2, 3 })
            EXPECT_EQ (plugin.patterns().getWord (p, stepsWord), p == settingPattern ? 31 : windowPattern (p).getWord (stepsWord))
                << "pattern " << p;

        int expected = selectedLast;
        switch (c.between)
        {
            case Between::nothing: break;
            case Between::bypass:
            {
                juce::AudioBuffer<float> buffer (2, 64);
                juce::MidiBuffer none;
                for (int block = 0; block < 400; ++block)
                {
                    buffer.clear();
                    plugin.core->processBlockBypassed (buffer, none);
                }
                EXPECT_EQ (plugin.selected(), expected);
                // What the message thread delivers meanwhile brings the
                // parameters and the engine to the pattern without a block.
                plugin.process->deliverPendingChanges();
                EXPECT_TRUE (onOnePattern (plugin, true));
                break;
            }
            case Between::save:
            {
                juce::MemoryBlock state;
                plugin.core->getStateInformation (state);
                PatternPlugin restored;
                restored.core->setStateInformation (state.getData(), (int) state.getSize());
                restored.process->deliverPendingChanges();
                EXPECT_EQ (restored.selected(), expected);
                EXPECT_EQ (restored.patterns().getPattern (expected), plugin.patterns().getPattern (expected));
                EXPECT_TRUE (onOnePattern (restored, true));
                break;
            }
            case Between::automation:
                JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
                plugin.core->setParameter (stepsId, 7.0f / 31.0f);
                JUCE_END_IGNORE_WARNINGS_GCC_LIKE
                break;
            case Between::selection:
                selectBy (plugin, Selector::automation, hostPattern);
                expected = hostPattern;
                break;
            case Between::reset: plugin.core->reset(); break;
            case Between::load:
                plugin.core->setStateInformation (saved.getData(), (int) saved.getSize());
                expected = savedPattern;
                break;
            case Between::compare:
                plugin.core->handleCommand (EditorBase::commandCompare, 0);
                EXPECT_FALSE (plugin.core->getDirtyState()->isDirty());
                expected = savedPattern;
                break;
        }
        plugin.render();
        plugin.process->deliverPendingChanges();

        EXPECT_EQ (plugin.selected(), expected);
        EXPECT_EQ (plugin.process->getCurrentPatternIndex(), expected);
        EXPECT_TRUE (onOnePattern (plugin, true));
        if (c.between == Between::compare)
            EXPECT_FALSE (plugin.core->getDirtyState()->isDirty());
        if (c.between == Between::automation)
            EXPECT_EQ (plugin.patterns().getWord (expected, stepsWord), 7);
        if (c.learnedSetting)
        {
            // Heard: the block clock runs the step count the controller set.
            EXPECT_FLOAT_EQ (plugin.core->getParameterValue (stepsId), 1.0f);
            EXPECT_EQ (plugin.process->getBlockClockSettings (PluginProcess::fltr1Clock).stepCount(), 32);
        }
        if (c.race != Race::none)
            EXPECT_EQ (plugin.patterns().getPattern (3), windowPattern (3));
        if (c.race == Race::none) // the racing thread is the test's, made in the block
        {
            EXPECT_EQ (plugin.realtimeAllocations, 0u);
            EXPECT_EQ (plugin.realtimeLocks, 0u);
        }
    }
}

namespace
{
// Host automation of the gate's step count to 30 on this thread, while a
// selection of pattern 2 on another thread stands still at its first header
// value until the automation pushes its block clock: the selection's apply
// runs whole between the automation's store in the parameter and its write
// into the record. onOwnSet runs before each parameter this thread sets.
void automateGateStepsAcrossAHeldSelection (PatternPlugin& plugin, const std::function<void (int id)>& onOwnSet = {})
{
    std::atomic<bool> selectionHeld { false }, release { false };
    const auto self = std::this_thread::get_id();
    plugin.changer.beforeSet = [&] (int id) {
        if (std::this_thread::get_id() == self)
        {
            if (onOwnSet)
                onOwnSet (id);
            return;
        }
        if (id != parameterid::LoopOn || selectionHeld.load())
            return;
        selectionHeld.store (true);
        waitFor ([&] { return release.load(); });
    };
    std::thread selection ([&] { plugin.select (2); });
    waitFor ([&] { return selectionHeld.load(); });
    EXPECT_EQ (plugin.process->getCurrentPatternIndex(), 2);

    static std::function<void()> atClockPushed;
    atClockPushed = [&] {
        release.store (true);
        selection.join();
    };
    parameterevents::beforeClockPushed = [] { runOnce (atClockPushed); };
    plugin.core->setParameterValue (parameterid::GateSteps, 0, 30.0f / 31.0f);
    parameterevents::beforeClockPushed = nullptr;
    atClockPushed = nullptr;
    plugin.changer.beforeSet = nullptr;
    if (selection.joinable())
        selection.join();
}
} // namespace

// A header value set by the host reaches the record of the current pattern
// only after the parameter holds it: an apply of that pattern that runs whole
// in between (its selection stored the index before the host's value, and
// stood still at its first header value) sets the parameter from the record
// as it was. Once the host's value is in the record, the parameter, the
// record and the block clock hold the same step count.
TEST (PatternSelectionRaces, AHeaderValueReachingTheRecordAfterAnApplyIsTheParametersToo)
{
    PatternPlugin plugin;
    signPatterns (plugin);
    constexpr int gateStepsWord = RawPattern::stepCountWord + 4;
    automateGateStepsAcrossAHeldSelection (plugin);

    EXPECT_EQ (plugin.patterns().getWord (2, gateStepsWord), 30);
    EXPECT_FLOAT_EQ (plugin.core->getParameterValue (parameterid::GateSteps), 30.0f / 31.0f);
    EXPECT_EQ (plugin.process->getBlockClockSettings (PluginProcess::gateClock).stepCount(), 31);
    plugin.process->deliverPendingChanges();
    EXPECT_TRUE (onOnePattern (plugin, true));
    for (int p = 0; p < Patterns::numPatterns; ++p)
        if (p != 2)
            EXPECT_EQ (plugin.patterns().getPattern (p), windowPattern (p)) << "pattern " << p;
}

// Two writers of Filter 2's start step, one handed over while the other runs
// whole from the point where the first has read its pattern and not yet
// pushed its events: a selection of pattern 1 while host automation of
// pattern 0 is handed over, and host automation while a selection's apply, a
// resend after lost events or a state restore hands the setting over. Each
// value goes into the pattern current when it was set (a resend's copy into
// none), and the engine ends on the parameter, whose value was stored last
// though its events came first; a restore, running around the automation,
// leaves the program's value everywhere.
TEST (PatternSelectionRaces, AHeaderValueHandedOverAcrossAnotherWriterLeavesTheEngineOnTheParameter)
{
    constexpr int startWord = RawPattern::startStepWord + 2; // Fltr2Start
    const auto automate = [] (PatternPlugin& p) {
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
        p.core->setParameter (parameterid::Fltr2Start, 5.0f / 31.0f);
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    };
    const auto selectOne = [] (PatternPlugin& p) { p.select (1); };
    const auto resend = [] (PatternPlugin& p) { p.core->resendAllValues(); };
    // A state holding pattern 1 as it was signed, restored after its start moved.
    juce::MemoryBlock state;
    const auto saveAndMove = [&] (PatternPlugin& p) {
        p.select (1);
        state = savedState (p);
        p.core->setParameterValue (parameterid::Fltr2Start, 0, 9.0f / 31.0f);
        p.process->deliverPendingChanges();
    };
    const auto restore = [&] (PatternPlugin& p) { p.core->setStateInformation (state.getData(), (int) state.getSize()); };
    const std::function<void (PatternPlugin&)> nothing = [] (PatternPlugin&) {};
    struct Case
    {
        const char* what;
        std::function<void (PatternPlugin&)> before, outer, inner;
        int pattern0Start, pattern1Start; // the records' words afterwards; pattern 1 is current
    };
    const int start0 = windowPattern (0).getWord (startWord), start1 = windowPattern (1).getWord (startWord);
    const Case cases[] = {
        { "a selection while host automation is handed over", nothing, automate, selectOne, 5, start1 },
        { "host automation while a selection's apply hands it over", nothing, selectOne, automate, start0, 5 },
        { "host automation while a resend after lost events hands it over", selectOne, resend, automate, start0, 5 },
        { "host automation while a state restore hands it over", saveAndMove, restore, automate, start0, start1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatternPlugin plugin;
        signPatterns (plugin);
        c.before (plugin);
        drainEvents (plugin);
        static std::function<void()> atValuePushed;
        atValuePushed = [&] { std::thread ([&] { c.inner (plugin); }).join(); };
        PluginProcess::beforeValuePushed = [] (int id) {
            if (id == parameterid::Fltr2Start)
                runOnce (atValuePushed);
        };
        c.outer (plugin);
        PluginProcess::beforeValuePushed = nullptr;
        atValuePushed = nullptr;

        EXPECT_EQ (plugin.process->getCurrentPatternIndex(), 1);
        EXPECT_EQ (plugin.patterns().getWord (0, startWord), c.pattern0Start);
        EXPECT_EQ (plugin.patterns().getWord (1, startWord), c.pattern1Start);
        const int counter = enginegraph::clockModules[PluginProcess::fltr2Clock].step;
        EXPECT_EQ (lastQueuedValue (plugin, counter, ownmodule::startOffsetEvent), c.pattern1Start);
        EXPECT_FLOAT_EQ (plugin.core->getParameterValue (parameterid::Fltr2Start), (float) c.pattern1Start / 31.0f);
        plugin.process->deliverPendingChanges();
        EXPECT_TRUE (onOnePattern (plugin, true));
    }
}

// Three writers of Filter 2's start step in pattern 0. Host automation to 5
// finds, after its record write, the parameter on 7 (another writer ran whole
// before its events), so it sets the parameter from the record; a third
// writer, 9, runs whole just before that set. The last writer's 9 ends in
// the record, the parameter and the engine.
TEST (PatternSelectionRaces, AParameterSetFromTheRecordFollowsAWriterThatRanMeanwhile)
{
    constexpr int startWord = RawPattern::startStepWord + 2;
    PatternPlugin plugin;
    signPatterns (plugin);
    drainEvents (plugin);
    const auto automate = [&plugin] (int step) {
        std::thread ([&plugin, step] { plugin.core->setParameterValue (parameterid::Fltr2Start, 0, (float) step / 31.0f); }).join();
    };
    static std::function<void()> atValuePushed;
    atValuePushed = [&] { automate (7); };
    PluginProcess::beforeValuePushed = [] (int id) {
        if (id == parameterid::Fltr2Start)
            runOnce (atValuePushed);
    };
    std::function<void()> atFollow = [&] { automate (9); };
    const auto self = std::this_thread::get_id();
    plugin.changer.beforeSet = [&] (int id) {
        if (id == parameterid::Fltr2Start && std::this_thread::get_id() == self)
            runOnce (atFollow);
    };
    plugin.core->setParameterValue (parameterid::Fltr2Start, 0, 5.0f / 31.0f);
    PluginProcess::beforeValuePushed = nullptr;
    plugin.changer.beforeSet = nullptr;
    atValuePushed = nullptr;

    EXPECT_EQ (plugin.patterns().getWord (0, startWord), 9);
    EXPECT_FLOAT_EQ (plugin.core->getParameterValue (parameterid::Fltr2Start), 9.0f / 31.0f);
    const int counter = enginegraph::clockModules[PluginProcess::fltr2Clock].step;
    EXPECT_EQ (lastQueuedValue (plugin, counter, ownmodule::startOffsetEvent), 9);
    plugin.process->deliverPendingChanges();
    EXPECT_TRUE (onOnePattern (plugin, true));
}

// An edit of Filter 2's cutoff steps runs whole while a resend after lost
// events hands over its older copy of them: the tables, the record and the
// parameter end on the edit.
TEST (PatternSelectionRaces, AResendLeavesStepsEditedWhileItRunsEverywhere)
{
    constexpr int k = 12, id = parameterid::firstSequence + k; // Fltr2CutoffSeq
    PatternPlugin plugin;
    signPatterns (plugin);
    plugin.select (1);
    plugin.process->deliverPendingChanges();
    static std::function<void()> atStepsWritten;
    atStepsWritten = [&] {
        std::thread ([&] { plugin.core->setInternalParameterValue (id, *uniformSequence (k, 0.25f)); }).join();
    };
    PluginProcess::beforeValuePushed = [] (int pushed) {
        if (pushed == id)
            runOnce (atStepsWritten);
    };
    plugin.core->resendAllValues();
    PluginProcess::beforeValuePushed = nullptr;
    atStepsWritten = nullptr;

    const auto edited = uniformSequence (k, 0.25f);
    EXPECT_TRUE (plugin.core->getParameterManager()->getSharedInternalValue (id)->isEqual (*edited));
    for (int s = 0; s < RawPattern::numSteps; ++s)
    {
        EXPECT_FLOAT_EQ (sequenceValue (plugin.patterns().getPattern (1), k, s), 0.25f) << "step " << s;
        EXPECT_FLOAT_EQ (plugin.table (k, s), 0.25f) << "step " << s;
    }
    plugin.process->deliverPendingChanges();
    EXPECT_TRUE (onOnePattern (plugin, true));
}

// Host automation of the gate's step count in pattern 2 finds the parameter
// behind the record (an apply of pattern 2 ran whole between its store in the
// parameter and its write into the record, as above) and sets the parameter
// to the record; a selection of pattern 1 runs whole just before that set,
// and in one row the musician then puts pattern 1's delay sync on its middle
// step (a value the record keeps only as "on"). The parameter now stands for
// pattern 1: it, the record of pattern 1 and the block clock end on pattern
// 1's step count, pattern 2 keeps the automation's, and pattern 1 applied
// again keeps the delay sync on the step chosen after the selection.
TEST (PatternSelectionRaces, AParameterSetBackToItsRecordAcrossASelectionEndsOnTheSelectedPattern)
{
    constexpr int gateStepsWord = RawPattern::stepCountWord + 4;
    constexpr int syncWord = 11;
    struct Case
    {
        const char* what;
        bool middleSync; // the delay sync set to its middle step after the selection
    };
    const Case cases[] = { { "the selection alone", false }, { "the delay sync's middle step set after it", true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatternPlugin plugin;
        signPatterns (plugin);
        const int syncStep = stepOfValue (plugin.core->getParameterValue (parameterid::DlySync), 2);

        bool selectedMeanwhile = false;
        automateGateStepsAcrossAHeldSelection (plugin, [&] (int id) {
            // The automation sets the parameter back to pattern 2's record.
            if (id != parameterid::GateSteps || selectedMeanwhile)
                return;
            selectedMeanwhile = true;
            std::thread ([&] {
                plugin.select (1);
                if (c.middleSync)
                    plugin.core->setParameterNotifyingHost (parameterid::DlySync, 0.5f);
            }).join();
        });
        ASSERT_TRUE (selectedMeanwhile);

        EXPECT_EQ (plugin.process->getCurrentPatternIndex(), 1);
        EXPECT_EQ (plugin.patterns().getWord (2, gateStepsWord), 30);
        EXPECT_EQ (plugin.patterns().getWord (1, gateStepsWord), windowPattern (1).getWord (gateStepsWord));
        EXPECT_FLOAT_EQ (plugin.core->getParameterValue (parameterid::GateSteps),
                         (float) windowPattern (1).getWord (gateStepsWord) / 31.0f);
        EXPECT_EQ (plugin.process->getBlockClockSettings (PluginProcess::gateClock).stepCount(),
                   windowPattern (1).getWord (gateStepsWord) + 1);
        if (c.middleSync)
        {
            EXPECT_EQ (plugin.patterns().getWord (1, syncWord), 1);
            EXPECT_EQ (stepOfValue (plugin.core->getParameterValue (parameterid::DlySync), 2), 1);
        }
        else
        {
            EXPECT_EQ (stepOfValue (plugin.core->getParameterValue (parameterid::DlySync), 2), syncStep);
        }
        plugin.process->deliverPendingChanges();
        EXPECT_TRUE (onOnePattern (plugin, true));
    }
}

// Two writers of Filter 2's start step in pattern 1, the current one: a state
// restore or an editor's knob, and host automation that stores its value in
// the parameter just after the first has pushed its own and then stops,
// before it writes the record. The first writer then finds the parameter
// apart from the record and sets it back to the record; in between, the
// automation writes its value into the record and finds the parameter still
// on it. Whichever value wins, the record (what a save returns and a later
// selection brings back), the parameter and the engine end on one.
TEST (PatternSelectionRaces, AHeaderValueWrittenWhileAnotherWriterSetsItsParameterBackEndsOnOneValue)
{
    constexpr int startWord = RawPattern::startStepWord + 2; // Fltr2Start
    constexpr int id = parameterid::Fltr2Start;
    juce::MemoryBlock state; // pattern 1 as it was signed
    struct Case
    {
        const char* what;
        std::function<void (PatternPlugin&)> before, write;
        int value; // the step the first writer sets
    };
    const Case cases[] = {
        { "a state restore",
          [&] (PatternPlugin& p) {
              state = savedState (p);
              p.core->setParameterValue (id, 0, 9.0f / 31.0f);
          },
          [&] (PatternPlugin& p) { p.core->setStateInformation (state.getData(), (int) state.getSize()); },
          windowPattern (1).getWord (startWord) },
        { "an editor's knob", [] (PatternPlugin&) {},
          [] (PatternPlugin& p) { p.core->setParameterNotifyingHost (id, 9.0f / 31.0f); }, 9 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatternPlugin plugin;
        signPatterns (plugin);
        plugin.select (1);
        c.before (plugin);
        plugin.process->deliverPendingChanges();
        drainEvents (plugin);

        const auto first = std::this_thread::get_id();
        std::atomic<bool> started { false }, held { false }, release { false };
        std::thread automation;
        static std::function<void (int)> atPushed;
        atPushed = [&] (int pushed) {
            if (pushed != id)
                return;
            if (std::this_thread::get_id() != first)
            {
                // The automation, its value in the parameter: held before the record.
                if (! held.exchange (true))
                    waitFor ([&] { return release.load(); });
                return;
            }
            if (started.exchange (true))
                return;
            automation = std::thread ([&] {
                JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
                plugin.core->setParameter (id, 5.0f / 31.0f);
                JUCE_END_IGNORE_WARNINGS_GCC_LIKE
            });
            waitFor ([&] { return held.load(); });
        };
        PluginProcess::beforeValuePushed = [] (int pushed) {
            if (atPushed)
                atPushed (pushed);
        };
        // The first writer sets the parameter back to the record: the automation runs on.
        plugin.changer.beforeSet = [&] (int set) {
            if (set != id || std::this_thread::get_id() != first || ! held.load() || release.exchange (true))
                return;
            automation.join();
        };
        c.write (plugin);
        plugin.changer.beforeSet = nullptr;
        PluginProcess::beforeValuePushed = nullptr;
        atPushed = nullptr;
        release.store (true);
        if (automation.joinable())
            automation.join();
        ASSERT_TRUE (held.load());

        const int recorded = plugin.patterns().getWord (1, startWord);
        EXPECT_TRUE (recorded == 5 || recorded == c.value) << recorded;
        EXPECT_EQ (juce::roundToInt (plugin.core->getParameterValue (id) * 31.0f), recorded);
        const int counter = enginegraph::clockModules[PluginProcess::fltr2Clock].step;
        EXPECT_EQ (lastQueuedValue (plugin, counter, ownmodule::startOffsetEvent), recorded);
        plugin.process->deliverPendingChanges();
        EXPECT_TRUE (onOnePattern (plugin, true));
    }
}

// Host automation runs whole while a resend after lost events hands its
// values over, the document clean before: the automation's change marks the
// document, and the resend, which changed nothing, leaves the mark. A resend
// alone leaves the document clean.
TEST (PatternSelectionRaces, AChangeMadeWhileAResendRunsKeepsTheDocumentMarked)
{
    struct Case
    {
        const char* what;
        int id; // -1: no change meanwhile
        float value;
    };
    const Case cases[] = {
        { "nothing else", -1, 0.0f },
        { "a setting of the program", parameterid::DlyFdbk, 0.2f },
        { "a header setting of the current pattern", parameterid::GateSteps, 30.0f / 31.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatternPlugin plugin;
        signPatterns (plugin);
        plugin.core->getDirtyState()->setClean();
        static std::function<void()> atResent;
        if (c.id >= 0)
            atResent = [&] {
                std::thread ([&] {
                    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
                    plugin.core->setParameter (c.id, c.value);
                    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
                }).join();
            };
        PluginProcess::beforeValuePushed = [] (int pushed) {
            if (pushed == parameterid::OutputCrossfade)
                runOnce (atResent);
        };
        plugin.core->resendAllValues();
        PluginProcess::beforeValuePushed = nullptr;
        ASSERT_EQ (atResent, nullptr);

        if (c.id >= 0)
            EXPECT_FLOAT_EQ (plugin.core->getParameterValue (c.id), c.value);
        EXPECT_EQ (plugin.core->getDirtyState()->isDirty(), c.id >= 0);
    }
}

// A host selection runs whole while the block callback's last selection of
// a block stands between its reading of the parameter and its store of the
// index: the callback's stale store never lands, so the host's selection
// stands within the block and automation after it goes into the pattern the
// host selected.
TEST (PatternSelectionRaces, TheBlockCallbackCatchesUpWithASelectionMadeWhileItsAppliesRanOut)
{
    PatternPlugin plugin;
    signPatterns (plugin);
    plugin.render();
    static std::atomic<int> calls { 0 };
    calls = 0;
    {
        const SelectionHooks hooks;
        PluginProcess::beforeIndexStored = [] {
            if (++calls == 2)
                runOnce (atIndexStored);
        };
        atIndexStored = [&] { std::thread ([&] { selectBy (plugin, Selector::automation, 4); }).join(); };
        juce::MidiBuffer midi;
        for (const int pattern : { 1, 2 })
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + pattern, (juce::uint8) 100), 0);
        plugin.render (midi);
    }
    EXPECT_EQ (plugin.selected(), 4);
    EXPECT_EQ (plugin.process->getCurrentPatternIndex(), 4);
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    plugin.core->setParameter (stepsId, 7.0f / 31.0f);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    plugin.render();
    EXPECT_EQ (plugin.patterns().getWord (4, stepsWord), 7);
    EXPECT_EQ (plugin.patterns().getWord (2, stepsWord), windowPattern (2).getWord (stepsWord));
}

// The block callback's note applies its pattern while every slot that marks
// a thread's pattern is taken by threads in the middle of their applies: it
// does not wait for them.
TEST (PatternSelectionRaces, TheBlockCallbackNeverWaitsForASlot)
{
    PatternPlugin plugin;
    signPatterns (plugin);
    plugin.render();

    SlotHolders holders;
    const auto self = std::this_thread::get_id();
    plugin.changer.beforeSet = [&] (int) {
        if (std::this_thread::get_id() != self)
            holders.hold();
    };
    holders.start (plugin);
    std::atomic<bool> waited { false };
    {
        const WindowHooks hooks;
        atNoFreeSlot = [&] {
            waited.store (true);
            holders.release.store (true);
        };
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 49, (juce::uint8) 100), 0);
        plugin.render (midi);
        EXPECT_FALSE (waited.load());
        EXPECT_EQ (plugin.process->getCurrentPatternIndex(), 1);
        holders.letGo();
        plugin.changer.beforeSet = nullptr;
    }
    testsupport::runMessageLoop (100);
    EXPECT_TRUE (onOnePattern (plugin, true));
    EXPECT_EQ (plugin.realtimeAllocations, 0u);
    EXPECT_EQ (plugin.realtimeLocks, 0u);
}

// MIDI-learned controllers of per-pattern settings in the block callback
// while writers of the current pattern's record hold every copy that its
// door lets them hold, and more wait at the door: the callback waits for
// none of them, and each value is in the record once the block is done, so
// that a state saved before the next block holds what was heard, and a
// program loaded before it keeps its own values.
TEST (PatternSelectionRaces, TheBlockCallbackWritesItsValuesIntoTheRecordWithoutWaiting)
{
    enum class Between
    {
        nothing,
        save,
        load
    };
    struct Case
    {
        const char* what;
        int controllers;
        Between between;
    };
    const Case cases[] = { { "twenty controllers in one block", 20, Between::nothing },
                           { "a controller, then a state save", 1, Between::save },
                           { "twenty controllers, then a state save", 20, Between::save },
                           { "a controller, then a program loaded", 1, Between::load } };
    constexpr int firstController = 20;
    constexpr int writers = 7; // more than the door lets in
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatternPlugin plugin;
        signPatterns (plugin);
        auto& manager = *plugin.core->getParameterManager();
        // Per-pattern settings, each moved by its controller to a value whose
        // word the record does not hold yet.
        std::vector<std::pair<int, int>> learned; // parameter, controller value
        for (int id = 0; id < parameterevents::numExposedParameters && (int) learned.size() < c.controllers; ++id)
        {
            const int word = parameterevents::patternWordOf (id);
            if (word < 0)
                continue;
            const auto wordAt = [&] (float v) { return parameterevents::patternWordValue (id, manager.getEnginePlainValue (id, v)); };
            const int value = wordAt (1.0f) != windowPattern (0).getWord (word) ? 127 : 0;
            if (wordAt ((float) value / 127.0f) == windowPattern (0).getWord (word))
                continue;
            plugin.core->getMidiModMatrix()->setParameterSource (
                { firstController + (int) learned.size(), MidiModSource::midiController }, id);
            learned.emplace_back (id, value);
        }
        ASSERT_EQ ((int) learned.size(), c.controllers);
        plugin.render();
        juce::MemoryBlock before;
        plugin.core->getStateInformation (before);

        static std::atomic<int> inside { 0 }, atDoor { 0 };
        static std::atomic<bool> release { false };
        static std::thread::id audio;
        inside = 0;
        atDoor = 0;
        release = false;
        audio = std::this_thread::get_id();
        Patterns::beforePublish = [] {
            if (std::this_thread::get_id() == audio || release.load())
                return;
            ++inside;
            waitFor ([] { return release.load(); });
        };
        Patterns::doorFull = [] {
            thread_local bool counted = false;
            if (! counted)
                ++atDoor;
            counted = true;
        };
        std::vector<std::thread> writing;
        for (int i = 0; i < writers; ++i)
            writing.emplace_back ([&plugin, i] {
                plugin.patterns().setWord (0, RawPattern::sequenceWord (10, i), windowPattern (0).getWord (RawPattern::sequenceWord (10, i)) + 1);
            });
        waitFor ([] { return inside.load() + atDoor.load() == writers; });

        juce::MidiBuffer midi;
        for (size_t i = 0; i < learned.size(); ++i)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, firstController + (int) i, learned[i].second), 0);
        plugin.render (midi);
        EXPECT_GT (inside.load(), 0);
        EXPECT_GT (atDoor.load(), 0);

        release = true;
        for (auto& t : writing)
            t.join();
        Patterns::beforePublish = nullptr;
        Patterns::doorFull = nullptr;

        // What the musician hears: the parameters moved, and the record holds them.
        const auto heard = [&] {
            for (const auto& [id, value] : learned)
                EXPECT_EQ (plugin.patterns().getWord (0, parameterevents::patternWordOf (id)),
                           parameterevents::patternWordValue (id, manager.getEnginePlainValue (id, plugin.core->getParameterValue (id))))
                    << "parameter " << id;
        };
        for (const auto& [id, value] : learned)
            EXPECT_FLOAT_EQ (plugin.core->getParameterValue (id), (float) value / 127.0f) << "parameter " << id;
        heard();

        if (c.between == Between::save)
        {
            juce::MemoryBlock state;
            plugin.core->getStateInformation (state);
            PatternPlugin restored;
            restored.core->setStateInformation (state.getData(), (int) state.getSize());
            for (const auto& [id, value] : learned)
            {
                EXPECT_FLOAT_EQ (restored.core->getParameterValue (id), (float) value / 127.0f) << "parameter " << id;
                EXPECT_EQ (restored.patterns().getWord (0, parameterevents::patternWordOf (id)),
                           plugin.patterns().getWord (0, parameterevents::patternWordOf (id)));
            }
        }
        std::optional<RawPattern> loaded;
        if (c.between == Between::load)
        {
            plugin.core->setStateInformation (before.getData(), (int) before.getSize());
            loaded = plugin.patterns().getPattern (0);
        }

        plugin.render();
        if (loaded)
        {
            EXPECT_EQ (plugin.patterns().getPattern (0), *loaded);
            for (const auto& [id, value] : learned)
                EXPECT_EQ (plugin.patterns().getWord (0, parameterevents::patternWordOf (id)),
                           windowPattern (0).getWord (parameterevents::patternWordOf (id)));
        }
        heard();
        EXPECT_EQ (plugin.realtimeAllocations, 0u);
        EXPECT_EQ (plugin.realtimeLocks, 0u);
    }
}

// A rate change on one thread has read the block clock it pushes when a
// selection on another runs whole, with another step count: the last clock
// events pushed carry the step count of the pattern selected and the rate
// changed, never the step count from before the selection.
TEST (PatternSelectionRaces, ABlockClockPushedAcrossASelectionCarriesBothFieldsAsTheyStand)
{
    PatternPlugin plugin;
    signPatterns (plugin);
    drainEvents (plugin);
    static std::function<void()> atClockPushed;
    parameterevents::beforeClockPushed = [] { runOnce (atClockPushed); };
    atClockPushed = [&] { std::thread ([&] { plugin.select (1); }).join(); };
    plugin.core->setParameterValue (parameterid::Fltr1Div, 0, 14.0f / 17.0f);
    parameterevents::beforeClockPushed = nullptr;
    atClockPushed = nullptr;

    const int lastSteps = lastQueuedValue (plugin, enginegraph::clockModules[PluginProcess::fltr1Clock].step,
                                           ownmodule::stepCountEvent);
    ASSERT_EQ (plugin.process->getCurrentPatternIndex(), 1);
    EXPECT_EQ (lastSteps, windowPattern (1).getWord (stepsWord) + 1);
    EXPECT_EQ (plugin.process->getBlockClockSettings (PluginProcess::fltr1Clock).stepCount(), lastSteps);
    EXPECT_EQ (plugin.process->getBlockClockSettings (PluginProcess::fltr1Clock).divisionIndex(), 14);
}


// A block's third pattern note, its apply owed, then a per-pattern setting set
// to the step the pattern being left holds (the parameters still show that
// pattern until the owed apply): by a learned controller later in the same
// block, or by host automation before the next block. The value is the one
// set after the selection: it goes into the record of the pattern selected
// and is heard from the next block. A single note, applied at once, is the
// control.
TEST (PatternSelectionRaces, AValueSetWhileASelectionsApplyIsOwedIsKeptEvenWhenTheParameterShowsIt)
{
    enum class Arrival
    {
        learnedSteps,   // a learned controller of Fltr1Steps, in the block
        hostSteps,      // host automation of Fltr1Steps, before the next block
        learnedDlySync, // a learned controller of DlySync to its middle step, in the block
        hostDlySync     // host automation of DlySync to its middle step, before the next block
    };
    struct Case
    {
        const char* what;
        bool chord; // notes 1, 2, 3 from pattern 0 (else one note 3 from pattern 2)
        Arrival arrival;
    };
    const Case cases[] = {
        { "one note, a learned step count", false, Arrival::learnedSteps },
        { "a chord, a learned step count", true, Arrival::learnedSteps },
        { "one note, host automation of the step count", false, Arrival::hostSteps },
        { "a chord, host automation of the step count", true, Arrival::hostSteps },
        { "one note, a learned delay sync", false, Arrival::learnedDlySync },
        { "a chord, a learned delay sync", true, Arrival::learnedDlySync },
        { "one note, host automation of the delay sync", false, Arrival::hostDlySync },
        { "a chord, host automation of the delay sync", true, Arrival::hostDlySync },
    };
    constexpr int stepsController = 22, syncController = 23;
    constexpr int leftSteps = 10 + 5 * 2; // pattern 2's Fltr1Steps word
    static_assert (leftSteps != 10 + 5 * 3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatternPlugin plugin;
        signPatterns (plugin);
        auto* matrix = plugin.core->getMidiModMatrix();
        matrix->setParameterSource ({ stepsController, MidiModSource::midiController }, stepsId);
        matrix->setParameterSource ({ syncController, MidiModSource::midiController }, parameterid::DlySync);
        plugin.render();
        if (! c.chord)
            plugin.select (2);
        plugin.process->deliverPendingChanges();
        plugin.render();
        ASSERT_EQ (stepOfValue (plugin.core->getParameterValue (parameterid::DlySync), 2), 2);

        juce::MidiBuffer midi;
        if (c.chord)
            for (const int pattern : { 1, 2 })
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + pattern, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3, (juce::uint8) 100), 1);
        if (c.arrival == Arrival::learnedSteps)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, stepsController, 80), 2); // step 20
        if (c.arrival == Arrival::learnedDlySync)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, syncController, 64), 2); // the middle step
        plugin.render (midi);
        ASSERT_EQ (plugin.process->getCurrentPatternIndex(), 3);

        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
        if (c.arrival == Arrival::hostSteps)
            plugin.core->setParameter (stepsId, (float) leftSteps / 31.0f);
        if (c.arrival == Arrival::hostDlySync)
            plugin.core->setParameter (parameterid::DlySync, 0.5f);
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE

        plugin.render();
        plugin.process->deliverPendingChanges();
        plugin.render();

        EXPECT_EQ (plugin.selected(), 3);
        EXPECT_EQ (plugin.process->getCurrentPatternIndex(), 3);
        if (c.arrival == Arrival::learnedSteps || c.arrival == Arrival::hostSteps)
        {
            EXPECT_EQ (stepOfValue (plugin.core->getParameterValue (stepsId), 31), leftSteps);
            EXPECT_EQ (plugin.patterns().getWord (3, stepsWord), leftSteps);
            // Heard: the block clock runs the step count set.
            EXPECT_EQ (plugin.process->getBlockClockSettings (PluginProcess::fltr1Clock).stepCount(), leftSteps + 1);
        }
        else
        {
            EXPECT_EQ (stepOfValue (plugin.core->getParameterValue (parameterid::DlySync), 2), 1);
        }
        EXPECT_EQ (plugin.realtimeAllocations, 0u);
        EXPECT_EQ (plugin.realtimeLocks, 0u);
    }
}

// A program saved with the delay sync at its middle step (a value the pattern
// record keeps only as "on"), then a block's chord of three pattern notes, its
// last apply owed, then a whole program applied before the next block: the
// program as compared, restored or loaded stands, and stays clean, whatever
// the block owed before it. A single note, applied at once, is the control.
TEST (PatternSelectionRaces, AWholeProgramAppliedWhileAnApplyIsOwedStaysAsApplied)
{
    enum class Apply
    {
        compare,
        restore
    };
    struct Case
    {
        const char* what;
        bool chord;
        Apply apply;
    };
    const Case cases[] = {
        { "one note, then Compare", false, Apply::compare },
        { "a chord, then Compare", true, Apply::compare },
        { "one note, then a state restore", false, Apply::restore },
        { "a chord, then a state restore", true, Apply::restore },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatternPlugin plugin;
        signPatterns (plugin);
        plugin.render();
        plugin.select (2);
        plugin.core->setParameterValue (parameterid::DlySync, 0, 0.5f);
        juce::MemoryBlock saved;
        plugin.core->getStateInformation (saved);
        plugin.core->setStateInformation (saved.getData(), (int) saved.getSize());
        ASSERT_EQ (stepOfValue (plugin.core->getParameterValue (parameterid::DlySync), 2), 1);
        plugin.select (c.chord ? 0 : 2);
        plugin.process->deliverPendingChanges();
        plugin.render();

        juce::MidiBuffer midi;
        if (c.chord)
            for (const int pattern : { 1, 2 })
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + pattern, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3, (juce::uint8) 100), 1);
        plugin.render (midi);
        ASSERT_EQ (plugin.process->getCurrentPatternIndex(), 3);

        if (c.apply == Apply::compare)
            plugin.core->handleCommand (EditorBase::commandCompare, 0);
        else
            plugin.core->setStateInformation (saved.getData(), (int) saved.getSize());
        ASSERT_EQ (plugin.process->getCurrentPatternIndex(), 2);
        EXPECT_EQ (stepOfValue (plugin.core->getParameterValue (parameterid::DlySync), 2), 1);
        const bool dirtyAfterApply = plugin.core->getDirtyState()->isDirty();

        plugin.render();
        plugin.process->deliverPendingChanges();
        plugin.render();
        EXPECT_EQ (stepOfValue (plugin.core->getParameterValue (parameterid::DlySync), 2), 1);
        EXPECT_EQ (plugin.core->getDirtyState()->isDirty(), dirtyAfterApply);
        if (c.apply == Apply::compare)
            EXPECT_FALSE (plugin.core->getDirtyState()->isDirty());
        EXPECT_EQ (plugin.process->getCurrentPatternIndex(), 2);
        EXPECT_EQ (plugin.selected(), 2);
    }
}

namespace
{
// onOnePattern, with the header settings compared by their steps (a learned
// controller leaves a value between the record's) and with what plays: the
// block clocks of Filter 1 and the gate run the record's step counts.
::testing::AssertionResult playsOnePattern (PatternPlugin& p)
{
    const int index = p.process->getCurrentPatternIndex();
    if (p.selected() != index)
        return ::testing::AssertionFailure() << "parameter on pattern " << p.selected() << ", process on " << index;
    const auto record = p.patterns().getPattern (index);
    const std::pair<int, PluginProcess::ClockSection> settings[] = { { stepsId, PluginProcess::fltr1Clock },
                                                                     { parameterid::GateSteps, PluginProcess::gateClock } };
    for (const auto& [id, clock] : settings)
    {
        // A word beyond the range stands for the last step.
        const int word = std::min (31, (int) record.getWord (parameterevents::patternWordOf (id)));
        const int step = stepOfValue (p.core->getParameterValue (id), 31);
        const int plays = p.process->getBlockClockSettings (clock).stepCount() - 1;
        if (step != word || plays != word)
            return ::testing::AssertionFailure() << "parameter " << id << " at step " << step << ", pattern " << index
                                                 << " holds " << word << ", the clock runs " << plays;
    }
    return tablesOnRecord (p, record, index, true);
}
} // namespace

// Chords of three or four pattern notes in every block, with learned
// controllers of Filter 1's step count after them, while a host thread
// automates the gate's step count and selects patterns, and the message
// thread selects, saves and delivers. Round after round, once every thread is
// done and a block has passed, the parameter, the index, the header
// parameters, the clocks, the tables and the delivered sequences agree; the
// block callback applies at most two patterns a block, takes no lock and
// allocates nothing.
TEST (PatternSelectionRaces, ChordsInEveryBlockAgainstHostAndEditorEndOnOnePattern)
{
    constexpr int stepsController = 22;
    constexpr int rounds = 100, blocksPerRound = 12;
    PatternPlugin plugin;
    signPatterns (plugin);
    plugin.core->getMidiModMatrix()->setParameterSource ({ stepsController, MidiModSource::midiController }, stepsId);
    plugin.render();

    std::atomic<std::thread::id> audioThread {};
    std::atomic<int> appliesThisBlock { 0 };
    plugin.changer.beforeSet = [&] (int id) {
        if (id == parameterid::LoopOn && std::this_thread::get_id() == audioThread.load())
            ++appliesThisBlock;
    };
    int most = 0, apart = 0;
    for (int round = 0; round < rounds; ++round)
    {
        std::atomic<bool> stop { false };
        std::atomic<int> ready { 0 };
        const auto together = [&ready] {
            ++ready;
            while (ready.load() < 3) {}
        };
        std::thread host ([&] {
            together();
            for (int i = 0; ! stop.load(); ++i)
            {
                JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
                if (i % 5 == 4)
                    plugin.core->setParameter (parameterid::CurrentPattern, (float) ((i + round) % 6) / 11.0f);
                else
                    plugin.core->setParameter (parameterid::GateSteps, (float) ((i * 7) % 32) / 31.0f);
                JUCE_END_IGNORE_WARNINGS_GCC_LIKE
            }
        });
        std::thread audio ([&] {
            audioThread.store (std::this_thread::get_id());
            together();
            for (int block = 0; block < blocksPerRound; ++block)
            {
                juce::MidiBuffer midi;
                const int notes = 3 + (block + round) % 2;
                for (int n = 0; n < notes; ++n)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (block + n * 5 + round) % 6, (juce::uint8) 100), n);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, stepsController, (block * 37 + round) % 128), notes + 1);
                appliesThisBlock.store (0);
                plugin.render (midi);
                most = std::max (most, appliesThisBlock.load());
            }
            stop.store (true);
        });
        together();
        for (int i = 0; ! stop.load(); ++i)
        {
            plugin.select ((i + 2 * round) % 6);
            if (i % 4 == 0)
            {
                juce::MemoryBlock state;
                plugin.core->getStateInformation (state);
            }
            testsupport::runMessageLoop (1);
        }
        audio.join();
        host.join();
        plugin.render();
        plugin.process->deliverPendingChanges();
        const auto agree = playsOnePattern (plugin);
        if (! agree)
        {
            ++apart;
            ADD_FAILURE() << "round " << round << ": " << agree.message();
        }
    }
    plugin.changer.beforeSet = nullptr;
    EXPECT_EQ (apart, 0);
    EXPECT_LE (most, PluginProcess::appliesPerBlock);
    EXPECT_EQ (plugin.realtimeAllocations, 0u);
    EXPECT_EQ (plugin.realtimeLocks, 0u);
}
