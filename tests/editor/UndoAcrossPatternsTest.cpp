// Undo and redo of the editor's per-pattern edits after another pattern has
// become current (by host automation, or by a MIDI note while the effect
// processes): the edited pattern gets its values back, the pattern now
// playing keeps its own, and the parameters keep showing the current one.

#include "EffectEditorFixture.h"
#include "RowsFixture.h"

#include "editor/BoolSeq.h"
#include "editor/FloatSeq.h"
#include "editor/IntSeq.h"
#include "editor/MetaSeq.h"
#include "editor/StartControl.h"
#include "kiv/KivButtonBase.h"
#include "kiv/KivRotary.h"
#include "core/model/ParameterManagerImpl.h"
#include "presets/PartsetDocuments.h"
#include "presets/PresetManager.h"
#include "presets/PartsetManager.h"
#include "processor/ParameterEvents.h"
#include "processor/Patterns.h"
#include "processor/PluginProcess.h"
#include "processor/RawPattern.h"

#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>

using namespace rowstest;
using namespace parameterid;

namespace
{
// Blocks by their SelectedEffect step.
constexpr int master = 0, looper = 1, filter1 = 2;

enum class Mover
{
    hostAutomation,
    midiNote
};

void PrintTo (Mover mover, std::ostream* os)
{
    *os << (mover == Mover::hostAutomation ? "host automation" : "MIDI note");
}

class UndoAcrossPatternsTest;

// One edit of a per-pattern parameter through its widget. Exposed parameters
// start at value0 in pattern 0 and value1 in pattern 1; sequences at two
// distinct contents (seedSequence).
struct Edit
{
    const char* name;
    int parameter;
    float value0, value1;
    int block, selector, selectorStep;
    int widget;
    void (*perform) (juce::Component& widget);
};

const Edit edits[] = {
    { "float row click", Fltr1CutoffSeq, 0, 0, filter1, -1, 0, 20122,
      [] (juce::Component& w) { RowsTest::dragThrough (w, { { RowsTest::stepX (3), 60 } }); } },
    { "integer row wheel step", LoopLenSeq, 0, 0, looper, LoopVisParam, 1, 20092,
      [] (juce::Component& w) { RowsTest::wheelAt (w, { RowsTest::stepX (4), 60 }, 1.0f); } },
    { "on/off row paint", LoopTrigSeq, 0, 0, looper, -1, 0, 20090,
      [] (juce::Component& w) {
          RowsTest::dragThrough (w, { { RowsTest::stepX (2), 10 }, { RowsTest::stepX (6), 10 } });
      } },
    { "master grid click", MasterOnSeq, 0, 0, master, -1, 0, 20245,
      [] (juce::Component& w) { RowsTest::dragThrough (w, { { RowsTest::stepX (3), 30 } }); } },
    { "generator fill", Fltr1CutoffSeq, 0, 0, filter1, -1, 0, 20126,
      [] (juce::Component& w) { GuiDriver::click (w); } },
    { "block on button", Fltr1On, 0.0f, 1.0f, filter1, -1, 0, 20108,
      [] (juce::Component& w) { GuiDriver::click (w); } },
    { "master on button", MasterOn, 0.0f, 1.0f, master, -1, 0, 20239,
      [] (juce::Component& w) { GuiDriver::click (w); } },
    { "type box wheel", Fltr1Type, 0.0f, 1.0f, filter1, -1, 0, 20113,
      [] (juce::Component& w) { GuiDriver::wheel (w, { 20, 10 }, -1.0f); } },
    { "steps knob drag", Fltr1Steps, 7.0f / 31.0f, 23.0f / 31.0f, filter1, -1, 0, 20111,
      [] (juce::Component& w) { GuiDriver::drag (w, { 20, 20 }, { 20, 2 }); } },
    { "start strip click", Fltr1Start, 0.0f, 10.0f / 31.0f, filter1, -1, 0, 20130,
      [] (juce::Component& w) { GuiDriver::click (w, { RowsTest::stepX (5), 7 }); } },
};

bool isSequence (int parameter)
{
    return parameter >= firstSequence && parameter <= MasterOnSeq;
}

// The pattern words that keep the parameter.
std::vector<int> wordsOf (int parameter)
{
    std::vector<int> words;
    if (parameter == MasterOnSeq)
        for (int w = 0; w < RawPattern::numGridRows * RawPattern::numSteps; ++w)
            words.push_back (RawPattern::firstGridWord + w);
    else if (isSequence (parameter))
        for (int s = 0; s < RawPattern::numSteps; ++s)
            words.push_back (RawPattern::sequenceWord (parameter - firstSequence, s));
    else
        words.push_back (parameterevents::patternWordOf (parameter));
    return words;
}

// Two distinct contents of a sequence, one for each pattern.
std::unique_ptr<InternalParameter> seedSequence (const InternalParameter& prototype, int pattern)
{
    std::unique_ptr<InternalParameter> value (prototype.clone());
    if (auto* f = dynamic_cast<ClosedFloatBuffer*> (value.get()))
        f->fill (pattern == 0 ? 0.1f : 0.9f);
    else if (auto* i = dynamic_cast<ClosedIntegerBuffer*> (value.get()))
        i->fill (pattern == 0 ? 3 : 7);
    else if (auto* b = dynamic_cast<ClosedBoolBuffer*> (value.get()))
        for (int s = 0; s < 32; ++s)
            b->setOn (s, pattern == 1 && s % 2 == 0);
    else if (auto* g = dynamic_cast<ClosedMetaBuffer*> (value.get()))
        g->fill (pattern == 0 ? 0 : 1);
    return value;
}

class PatternsTest : public RowsTest
{
protected:
    PluginProcess& process() { return dynamic_cast<PluginProcess&> (*core->getPluginProcess()); }

