/*
 * Holds the fakes of the core's services and the fixture that wires them into a WidgetManager.
 * Each fake records what widgets hand it: parameter sets and gesture brackets, undo steps, learn
 * requests and commands. It answers queries from public fields that tests set, such as values,
 * steps, cpu, voices and learning. The fixture constructor loads toolkit images from two linked
 * bundles, initialises the manager with the fakes, registers the block colour class under id 0 and
 * creates widget 1000 as the parent for the tests' widgets. Tests then change a fake, tick or send
 * an event, and read the logs back.
 */
#pragma once

// Widgets of the toolkit built by a widget manager over recording fakes of the
// core's services, in a window on the virtual display. Events are either
// handed to a widget directly (mouseAt) or sent through the window's peer
// (GuiDriver).
#include "core/model/InternalParameter.h"
#include "core/model/MidiModMatrixButler.h"
#include "core/model/ParameterChangeForwarder.h"
#include "core/model/ServiceInterfaces.h"
#include "core/model/UndoStep.h"
#include "core/services/BundleRegistry.h"
#include "kiv/BlockColourWidget.h"
#include "kiv/ImageTable.h"
#include "kiv/ToolkitImages.h"
#include "kiv/Widget.h"
#include "kiv/WidgetClassRegistry.h"
#include "kiv/WidgetManager.h"
#include "resources/LinkedPacks.h"

#include "KivGuiFixture.h"

#include <map>
#include <optional>
#include <tuple>
#include <memory>
#include <vector>

namespace widgettest
{
using kivgui::GuiDriver;
using kivgui::runFor;
using kivgui::runUntil;

// Parameter values and texts, and a log of what the widgets sent: "begin 4",
// "set 4 0.50", "end 4", "object 4".
class RecordingParameters : public ParameterChanger, public GetParameterValue
{
public:
    // Stores the value, so getParameterValue and getParameterText read back what a widget set, and
    // logs it with four decimal places.
    void setParameterNotifyingHost (int id, float value) override
    {
        values[id] = value;
        log.push_back ("set " + juce::String (id) + " " + juce::String (value, 4));
    }
    void beginParameterChangeGesture (int id) override { log.push_back ("begin " + juce::String (id)); }
    void endParameterChangeGesture (int id) override { log.push_back ("end " + juce::String (id)); }
    void setParameterValue (int, int, float) override {}
    void setParameterValueNotifyingHostLater (int, int, float) override {}
    void setInternalParameterValue (int id, const InternalParameter& value) override
    {
        // Keeps an owned clone, replacing any earlier object for the id, so the caller's object is
        // not referenced afterwards.
        objects[id].reset (value.clone());
        log.push_back ("object " + juce::String (id));
    }

    int getNumParameters() override { return 10; }
    int getNumInternalParameters() override { return 1; }
    juce::String getParameterName (int) override { return {}; }
    float getValueForText (int, const juce::String& text) override
    {
        // Parses the text and clamps it to 0..1, so "1.7" gives 1 and text with no number gives 0.
        return juce::jlimit (0.0f, 1.0f, text.getFloatValue());
    }
    int findParameterByMembership (const Membership&) override { return -1; }
    Membership getMembership (int) override { return {}; }
    // operator[] inserts 0 for an id never set, so an unset parameter reads as 0 and prints as
    // "0.00".
    float getParameterValue (int id) override { return values[id]; }
    // Ids without an entry in defaults reset to 0.25.
    float getParameterDefaultValue (int id) override { return defaults.count (id) != 0 ? defaults[id] : 0.25f; }
    juce::String getParameterText (int id) override { return juce::String (values[id], 2); }
    const InternalParameter& getInternalValue (int id) override { return *objects[id]; }
    const InternalParameter& getInternalDefault (int) override { return internalDefault; }
    std::shared_ptr<const InternalParameter> getSharedInternalValue (int) override { return nullptr; }
    int getInternalVersion (int) override { return 0; }
    // Ids missing from steps give 0 steps.
    int getParameterNumSteps (int id) override { return steps[id]; }
    juce::String getDiscreteValueText (int id, int step) override
    {
        // Step 2 of parameter 4 reads "v4.2" and its filtered text "~v4.2", so tests can tell
        // which list a widget drew from.
        return "v" + juce::String (id) + "." + juce::String (step);
    }
    juce::String getContinuousValueText (int, float) override { return {}; }
    juce::String getFilteredDiscreteValueText (int id, int step) override
    {
        return "~" + getDiscreteValueText (id, step);
    }

