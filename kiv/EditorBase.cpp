/*
 * An audio processor editor that builds a fixed header (program, undo and command buttons) and a
 * status bar (MIDI lamps, status text, and a tempo widget in the standalone program) from widgets
 * made through its widget manager, then keeps them current. Changes come in from broadcasters and
 * change listeners. Lamp flashes, visibility and mapping repaints are posted as GUI events, and
 * each timer tick first ticks every widget and then drains that queue. Buttons, keys and menus end
 * in handleCommand, which opens and closes the pop-ups: the preset manager (modal or embedded),
 * the partset browser and dialogs. Each pop-up snapshots the program before it opens and restores
 * that snapshot when it is cancelled.
 */
#include "kiv/EditorBase.h"

#include "core/model/MappingConfigWatcher.h"
#include "core/model/MidiModMatrixButler.h"
#include "core/model/ParameterChangeForwarder.h"
#include "core/services/DirtyState.h"
#include "core/services/SafeChangeBroadcaster.h"
#include "core/model/UndoHistory.h"
#include "core/services/AppSettings.h"
#include "core/services/BundleRegistry.h"
#include "core/services/FileSystem.h"
#include "kiv/AboutDialogComponent.h"
#include "kiv/BlockColourWidget.h"
#include "kiv/CommandButton.h"
#include "kiv/GuiEventProcessor.h"
#include "kiv/HeaderComponent.h"
#include "kiv/ImagePanel.h"
#include "kiv/ImageTable.h"
#include "kiv/KivButtonBase.h"
#include "kiv/KivModalDialogWindow.h"
#include "kiv/KivRadioButton.h"
#include "kiv/KivRotary.h"
#include "kiv/Meters.h"
#include "kiv/MetroBox.h"
#include "kiv/MetroTextLabel.h"
#include "kiv/PartsetButtons.h"
#include "kiv/PartsetSaving.h"
#include "kiv/ProgramNameComponent.h"
#include "kiv/ScaledImagePanel.h"
#include "kiv/SVGManager.h"
#include "kiv/StandaloneWindow.h"
#include "kiv/TempoWidget.h"
#include "kiv/ToolkitClassIds.h"
#include "kiv/ToolkitImages.h"
#include "kiv/UndoRedoButton.h"
#include "kiv/WidgetManager.h"
#include "presets/PresetAttributes.h"
#include "presets/PresetLoader.h"

#include <stdexcept>

namespace
{
using namespace toolkitclass;

// Filled behind every child by paint.
constexpr juce::uint32 backgroundColour = 0xffd8d8d8;
// The first tick comes 10 ms after construction. timerCallback then re-arms the timer with tickMs,
// so later ticks come every 33 ms, about 30 per second.
constexpr int firstTickMs = 10;
constexpr int tickMs = 33;
// The header is 28 high and the status bar 22, so an embedded pop-up gets the editor's height
// minus 50 between them: at 600 high, 550 rows from y 28.
constexpr int headerOffset = 48;
constexpr int headerHeight = 28;
constexpr int statusBarHeight = 22;
// Sent as the third value of each lamp flash event. At 33 ms a tick, five ticks span about 165 ms.
constexpr int flashTicks = 5;

// The toolkit's images of the header and the status bar.
enum ToolkitImageIds
{
    // These ids go to imageTable. The lamps' on and off ids travel in pairs inside flash events,
    // and the previous and next pairs feed the program buttons' painters.
    midiOutOnImage = 10001,
    midiOutOffImage = 10002,
    midiInOnImage = 10003,
    midiInOffImage = 10004,
    previousNormalImage = 10020,
    previousOverImage = 10021,
    nextNormalImage = 10022,
    nextOverImage = 10023
};

// Runs in the base-class initialiser, so a null processor throws before juce::AudioProcessorEditor
// is built on it.
juce::AudioProcessor* requireProcessor (juce::AudioProcessor* processor)
{
    if (processor == nullptr)
        throw std::logic_error ("An editor needs its audio processor");
    return processor;
}

// The tempo widget's class only in the standalone program.
void registerToolkitClasses (WidgetClassRegistry& classes, bool standalone)
{
    registerWidgetClass (classes, buttonClass, &createWidgetInstance<KivButton>);
    registerWidgetClass (classes, commandButtonClass, &createWidgetInstance<CommandButton>);
    registerWidgetClass (classes, blockColourClass, &createWidgetInstance<BlockColourWidget>);
    registerWidgetClass (classes, bigLabelClass, &createWidgetInstance<BigLabel>);
    registerWidgetClass (classes, rotaryClass, &createWidgetInstance<KivRotary>);
    if (standalone)
        registerWidgetClass (classes, tempoClass, &createWidgetInstance<TempoWidget>);
    registerWidgetClass (classes, polyMeterClass, &createWidgetInstance<PolyMeterWidget>);
    registerWidgetClass (classes, cpuMeterClass, &createWidgetInstance<CPUMeterWidget>);
    registerWidgetClass (classes, partsetOpenClass, &createWidgetInstance<PartsetOpen>);
    registerWidgetClass (classes, partsetSaveClass, &createWidgetInstance<PartsetSave>);
    registerWidgetClass (classes, undoRedoClass, &createWidgetInstance<UndoRedoButton>);
    registerWidgetClass (classes, radioButtonClass, &createWidgetInstance<KivRadioButton>);
    registerWidgetClass (classes, textLabelClass, &createWidgetInstance<MetroTextLabel>);
    registerWidgetClass (classes, metroBoxClass, &createWidgetInstance<MetroBox>);
    registerWidgetClass (classes, metroRadioClass, &createWidgetInstance<MetroRadioButton>);
    registerWidgetClass (classes, imagePanelClass, &createWidgetInstance<ImagePanel>);
    registerWidgetClass (classes, scaledImagePanelClass, &createWidgetInstance<ScaledImagePanel>);
    registerWidgetClass (classes, svgButtonClass, &createWidgetInstance<SVGButton>);
}
} // namespace

// Repaints the widgets of a parameter whose MIDI mapping changed.
class EditorBase::MidiControllerChangeHandler : public midi::MappingConfigChangeHandler
{
public:
    // Keeps a raw pointer to the editor. The watcher that holds this handler is owned by that same
    // editor.
    explicit MidiControllerChangeHandler (EditorBase* editorToTell) : editor (editorToTell) {}