    std::vector<std::int32_t> stored (int pattern, int parameter)
    {
        const RawPattern record = process().getPatterns()->getPattern (pattern);
        std::vector<std::int32_t> values;
        for (const int w : wordsOf (parameter))
            values.push_back (record.getWord (w));
        return values;
    }

    void select (int pattern)
    {
        setStep (CurrentPattern, pattern);
        settle();
    }

    // Pattern 0 and pattern 1 hold different values of the parameter; pattern
    // 0 is current and the history is empty.
    void seed (const Edit& e)
    {
        for (const int pattern : { 1, 0 })
        {
            select (pattern);
            if (isSequence (e.parameter))
                core->setInternalParameterValue (e.parameter,
                                                 *seedSequence (core->getInternalValue (e.parameter), pattern));
            else
                core->setParameterNotifyingHost (e.parameter, pattern == 0 ? e.value0 : e.value1);
            settle();
        }
        core->getUndoHistory()->clear();
    }

    // Pattern 1 becomes current as a host or a MIDI note selects it.
    void moveToPatternOne (Mover mover)
    {
        if (mover == Mover::hostAutomation)
        {
            core->setParameter (CurrentPattern, 1.0f / 11.0f);
        }
        else
        {
            testsupport::renderNoteOn (*core, 61);
        }
        settle();
        ASSERT_EQ (process().getCurrentPatternIndex(), 1);
    }
};

class UndoAcrossPatternsTest : public PatternsTest, public ::testing::WithParamInterface<std::tuple<int, Mover>>
{
};
} // namespace

