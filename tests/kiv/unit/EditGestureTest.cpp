/*
 * Tests EditGesture, which brackets one edit of a value widget's parameter. begin classifies the
 * press from the modifiers and the learn state, and setValue sends values during a drag. end
 * closes the host gesture, hands over an undo step and pairs the widget's editStarted and
 * editFinished. The fakes log what reaches the host, keep every undo step handed over and record
 * learn requests. The fixture builds one ValueWidget, 20001, bound to parameter 4 at 0.5; the
 * table test runs each kind of press through the full protocol, and a second test inspects the
 * undo step.
 */
#include "kiv/EditGesture.h"

#include "WidgetFixture.h"
#include "core/model/InternalParameter.h"
#include "core/model/MidiModMatrixButler.h"
#include "core/model/ServiceInterfaces.h"
#include "core/model/UndoStep.h"

using namespace kivtest;

namespace
{
// Parameter values and what the widget sent to the host.
class FakeParameters : public ParameterChanger, public GetParameterValue
{
public:
    void setParameterNotifyingHost (int id, float value) override
    {
        values[id] = value;
        // Two decimal places, so 0.6 is logged as "set 4 0.60", the form the case table expects.
        log.push_back ("set " + juce::String (id) + " " + juce::String (value, 2));
    }
    void beginParameterChangeGesture (int id) override { log.push_back ("begin " + juce::String (id)); }
    void endParameterChangeGesture (int id) override { log.push_back ("end " + juce::String (id)); }
    void setParameterValue (int, int, float) override {}
    void setParameterValueNotifyingHostLater (int, int, float) override {}
    void setInternalParameterValue (int, const InternalParameter&) override {}

    int getNumParameters() override { return 10; }
    int getNumInternalParameters() override { return 0; }
    juce::String getParameterName (int) override { return {}; }
    float getValueForText (int, const juce::String&) override { return 0.0f; }
    int findParameterByMembership (const Membership&) override { return -1; }
    Membership getMembership (int) override { return {}; }
    float getParameterValue (int id) override { return values[id]; }
    // Every parameter resets to 0.25, the value the Ctrl and Alt cases expect.
    float getParameterDefaultValue (int) override { return 0.25f; }
    juce::String getParameterText (int) override { return {}; }
    // getNumInternalParameters reports none, and any read of an internal value throws.
    const InternalParameter& getInternalValue (int) override { throw std::logic_error ("no internal values"); }
    const InternalParameter& getInternalDefault (int) override { throw std::logic_error ("no internal values"); }
    std::shared_ptr<const InternalParameter> getSharedInternalValue (int) override { return nullptr; }
    int getInternalVersion (int) override { return 0; }
    int getParameterNumSteps (int) override { return 0; }
    juce::String getDiscreteValueText (int, int) override { return {}; }
    juce::String getContinuousValueText (int, float) override { return {}; }
    juce::String getFilteredDiscreteValueText (int, int) override { return {}; }

    std::map<int, float> values;
    std::vector<juce::String> log;
};

class FakeUndo : public UndoHandler
{
public:
    void addUndoStep (const UndoStep& step, bool mergeable) override
    {
        // Keeps empty steps too, so the test can see that a press changing nothing still hands one
        // over.
        steps.push_back (step);
        // Every step a gesture hands over must be non-mergeable.
        EXPECT_FALSE (mergeable);
    }
    bool canUndo() override { return ! steps.empty(); }
    bool canRedo() override { return false; }
    void undo() override {}
    void redo() override {}

    std::vector<UndoStep> steps;
};

class FakeLearn : public MidiControlConfig
{
public:
    MidiModSource sourceForParameter (int) override { return {}; }
    MidiModSource sourceForTarget (const MidiModTarget&) override { return {}; }
    bool isLearning() override { return learning; }
    void learnParameter (int id) override { learned.push_back (id); }
    void learnTarget (const MidiModTarget&) override {}

    bool learning = false;
    std::vector<int> learned;
};

// A value widget that records its edit brackets.
class ValueWidget : public ExposedWidget, public UsesParameters, public CanUndo
{
public:
    void postInitialise() override { gesture.watchParameters(); }
    // These counters let the tests check that the gesture calls editStarted and editFinished once
    // for each undo step.
    void editStarted() override { ++started; }
    void editFinished() override { ++finished; }
    void paintContent (juce::Graphics&) override {}
    void paintValueText (juce::Graphics&, const juce::String&) override {}
    void paintMidiLearn (juce::Graphics&, bool, int) override {}
    void paintLabel (juce::Graphics&) override {}

