#pragma once

// The frame of every editor window. It owns the toolkit services that all
// widgets share (class registry, widget manager, image table, SVG manager,
// GUI event queue, parameter forwarder, poller and MIDI-mapping watcher),
// connects them to the core's services, runs the UI tick, builds the header
// bar and the status bar with their menus, commands and shortcuts, opens and
// closes the pop-ups and keeps the editor's size. A derived editor adds the
// effect's own widgets.
//
// Message thread only. Other threads reach the frame by posting into its
// GuiEventQueue or by raising the flags of the core's change broadcasters,
// which the tick clears.

#include "core/model/ParameterChangePoller.h"
#include "core/model/ServiceInterfaces.h"
#include "kiv/ComponentRatioConstrainer.h"
#include "kiv/EditorContext.h"
#include "kiv/EditorInterfaces.h"
#include "kiv/EditorPopups.h"
#include "kiv/GuiEventQueue.h"
#include "kiv/WidgetClassRegistry.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <set>
#include <vector>

class BlockColourWidget;
class BigLabel;
class BundleRegistry;
class CommandButton;
class DirtyState;
class GuiEventProcessor;
class HeaderComponent;
class ImagePanel;
class ImageTable;
class KivModalDialogWindow;
class MappingConfigWatcher;
class MidiControlConfig;
class ParameterChangeForwarder;
class PresetAttributes;
class ProgramNameComponent;
class SVGManager;
class SafeChangeBroadcaster;
class SectionRegistry;
class StandaloneWindow;
class TempoWidget;
class UndoHistory;
class UndoRedoButton;
class UsesUITick;
class Widget;
class WidgetManager;