TEST_P (UndoAcrossPatternsTest, EachPatternKeepsItsValuesThroughUndoAndRedo)
{
    const Edit& e = edits[std::get<0> (GetParam())];
    const Mover mover = std::get<1> (GetParam());
    SCOPED_TRACE (e.name);
    open();
    seed (e);
    const auto original0 = stored (0, e.parameter);
    const auto own1 = stored (1, e.parameter);
    ASSERT_NE (original0, own1);
    const float parameterInPatternOne = isSequence (e.parameter) ? 0.0f : e.value1;
    std::unique_ptr<InternalParameter> sequenceInPatternOne;
    if (isSequence (e.parameter))
        sequenceInPatternOne = seedSequence (core->getInternalValue (e.parameter), 1);

    auto* widget = ui().findWidget (e.widget);
    ASSERT_NE (widget, nullptr);
    reveal<Widget> (e.widget, e.block, e.selector, e.selectorStep);
    e.perform (*widget);
    settle();
    const auto edited0 = stored (0, e.parameter);
    ASSERT_NE (edited0, original0) << "the edit changed nothing";
    ASSERT_EQ (undoSteps(), 1);

    ASSERT_NO_FATAL_FAILURE (moveToPatternOne (mover));
    const auto parameterHoldsPatternOne = [&] {
        if (isSequence (e.parameter))
            EXPECT_TRUE (core->getInternalValue (e.parameter).isEqual (*sequenceInPatternOne));
        else
            EXPECT_FLOAT_EQ (core->getParameterValue (e.parameter), parameterInPatternOne);
    };

    core->undo();
    settle();
    EXPECT_EQ (stored (0, e.parameter), original0) << "undo";
    EXPECT_EQ (stored (1, e.parameter), own1) << "undo";
    parameterHoldsPatternOne();

    core->redo();
    settle();
    EXPECT_EQ (stored (0, e.parameter), edited0) << "redo";
    EXPECT_EQ (stored (1, e.parameter), own1) << "redo";
    parameterHoldsPatternOne();

    // The undone pattern shows its own values again once it is current.
    core->undo();
    select (0);
    EXPECT_EQ (stored (0, e.parameter), original0);
    EXPECT_EQ (stored (1, e.parameter), own1);
    if (isSequence (e.parameter))
        EXPECT_TRUE (core->getInternalValue (e.parameter).isEqual (*seedSequence (core->getInternalValue (e.parameter), 0)));
    else
        EXPECT_FLOAT_EQ (core->getParameterValue (e.parameter), e.value0);
}

INSTANTIATE_TEST_SUITE_P (Edits, UndoAcrossPatternsTest,
                          ::testing::Combine (::testing::Range (0, (int) std::size (edits)),
                                              ::testing::Values (Mover::hostAutomation, Mover::midiNote)),
                          [] (const ::testing::TestParamInfo<UndoAcrossPatternsTest::ParamType>& info) {
                              juce::String name (edits[std::get<0> (info.param)].name);
                              name = name.replaceCharacters (" /", "__");
                              return (name + (std::get<1> (info.param) == Mover::hostAutomation ? "_host" : "_midi"))
                                  .toStdString();
                          });

// A row edit right after the host selected another pattern, before that
// pattern's sequences have reached the parameters (no tick, no timer since):
// the edit goes on top of the new pattern's steps, never on those of the
// pattern before, and undo gives the new pattern its own steps back.
TEST_F (PatternsTest, AnEditRightAfterASwitchStartsFromTheNewPatternsSteps)
{
    open();
    for (const int editIndex : { 0, 4 }) // a float row click, a generator fill
    {
        const Edit& e = edits[editIndex];
        SCOPED_TRACE (e.name);
        seed (e);
        const auto own0 = stored (0, e.parameter);
        const auto own1 = stored (1, e.parameter);
        auto& widget = reveal<Widget> (e.widget, e.block, e.selector, e.selectorStep);

        core->setParameter (CurrentPattern, 1.0f / 11.0f);
        e.perform (widget);
        EXPECT_EQ (stored (0, e.parameter), own0);
        const auto edited1 = stored (1, e.parameter);
        EXPECT_NE (edited1, own1);
        if (editIndex == 0)
        {
            // One step clicked: the other 31 keep pattern 1's value.
            int kept = 0;
            for (size_t s = 0; s < edited1.size(); ++s)
                kept += edited1[s] == own1[s] ? 1 : 0;
            EXPECT_EQ (kept, 31);
        }
        ASSERT_EQ (undoSteps(), 1);

        core->undo();
        settle();
        EXPECT_EQ (stored (1, e.parameter), own1);
        EXPECT_EQ (stored (0, e.parameter), own0);
    }
}