    // Posts a repaint rather than painting here, so the repaint is applied by the next drain of
    // the queue on a tick. The changed mapping's index becomes the event id.
    void mappingChanged (int index) override
    {
        GuiEvent event;
        event.id = index;
        event.type = GuiEvent::repaint;
        event.flag = 1;
        editor->getGuiEventQueue()->post (event);
    }

private:
    EditorBase* editor;
};

EditorBase::EditorBase (const EditorContext& context)
    : juce::AudioProcessorEditor (requireProcessor (context.audioProcessor)),
      audioProcessor (context.audioProcessor),
      pluginProcess (context.pluginProcess),
      bundleRegistry (context.bundleRegistry),
      parameterChanger (context.parameterChanger),
      parameterGetter (context.parameterGetter),
      commandHandler (context.commandHandler),
      coreCallback (context.coreCallback),
      presetLoader (context.presetLoader),
      undoHandler (context.undoHandler),
      actionHandler (context.actionHandler),
      midiControlConfig (context.midiControlConfig),
      sectionRegistry (context.sectionRegistry),
      sizeConfiguration (context.sizeConfiguration),
      presetLibrary (context.presetLibrary),
      standaloneWindow (context.standaloneWindow),
      parameterForwarder (std::make_unique<ParameterChangeForwarder>()),
      imageTable (std::make_unique<ImageTable>()),
      svgManager (std::make_unique<SVGManager> (context.bundleRegistry)),
      constrainer (context.coreCallback),
      parameterBroadcaster (context.parameterBroadcaster),
      midiInBroadcaster (context.midiInBroadcaster),
      midiOutBroadcaster (context.midiOutBroadcaster)
{
    // Parameter polling and mapping watching exist only with a parameter getter. pollParameters
    // and changeListenerCallback check them for null.
    if (parameterGetter != nullptr)
    {
        parameterPoller = std::make_unique<ParameterChangePoller> (this, parameterGetter);
        mappingWatcher = std::make_unique<MappingConfigWatcher> (
            parameterGetter->getNumParameters(), midiControlConfig,
            std::make_shared<MidiControllerChangeHandler> (this));
    }

    // The event processor holds the manager, so the manager is made first here and reset last in
    // the destructor.
    widgetManager = std::make_unique<WidgetManager>();
    guiEventProcessor = std::make_unique<GuiEventProcessor> (*widgetManager, parameterForwarder.get(), this);
    if (coreCallback != nullptr)
        dirtyState = coreCallback->getDirtyState();

    // Whether standaloneWindow is present is the only test of the standalone program here.
    registerToolkitClasses (widgetClasses, standaloneWindow != nullptr);

    if (coreCallback != nullptr)
        midiMatrix = coreCallback->getMidiModMatrix();
    if (presetLibrary != nullptr)
    {
        presetBroadcaster = presetLibrary->getPresetBroadcaster();
        presetAttributes = presetLibrary->getAttributes();
    }

    // Must precede loadImages and buildHeader, since both the header and the status bar are made
    // through the manager.
    widgetManager->initialise (this, &widgetClasses, parameterForwarder.get(), imageTable.get(), parameterChanger,
                               parameterGetter, commandHandler, coreCallback, undoHandler, actionHandler,
                               svgManager.get(), midiControlConfig);
    // The images are loaded before buildHeader because the program buttons' painters fetch their
    // images from the table while they are built.
    loadImages();
    buildHeader();

    // Each connection keeps its id so that the destructor can disconnect it. The lambdas capture
    // this, so they must not outlive the editor.
    if (parameterBroadcaster != nullptr)
        parameterListenerId = parameterBroadcaster->getListenerTable().connect ([this] { pollParameters(); });
    if (midiInBroadcaster != nullptr)
        midiInListenerId = midiInBroadcaster->getListenerTable().connect ([this] { flashMidiInLed(); });
    if (midiOutBroadcaster != nullptr)
        midiOutListenerId = midiOutBroadcaster->getListenerTable().connect ([this] { flashMidiOutLed(); });
    if (dirtyState != nullptr)
        dirtyListenerId = dirtyState->getListenerTable().connect ([this] { updateProgramName(); });

    // These three change broadcasters all report to changeListenerCallback, which tells them apart
    // by pointer.
    if (presetBroadcaster != nullptr)
        presetBroadcaster->addChangeListener (this);
    if (presetAttributes != nullptr)
        presetAttributes->addChangeListener (this);
    if (midiMatrix != nullptr)
        midiMatrix->addChangeListener (this);

    // Shows the name and dirty mark at once, before any change is reported.
    updateProgramName();
    startTimer (firstTickMs);
    setWantsKeyboardFocus (true);
}

// Teardown runs in order: listeners are removed, the size is stored, dialogs and menus are closed,
// the timer is stopped, and the widgets are deleted before the objects that manage them.
EditorBase::~EditorBase()
{
    if (presetAttributes != nullptr)
        presetAttributes->removeChangeListener (this);
    if (midiMatrix != nullptr)
        midiMatrix->removeChangeListener (this);
    if (presetBroadcaster != nullptr)
        presetBroadcaster->removeChangeListener (this);

    if (dirtyState != nullptr)
        dirtyState->getListenerTable().disconnect (dirtyListenerId);
    if (midiOutBroadcaster != nullptr)
        midiOutBroadcaster->getListenerTable().disconnect (midiOutListenerId);
    if (midiInBroadcaster != nullptr)
        midiInBroadcaster->getListenerTable().disconnect (midiInListenerId);
    if (parameterBroadcaster != nullptr)
        parameterBroadcaster->getListenerTable().disconnect (parameterListenerId);

    // While an embedded pop-up is open, sizeSaved holds the size from before it, so that size is
    // stored rather than the enlarged one. A 600 x 350 editor grown to 700 x 400 for the preset
    // manager is stored as 600 x 350.
    if (sizeConfiguration != nullptr)
        sizeConfiguration->setEditorSize (sizeSaved ? EditorSize { savedWidth, savedHeight }
                                                    : EditorSize { getWidth(), getHeight() });

    // Done first so that no dialog callback reaches an editor whose members are already going.
    closeAllModalDialogs();
    // What was chosen in an open pop-up is kept.
    closePopup (allPopups, true);

    juce::PopupMenu::dismissAllActiveMenus();
    // No tick may run against the widgets deleted below.
    stopTimer();

    // Each child is deleted before its parent: the status bar's lamps, label and tempo widget
    // before the status bar, the header buttons before the header, and the root widget last. Then
    // the event processor, which holds the manager, goes before the manager.
    delete statusLabel;
    delete tempoWidget;
    delete midiOutLamp;
    delete midiInLamp;
    delete statusBar;
    redoButton.reset();
    undoButton.reset();
    nextButton.reset();
    previousButton.reset();
    optionsButton.reset();
    midiButton.reset();
    saveButton.reset();
    abButton.reset();
    newButton.reset();
    programNameBox.reset();
    headerBar.reset();
    delete rootWidget;
    guiEventProcessor.reset();
    widgetManager.reset();
}

