#include "core/model/AbstractAction.h"
#include "core/services/DirtyState.h"
#include "core/model/InternalParameter.h"
#include "core/model/ParameterManagerImpl.h"
#include "core/services/SafeChangeBroadcaster.h"
#include "core/model/ServiceInterfaces.h"
#include "core/model/UndoHistory.h"
#include "core/model/UndoStepCreator.h"
#include "FakeParameterCore.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The core's ParameterChanger as far as the history uses it: sets values in
// the manager and logs the order of the sets.
class Changer : public ParameterChanger
{
public:
    explicit Changer (ParameterManager& m) : manager (m) {}

    void setParameterNotifyingHost (int id, float value) override
    {
        log.push_back ("e" + std::to_string (id));
        manager.setValue (0, id, value);
    }
    void beginParameterChangeGesture (int) override {}
    void endParameterChangeGesture (int) override {}
    void setParameterValue (int id, int offset, float value) override { manager.setValue (offset, id, value); }
    void setParameterValueNotifyingHostLater (int id, int offset, float value) override
    {
        manager.setValue (offset, id, value);
    }
    void setInternalParameterValue (int id, const InternalParameter& value) override
    {
        log.push_back ("i" + std::to_string (id));
        manager.setInternalValue (id, value);
    }

    std::vector<std::string> log;

private:
    ParameterManager& manager;
};

class CountingAction : public AbstractAction
{
public:
    explicit CountingAction (bool ok = true) : succeed (ok) {}
    bool perform() override { ++performed; return succeed; }
    bool undo() override { ++undone; return succeed; }
    int performed = 0, undone = 0;
    bool succeed;
};

class SummingAction : public MeldableAction
{
public:
    explicit SummingAction (int a) : amount (a) {}
    bool perform() override { return true; }
    bool undo() override { return true; }
    bool canMeldWith (AbstractAction* other) override { return dynamic_cast<SummingAction*> (other) != nullptr; }
    void meldWith (AbstractAction* other) override { amount += static_cast<SummingAction*> (other)->amount; }
    int amount;
};

// Exposed ids 0..3 (3 is a meta parameter), internal id 4 (also meta) and 5.
class UndoHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager->setCounts (4, 2);
        for (int id = 0; id < 4; ++id)
            manager->setEngineScaling (id, 1, 0.0f, 1.0f);
        manager->setMetaParameter (3, 1);
        manager->setMetaParameter (4, 1);
        manager->setInternalPrototype (4, IntegerParameter (0));
        manager->setInternalPrototype (5, IntegerParameter (0));
    }

    // One edit of an exposed parameter: the value changes, the step is recorded.
    void edit (int id, float to, bool mergeable, juce::uint32 at)
    {
        now = at;
        UndoStep step;
        step.addExposedChange ({ id, manager->getValue (id), to });
        manager->setValue (0, id, to);
        history.addUndoStep (step, mergeable);
    }

    SafeChangeBroadcaster broadcaster;
    DirtyState dirty;
    FakeCore core;
    std::unique_ptr<ParameterManagerImpl> manager = createParameterManager (&broadcaster, &core, &dirty);
    Changer changer { *manager };
    juce::uint32 now = 0;
    UndoHistory history { &dirty, &changer, manager.get(), [this] { return now; } };
};
} // namespace

TEST_F (UndoHistoryTest, UndoAndRedoOneStep)
{
    EXPECT_FALSE (history.canUndo());
    edit (0, 0.7f, false, 1000);
    EXPECT_TRUE (history.canUndo());
    EXPECT_FALSE (history.canRedo());

    history.undo();
    EXPECT_FLOAT_EQ (manager->getValue (0), 0.0f);
    EXPECT_TRUE (history.canRedo());
    EXPECT_FALSE (dirty.isDirty()); // back at position 0

    history.redo();
    EXPECT_FLOAT_EQ (manager->getValue (0), 0.7f);
    EXPECT_TRUE (dirty.isDirty());

    history.redo(); // at the end: nothing
    history.undo();
    history.undo(); // at the start: nothing
    EXPECT_EQ (history.getPosition(), 0);
}