namespace
{
// What ends a drag from outside the editor while the button is down.
enum class Interruption
{
    hostAutomation,
    midiNote,
    programLoad,
    // by automation, after the drag's move asked whether it may go on and
    // before its value reached the process
    rightBeforeTheSet
};

// Whether the drag's next move comes before the editor's next tick (the new
// pattern's steps not yet handed over to the parameters) or after it.
enum class NextMove
{
    beforeTick,
    afterTick
};

void PrintTo (Interruption interruption, std::ostream* os)
{
    *os << (interruption == Interruption::hostAutomation ? "host automation"
            : interruption == Interruption::midiNote     ? "MIDI note"
            : interruption == Interruption::programLoad  ? "program load"
                                                         : "automation right before the set");
}

void PrintTo (NextMove move, std::ostream* os)
{
    *os << (move == NextMove::beforeTick ? "move before the tick" : "move after the tick");
}

// A drag on a widget of a per-pattern parameter: pressed in pattern 0, one
// move there, then the interruption, then more moves and the release.
struct Gesture
{
    const char* name;
    int edit; // the index into edits
    juce::Point<int> press, moveBefore;
    std::vector<juce::Point<int>> movesAfter;
};

const Gesture dragGestures[] = {
    { "float row drag", 0, { RowsTest::stepX (3), 60 }, { RowsTest::stepX (4), 50 },
      { { RowsTest::stepX (6), 20 }, { RowsTest::stepX (8), 100 } } },
    { "on/off row paint", 2, { RowsTest::stepX (2), 10 }, { RowsTest::stepX (3), 10 },
      { { RowsTest::stepX (6), 10 }, { RowsTest::stepX (9), 10 } } },
    { "integer row drag", 1, { RowsTest::stepX (3), 60 }, { RowsTest::stepX (4), 40 },
      { { RowsTest::stepX (6), 20 }, { RowsTest::stepX (8), 100 } } },
    { "master grid drag", 3, { RowsTest::stepX (3), 30 }, { RowsTest::stepX (4), 30 },
      { { RowsTest::stepX (7), 30 }, { RowsTest::stepX (9), 30 } } },
    { "start strip drag", 9, { RowsTest::stepX (5), 7 }, { RowsTest::stepX (7), 7 },
      { { RowsTest::stepX (9), 7 }, { RowsTest::stepX (12), 7 } } },
    { "steps knob drag", 8, { 20, 20 }, { 20, 10 }, { { 20, 2 }, { 20, 30 } } },
};

// Mouse events with the button held, one at a time, through the window's peer.
class HeldMouse
{
public:
    explicit HeldMouse (juce::Component& w) : target (w) {}

    void press (juce::Point<int> p)
    {
        send (p, {});
        send (p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    }
    void move (juce::Point<int> p) { send (p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)); }
    void release (juce::Point<int> p) { send (p, {}); }

private:
    void send (juce::Point<int> p, juce::ModifierKeys mods)
    {
        static juce::int64 time = juce::Time::currentTimeMillis() + 1000000;
        auto& peer = GuiDriver::peerOf (target);
        juce::ModifierKeys::currentModifiers = mods;
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                               peer.getComponent().getLocalPoint (&target, p).toFloat(), mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time += 1000);
    }

    juce::Component& target;
};

// The effect process with a hook that runs once, right before a chosen
// parameter's value reaches it.
class HookedProcess : public PluginProcess
{
public:
    using PluginProcess::PluginProcess;