//==============================================================================
// Header and status bar

void EditorBase::buildHeader()
{
    // The root is made with zero size. resized stretches it over the whole editor.
    rootWidget = dynamic_cast<BlockColourWidget*> (
        widgetManager->createWidget (0, blockColourClass, rootWidgetId, {}, 0, 0, 0, 0, true));
    addAndMakeVisible (rootWidget);

    // Set one pixel in on each side of the base width. resized later keeps it two pixels narrower
    // than the editor.
    headerBar = std::make_unique<HeaderComponent> (headerOffset);
    headerBar->setBounds (1, 1, ComponentRatioConstrainer::baseWidth - 2, headerHeight);
    addAndMakeVisible (headerBar.get());

    // Each text button reports to buttonClicked. It takes no keyboard focus, so the shortcuts in
    // keyPressed stay with the editor.
    const auto makeTextButton = [this] (const char* text, int x, int width) {
        auto button = std::make_unique<juce::TextButton> (text);
        button->setBounds (x, 4, width, 21);
        button->setWantsKeyboardFocus (false);
        button->addListener (this);
        addAndMakeVisible (button.get());
        return button;
    };

    newButton = makeTextButton ("New", 5, 52);

    // Each program button is an 11 x 17 command widget at y 6. Its normal image is given for both
    // of the first two states, and its over image for the third.
    const auto makeProgramButton = [this] (int id, int x, int normalImage, int overImage) {
        std::unique_ptr<CommandButton> button (dynamic_cast<CommandButton*> (
            widgetManager->createWidget (0, commandButtonClass, id, {}, x, 6, 11, 17, true)));
        // The images are 11 x 17: drawn whole at the button's own origin.
        const juce::Rectangle<int> area (0, 0, 11, 17);
        button->setPainter (new CommandButton::ImagePainter (imageTable->getImage (normalImage),
                                                             imageTable->getImage (normalImage),
                                                             imageTable->getImage (overImage), area, area));
        headerBar->addAndMakeVisible (button.get());
        return button;
    };

    // The header runs left to right: previous at 62, name 75 to 235, next at 237, undo 254, redo
    // 278, A/B 302 to 354, Save 356 to 408, MIDI 416 to 468, Options 470 to 532.
    previousButton = makeProgramButton (previousProgramId, 62, previousNormalImage, previousOverImage);
    programNameBox = std::make_unique<ProgramNameComponent> (commandHandler, imageTable.get());
    programNameBox->setBounds (75, 4, 160, 20);
    headerBar->addAndMakeVisible (programNameBox.get());
    nextButton = makeProgramButton (nextProgramId, 237, nextNormalImage, nextOverImage);

    // Undo and redo are made with zero size; setRedo picks the direction. Their ids tell the
    // widgets apart.
    const auto makeUndoButton = [this] (int id, int x, bool redo) {
        std::unique_ptr<UndoRedoButton> button (dynamic_cast<UndoRedoButton*> (
            widgetManager->createWidget (0, undoRedoClass, id, {}, x, 5, 0, 0, true)));
        button->setRedo (redo);
        headerBar->addAndMakeVisible (button.get());
        return button;
    };
    undoButton = makeUndoButton (undoButtonId, 254, false);
    redoButton = makeUndoButton (redoButtonId, 278, true);

    abButton = makeTextButton ("A/B", 302, 52);
    saveButton = makeTextButton ("Save", 356, 52);
    midiButton = makeTextButton ("MIDI", 416, 52);
    optionsButton = makeTextButton ("Options", 470, 62);

    // Child of the root, placed on the bottom 22 rows of the base height. resized moves it when
    // the editor changes size.
    statusBar = dynamic_cast<BlockColourWidget*> (widgetManager->createWidget (
        rootWidgetId, blockColourClass, statusBarId, {}, 1, ComponentRatioConstrainer::baseHeight - statusBarHeight,
        ComponentRatioConstrainer::baseWidth - 2, statusBarHeight, true));
    // The lamps and the label start with zero size and get their places in resized. Each lamp
    // starts on its off image.
    midiInLamp = dynamic_cast<ImagePanel*> (
        widgetManager->createWidget (statusBarId, imagePanelClass, midiInLampId, {}, 0, 0, 0, 0, true));
    midiInLamp->setImage (midiInOffImage);
    midiOutLamp = dynamic_cast<ImagePanel*> (
        widgetManager->createWidget (statusBarId, imagePanelClass, midiOutLampId, {}, 0, 0, 0, 0, true));
    midiOutLamp->setImage (midiOutOffImage);
    // Only the standalone program has a tempo widget. resized and the destructor allow for a null
    // one.
    if (standaloneWindow != nullptr)
        tempoWidget = dynamic_cast<TempoWidget*> (
            widgetManager->createWidget (statusBarId, tempoClass, tempoWidgetId, {}, 0, 0, 0, 0, true));
    statusLabel = dynamic_cast<BigLabel*> (
        widgetManager->createWidget (statusBarId, bigLabelClass, statusLabelId, {}, 0, 0, 0, 0, true));
    statusLabel->setJustification (juce::Justification::centredLeft);
    statusLabel->setText ({});
}