TEST_F (UndoHistoryTest, MergesMergeableStepsOfOneParameterWithin500ms)
{
    struct Case
    {
        const char* what;
        int secondId;
        bool mergeable;
        juce::uint32 secondAt;
        int expectedSteps;
    };
    const Case cases[] = {
        { "300 ms apart", 0, true, 1300, 1 },
        { "exactly 500 ms", 0, true, 1500, 1 },
        { "600 ms apart", 0, true, 1600, 2 },
        { "another parameter", 1, true, 1300, 2 },
        { "not mergeable", 0, false, 1300, 2 },
    };

    for (const auto& c : cases)
    {
        history.clear();
        manager->setValue (0, 0, 0.1f);
        manager->setValue (0, 1, 0.1f);
        edit (0, 0.2f, true, 1000);
        edit (c.secondId, 0.3f, c.mergeable, c.secondAt);
        ASSERT_EQ (history.getNumSteps(), c.expectedSteps) << c.what;
        if (c.expectedSteps == 1)
        {
            const auto& change = history.getStep (0).getExposedChange (0);
            EXPECT_EQ (change.index, 0);
            EXPECT_FLOAT_EQ (change.oldValue, 0.1f);
            EXPECT_FLOAT_EQ (change.newValue, 0.3f);
        }
    }
}

TEST_F (UndoHistoryTest, MergeAcrossTheCounterWrap)
{
    edit (0, 0.2f, true, 0xFFFFFF00u);
    edit (0, 0.3f, true, 0x00000010u); // 0x110 ms later, after the wrap
    EXPECT_EQ (history.getNumSteps(), 1);
}

TEST_F (UndoHistoryTest, RunBackToTheStartLeavesAnEmptyStepThatStillMerges)
{
    manager->setValue (0, 0, 0.5f);
    edit (0, 0.6f, true, 1000);
    edit (0, 0.5f, true, 1100);
    ASSERT_EQ (history.getNumSteps(), 1);
    EXPECT_TRUE (history.getStep (0).isEmpty());

    // The run goes on: the merged change starts from the value before the run.
    edit (0, 0.8f, true, 1200);
    ASSERT_EQ (history.getStep (0).getNumExposedChanges(), 1);
    EXPECT_FLOAT_EQ (history.getStep (0).getExposedChange (0).oldValue, 0.5f);

    history.undo();
    EXPECT_FLOAT_EQ (manager->getValue (0), 0.5f);
}

TEST_F (UndoHistoryTest, UndoingAnEmptyStepMovesAndUpdatesDirtyState)
{
    manager->setValue (0, 0, 0.5f);
    edit (0, 0.6f, true, 1000);
    edit (0, 0.5f, true, 1100);
    changer.log.clear();
    dirty.setDirty();

    history.undo();
    EXPECT_TRUE (changer.log.empty());
    EXPECT_EQ (history.getPosition(), 0);
    EXPECT_FALSE (dirty.isDirty());
}

TEST_F (UndoHistoryTest, NewEditAfterUndoDropsTheUndoneStepsAndNeverMerges)
{
    edit (0, 0.1f, false, 1000);
    edit (0, 0.2f, false, 2000);
    edit (0, 0.3f, false, 3000);
    history.undo();
    history.undo();

    edit (0, 0.9f, true, 3100);
    EXPECT_EQ (history.getNumSteps(), 2);
    EXPECT_FALSE (history.canRedo());
    EXPECT_FLOAT_EQ (history.getStep (1).getExposedChange (0).oldValue, 0.1f);
}

TEST_F (UndoHistoryTest, EmptyAndTinyStepsAreIgnored)
{
    history.setMark();
    edit (0, 0.0000005f, true, 1000);
    EXPECT_EQ (history.getNumSteps(), 0);
}

TEST_F (UndoHistoryTest, MetaParametersAreSetInTheSecondPass)
{
    UndoStep step;
    step.addExposedChange ({ 3, 0.0f, 1.0f });
    step.addInternalChange ({ 4, nullptr, std::make_shared<IntegerParameter> (4) });
    step.addExposedChange ({ 0, 0.0f, 1.0f });
    step.addInternalChange ({ 5, nullptr, std::make_shared<IntegerParameter> (5) });
    step.addInternalChange ({ 9, nullptr, std::make_shared<IntegerParameter> (9) }); // unknown id
    history.addUndoStep (step, false);

    history.undo(); // the old values are empty: only exposed changes
    EXPECT_EQ (changer.log, (std::vector<std::string> { "e0", "e3" }));

    changer.log.clear();
    history.redo();
    EXPECT_EQ (changer.log, (std::vector<std::string> { "e0", "i5", "e3", "i4" }));
}