    void setParameter (int sampleOffset, int id, float plainValue) override
    {
        runHook (id);
        PluginProcess::setParameter (sampleOffset, id, plainValue);
    }
    void setInternalParameter (int id, const InternalParameter& value) override
    {
        runHook (id);
        PluginProcess::setInternalParameter (id, value);
    }

    int hookedParameter = -1;
    std::function<void()> hook;

private:
    void runHook (int id)
    {
        if (id == hookedParameter)
            if (auto once = std::exchange (hook, nullptr))
                once();
    }
};

class GestureAcrossSwitchTest : public PatternsTest,
                                public ::testing::WithParamInterface<std::tuple<int, Interruption, NextMove>>
{
protected:
    GestureAcrossSwitchTest()
    {
        core->removeListener (&gestures);
        core = std::make_unique<PluginCore> ([this] (const ProcessServices& services) {
            auto made = std::make_unique<HookedProcess> (services);
            hooked = made.get();
            auto* renderer = made->getRenderer();
            return PluginCore::CreatedProcess { std::move (made), renderer };
        });
        core->addListener (&gestures);
    }

    ~GestureAcrossSwitchTest() override { juce::ModifierKeys::currentModifiers = {}; }

    HookedProcess* hooked = nullptr;

    // As the host, a note in a rendered block or a program change would: no
    // message-thread timer runs in between.
    void interrupt (Interruption interruption)
    {
        if (interruption == Interruption::hostAutomation)
        {
            core->setParameter (CurrentPattern, 1.0f / 11.0f);
        }
        else if (interruption == Interruption::midiNote)
        {
            testsupport::renderNoteOn (*core, 61);
        }
        else
        {
            ASSERT_TRUE (core->loadPreset ("[Fact]/2", false));
        }
    }

    // The pattern selection's hand-over and the editor's tick, as the timers would run them.
    void tick()
    {
        process().deliverPendingChanges();
        ui().timerCallback();
    }

    // What the widget shows, as a parameter value or a sequence.
    ::testing::AssertionResult showsModelValue (Widget& widget, int parameter)
    {
        if (auto* row = dynamic_cast<SequenceRow*> (&widget))
            return row->getPattern() != nullptr && row->getPattern()->isEqual (core->getInternalValue (parameter))
                       ? ::testing::AssertionSuccess()
                       : ::testing::AssertionFailure() << "the row shows other steps than the parameter holds";
        const float model = core->getParameterValue (parameter);
        float shown = -1.0f;
        if (auto* knob = dynamic_cast<KivRotary*> (&widget))
            shown = knob->getValue();
        else if (auto* strip = dynamic_cast<StartControl*> (&widget))
            shown = strip->getStartValue();
        if (std::abs (shown - model) < 1.0e-4f)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the widget shows " << shown << ", the parameter holds " << model;
    }
};
} // namespace