// The options and MIDI menus open even without a command handler, although each returns early
// without coreCallback. New, A/B and Save need the handler.
void EditorBase::buttonClicked (juce::Button* button)
{
    if (button == optionsButton.get())
        showOptionsMenu();
    else if (button == midiButton.get())
        showMidiMenu();
    if (commandHandler == nullptr)
        return;
    if (button == newButton.get())
        commandHandler->handleCommand (commandNewPreset, 0);
    else if (button == abButton.get())
        commandHandler->handleCommand (commandCompare, 0);
    else if (button == saveButton.get())
        commandHandler->handleCommand (commandSavePreset, 0);
}

// Called from a broadcaster listener. The flash is posted and takes effect at the next drain.
void EditorBase::flashMidiInLed() { flashLamp (midiInLampId, midiInOnImage, midiInOffImage); }

void EditorBase::flashMidiOutLed() { flashLamp (midiOutLampId, midiOutOnImage, midiOutOffImage); }

void EditorBase::flashLamp (int lampId, int onImage, int offImage)
{
    GuiEvent event;
    event.id = lampId;
    event.type = GuiEvent::imageFlash;
    event.a = onImage;
    event.b = offImage;
    event.c = flashTicks;
    guiEvents.post (event);
}

// Adds "*" while the program is dirty, so "Pad" shows as "Pad*". Without attributes only the mark
// can show.
void EditorBase::updateProgramName()
{
    juce::String name = presetAttributes != nullptr ? presetAttributes->getName() : juce::String();
    if (dirtyState != nullptr && dirtyState->isDirty())
        name << "*";
    if (programNameBox != nullptr)
        programNameBox->setProgramName (name);
}

//==============================================================================
// Tick and change delivery

void EditorBase::timerCallback()
{
    // Clears the flag by compare-and-exchange, so that the broadcaster's own
    // timer does not deliver the same change again.
    if (parameterBroadcaster != nullptr)
        parameterBroadcaster->timerCallback();
    // The widgets tick before the queue drains, so events posted during a tick are applied in the
    // same callback.
    widgetManager->tickAll();
    drainGuiEvents();
    // Re-armed on every callback. The first callback switches the period from 10 ms to 33 ms.
    startTimer (tickMs);
}

// parametersPolled is the derived editor's hook and runs after every poll, even without a poller.
void EditorBase::pollParameters()
{
    if (parameterPoller != nullptr)
        parameterPoller->poll();
    parametersPolled();
}

// The derived editor sees the value before the widgets get it, and again after.
void EditorBase::exposedParameterChanged (int id, float value)
{
    onExposedParameterChanged (id, value);
    parameterForwarder->forwardExposedChange (id, value);
    afterExposedParameterChanged (id, value);
}

void EditorBase::internalParameterChanged (int id, const InternalParameter& parameter)
{
    onInternalParameterChanged (id, parameter);
    parameterForwarder->forwardInternalChange (id, parameter);
    afterInternalParameterChanged (id, parameter);
}

// Empty defaults for derived editors to override.
void EditorBase::afterExposedParameterChanged (int, float) {}
void EditorBase::afterInternalParameterChanged (int, const InternalParameter&) {}
void EditorBase::addOptionsMenuItems (juce::PopupMenu&) {}
void EditorBase::parametersPolled() {}
void EditorBase::presetManagerOpening (int) {}

// Dispatches by pointer identity. A matrix change makes the mapping watcher poll, which can end in
// mappingChanged and a repaint event.
void EditorBase::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr)
        return;
    if (source == presetAttributes)
        updateProgramName();
    else if (source == midiMatrix)
    {
        if (mappingWatcher != nullptr)
            mappingWatcher->poll();
    }
    else if (source == presetBroadcaster)
        presetChanged();
}

//==============================================================================
// GUI events

void EditorBase::drainGuiEvents()
{
    guiEventProcessor->drainGuiEvents (guiEvents);
}

bool EditorBase::processGuiEvent (GuiEvent& event)
{
    return guiEventProcessor->processGuiEvent (event);
}

// Queued like any other GUI event, so the change shows at the next tick's drain.
void EditorBase::postVisibility (int widgetId, bool visible)
{
    GuiEvent event;
    event.id = widgetId;
    event.type = GuiEvent::showOrHide;
    event.visible = visible;
    guiEvents.post (event);
}

//==============================================================================
// Widgets and images

juce::Component* EditorBase::createWidget (int parentId, int classId, int widgetId,
                                           const std::vector<int>& parameterIds, int x, int y, int width, int height,
                                           bool visible)
{
    return widgetManager->createWidget (parentId, classId, widgetId, parameterIds, x, y, width, height, visible);
}

// Same as createWidget with visible false.
juce::Component* EditorBase::createHiddenWidget (int parentId, int classId, int widgetId,
                                                 const std::vector<int>& parameterIds, int x, int y, int width,
                                                 int height)
{
    return widgetManager->createWidget (parentId, classId, widgetId, parameterIds, x, y, width, height, false);
}

Widget* EditorBase::findWidget (int id) const
{
    return widgetManager->findWidget (id);
}

int EditorBase::nextAutoId()
{
    return widgetManager->nextAutoId();
}

std::set<UsesUITick*>* EditorBase::getUITickSet()
{
    return widgetManager->getUITickSet();
}

// Without a bundle registry no image is added.
void EditorBase::addImage (int id, const juce::String& path)
{
    if (bundleRegistry != nullptr)
        toolkitimages::addImage (*imageTable, *bundleRegistry, id, path);
}

void EditorBase::loadImages()
{
    if (bundleRegistry != nullptr)
        toolkitimages::loadImages (*imageTable, *bundleRegistry);
}

//==============================================================================
// Commands