class EditorBase : public juce::AudioProcessorEditor,
                   public juce::ChangeListener,
                   public UICommandHandler,
                   public juce::Timer,
                   public PopupDialogController,
                   public juce::Button::Listener,
                   public IImageManagerAccessor,
                   public ParameterChangeListener
{
public:
    // Widget ids of the frame.
    enum WidgetIds
    {
        rootWidgetId = 1000,
        statusBarId = 1001,
        previousProgramId = 1002,
        nextProgramId = 1003,
        tempoWidgetId = 1011,
        midiInLampId = 1014,
        midiOutLampId = 1015,
        statusLabelId = 1016,
        mainPanelId = 1027,
        undoButtonId = 1030,
        redoButtonId = 1031
    };

    // Commands the frame sends or handles.
    enum Commands
    {
        commandPreviousProgram = 1002,
        commandNextProgram = 1003,
        commandNewPreset = 1004,
        commandStartMidiLearn = 1007,
        commandStopMidiLearn = 1008,
        commandAudioSettings = 1009,
        commandAbout = 1017,
        commandUserManual = 1019,
        commandWebsite = 1022,
        commandCompare = 1023,
        commandLoadPreset = 1024,
        commandSavePreset = 1025,
        commandMidiProgramList = 1026,
        commandOpenPartsets = 1028,
        commandSavePartset = 1029
    };

    // Builds the frame; afterwards the editor is complete but has no size of
    // its own (the derived editor sets it). The context must name the core's
    // audio processor.
    explicit EditorBase (const EditorContext& context);
    ~EditorBase() override;

    //==========================================================================
    // Operations of the bases, all kept by derived editors.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    bool handleCommand (int command, int argument) override;
    ImageTable* getImageTable() override { return imageTable.get(); }
    void closePopup (int which, bool apply) override;
    bool canOpenPopup() override;
    void buttonClicked (juce::Button* button) override;
    void exposedParameterChanged (int id, float value) override;
    void internalParameterChanged (int id, const InternalParameter& parameter) override;

    // What the derived editor adds.
    // True when it handled the command.
    virtual bool handleUnknownCommand (int command, int argument) = 0;
    // Before the widgets hear of the change.
    virtual void onExposedParameterChanged (int id, float value) = 0;
    virtual void onInternalParameterChanged (int id, const InternalParameter& parameter) = 0;
    // After the widgets.
    virtual void afterExposedParameterChanged (int id, float value);
    virtual void afterInternalParameterChanged (int id, const InternalParameter& parameter);
    // The preset library's current preset changed.
    virtual void presetChanged() = 0;
    virtual void addOptionsMenuItems (juce::PopupMenu& menu);
    // The UI tick: pending parameter changes, widget ticks, GUI events.
    void timerCallback() override;
    // After every parameter poll.
    virtual void parametersPolled();
    // First thing when the preset manager opens.
    virtual void presetManagerOpening (int mode);

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    //==========================================================================
    // Widgets. Both return null for a class id that is not registered.
    juce::Component* createWidget (int parentId, int classId, int widgetId, const std::vector<int>& parameterIds,
                                   int x, int y, int width, int height, bool visible = true);
    juce::Component* createHiddenWidget (int parentId, int classId, int widgetId,
                                         const std::vector<int>& parameterIds, int x, int y, int width, int height);
    WidgetClassRegistry& getWidgetClasses() { return widgetClasses; }
    WidgetManager* getWidgetManager() { return widgetManager.get(); }
    Widget* findWidget (int id) const;
    int nextAutoId();
    std::set<UsesUITick*>* getUITickSet();

    // Services.
    GuiEventQueue* getGuiEventQueue() { return &guiEvents; }
    SectionRegistry* getSectionRegistry() { return sectionRegistry; }
    UICommandHandler* getUICommandHandler() { return commandHandler; }
    ParameterChanger* getParameterChanger() { return parameterChanger; }
    GetParameterValue* getParameterGetter() { return parameterGetter; }
    ProcessCoreCallback* getProcessCoreCallback() { return coreCallback; }
    UndoHandler* getUndoHandler() { return undoHandler; }
    MidiControlConfig* getMidiControlConfig() { return midiControlConfig; }
    ProcessBase* getPluginProcess() { return pluginProcess; }
    BundleRegistry* getBundleRegistry() { return bundleRegistry; }
    PresetLibraryAccess* getPresetLibrary() { return presetLibrary.get(); }

    // Images: the pack image at the path under the id (a missing one leaves the
    // id unset), and the toolkit's own images.
    void addImage (int id, const juce::String& path);
    void loadImages();

    // GUI events.
    void drainGuiEvents();
    bool processGuiEvent (GuiEvent& event);
    void postVisibility (int widgetId, bool visible);
    void flashMidiInLed();
    void flashMidiOutLed();

    // Callbacks of the core's broadcasters.
    void pollParameters();
    void updateProgramName();

    //==========================================================================
    // Menus and commands.
    void showMidiMenu();
    static juce::PopupMenu createMidiMenu (bool learning);
    // A result of the MIDI menu; nothing when the editor is gone.
    static void midiMenuResult (int result, EditorBase* editor);
    void showOptionsMenu();
    juce::PopupMenu createOptionsMenu();
    // A result of the Options menu; nothing when the editor is gone.
    static void optionsMenuResult (int result, EditorBase* editor);
    // Opens the standalone window's audio and MIDI settings; nothing in a plug-in.
    void openAudioSettings();
    void openUserManual();
    void openMakerWebsite();

    // The maker's home page that command 1022 opens.
    static constexpr const char* makerWebsite = "https://www.brenik.example/velmora";

    //==========================================================================
    // Pop-ups.
    bool openPresetManager (int mode);
    void closePresetManager (PresetManagerPopup* component, bool apply);
    bool openPartsetBrowser (int partsetId);
    void closePartsetBrowser (PartsetBrowserPopup* browser, bool apply);
    PresetManagerPopup* getPresetManagerComponent() const { return presetManagerComponent.get(); }
    PartsetBrowserPopup* getPartsetBrowser() const { return partsetBrowser.get(); }
    void showSavePartsetDialog (int partsetId);
    void showAbout();
    // Closes the modal windows this editor launched, at once and without
    // running their callbacks.
    void closeAllModalDialogs();

    //==========================================================================
    // Size.
    void applyDefaultSize();
    void resetSize();
    void setMainPanel (juce::Component* panel);
    void setMainPanelRegion (const juce::Rectangle<int>& panelBounds, juce::Point<int> start, juce::Point<int> end);
    void setMainPanelVisible (bool visible);
    void enterEmbeddedPopup (int minWidth, int minHeight);
    void leaveEmbeddedPopup();
    ComponentRatioConstrainer& getConstrainer() { return constrainer; }
    bool isSizeSaved() const { return sizeSaved; }

    //==========================================================================
    // The frame's own widgets (null before the header is built).
    BlockColourWidget* getRootWidget() const { return rootWidget; }
    HeaderComponent* getHeaderBar() const { return headerBar.get(); }
    ProgramNameComponent* getProgramNameBox() const { return programNameBox.get(); }
    juce::TextButton* getNewButton() const { return newButton.get(); }
    juce::TextButton* getCompareButton() const { return abButton.get(); }
    juce::TextButton* getSaveButton() const { return saveButton.get(); }
    juce::TextButton* getMidiButton() const { return midiButton.get(); }
    juce::TextButton* getOptionsButton() const { return optionsButton.get(); }
    CommandButton* getPreviousButton() const { return previousButton.get(); }
    CommandButton* getNextButton() const { return nextButton.get(); }
    UndoRedoButton* getUndoButton() const { return undoButton.get(); }
    UndoRedoButton* getRedoButton() const { return redoButton.get(); }
    BlockColourWidget* getStatusBar() const { return statusBar; }
    ImagePanel* getMidiInLamp() const { return midiInLamp; }
    ImagePanel* getMidiOutLamp() const { return midiOutLamp; }
    BigLabel* getStatusLabel() const { return statusLabel; }
    // Null in a plug-in.
    TempoWidget* getTempoWidget() const { return tempoWidget; }
    StandaloneWindow* getStandaloneWindow() const { return standaloneWindow; }

protected:
    // Builds the header and status bars (once, from the constructor).
    void buildHeader();

    // Installs the creators of the browser windows.
    void setPopupFactories (const PopupFactories& factories) { popupFactories = factories; }

    juce::AudioProcessor* audioProcessor;
    ProcessBase* pluginProcess;
    BundleRegistry* bundleRegistry;
    ParameterChanger* parameterChanger;
    GetParameterValue* parameterGetter;
    UICommandHandler* commandHandler;
    ProcessCoreCallback* coreCallback;
    PresetLoader* presetLoader;
    UndoHandler* undoHandler;
    ActionHandler* actionHandler;
    MidiControlConfig* midiControlConfig;
    SectionRegistry* sectionRegistry;
    UISizeConfiguration* sizeConfiguration;
    std::shared_ptr<PresetLibraryAccess> presetLibrary;
    // The standalone program's window; null in a plug-in.
    StandaloneWindow* standaloneWindow;

private:
    class MidiControllerChangeHandler;

    // Flashes a status-bar lamp: its on image, then its off image after a few ticks.
    void flashLamp (int lampId, int onImage, int offImage);

    // The program state around a pop-up: saved when one opens, put back
    // (but the program text) when it is cancelled.
    void savePopupState();
    void restorePopupState();
    UndoHistory* getUndoHistory() const;

    std::unique_ptr<ParameterChangeForwarder> parameterForwarder;
    std::unique_ptr<ImageTable> imageTable;
    std::unique_ptr<SVGManager> svgManager;
    GuiEventQueue guiEvents;
    WidgetClassRegistry widgetClasses;
    juce::ChangeBroadcaster* presetBroadcaster = nullptr;
    juce::ChangeBroadcaster* midiMatrix = nullptr;
    PresetAttributes* presetAttributes = nullptr;
    std::unique_ptr<ParameterChangePoller> parameterPoller;
    std::unique_ptr<MappingConfigWatcher> mappingWatcher;

    // The program state saved when a pop-up opens, put back when it is cancelled.
    struct PresetBackup
    {
        int mode = 0;
        juce::String programText, savedProgramText, compareText, locator;
    };
    PresetBackup presetBackup;
    bool backupDirty = false;
    juce::String browserFolder;
    std::unique_ptr<PresetManagerPopup> presetManagerComponent;
    // The preset manager's window when it opened modal, and its content.
    juce::Component::SafePointer<juce::Component> modalPresetManager;
    PresetManagerPopup* modalPresetManagerContent = nullptr;
    std::unique_ptr<PartsetBrowserPopup> partsetBrowser;
    // The deleted factory partsets the open partset browser was given.
    juce::StringArray partsetBrowserDeletedAtOpening;

    bool sizeSaved = false;
    int savedWidth = 0, savedHeight = 0;
    ComponentRatioConstrainer constrainer;
    std::unique_ptr<WidgetManager> widgetManager;
    std::unique_ptr<GuiEventProcessor> guiEventProcessor;

    BlockColourWidget* rootWidget = nullptr;
    std::unique_ptr<HeaderComponent> headerBar;
    std::unique_ptr<juce::TextButton> newButton;
    std::unique_ptr<CommandButton> previousButton;
    std::unique_ptr<ProgramNameComponent> programNameBox;
    std::unique_ptr<CommandButton> nextButton;
    std::unique_ptr<UndoRedoButton> undoButton, redoButton;
    std::unique_ptr<juce::TextButton> abButton, saveButton, midiButton, optionsButton;
    BlockColourWidget* statusBar = nullptr;
    ImagePanel* midiInLamp = nullptr;
    ImagePanel* midiOutLamp = nullptr;
    TempoWidget* tempoWidget = nullptr;
    BigLabel* statusLabel = nullptr;

    SafeChangeBroadcaster* parameterBroadcaster;
    SafeChangeBroadcaster* midiInBroadcaster;
    SafeChangeBroadcaster* midiOutBroadcaster;
    DirtyState* dirtyState = nullptr;
    int parameterListenerId = -1, midiInListenerId = -1, midiOutListenerId = -1, dirtyListenerId = -1;

    PopupFactories popupFactories;
    // Modal windows this editor launched (gone ones are skipped).
    juce::Array<juce::Component::SafePointer<juce::Component>> launchedWindows;

    JUCE_DECLARE_NON_COPYABLE (EditorBase)
};