    // Every begin has exactly one end, in order, per parameter.
    bool gesturesBalanced() const
    {
        std::map<juce::String, int> open;
        for (const auto& entry : log)
        {
            // The id is the word after the first space, up to the next space or the end, so "begin
            // 4" and "set 4 ..." both give "4".
            const auto id = entry.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
            if (entry.startsWith ("begin "))
            {
                // A second begin before the first end fails here.
                if (open[id]++ != 0)
                    return false;
            }
            else if (entry.startsWith ("end "))
            {
                // An end without an open begin drops the count to -1 and fails. Entries other than
                // begin and end are ignored.
                if (--open[id] != 0)
                    return false;
            }
        }
        // Any id still open after the whole log fails the check. So begin 4, begin 5, end 4 is
        // unbalanced, while begin 4, begin 5, end 4, end 5 passes.
        for (const auto& [id, count] : open)
            if (count != 0)
                return false;
        return true;
    }

    std::map<int, float> values, defaults;
    std::map<int, int> steps;
    // Filled by setInternalParameterValue and read by getInternalValue.
    std::map<int, std::unique_ptr<InternalParameter>> objects;
    IntegerParameter internalDefault { 0 };
    std::vector<juce::String> log;
};

class RecordingUndo : public UndoHandler
{
public:
    void addUndoStep (const UndoStep& step, bool mergeable) override
    {
        // Empty steps are dropped, so steps holds only steps that changed something and mergeables
        // stays index-aligned with it.
        if (! step.isEmpty())
        {
            steps.push_back (step);
            mergeables.push_back (mergeable);
        }
    }
    // Undo is offered as soon as any step was kept, and redo only when a test sets redoable. undo
    // and redo do nothing but count calls.
    bool canUndo() override { return ! steps.empty(); }
    bool canRedo() override { return redoable; }
    void undo() override { ++undos; }
    void redo() override { ++redos; }

    std::vector<UndoStep> steps;
    std::vector<bool> mergeables;
    bool redoable = false;
    int undos = 0, redos = 0;
};

class FakeLearn : public MidiControlConfig
{
public:
    MidiModSource sourceForParameter (int id) override
    {
        MidiModSource source;
        // Only parameters listed in controllers get a source number; others return a default
        // source.
        if (controllers.count (id) != 0)
            source.number = controllers[id];
        return source;
    }
    MidiModSource sourceForTarget (const MidiModTarget&) override { return {}; }
    bool isLearning() override { return learning; }
    void learnParameter (int id) override { learned.push_back (id); }
    void learnTarget (const MidiModTarget&) override {}

    bool learning = false;
    std::vector<int> learned;
    std::map<int, int> controllers;
};

// Serves both the core callback and the command handler. Meters read cpu and voices, and every
// command is recorded and reported as handled.
class FakeCore : public ProcessCoreCallback, public UICommandHandler
{
public:
    juce::String getEngineVersion() override { return "1.10.1"; }
    UndoHistory* getUndoHistory() override { return nullptr; }
    filesystem::FileSystem* getFileSystem() override { return nullptr; }
    juce::PropertySet* getSettings() override { return nullptr; }
    float getCPUUsage() override { return cpu; }
    int getPlayingPolyphony() override { return voices; }
    MidiModMatrix* getMidiModMatrix() override { return nullptr; }
    DirtyState* getDirtyState() override { return nullptr; }

    bool handleCommand (int command, int argument) override
    {
        commands.push_back ({ command, argument });
        return true;
    }