bool EditorBase::handleCommand (int command, int argument)
{
    // Returns true for a handled command. A pop-up command refused because some modal component is
    // showing breaks out of the switch and so reaches handleUnknownCommand like an unknown one.
    switch (command)
    {
        case commandAbout:
            if (! canOpenPopup())
                break;
            // About cancels any open pop-up; what was chosen there is not applied.
            closePopup (allPopups, false);
            showAbout();
            return true;
        case commandAudioSettings:
            // Only the standalone program has audio settings to open.
            if (standaloneWindow == nullptr || ! canOpenPopup())
                break;
            closePopup (allPopups, false);
            openAudioSettings();
            return true;
        case commandUserManual:
            // Opening the manual or the website needs no free modal slot.
            openUserManual();
            return true;
        case commandWebsite:
            openMakerWebsite();
            return true;
        case commandLoadPreset:
        {
            if (! canOpenPopup())
                break;
            // Given again, the command closes the browser with what was chosen.
            const bool wasOpen = presetManagerComponent != nullptr;
            closePopup (allPopups, true);
            if (! wasOpen)
                openPresetManager (0);
            return true;
        }
        // Save is mode 1 and the program change list mode 2. Any open pop-up is applied and closed
        // first.
        case commandSavePreset:
        case commandMidiProgramList:
            if (! canOpenPopup())
                break;
            closePopup (allPopups, true);
            openPresetManager (command == commandSavePreset ? 1 : 2);
            return true;
        // Works as a toggle: when the browser was open, this only closes it, applying its choices.
        // It opens only when no modal component is showing.
        case commandOpenPartsets:
        {
            const bool wasOpen = partsetBrowser != nullptr;
            closePopup (allPopups, true);
            if (! wasOpen && canOpenPopup())
                openPartsetBrowser (argument);
            return true;
        }
        case commandSavePartset:
            // A modal preset manager closed here no longer counts, so canOpenPopup can then allow
            // the dialog.
            closePopup (allPopups, true);
            if (canOpenPopup())
                showSavePartsetDialog (argument);
            return true;
        default:
            break;
    }
    return handleUnknownCommand (command, argument);
}

namespace
{
// Exactly these modifiers among Shift, Ctrl and Alt.
bool hasModifiers (const juce::ModifierKeys& mods, bool shift, bool ctrl, bool alt)
{
    // The match is exact, so Ctrl+Shift+S does not count as Ctrl+S.
    return mods.isShiftDown() == shift && mods.isCtrlDown() == ctrl && mods.isAltDown() == alt;
}

bool isLetter (const juce::KeyPress& key, char lowerCase)
{
    // Either case is accepted: 's' or 'S'.
    const int code = key.getKeyCode();
    return code == lowerCase || code == juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) lowerCase);
}
} // namespace

// Each shortcut consumes the key even when its handler is missing. Escape cancels pop-ups and
// Return applies them. Ctrl+Z undoes; Ctrl+Y or Ctrl+Shift+Z redoes.
bool EditorBase::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (isLetter (key, 's') && hasModifiers (mods, false, true, false))
    {
        if (commandHandler != nullptr)
            commandHandler->handleCommand (commandSavePreset, 0);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::escapeKey && hasModifiers (mods, false, false, false))
    {
        closePopup (allPopups, false);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey && hasModifiers (mods, false, false, false))
    {
        closePopup (allPopups, true);
        return true;
    }
    if (isLetter (key, 'z') && hasModifiers (mods, false, true, false))
    {
        if (undoHandler != nullptr)
            undoHandler->undo();
        return true;
    }
    if ((isLetter (key, 'y') && hasModifiers (mods, false, true, false))
        || (isLetter (key, 'z') && hasModifiers (mods, true, true, false)))
    {
        if (undoHandler != nullptr)
            undoHandler->redo();
        return true;
    }
    return false;
}

//==============================================================================
// Menus

juce::PopupMenu EditorBase::createMidiMenu (bool learning)
{
    juce::PopupMenu menu;
    // The ids 1 to 3 match midiMenuResult's cases. Start is enabled only when not learning, and
    // Stop only while learning.
    menu.addItem (1, "Start MIDI Learn", ! learning, false);
    menu.addItem (2, "Stop MIDI Learn", learning, false);
    menu.addItem (3, "Edit MIDI Program Change List...\n", true, false);
    return menu;
}

void EditorBase::showMidiMenu()
{
    if (coreCallback == nullptr)
        return;
    const bool learning = midiControlConfig != nullptr && midiControlConfig->isLearning();
    // The result arrives asynchronously in midiMenuResult, with this editor as its argument.
    createMidiMenu (learning).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (midiButton.get()),
                                             juce::ModalCallbackFunction::forComponent (&EditorBase::midiMenuResult,
                                                                                         this));
}

// Static, so the editor comes in as a parameter. A result of 0 from a dismissed menu matches no
// case.
void EditorBase::midiMenuResult (int result, EditorBase* editor)
{
    if (editor == nullptr || editor->commandHandler == nullptr)
        return;
    switch (result)
    {
        case 1: editor->commandHandler->handleCommand (commandStartMidiLearn, 0); break;
        case 2: editor->commandHandler->handleCommand (commandStopMidiLearn, 0); break;
        case 3: editor->commandHandler->handleCommand (commandMidiProgramList, 0); break;
        default: break;
    }
}

// Item 1 appears only in the standalone program; ids 2 and 3 always. The ids must match
// optionsMenuResult.
juce::PopupMenu EditorBase::createOptionsMenu()
{
    juce::PopupMenu menu;
    if (standaloneWindow != nullptr)
        menu.addItem (1, "Audio & MIDI Configuration...");
    menu.addSeparator();
    menu.addItem (3, "Visit Brenik Website...");
    menu.addSeparator();
    menu.addItem (2, "About...");
    return menu;
}

void EditorBase::showOptionsMenu()
{
    if (coreCallback == nullptr)
        return;
    auto menu = createOptionsMenu();
    addOptionsMenuItems (menu);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (optionsButton.get()),
                        juce::ModalCallbackFunction::forComponent (&EditorBase::optionsMenuResult, this));
}

// Any id without a case of its own is sent as a command number, so a derived editor's items must
// use command numbers as their ids.
void EditorBase::optionsMenuResult (int result, EditorBase* editor)
{
    if (editor == nullptr || editor->commandHandler == nullptr)
        return;
    switch (result)
    {
        case 1: editor->commandHandler->handleCommand (commandAudioSettings, 0); break;
        case 2: editor->commandHandler->handleCommand (commandAbout, 0); break;
        case 3: editor->commandHandler->handleCommand (commandWebsite, 0); break;
        case 6: editor->resetSize(); break;
        // The derived editor's items, and 0 for a dismissed menu.
        default: editor->commandHandler->handleCommand (result, 0); break;
    }
}

void EditorBase::openAudioSettings()
{
    if (standaloneWindow != nullptr)
        standaloneWindow->showAudioSettings (this);
}