// A drag whose pattern is left (or whose program is replaced) while the
// button is down ends there: what it did before stays one undo step in its
// pattern, the rest of the drag changes nothing, the widget shows what is
// current, and undo and redo of every step give each pattern its own values.
TEST_P (GestureAcrossSwitchTest, TheDragEndsAndEveryPatternKeepsItsValues)
{
    const Gesture& g = dragGestures[std::get<0> (GetParam())];
    const Interruption interruption = std::get<1> (GetParam());
    const NextMove nextMove = std::get<2> (GetParam());
    const Edit& e = edits[g.edit];
    SCOPED_TRACE (g.name);
    open();
    seed (e);
    const auto original0 = stored (0, e.parameter);
    const auto own1 = stored (1, e.parameter);
    ASSERT_NE (original0, own1);
    auto& widget = reveal<Widget> (e.widget, e.block, e.selector, e.selectorStep);

    HeldMouse mouse (widget);
    mouse.press (g.press);
    if (interruption == Interruption::rightBeforeTheSet)
    {
        hooked->hookedParameter = e.parameter;
        hooked->hook = [this] { core->setParameter (CurrentPattern, 1.0f / 11.0f); };
    }
    mouse.move (g.moveBefore);
    const auto edited0 = stored (0, e.parameter);
    ASSERT_NE (edited0, original0) << "the drag changed nothing before the interruption";

    if (interruption == Interruption::rightBeforeTheSet)
        ASSERT_FALSE (hooked->hook) << "the move's value never reached the process";
    else
        ASSERT_NO_FATAL_FAILURE (interrupt (interruption));
    if (interruption != Interruption::programLoad)
        ASSERT_EQ (process().getCurrentPatternIndex(), 1);
    const bool loaded = interruption == Interruption::programLoad;
    // A load replaces both patterns: what they hold now is what they must keep.
    const auto expected0 = loaded ? stored (0, e.parameter) : edited0;
    const auto expected1 = stored (1, e.parameter);
    if (! loaded)
        ASSERT_EQ (expected1, own1);
    if (nextMove == NextMove::afterTick)
        tick();

    for (const auto& p : g.movesAfter)
        mouse.move (p);
    EXPECT_TRUE (showsModelValue (widget, e.parameter)) << "during the rest of the drag";
    mouse.release (g.movesAfter.back());
    juce::ModifierKeys::currentModifiers = {};

    EXPECT_EQ (stored (0, e.parameter), expected0) << "after the release";
    EXPECT_EQ (stored (1, e.parameter), expected1) << "after the release";
    EXPECT_EQ (undoSteps(), loaded ? 0 : 1);
    EXPECT_EQ (core->getUndoHistory()->getNumSteps(), loaded ? 0 : 1);

    settle();
    EXPECT_TRUE (showsModelValue (widget, e.parameter)) << "after the release";
    while (core->canUndo())
        core->undo();
    settle();
    EXPECT_EQ (stored (0, e.parameter), loaded ? expected0 : original0) << "after undoing every step";
    EXPECT_EQ (stored (1, e.parameter), expected1) << "after undoing every step";
    while (core->canRedo())
        core->redo();
    settle();
    EXPECT_EQ (stored (0, e.parameter), expected0) << "after redoing every step";
    EXPECT_EQ (stored (1, e.parameter), expected1) << "after redoing every step";
}

INSTANTIATE_TEST_SUITE_P (
    Gestures, GestureAcrossSwitchTest,
    ::testing::Combine (::testing::Range (0, (int) std::size (dragGestures)),
                        ::testing::Values (Interruption::hostAutomation, Interruption::midiNote, Interruption::programLoad,
                                           Interruption::rightBeforeTheSet),
                        ::testing::Values (NextMove::beforeTick, NextMove::afterTick)),
    [] (const ::testing::TestParamInfo<GestureAcrossSwitchTest::ParamType>& info) {
        juce::String name (dragGestures[std::get<0> (info.param)].name);
        const auto interruption = std::get<1> (info.param);
        name = name.replaceCharacters (" /", "__")
               + (interruption == Interruption::hostAutomation ? "_host"
                  : interruption == Interruption::midiNote     ? "_midi"
                  : interruption == Interruption::programLoad  ? "_load"
                                                               : "_beforeTheSet")
               + (std::get<2> (info.param) == NextMove::beforeTick ? "_beforeTick" : "_afterTick");
        return name.toStdString();
    });

namespace
{
// The core's undo handling with one pattern selection made at the chosen
// point of the next edit's start: after pending changes were handed over and
// the edit's pattern read, before the widget reads the values it starts from.
class SelectingUndoHandler : public UndoHandler
{
public:
    SelectingUndoHandler (UndoHandler& coreHandler, std::function<void()> selectOnce)
        : core (coreHandler), select (std::move (selectOnce))
    {
    }