    // The gesture is built with the widget it belongs to.
    EditGesture gesture { *this };
    int started = 0, finished = 0;
};

class EditGestureTest : public WidgetFixture
{
protected:
    EditGestureTest()
    {
        registerWidgetClass (classes, 61680, &createWidgetInstance<ValueWidget>);
        // Re-initialises the manager with this file's fakes and no core, before any widget is
        // created.
        manager->initialise (nullptr, &classes, &forwarder, &images, &parameters, &parameters, nullptr, nullptr,
                             &undo, nullptr, nullptr, &learn);
        root.reset (manager->createWidget (0, blockColourClass, 1000, {}, 0, 0, 400, 300, true));
        // Bound to parameter 4, the one every log and undo entry below refers to.
        widget = dynamic_cast<ValueWidget*> (manager->createWidget (1000, 61680, 20001, { 4 }, 0, 0, 40, 40, true));
        // Set after creation so the tests start from 0.5.
        parameters.values[4] = 0.5f;
    }

    FakeParameters parameters;
    FakeUndo undo;
    FakeLearn learn;
    ValueWidget* widget = nullptr;
};

TEST_F (EditGestureTest, EachKindOfPressFollowsTheProtocol)
{
    struct Case
    {
        const char* name;
        bool learning;
        juce::ModifierKeys modifiers;
        std::vector<float> dragged;
        EditGesture::Press press;
        std::vector<juce::String> log;
        int undoSteps;
        float finalValue;
    };
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    // On a learn press, begin returns learn and the dragged 0.9 never reaches the host: nothing is
    // logged, no undo step is made and parameter 4 goes to learn. Shift counts as a plain press:
    // begin and end with no set, and still one empty undo step.
    const std::vector<Case> cases = {
        { "learn press", true, {}, { 0.9f }, EditGesture::Press::learn, {}, 0, 0.5f },
        { "plain drag", false, {}, { 0.6f, 0.7f }, EditGesture::Press::edit,
          { "begin 4", "set 4 0.60", "set 4 0.70", "end 4" }, 1, 0.7f },
        { "Ctrl resets", false, ctrl, {}, EditGesture::Press::reset, { "begin 4", "set 4 0.25", "end 4" }, 1, 0.25f },
        { "Alt resets", false, alt, {}, EditGesture::Press::reset, { "begin 4", "set 4 0.25", "end 4" }, 1, 0.25f },
        { "Shift is a plain press", false, shift, {}, EditGesture::Press::edit, { "begin 4", "end 4" }, 1, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The widget and fakes persist across cases, so values, logs, steps, learn state and
        // counters are reset first.
        parameters.values[4] = 0.5f;
        parameters.log.clear();
        undo.steps.clear();
        learn.learned.clear();
        learn.learning = c.learning;
        widget->started = widget->finished = 0;

        EXPECT_EQ (widget->gesture.begin (c.modifiers), c.press);
        for (float v : c.dragged)
            widget->gesture.setValue (v);
        // end is called even after a learn press, where it must send nothing.
        widget->gesture.end();

        EXPECT_EQ (parameters.log, c.log);
        EXPECT_EQ ((int) undo.steps.size(), c.undoSteps);
        EXPECT_FLOAT_EQ (parameters.values[4], c.finalValue);
        // Only the learn press asks to learn, and only for parameter 4.
        EXPECT_EQ (learn.learned, c.learning ? std::vector<int> { 4 } : std::vector<int> {});
        // editStarted and editFinished fire once each exactly when an undo step is handed over,
        // and not at all for a learn press.
        EXPECT_EQ (widget->started, c.undoSteps);
        EXPECT_EQ (widget->finished, c.undoSteps);
    }
}

TEST_F (EditGestureTest, TheUndoStepHoldsOnlyWhatChanged)
{
    widget->gesture.begin ({});
    widget->gesture.setValue (0.8f);
    widget->gesture.end();
    ASSERT_EQ (undo.steps.size(), 1u);
    // Only parameter 4 changed, so the step carries that one change, from 0.5 to 0.8.
    ASSERT_EQ (undo.steps[0].getNumExposedChanges(), 1);
    EXPECT_EQ (undo.steps[0].getExposedChange (0).index, 4);
    EXPECT_FLOAT_EQ (undo.steps[0].getExposedChange (0).oldValue, 0.5f);
    EXPECT_FLOAT_EQ (undo.steps[0].getExposedChange (0).newValue, 0.8f);

    // A press and release that change nothing hand over an empty step.
    widget->gesture.begin ({});
    widget->gesture.end();
    // The second step is kept by FakeUndo even though it is empty.
    ASSERT_EQ (undo.steps.size(), 2u);
    EXPECT_TRUE (undo.steps[1].isEmpty());
}
} // namespace