// Tries the two fixed paths in order and opens the first file that exists. If neither exists,
// nothing happens.
void EditorBase::openUserManual()
{
    for (const char* path : { "/Library/Documentation/Brenik/Velmora Manual.pdf",
                              "/Library/Documentation/Velmora Manual.pdf" })
    {
        const juce::File manual (path);
        if (manual.existsAsFile())
        {
            manual.startAsProcess();
            return;
        }
    }
}

void EditorBase::openMakerWebsite()
{
    juce::URL (makerWebsite).launchInDefaultBrowser();
}

//==============================================================================
// Pop-ups

bool EditorBase::canOpenPopup()
{
    // The modal component manager is application-wide, so a modal dialog of any kind, from any
    // editor, blocks new pop-ups.
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
}

namespace
{
// Closes a modal preset manager through the editor that opened it.
class PresetManagerModalCloseCallback : public ModalDialogCallback
{
public:
    // The editor is held through a SafePointer, which turns null once the editor is deleted. The
    // component is a raw pointer.
    PresetManagerModalCloseCallback (EditorBase* editorToTell, PresetManagerPopup* componentToRead)
        : editor (editorToTell), component (componentToRead)
    {
    }

    // The dialog's OK becomes apply.
    void modalDialogClosed (bool ok) override
    {
        if (editor != nullptr && component != nullptr)
            editor->closePresetManager (component, ok);
    }

private:
    juce::Component::SafePointer<EditorBase> editor;
    PresetManagerPopup* component;
};

// Mode 0 is load, 1 is save, and anything else is the program change list.
juce::String presetManagerTitle (int mode)
{
    switch (mode)
    {
        case 0: return "Load Preset";
        case 1: return "Save Preset";
        default: return "Edit MIDI Program Change List";
    }
}
} // namespace

// Taken before a pop-up can change the program, so that cancelling can return to it. The caller
// must have checked presetLibrary.
void EditorBase::savePopupState()
{
    presetBackup.programText = presetLibrary->getProgramText (true);
    presetBackup.savedProgramText = presetLibrary->getSavedProgramText();
    presetBackup.compareText = presetLibrary->getCompareText();
    presetBackup.locator = presetAttributes != nullptr ? presetAttributes->getLocator() : juce::String();
    backupDirty = dirtyState != nullptr && dirtyState->isDirty();
}

// Called after the program text has been reloaded, so the dirty flag ends as it was at opening.
// The program text itself is reloaded by the callers.
void EditorBase::restorePopupState()
{
    presetLibrary->setSavedProgramText (presetBackup.savedProgramText);
    presetLibrary->setCompareText (presetBackup.compareText);
    if (dirtyState != nullptr)
    {
        if (backupDirty)
            dirtyState->setDirty();
        else
            dirtyState->setClean();
    }
}

UndoHistory* EditorBase::getUndoHistory() const
{
    return coreCallback != nullptr ? coreCallback->getUndoHistory() : nullptr;
}

void EditorBase::closePopup (int which, bool apply)
{
    // Tracking is cleared before closePresetManager, while modalPresetManagerContent is still set.
    // That lets closePresetManager recognise the content and clear its pointer too.
    if (modalPresetManager != nullptr && (which == allPopups || which == presetManagerPopup))
    {
        // Closed as the embedded one; its window goes without its callback,
        // so that nothing more is applied when the user would have closed it.
        std::unique_ptr<juce::Component> window (modalPresetManager.getComponent());
        modalPresetManager = nullptr;
        window->setVisible (false);
        closePresetManager (modalPresetManagerContent, apply);
        window.reset();
    }
    // leaveEmbeddedPopup shows the main panel again and restores the size from before the popup.
    if (presetManagerComponent != nullptr && (which == allPopups || which == presetManagerPopup))
    {
        // Taken out first, so that whatever the closing sets off finds it closed.
        std::unique_ptr<PresetManagerPopup> component (std::move (presetManagerComponent));
        component->setVisible (false);
        closePresetManager (component.get(), apply);
        component.reset();
        leaveEmbeddedPopup();
    }
    // The browser is deleted when its unique_ptr leaves scope.
    if (partsetBrowser != nullptr && (which == allPopups || which == partsetBrowserPopup))
    {
        std::unique_ptr<PartsetBrowserPopup> browser (std::move (partsetBrowser));
        browser->setVisible (false);
        closePartsetBrowser (browser.get(), apply);
    }
}

// Returns false without a factory or library. When the factory then returns null, the snapshot and
// history backup have already been taken.
bool EditorBase::openPresetManager (int mode)
{
    if (! popupFactories.createPresetManager || presetLibrary == nullptr)
        return false;
    presetManagerOpening (mode);
    savePopupState();
    presetBackup.mode = mode;
    if (auto* history = getUndoHistory())
        history->makeBackup();

    auto* settings = coreCallback != nullptr ? coreCallback->getSettings() : nullptr;
    // Saving is always modal; loading and the program list are modal only when the settings say
    // so.
    const bool modal = mode == 1 || (settings != nullptr && AppSettings::isModalPresetBrowser (settings));
    // The folder is set only once from the default preset's root. After that, each applied close
    // updates it.
    if (browserFolder.isEmpty() && settings != nullptr)
        browserFolder = filesystem::getLocatorRoot (AppSettings::getDefaultPreset (settings));

    PresetManagerPopupArgs args;
    args.editor = this;
    args.mode = mode;
    args.modal = modal;
    // The pop-up gets the addresses of presetBackup's fields and of browserFolder, so those
    // members are read and written through it while it is open.
    args.programText = &presetBackup.programText;
    args.controller = this;
    args.loader = presetLoader;
    args.defaultDocument = presetLoader != nullptr ? presetLoader->getDefaultDocument() : nullptr;
    args.files = coreCallback != nullptr ? coreCallback->getFileSystem() : nullptr;
    args.folderLocator = &browserFolder;
    args.presetLocator = &presetBackup.locator;
    args.hostBankText = presetLibrary->getHostBankText();
    args.links = presetLibrary->getMidiProgramLinks();
    args.images = imageTable.get();
    args.settings = settings;
    auto component = popupFactories.createPresetManager (args);
    if (component == nullptr)
        return false;

    // The window receives the content through the released raw pointer, and its close callback
    // routes OK or cancel into closePresetManager. A title reads, for example, "Save Preset
    // (Pad)".
    if (modal)
    {
        component->setSize (700, 400);
        const juce::String name = presetAttributes != nullptr ? presetAttributes->getName() : juce::String();
        auto* content = component.release();
        modalPresetManagerContent = content;
        modalPresetManager = KivModalDialogWindow::launchAsync (
            presetManagerTitle (mode) + " (" + name + ")", content, this,
            std::make_shared<PresetManagerModalCloseCallback> (this, content), juce::Colour (0xffc0c0c0), true, true,
            true, KivModalDialogWindow::closeButton);
        // Recorded so that closeAllModalDialogs can delete it.
        launchedWindows.add (modalPresetManager);
        return true;
    }

    // Hides the main panel and records the size. The rectangle 0, 28, width, height minus 50
    // leaves both the header and the status bar showing.
    enterEmbeddedPopup (700, 400);
    presetManagerComponent = std::move (component);
    presetManagerComponent->setBounds (0, 28, getWidth(), getHeight() - 50);
    addAndMakeVisible (presetManagerComponent.get());
    return true;
}