    EditOrigin startEdit (int id, const std::function<void()>& readReference) override
    {
        return core.startEdit (id, [this, &readReference] {
            if (auto once = std::exchange (select, nullptr))
                once();
            if (readReference)
                readReference();
        });
    }
    EditStanding checkEdit (const EditOrigin& origin) override { return core.checkEdit (origin); }
    void addUndoStep (const UndoStep& step, bool mergeable) override { core.addUndoStep (step, mergeable); }
    bool canUndo() override { return core.canUndo(); }
    bool canRedo() override { return core.canRedo(); }
    void undo() override { core.undo(); }
    void redo() override { core.redo(); }

private:
    UndoHandler& core;
    std::function<void()> select;
};

// The core's parameter changes, with one pattern selection made right after
// the change of a chosen parameter.
class SelectingChanger : public ParameterChanger
{
public:
    SelectingChanger (ParameterChanger& coreChanger, int afterParameter, std::function<void()> selectOnce)
        : core (coreChanger), after (afterParameter), select (std::move (selectOnce))
    {
    }

    void setParameterNotifyingHost (int id, float value) override
    {
        core.setParameterNotifyingHost (id, value);
        selectAfter (id);
    }
    void beginParameterChangeGesture (int id) override { core.beginParameterChangeGesture (id); }
    void endParameterChangeGesture (int id) override { core.endParameterChangeGesture (id); }
    void setParameterValue (int id, int sampleOffset, float value) override
    {
        core.setParameterValue (id, sampleOffset, value);
        selectAfter (id);
    }
    void setParameterValueNotifyingHostLater (int id, int sampleOffset, float value) override
    {
        core.setParameterValueNotifyingHostLater (id, sampleOffset, value);
    }
    void setInternalParameterValue (int id, const InternalParameter& value) override
    {
        core.setInternalParameterValue (id, value);
        selectAfter (id);
    }

private:
    void selectAfter (int id)
    {
        if (id == after)
            if (auto once = std::exchange (select, nullptr))
                once();
    }

    ParameterChanger& core;
    int after;
    std::function<void()> select;
};
} // namespace

// A pattern selected between the hand-over at an edit's start and the reading
// of the values it starts from: the values are read again, so the edit is
// made in the newly selected pattern from that pattern's values, and undo
// gives it back what it held.
TEST_F (PatternsTest, APatternSelectedWhileAnEditReadsItsStartIsTheOneEdited)
{
    open();
    for (const int editIndex : { 0, 8 }) // a float row click, a steps knob drag
    {
        const Edit& e = edits[editIndex];
        SCOPED_TRACE (e.name);
        seed (e);
        const auto own0 = stored (0, e.parameter);
        const auto own1 = stored (1, e.parameter);
        auto& widget = reveal<Widget> (e.widget, e.block, e.selector, e.selectorStep);
        auto& canUndo = dynamic_cast<CanUndo&> (widget);
        SelectingUndoHandler handler (*core, [this] { core->setParameter (CurrentPattern, 1.0f / 11.0f); });
        canUndo.setUndoHandler (&handler);

        e.perform (widget);
        canUndo.setUndoHandler (core.get());
        EXPECT_EQ (stored (0, e.parameter), own0);
        const auto edited1 = stored (1, e.parameter);
        EXPECT_NE (edited1, own1) << "the edit was not made in the pattern selected at its start";
        if (editIndex == 0)
        {
            int kept = 0;
            for (size_t s = 0; s < edited1.size(); ++s)
                kept += edited1[s] == own1[s] ? 1 : 0;
            EXPECT_EQ (kept, 31) << "the row's other steps are not pattern 1's";
        }
        ASSERT_EQ (undoSteps(), 1);

        core->undo();
        settle();
        EXPECT_EQ (stored (0, e.parameter), own0);
        EXPECT_EQ (stored (1, e.parameter), own1);
    }
}

namespace
{
enum class PartsetSelection
{
    justBefore, // by automation, with no timer tick before the application
    during      // right after the application set the block's steps
};

void PrintTo (PartsetSelection when, std::ostream* os)
{
    *os << (when == PartsetSelection::justBefore ? "selected just before" : "selected during the application");
}

class PartsetAcrossSwitchTest : public PatternsTest, public ::testing::WithParamInterface<PartsetSelection>
{
};
} // namespace