TEST_F (UndoHistoryTest, ActionsAndMelding)
{
    auto action = std::make_shared<CountingAction>();
    UndoStep step;
    step.setAction (action);
    history.addUndoStep (step, false);
    history.undo();
    history.redo();
    EXPECT_EQ (action->undone, 1);
    EXPECT_EQ (action->performed, 1);

    // A failing action stops its step; the position has moved anyway.
    auto failing = std::make_shared<CountingAction> (false);
    UndoStep failingStep;
    failingStep.setAction (failing);
    failingStep.addExposedChange ({ 0, 0.0f, 0.5f });
    history.addUndoStep (failingStep, false);
    dirty.setDirty();
    history.undo();
    EXPECT_EQ (history.getPosition(), 1);
    EXPECT_TRUE (changer.log.empty());
    EXPECT_TRUE (dirty.isDirty());

    history.clear();
    auto first = std::make_shared<SummingAction> (1);
    for (int i = 0; i < 3; ++i)
    {
        UndoStep s;
        s.setAction (i == 0 ? first : std::make_shared<SummingAction> (10));
        now = 5000 + (juce::uint32) i * 100;
        history.addUndoStep (s, true);
    }
    EXPECT_EQ (history.getNumSteps(), 1);
    EXPECT_EQ (first->amount, 21);
}

TEST_F (UndoHistoryTest, CompareMovesThePositionWithoutApplying)
{
    for (int i = 1; i <= 5; ++i)
        edit (i % 3, 0.1f * (float) i, false, 1000u * (juce::uint32) i);
    changer.log.clear();

    history.moveForCompare (0);
    EXPECT_EQ (history.getPosition(), 0);
    EXPECT_FALSE (history.canUndo());
    EXPECT_TRUE (history.canRedo());

    history.moveForCompare (1);
    EXPECT_EQ (history.getPosition(), 5);
    EXPECT_TRUE (changer.log.empty());
}

TEST_F (UndoHistoryTest, PartsetBrowserMarkAndTruncate)
{
    edit (0, 0.1f, false, 1000);
    edit (0, 0.2f, false, 2000);

    history.setMark();
    history.truncateToMark(); // cancelled without a selection
    EXPECT_EQ (history.getNumSteps(), 2);
    EXPECT_EQ (history.getPosition(), 2);

    history.setMark();
    edit (1, 0.5f, false, 3000); // a selected partset sets the mark to 0
    history.truncateToMark();
    EXPECT_EQ (history.getNumSteps(), 0);
    EXPECT_FALSE (history.canUndo());
    EXPECT_FALSE (history.canRedo());
}

TEST_F (UndoHistoryTest, PresetBrowserBackupAndRestore)
{
    edit (0, 0.1f, false, 1000);
    edit (0, 0.2f, false, 2000);
    history.undo();

    history.makeBackup();
    history.clear(); // a load while browsing
    edit (1, 0.5f, false, 3000);

    history.restoreBackup();
    EXPECT_EQ (history.getNumSteps(), 2);
    EXPECT_EQ (history.getPosition(), 1);
    EXPECT_TRUE (history.canRedo());
}

TEST_F (UndoHistoryTest, InternalChangesFromAndToEmptyAreRecorded)
{
    UndoStep step;
    step.addInternalChange ({ 5, nullptr, std::make_shared<IntegerParameter> (1) });
    step.addInternalChange ({ 5, std::make_shared<IntegerParameter> (1), nullptr });
    step.addInternalChange ({ 5, std::make_shared<IntegerParameter> (2), std::make_shared<IntegerParameter> (2) });
    EXPECT_EQ (step.getNumInternalChanges(), 2);
}

namespace
{
// Patterns as the process keeps them: exposed id 1 and internal id 5 are
// per-pattern; restores are logged with the pattern they go into.
class FakePatterns : public PerPatternValues
{
public:
    int getEditPattern() const override { return current; }
    std::uint64_t getPatternSelections() const override { return 0; }
    bool isPerPatternParameter (int id) const override { return id == 1 || id == 5; }
    void restoreExposedValue (int pattern, int id, float value) override
    {
        log.push_back ("e" + std::to_string (id) + " in " + std::to_string (pattern) + " = "
                       + juce::String (value, 1).toStdString());
    }
    void restoreInternalValue (int pattern, int id, const InternalParameter& value) override
    {
        log.push_back ("i" + std::to_string (id) + " in " + std::to_string (pattern) + " = "
                       + std::to_string (static_cast<const IntegerParameter&> (value).getValue()));
    }

    int current = 0;
    std::vector<std::string> log;
};
} // namespace