void EditorBase::closePresetManager (PresetManagerPopup* component, bool apply)
{
    // Reached both from the modal callback and from closePopup. Either way the modal tracking ends
    // here.
    if (component != nullptr && component == modalPresetManagerContent)
    {
        modalPresetManager = nullptr;
        modalPresetManagerContent = nullptr;
    }
    if (component == nullptr || presetLibrary == nullptr)
        return;
    if (apply)
    {
        browserFolder = component->getSelectedFolderLocator();
        if (presetBackup.mode == 1)
            presetBackup.locator = component->getSavedLocator();
    }
    // Copied whether or not the close applies, so the cancel branch below reloads the text the
    // pop-up reports rather than the copy taken at opening.
    presetBackup.programText = component->getSavedProgramText();

    switch (presetBackup.mode)
    {
        // Applying a load keeps the loaded program and refreshes the preset list and program list.
        // Cancelling reloads the backup program, with processing suspended, and then restores the
        // state and the undo history.
        case 0:
            if (apply)
            {
                presetLibrary->clearCompareText();
                presetLibrary->setPresetList (component->getListedPresetIds());
                presetLibrary->parseMidiProgramList();
            }
            else
            {
                audioProcessor->suspendProcessing (true);
                if (presetLoader != nullptr)
                    presetLoader->refreshAfterLoad();
                presetLibrary->loadProgramText (presetBackup.programText, presetBackup.locator, false, false, false);
                restorePopupState();
                if (auto* history = getUndoHistory())
                    history->restoreBackup();
                audioProcessor->suspendProcessing (false);
                audioProcessor->updateHostDisplay();
            }
            break;
        // Applying a save stores the author only when one was typed, then marks the saved text as
        // the program's clean reference.
        case 1:
            if (apply)
            {
                auto* settings = coreCallback != nullptr ? coreCallback->getSettings() : nullptr;
                const auto author = component->getAuthor();
                if (author.isNotEmpty() && settings != nullptr)
                    AppSettings::setAuthor (settings, author);
                presetLibrary->clearCompareText();
                if (presetAttributes != nullptr)
                {
                    presetAttributes->setName (component->getPresetName());
                    presetAttributes->setLocator (component->getSavedLocator());
                }
                presetLibrary->setSavedProgramText (component->getSavedProgramText());
                audioProcessor->updateHostDisplay();
            }
            break;
        default:
            if (apply)
            {
                presetLibrary->setMidiProgramLinks (component->getMidiProgramLinks());
                // The preset loader thread is woken only when links exist after the change.
                if (presetLibrary->hasMidiProgramLinks())
                    presetLibrary->notifyPresetLoaderThread();
                audioProcessor->updateHostDisplay();
            }
            break;
    }
}

bool EditorBase::openPartsetBrowser (int partsetId)
{
    if (! popupFactories.createPartsetBrowser || presetLibrary == nullptr)
        return false;
    // The snapshot comes before the descriptor lookup, so a partset id that is refused still
    // leaves a fresh backup behind.
    savePopupState();
    // The history's mark does not survive the steps the browser adds (every
    // new step resets it), so the whole history is kept instead.
    if (auto* history = getUndoHistory())
        history->makeBackup();

    PartsetBrowserPopupArgs args;
    try
    {
        // An unknown partset id throws runtime_error, and the browser then does not open.
        args.descriptor = presetLibrary->getPartsetDescriptor (partsetId);
    }
    catch (const std::runtime_error&)
    {
        return false;
    }
    const auto category = args.descriptor.getName();
    args.deletedFactoryPartsets = presetLibrary->getDeletedFactoryPartsets (category);
    args.factoryText = presetLibrary->getFactoryPartsetsText (category);
    args.partsetId = partsetId;
    args.controller = this;
    args.loader = presetLoader;
    args.files = coreCallback != nullptr ? coreCallback->getFileSystem() : nullptr;
    args.images = imageTable.get();
    args.parent = this;
    auto browser = popupFactories.createPartsetBrowser (args);
    if (browser == nullptr)
        return false;

    partsetBrowser = std::move (browser);
    // The list from opening is kept so that an applied close can hand over both the old list and
    // the new one.
    partsetBrowserDeletedAtOpening = args.deletedFactoryPartsets;
    partsetBrowser->setBounds (args.descriptor.getBrowserX(), args.descriptor.getBrowserY(), 240, 288);
    // The browser goes on the main panel when there is one, otherwise on the editor, at the
    // descriptor's position and 240 x 288 in size.
    juce::Component* panel = findWidget (mainPanelId);
    (panel != nullptr ? panel : this)->addAndMakeVisible (partsetBrowser.get());
    return true;
}

void EditorBase::closePartsetBrowser (PartsetBrowserPopup* browser, bool apply)
{
    if (browser == nullptr || presetLibrary == nullptr)
        return;
    // Applying only records which factory partsets were deleted. The program the browser loaded
    // stays.
    if (apply)
    {
        presetLibrary->changeDeletedFactoryPartsets (browser->getDescriptor().getName(), partsetBrowserDeletedAtOpening,
                                                     browser->getDeletedFactoryPartsets());
        return;
    }
    // A whole program is applied: no block renders half of it.
    audioProcessor->suspendProcessing (true);
    presetLibrary->loadProgramText (presetBackup.programText, presetBackup.locator, false, false, false);
    audioProcessor->suspendProcessing (false);
    restorePopupState();
    if (auto* history = getUndoHistory())
        history->restoreBackup();
}

