/*
 * Builds a test fixture around a real plug-in core made from the fake process. The core's editor
 * factory is replaced so that each editor gets the in-memory library (unless useCoresLibrary is
 * set), a command handler, a parameter changer and an undo handler that log each call and pass it
 * on to the core when one is set. TestEditor logs every hook the frame calls into its calls list.
 * ListeningWidget is registered as a widget class so that parameter changes reaching a widget can
 * be logged. Tests call open() to get the editor and show() to put it on the desktop, then drive
 * it. The destructor ends the window, the editor and any leftover modal state before the core
 * goes, and deletes the per-test home folder.
 */
#pragma once

// An editor frame over a real plug-in core (with the small test process),
// whose derived editor records what the frame calls, and a preset library of
// the test's own through which the pop-ups are driven.
#include "core/model/UsesParameters.h"
#include "core/plugin/FakeProcess.h"
#include "core/plugin/PluginCore.h"
#include "core/services/AppSettings.h"
#include "core/services/DirtyState.h"
#include "kiv/EditorBase.h"
#include "kiv/Widget.h"
#include "kiv/WidgetManager.h"
#include "presets/PresetAttributes.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace frametest
{
using testsupport::GuiDriver;
using testsupport::runFor;
using testsupport::runUntil;

// A preset library kept in memory: the texts are plain values, loading a text
// records it, and partset kinds are the test's.
class FakePresetLibrary : public PresetLibraryAccess, public juce::ChangeBroadcaster
{
public:
    // Answers itself as the broadcaster of preset changes.
    juce::ChangeBroadcaster* getPresetBroadcaster() override { return this; }
    PresetAttributes* getAttributes() override { return &attributes; }
    juce::String getProgramText (bool) override { return programText; }
    juce::String getSavedProgramText() override { return savedText; }
    void setSavedProgramText (const juce::String& text) override { savedText = text; }
    juce::String getCompareText() override { return compareText; }
    void setCompareText (const juce::String& text) override { compareText = text; }
    void clearCompareText() override { compareText = {}; }
    // Only the text and locator are kept, and the three flags are ignored. Each load is also
    // logged as "text @ locator", so a test can check exactly which reloads a popup caused.
    void loadProgramText (const juce::String& text, const juce::String& locator, bool, bool, bool) override
    {
        programText = text;
        attributes.setLocator (locator);
        loads.add (text + " @ " + locator);
    }
    juce::String getHostBankText() override { return "host bank"; }
    MidiProgramLinks getMidiProgramLinks() override { return links; }
    void setMidiProgramLinks (const MidiProgramLinks& newLinks) override { links = newLinks; }
    // True as soon as one link has a non-empty URL; an empty or all-blank list gives false.
    bool hasMidiProgramLinks() override
    {
        for (const auto& link : links)
            if (link.url.isNotEmpty())
                return true;
        return false;
    }
    // Counted rather than done, so tests can tell how often an applied preset browser made the
    // library read its list.
    void parseMidiProgramList() override { ++listParses; }
    // Returns partsetXml when a test has set it. Otherwise it builds a small document whose Name
    // is the given name and whose Category is the descriptor's name, e.g. "Block2" for partset 2.
    juce::String createPartsetXml (const PartsetDescriptor& descriptor, const juce::String& name) override
    {
        return partsetXml.isNotEmpty() ? partsetXml
                                       : "<Partset Name=\"" + name + "\" Category=\"" + descriptor.getName()
                                             + "\"><Parameters A=\"0.5\"/></Partset>";
    }
    void setPresetList (const juce::StringArray& locators) override { presetList = locators; }
    // Only ids 0 to 7 exist, and any other id throws std::runtime_error. Id 7 is "Routing" with
    // 550, 70 as its last two arguments; every other id n is "Block<n>" with 110, 70. The popup
    // tests expect the partset browser at exactly these positions, e.g. (110, 70) for id 3.
    PartsetDescriptor getPartsetDescriptor (int partsetId) override
    {
        if (partsetId < 0 || partsetId > 7)
            throw std::runtime_error ("Invalid partsetId");
        const bool routing = partsetId == 7;
        return PartsetDescriptor (routing ? "Routing" : "Block" + juce::String (partsetId), "Title", {},
                                  routing ? 550 : 110, 70);
    }
    // HashMap's operator[] yields an empty list for a category never set.
    juce::StringArray getDeletedFactoryPartsets (const juce::String& category) override
    {
        return deleted[category];
    }
    void setDeletedFactoryPartsets (const juce::String& category, const juce::StringArray& names) override
    {
        deleted.set (category, names);
    }
    // Derived from the category so a test can check which one reached the browser, e.g. "factory
    // Block3".
    juce::String getFactoryPartsetsText (const juce::String& category) override { return "factory " + category; }
    void notifyPresetLoaderThread() override { ++loaderWakes; }

    // The restore tests expect these starting values back after a cancel: "program A" as the
    // program and "saved A" as the saved text. The compare text starts empty.
    PresetAttributes attributes { "Tester" };
    juce::String programText { "program A" }, savedText { "saved A" }, compareText;
    MidiProgramLinks links;
    juce::StringArray presetList, loads;
    juce::HashMap<juce::String, juce::StringArray> deleted;
    juce::String partsetXml;
    // Counters of parseMidiProgramList and notifyPresetLoaderThread calls.
    int listParses = 0, loaderWakes = 0;
};

// Records the commands the frame sends to the core, then passes them on.
class CommandRecorder : public UICommandHandler
{
public:
    // next may be null, and then commands are only recorded; tests use this so that a command with
    // a side effect does nothing.
    explicit CommandRecorder (UICommandHandler* next) : core (next) {}
    // Records before forwarding. Returns false whenever there is no core, so with core unset every
    // command reads as unhandled to its caller.
    bool handleCommand (int command, int argument) override
    {
        sent.push_back ({ command, argument });
        return core != nullptr && core->handleCommand (command, argument);
    }

    // Left null by the fixture's member initialiser and set to the core in FrameTest's
    // constructor, before any editor exists.
    UICommandHandler* core;
    std::vector<std::pair<int, int>> sent;
};

// The core's parameter changer, with a log of the host gestures.
class GestureRecorder : public ParameterChanger
{
public:
    // Every call goes through core without a check, so core must be set before the editor uses it;
    // the fixture does this in its constructor.
    explicit GestureRecorder (ParameterChanger* next) : core (next) {}
    void setParameterNotifyingHost (int id, float value) override { core->setParameterNotifyingHost (id, value); }
    // Only begin and end are logged, as "begin <id>" and "end <id>", so a test can check the order
    // of the gesture brackets.
    void beginParameterChangeGesture (int id) override
    {
        log.add ("begin " + juce::String (id));
        core->beginParameterChangeGesture (id);
    }
    void endParameterChangeGesture (int id) override
    {
        log.add ("end " + juce::String (id));
        core->endParameterChangeGesture (id);
    }
    void setParameterValue (int id, int offset, float value) override { core->setParameterValue (id, offset, value); }
    void setParameterValueNotifyingHostLater (int id, int offset, float value) override
    {
        core->setParameterValueNotifyingHostLater (id, offset, value);
    }
    void setInternalParameterValue (int id, const InternalParameter& value) override
    {
        core->setInternalParameterValue (id, value);
    }

    ParameterChanger* core;
    juce::StringArray log;
};

// The core's undo service, counting the calls of the editor.
class UndoRecorder : public UndoHandler
{
public:
    // Only undo and redo are counted; every call is passed straight on.
    explicit UndoRecorder (UndoHandler* next) : core (next) {}
    void addUndoStep (const UndoStep& step, bool mergeable) override { core->addUndoStep (step, mergeable); }
    bool canUndo() override { return core->canUndo(); }
    bool canRedo() override { return core->canRedo(); }
    void undo() override
    {
        ++undos;
        core->undo();
    }
    void redo() override
    {
        ++redos;
        core->redo();
    }

    UndoHandler* core;
    int undos = 0, redos = 0;
};

// The derived editor of the tests: records every hook the frame calls.
class TestEditor : public EditorBase
{
public:
    // Applies the default size at once, so the editor has a size before open() adds the panel.
    explicit TestEditor (const EditorContext& context) : EditorBase (context) { applyDefaultSize(); }

    // Logs "unknown <command> <argument>" and claims only acceptedCommand. With its default of -1,
    // every unknown command reports as unhandled.
    bool handleUnknownCommand (int command, int argument) override
    {
        calls.add ("unknown " + juce::String (command) + " " + juce::String (argument));
        return command == acceptedCommand;
    }
    // Values are logged with two decimals (0.5 becomes "0.50"), so the log compares as exact text.
    void onExposedParameterChanged (int id, float value) override
    {
        calls.add ("on " + juce::String (id) + " " + juce::String (value, 2));
    }
    void onInternalParameterChanged (int id, const InternalParameter&) override
    {
        calls.add ("on internal " + juce::String (id));
    }
    void afterExposedParameterChanged (int id, float value) override
    {
        calls.add ("after " + juce::String (id) + " " + juce::String (value, 2));
    }
    void presetChanged() override { calls.add ("preset changed"); }
    void parametersPolled() override { calls.add ("polled"); }
    void presetManagerOpening (int mode) override { calls.add ("opening " + juce::String (mode)); }
    // Adds a separator and item 20280 only when extraOptionsItem is set; otherwise the menu is
    // left as the frame built it.
    void addOptionsMenuItems (juce::PopupMenu& menu) override
    {
        if (extraOptionsItem)
        {
            menu.addSeparator();
            menu.addItem (20280, "Extra");
        }
    }

    // A main panel as the effect editor makes one.
    juce::Component* addMainPanel()
    {
        // Created under the root widget with the frame's mainPanelId; tests later look it up with
        // findWidget to see whether a popup hid it.
        auto* panel = createWidget (rootWidgetId, 24, mainPanelId, {}, 5, 30, 795, 530);
        setMainPanel (panel);
        return panel;
    }

    using EditorBase::setPopupFactories;

    // Every hook call, in the order the frame made it.
    juce::StringArray calls;
    int acceptedCommand = -1;
    bool extraOptionsItem = false;
};

// A widget bound to parameters that records the changes it hears of.
class ListeningWidget : public Widget, public UsesParameters
{
public:
    // Logs only when a test has pointed log at a list; by default it stays silent.
    void exposedParameterChanged (int id, float value) override
    {
        if (log != nullptr)
            log->add ("widget " + juce::String (id) + " " + juce::String (value, 2));
    }

    juce::StringArray* log = nullptr;
};

class FrameTest : public ::testing::Test
{
protected:
    // Widget class id under which open() registers ListeningWidget.
    static constexpr int listeningClass = 61680;

    // The constructor body runs after all members are initialised. The environment variables
    // therefore already point into home when the core is made, and its settings and data land
    // there.
    FrameTest()
    {
        core = std::make_unique<PluginCore> (fakeprocess::factory (log));
        // The recorders were built with a null next and get the core here, before the editor
        // factory can be called.
        commands.core = core.get();
        gestures.core = core.get();
        undoCalls.core = core.get();
        // Runs when the core creates its editor. It copies the core's context and replaces the
        // library (unless useCoresLibrary is set at that moment), the command handler, the
        // parameter changer and the undo handler with the fixture's own.
        core->setEditorFactory ([this] (const EditorContext& coreContext) {
            auto c = coreContext;
            if (! useCoresLibrary)
                c.presetLibrary = library;
            c.commandHandler = &commands;
            c.parameterChanger = &gestures;
            c.undoHandler = &undoCalls;
            return new TestEditor (c);
        });
    }

    // Order matters here. The window goes first so the editor is off the desktop, then the editor
    // is closed through the core, then menus and modal windows are ended; only then is the core
    // destroyed and the home deleted.
    ~FrameTest() override
    {
        window.reset();
        closeEditor();
        juce::PopupMenu::dismissAllActiveMenus();
        // Nothing a test opened may stay modal for the next one.
        for (int guard = 0; guard < 10 && juce::Component::getCurrentlyModalComponent() != nullptr; ++guard)
        {
            // Ending the top modal component can leave another below it. Up to ten are ended, with
            // a short message pump after each so their asynchronous teardown runs.
            juce::Component::getCurrentlyModalComponent()->exitModalState (0);
            runFor (20);
        }
        // A last pump lets pending asynchronous callbacks run while the core still exists.
        runFor (20);
        core.reset();
        home.deleteRecursively();
    }

    // The core's editor, as a host opens it.
    TestEditor& open (bool withPanel = true)
    {
        // The unique_ptr takes the editor the core returns, and the dynamic_cast yields the
        // TestEditor the factory made.
        editor.reset (dynamic_cast<TestEditor*> (core->createEditorIfNeeded()));
        // Registered on each open, so widgets of listeningClass can be created in this editor.
        registerWidgetClass (editor->getWidgetClasses(), listeningClass, &createWidgetInstance<ListeningWidget>);
        if (withPanel)
            editor->addMainPanel();
        editor->applyDefaultSize();
        return *editor;
    }

    // Deletes the editor as a host does: the core hears of it first.
    void closeEditor()
    {
        // Does nothing without an editor, so the destructor can call it after a test has already
        // closed the editor.
        if (editor == nullptr)
            return;
        // The core is told before the editor is deleted, as a host does.
        core->editorBeingDeleted (editor.get());
        editor.reset();
    }

    // The editor in a window on the display, so that it paints and takes input.
    void show()
    {
        window = std::make_unique<juce::Component>();
        window->setSize (editor->getWidth(), editor->getHeight());
        window->addAndMakeVisible (*editor);
        // A borderless temporary desktop window that holds the editor at its own size.
        window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window->setTopLeftPosition (20, 20);
        window->setVisible (true);
        // The pump gives the window time to appear and paint before the test sends input.
        runFor (50);
    }

    // Each test's settings and library in a home of its own, gone after it.
    juce::File home = juce::File ("~").getNonexistentChildFile ("frame-home", {});
    // Declared after home so its initialiser can use home's path, since members are initialised in
    // declaration order.
    testsupport::ScopedEnvironment homeVariable { "HOME", home.getFullPathName().toStdString() };
    testsupport::ScopedEnvironment configVariable { "XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toStdString() };
    testsupport::ScopedEnvironment dataVariable { "XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toStdString() };
    std::shared_ptr<fakeprocess::Log> log = std::make_shared<fakeprocess::Log>();
    std::unique_ptr<PluginCore> core;
    std::shared_ptr<FakePresetLibrary> library = std::make_shared<FakePresetLibrary>();
    // The editor works on the core's own preset library instead of the fake.
    bool useCoresLibrary = false;
    CommandRecorder commands { nullptr };
    GestureRecorder gestures { nullptr };
    UndoRecorder undoCalls { nullptr };
    // Owned by the fixture; closeEditor tells the core before deleting it.
    std::unique_ptr<TestEditor> editor;
    std::unique_ptr<juce::Component> window;
};
} // namespace frametest