// Undo and redo put per-pattern values into the pattern the step was made
// in, whichever pattern is current by then; other values take the usual
// road. A step recorded without a pattern was made in the current one.
TEST_F (UndoHistoryTest, PerPatternValuesGoBackIntoThePatternTheirStepWasMadeIn)
{
    FakePatterns patterns;
    history.setPerPatternValues (&patterns);
    EXPECT_EQ (history.getEditPattern(), 0);

    patterns.current = 2;
    UndoStep step; // no pattern given: made in pattern 2
    step.addExposedChange ({ 0, 0.1f, 0.2f });
    step.addExposedChange ({ 1, 0.3f, 0.4f });
    step.addInternalChange ({ 5, std::make_shared<IntegerParameter> (1), std::make_shared<IntegerParameter> (2) });
    history.addUndoStep (step, false);
    UndoStep given; // made in pattern 7, which is not current when recorded
    given.setPattern (7);
    given.addExposedChange ({ 1, 0.5f, 0.6f });
    history.addUndoStep (given, false);

    patterns.current = 4;
    history.undo();
    history.undo();
    EXPECT_EQ (patterns.log, (std::vector<std::string> { "e1 in 7 = 0.5", "e1 in 2 = 0.3", "i5 in 2 = 1" }));
    EXPECT_EQ (changer.log, (std::vector<std::string> { "e0" }));
    EXPECT_FLOAT_EQ (manager->getValue (0), 0.1f);

    patterns.log.clear();
    history.redo();
    EXPECT_EQ (patterns.log, (std::vector<std::string> { "e1 in 2 = 0.4", "i5 in 2 = 2" }));
    EXPECT_FLOAT_EQ (manager->getValue (0), 0.2f);

    // Without patterns every value takes the usual road.
    history.setPerPatternValues (nullptr);
    changer.log.clear();
    history.redo();
    EXPECT_EQ (changer.log, (std::vector<std::string> { "e1" }));
}

// Wheel steps of a per-pattern parameter in two patterns stay two steps;
// those of any other parameter still merge across a pattern change.
TEST_F (UndoHistoryTest, StepsOfAPerPatternParameterInTwoPatternsNeverMerge)
{
    FakePatterns patterns;
    history.setPerPatternValues (&patterns);
    for (const auto& [id, expectedSteps] : { std::pair { 1, 2 }, std::pair { 0, 1 } })
    {
        history.clear();
        patterns.current = 0;
        edit (id, 0.2f, true, 1000);
        patterns.current = 1;
        edit (id, 0.3f, true, 1100);
        EXPECT_EQ (history.getNumSteps(), expectedSteps) << id;
        EXPECT_EQ (history.getStep (0).getPattern(), 0) << id;
    }
    // Merged in one pattern, the step keeps it.
    history.clear();
    patterns.current = 3;
    edit (1, 0.4f, true, 2000);
    edit (1, 0.5f, true, 2100);
    ASSERT_EQ (history.getNumSteps(), 1);
    EXPECT_EQ (history.getStep (0).getPattern(), 3);
}

TEST (UndoStepCreator, BuildsStepsFromSnapshots)
{
    UndoStepCreator creator;
    creator.addExposedParameter (7);
    creator.addExposedParameter (2);
    creator.addObjectParameter (10);
    creator.addExposedParameter (2); // already watched

    creator.setExposedValue (2, 0.1f);
    creator.setExposedValue (7, 0.4f);
    creator.setObjectValue (10, IntegerParameter (3));
    creator.setExposedValue (99, 1.0f); // not watched
    creator.commit();
    EXPECT_TRUE (creator.createUndoStep().isEmpty());

    creator.setExposedValue (2, 0.3f);
    creator.setExposedValue (7, 0.4000001f);
    creator.setObjectValue (10, IntegerParameter (4));
    const auto step = creator.createUndoStep();
    ASSERT_EQ (step.getNumExposedChanges(), 1);
    EXPECT_EQ (step.getExposedChange (0).index, 2);
    EXPECT_FLOAT_EQ (step.getExposedChange (0).oldValue, 0.1f);
    ASSERT_EQ (step.getNumInternalChanges(), 1);
    EXPECT_TRUE (step.getInternalChange (0).oldValue->isEqual (IntegerParameter (3)));
    EXPECT_TRUE (step.getInternalChange (0).newValue->isEqual (IntegerParameter (4)));
}

TEST (UndoStepCreator, FirstObjectValueIsAChangeFromEmpty)
{
    UndoStepCreator creator;
    creator.addObjectParameter (3);
    creator.commit();
    creator.setObjectValue (3, StringParameter ("x"));
    const auto step = creator.createUndoStep();
    ASSERT_EQ (step.getNumInternalChanges(), 1);
    EXPECT_EQ (step.getInternalChange (0).oldValue, nullptr);
}