// A Filter 1 partset applied as pattern 1 is selected: the whole partset
// goes into the pattern current when the application starts, its one undo
// step holds that pattern's old values, and the other pattern keeps its own.
TEST_P (PartsetAcrossSwitchTest, ThePartsetGoesIntoOnePatternAndUndoGivesBothTheirOwn)
{
    const PartsetSelection when = GetParam();
    const auto& descriptor = core->getPartsetManager()->getDescriptor (1);
    const Edit& cutoff = edits[0];
    const Edit& steps = edits[8];
    ASSERT_EQ (cutoff.parameter, Fltr1CutoffSeq);
    ASSERT_EQ (steps.parameter, Fltr1Steps);

    // The partset: a third set of values, made in pattern 2.
    select (2);
    ClosedFloatBuffer half;
    half.fill (0.5f);
    core->setInternalParameterValue (Fltr1CutoffSeq, half);
    core->setParameterNotifyingHost (Fltr1Steps, 15.0f / 31.0f);
    settle();
    const auto partsetCutoff = stored (2, Fltr1CutoffSeq);
    const auto partsetSteps = stored (2, Fltr1Steps);
    const auto xml = juce::parseXML (core->getPresetManager()->createPartsetXml (descriptor, "Third"));
    ASSERT_NE (xml, nullptr);

    seed (cutoff);
    seed (steps);
    std::vector<std::int32_t> own[2][2];
    for (const int pattern : { 0, 1 })
    {
        own[pattern][0] = stored (pattern, Fltr1CutoffSeq);
        own[pattern][1] = stored (pattern, Fltr1Steps);
        ASSERT_NE (own[pattern][0], partsetCutoff);
        ASSERT_NE (own[pattern][1], partsetSteps);
    }

    const std::function<void()> selectPatternOne = [this] { core->setParameter (CurrentPattern, 1.0f / 11.0f); };
    SelectingChanger changer (*core, Fltr1Steps,
                              when == PartsetSelection::during ? selectPatternOne : std::function<void()>());
    PartsetDocuments documents (*core->getParameterManager(), *core->getSectionRegistry(), changer,
                                *core->getUndoHistory(), *core->getFileSystem());
    if (when == PartsetSelection::justBefore)
        selectPatternOne();
    ASSERT_TRUE (documents.applyPartsetXml (*xml, descriptor));
    ASSERT_EQ (process().getCurrentPatternIndex(), 1);

    const int target = when == PartsetSelection::justBefore ? 1 : 0;
    const int other = 1 - target;
    EXPECT_EQ (stored (target, Fltr1CutoffSeq), partsetCutoff);
    EXPECT_EQ (stored (target, Fltr1Steps), partsetSteps);
    EXPECT_EQ (stored (other, Fltr1CutoffSeq), own[other][0]);
    EXPECT_EQ (stored (other, Fltr1Steps), own[other][1]);
    ASSERT_EQ (undoSteps(), 1);
    EXPECT_EQ (core->getUndoHistory()->getStep (0).getPattern(), target);

    core->undo();
    settle();
    for (const int pattern : { 0, 1 })
    {
        EXPECT_EQ (stored (pattern, Fltr1CutoffSeq), own[pattern][0]) << "pattern " << pattern;
        EXPECT_EQ (stored (pattern, Fltr1Steps), own[pattern][1]) << "pattern " << pattern;
    }
}

INSTANTIATE_TEST_SUITE_P (Selections, PartsetAcrossSwitchTest,
                          ::testing::Values (PartsetSelection::justBefore, PartsetSelection::during),
                          [] (const ::testing::TestParamInfo<PartsetSelection>& info) {
                              return std::string (info.param == PartsetSelection::justBefore ? "justBefore" : "during");
                          });