    float cpu = 0.0f;
    int voices = 0;
    std::vector<std::pair<int, int>> commands;
};

// Toolkit widget classes by their ids, the services above, and a root
// widget 1000 in a window on the display.
class WidgetGuiTest : public kivgui::KivGuiTest
{
protected:
    WidgetGuiTest()
    {
        // Both bundles are registered before loadImages, which reads the toolkit images from them.
        const auto framework = linkedpacks::find ("framework.rbx");
        const auto plugin = linkedpacks::find ("plugin.rbx");
        packs.addBundle ("framework", framework.size, framework.data);
        packs.addBundle ("plugin", plugin.size, plugin.data);
        toolkitimages::loadImages (images, packs);

        manager = std::make_unique<WidgetManager>();
        // Runs before any createWidget. parameters and core each fill two slots, one for each
        // interface they implement.
        manager->initialise (nullptr, &classes, &forwarder, &images, &parameters, &parameters, &core, &core, &undo,
                             nullptr, nullptr, &learn);
        // Class 0 must exist before the root is created from it.
        registerWidgetClass (classes, 0, &createWidgetInstance<BlockColourWidget>);
        // Widget 1000 spans the whole 400 x 300 window and is the parent make places every widget
        // under.
        root.reset (manager->createWidget (0, 0, 1000, {}, 0, 0, 400, 300, true));
        window = std::make_unique<kivgui::TestWindow> (400, 300);
        window->addAndMakeVisible (root.get());
    }

    ~WidgetGuiTest() override
    {
        // Detaches the root from the window before it is destroyed. The root goes before the
        // manager that created it, and the window goes last.
        if (window != nullptr)
            window->removeChildComponent (root.get());
        root.reset();
        manager.reset();
        window.reset();
    }

    template <typename WidgetClass>
    WidgetClass* make (int id, std::vector<int> parameterIds, int x = 10, int y = 10, int w = 0, int h = 0)
    {
        // Registers the class on every call, so tests need no separate registration. A zero width
        // or height lets the widget choose its own size, as the labels do.
        registerWidgetClass (classes, classIdOf<WidgetClass>(), &createWidgetInstance<WidgetClass>);
        // Yields nullptr when the created widget is not a WidgetClass.
        return dynamic_cast<WidgetClass*> (
            manager->createWidget (1000, classIdOf<WidgetClass>(), id, parameterIds, x, y, w, h, true));
    }

    // One class id per widget class used by a test.
    template <typename WidgetClass>
    static int classIdOf()
    {
        // A function-local static is initialised once per template instantiation, so the first
        // type asked for gets 100, the next 101, and each keeps its id for the whole run. Starting
        // at 100 keeps clear of the small ids tests register directly, such as 0, 5 and 9.
        static const int id = nextClassId()++;
        return id;
    }
    static int& nextClassId()
    {
        static int id = 100;
        return id;
    }

    // A mouse event at a point of the component (its own coordinates),
    // pressed at pressedAt.
    static juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods = {},
                                     std::optional<juce::Point<int>> pressedAt = {})
    {
        const auto now = juce::Time::getCurrentTime();
        // Event and originating component are both c, pressure is 1, and the event and press share
        // one time. The click count is 1 and the event is not marked as dragged; without
        // pressedAt, the press point is p itself.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), mods, 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &c, &c, now, pressedAt.value_or (p).toFloat(), now, 1, false);
    }

    static juce::MouseWheelDetails wheel (float deltaY, float deltaX = 0.0f)
    {
        // Value-initialised so the fields not set here start at zero or false.
        juce::MouseWheelDetails details {};
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        return details;
    }

    static const juce::ModifierKeys ctrl, alt, shift;

    BundleRegistry packs;
    ImageTable images;
    WidgetClassRegistry classes;
    ParameterChangeForwarder forwarder;
    RecordingParameters parameters;
    RecordingUndo undo;
    FakeLearn learn;
    FakeCore core;
    std::unique_ptr<WidgetManager> manager;
    std::unique_ptr<Widget> root;
    std::unique_ptr<kivgui::TestWindow> window;
};

inline const juce::ModifierKeys WidgetGuiTest::ctrl { juce::ModifierKeys::ctrlModifier };
inline const juce::ModifierKeys WidgetGuiTest::alt { juce::ModifierKeys::altModifier };
inline const juce::ModifierKeys WidgetGuiTest::shift { juce::ModifierKeys::shiftModifier };

// The exposed changes of an undo step: (id, old, new).
inline std::vector<std::tuple<int, float, float>> changesOf (const UndoStep& step)
{
    std::vector<std::tuple<int, float, float>> result;
    // Keeps the step's order, so a test can compare the whole list with one EXPECT_EQ.
    for (int i = 0; i < step.getNumExposedChanges(); ++i)
    {
        const auto& change = step.getExposedChange (i);
        result.emplace_back (change.index, change.oldValue, change.newValue);
    }
    return result;
}
} // namespace widgettest