// An unknown partset id shows no dialog.
void EditorBase::showSavePartsetDialog (int partsetId)
{
    if (presetLibrary == nullptr)
        return;
    PartsetDescriptor descriptor;
    try
    {
        descriptor = presetLibrary->getPartsetDescriptor (partsetId);
    }
    catch (const std::runtime_error&)
    {
        return;
    }
    auto* files = coreCallback != nullptr ? coreCallback->getFileSystem() : nullptr;
    const juce::String root = files != nullptr ? files->dataFolder ("Partsets") : juce::String();
    // Without a data folder there is nowhere to save: the write reports it.
    const juce::String folder = root.isNotEmpty() ? filesystem::joinPath (root, descriptor.getName()) : juce::String();

    // The dialog pointer goes both to the window and to the close callback, which gets the folder,
    // the descriptor and the library as well.
    auto* dialog = new GenericNameDialog ({}, new PartsetNameValidator (folder), "Name:");
    launchedWindows.add (KivModalDialogWindow::launchAsync (
        "Save Partial Preset", dialog, this,
        std::make_shared<PartsetNameDialogClosedCallback> (dialog, folder, descriptor, presetLibrary),
        juce::Colour (0xffc0c0c0), true, false, false, KivModalDialogWindow::closeButton));
}

void EditorBase::showAbout()
{
    juce::Image picture;
    if (bundleRegistry != nullptr)
    {
        try
        {
            // A missing image throws runtime_error. The dialog then opens with an empty picture.
            picture = bundleRegistry->loadImage ("plugin/about_332x252.png");
        }
        catch (const std::runtime_error&)
        {
        }
    }
    const juce::String engineVersion = coreCallback != nullptr ? coreCallback->getEngineVersion() : juce::String();
    // No close callback is given, so closing the dialog reaches nothing in the editor.
    launchedWindows.add (KivModalDialogWindow::launchAsync (
        "About Velmora", new AboutDialogComponent (engineVersion, picture, standaloneWindow != nullptr), this, {}, juce::Colour (0xffc0c0c0),
        true, false, false, KivModalDialogWindow::closeButton));
}

void EditorBase::closeAllModalDialogs()
{
    // Only this editor's windows: other instances' dialogs stay. Deleting a
    // window ends its modal state without its callback, so nothing reaches
    // this editor while it goes.
    for (auto& window : launchedWindows)
        delete window.getComponent();
    // Emptied after the loop, so each deleted window is dropped from the list.
    launchedWindows.clear();
}

//==============================================================================
// Painting and size

void EditorBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void EditorBase::resized()
{
    const int w = getWidth(), h = getHeight();
    if (rootWidget != nullptr)
        rootWidget->setBounds (0, 0, w, h);
    if (headerBar != nullptr)
        headerBar->setSize (w - 2, headerBar->getHeight());
    if (statusBar != nullptr)
    {
        // At 600 wide the status bar is 598 wide. The in lamp sits at 583, the out lamp at 569,
        // the tempo widget at 508 with a 488-wide label, and without the tempo widget the label is
        // 553 wide.
        statusBar->setBounds (1, h - statusBarHeight, w - 2, statusBarHeight);
        const int sw = statusBar->getWidth();
        // Expects the lamps to exist whenever the status bar does, which buildHeader guarantees.
        midiInLamp->setBounds (sw - 15, 3, 13, 15);
        midiOutLamp->setBounds (sw - 29, 3, 15, 15);
        // The standalone program's tempo widget sits left of the lamps.
        if (tempoWidget != nullptr)
        {
            tempoWidget->setTopLeftPosition (sw - 90, 3);
            statusLabel->setBounds (5, 3, sw - 110, 16);
        }
        else
            statusLabel->setBounds (5, 3, sw - 45, 16);
    }
}

void EditorBase::applyDefaultSize()
{
    setSize (ComponentRatioConstrainer::baseWidth, ComponentRatioConstrainer::baseHeight);
}

// Unlike applyDefaultSize, this also hands the base size to the constrainer's storeSize.
void EditorBase::resetSize()
{
    applyDefaultSize();
    constrainer.storeSize (ComponentRatioConstrainer::baseWidth, ComponentRatioConstrainer::baseHeight);
}

void EditorBase::setMainPanel (juce::Component* panel)
{
    if (panel == nullptr)
        return;
    // The whole panel becomes the region, from (0, 0) to its width and height.
    setMainPanelRegion (panel->getBounds(), { 0, 0 }, { panel->getWidth(), panel->getHeight() });
}

void EditorBase::setMainPanelRegion (const juce::Rectangle<int>& panelBounds, juce::Point<int> start,
                                     juce::Point<int> end)
{
    constrainer.setGeometry (panelBounds.getPosition(), start, end);
    // 700 x 400 is the size that openPresetManager gives a pop-up.
    constrainer.setPopupMinimumSize (700, 400);
}

void EditorBase::setMainPanelVisible (bool visible)
{
    if (auto* panel = findWidget (mainPanelId))
        panel->setVisible (visible);
    // The editor wants keyboard focus only while the main panel is showing.
    setWantsKeyboardFocus (visible);
}

// The width alone decides whether to grow. 600 x 350 grows to 700 x 400, but 800 x 300 keeps its
// size.
void EditorBase::enterEmbeddedPopup (int minWidth, int minHeight)
{
    setMainPanelVisible (false);
    savedWidth = getWidth();
    savedHeight = getHeight();
    sizeSaved = true;
    if (getWidth() < minWidth)
        setSize (minWidth, minHeight);
}

void EditorBase::leaveEmbeddedPopup()
{
    setMainPanelVisible (true);
    // Cleared so that the destructor stores the real size again. The size is set only when it
    // differs from the saved one.
    sizeSaved = false;
    if (getWidth() != savedWidth || getHeight() != savedHeight)
        setSize (savedWidth, savedHeight);
}