namespace
{
// Patterns whose selections are counted as the process counts them, and
// whose pending hand-overs are logged.
class CountedPatterns : public FakePatterns
{
public:
    std::uint64_t getPatternSelections() const override { return selections; }
    void deliverPendingChanges() override { log.push_back ("deliver"); }
    // Pattern p's record holds p / 10 and 10 p.
    float recordValue (int pattern, int id, float live) const override
    {
        return isPerPatternParameter (id) ? (float) pattern / 10.0f : live;
    }
    std::shared_ptr<const InternalParameter> recordInternalValue (int pattern, int id) const override
    {
        return isPerPatternParameter (id) ? std::make_shared<IntegerParameter> (10 * pattern) : nullptr;
    }

    std::uint64_t selections = 0;
};
} // namespace

// An edit belongs to the program it started in: every operation that starts
// the history over on another program or another version of it ends it,
// while the edits, undo and redo within the program do not.
TEST_F (UndoHistoryTest, AnEditEndsWhenTheHistoryStartsOverOnAnotherProgram)
{
    const std::pair<const char*, std::function<void()>> operations[] = {
        { "clear", [&] { history.clear(); } },
        { "compare shows the saved program", [&] { history.moveForCompare (0); } },
        { "compare back to the edited program", [&] { history.moveForCompare (1); } },
        { "backup restored", [&] { history.restoreBackup(); } },
        { "truncated to the mark", [&] { history.truncateToMark(); } },
    };
    for (const auto& [name, operation] : operations)
    {
        history.clear();
        edit (0, 0.2f, false, 1000);
        const EditOrigin origin = history.startEdit (0, {});
        edit (0, 0.3f, false, 2000);
        history.undo();
        history.redo();
        EXPECT_EQ (history.checkEdit (origin), EditStanding::current) << name;
        operation();
        EXPECT_EQ (history.checkEdit (origin), EditStanding::programReplaced) << name;
    }
}

// An edit's start hands pending changes over, then reads its reference: the
// values kept per pattern as the record of the pattern current at the start
// holds them, whatever was under way before; other values, and other
// readers, see the parameters. A selection landing during the reading makes
// it read again, from the newly selected pattern's record. Only an edit of a
// per-pattern parameter ends with a selection.
TEST_F (UndoHistoryTest, AnEditStartsInThePatternWhoseValuesItRead)
{
    CountedPatterns patterns;
    history.setPerPatternValues (&patterns);
    manager->setValue (0, 0, 0.25f);
    manager->setValue (0, 1, 0.5f);
    manager->setInternalValue (5, IntegerParameter (1));

    // Two selections under way when the edit starts (an even count), another
    // one landing during the first reading.
    patterns.selections = 2;
    patterns.current = 4;
    std::vector<float> plain, perPattern, otherThread;
    std::vector<int> internal;
    const EditOrigin origin = history.startEdit (1, [&] {
        patterns.log.push_back ("read");
        plain.push_back (manager->getValue (0));
        perPattern.push_back (manager->getValue (1));
        internal.push_back (static_cast<const IntegerParameter&> (manager->getInternalValue (5)).getValue());
        std::thread ([&] { otherThread.push_back (manager->getValue (1)); }).join();
        if (patterns.current == 4)
        {
            patterns.current = 3;
            patterns.selections = 4;
        }
    });
    EXPECT_EQ (patterns.log, (std::vector<std::string> { "deliver", "read", "deliver", "read" }));
    EXPECT_EQ (origin.pattern, 3);
    EXPECT_EQ (origin.selections, 4u);
    EXPECT_EQ (plain, (std::vector<float> { 0.25f, 0.25f }));
    EXPECT_EQ (perPattern, (std::vector<float> { 0.4f, 0.3f })) << "the records of patterns 4 and 3";
    EXPECT_EQ (internal, (std::vector<int> { 40, 30 }));
    EXPECT_EQ (otherThread, (std::vector<float> { 0.5f, 0.5f }));
    EXPECT_FLOAT_EQ (manager->getValue (1), 0.5f) << "after the reading";
    EXPECT_EQ (history.checkEdit (origin), EditStanding::current);

    const EditOrigin plainEdit = history.startEdit (0, {});
    EXPECT_EQ (plainEdit.pattern, -1);
    const EditOrigin any = history.startEdit (-1, {});
    EXPECT_EQ (any.pattern, 3);
    EXPECT_EQ (history.checkEdit (any), EditStanding::current);
    patterns.selections = 6;
    EXPECT_EQ (history.checkEdit (any), EditStanding::patternLeft);
    EXPECT_EQ (history.checkEdit (plainEdit), EditStanding::current);
}
