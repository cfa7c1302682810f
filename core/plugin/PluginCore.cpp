#include "core/plugin/PluginCore.h"

#include "core/plugin/MIDIPresetLoaderThread.h"

#include "core/model/AbstractAction.h"
#include "core/services/AppSettings.h"
#include "core/services/ChangeDetector.h"
#include "core/model/DeferredParameterNotifier.h"
#include "core/services/DirtyState.h"
#include "core/services/EventFifo.h"
#include "core/services/FileReplacement.h"
#include "core/services/FileSystem.h"
#include "core/model/InternalParameter.h"
#include "core/model/KivAudioPlayHead.h"
#include "core/model/MidiModMatrix.h"
#include "core/model/MidiModMatrixButler.h"
#include "core/model/ParameterManagerImpl.h"
#include "core/model/ProgramParameters.h"
#include "core/services/SafeChangeBroadcaster.h"
#include "core/model/SectionRegistry.h"
#include "core/model/StandalonePlayHead.h"
#include "core/services/TextLists.h"
#include "core/model/UndoHistory.h"
#include "core/model/UndoStep.h"
#include "core/services/XmlText.h"
#include "kiv/AlertBoxes.h"
#include "kiv/EditorBase.h"
#include "kiv/KivLookAndFeel.h"
#include "presets/DefaultDocument.h"
#include "presets/LibraryFile.h"
#include "presets/PartsetManager.h"
#include "presets/PresetFileImport.h"
#include "presets/PresetManager.h"
#include "presets/PresetNavigator.h"
#include "presets/ProgramDocument.h"
#include "resources/LinkedPacks.h"
#include "voice/Renderer.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace
{
constexpr int eventQueueCapacity = 4096;
constexpr int heldNoteCapacity = 512;
constexpr int hostTextLength = 16;
constexpr int programNameLength = 23;
constexpr int continuousHostSteps = 9999999;
// Samples of silence (and of scratch output) for engine channels that the
// host's buffer lacks, at least this many whatever the prepared block size.
constexpr int minimumScratchSamples = 4096;

constexpr int programFormatVersion = 8;
constexpr int loaderStopMilliseconds = 1000;
constexpr int warningIcon = 2;
constexpr const char* hostLocator = "[Host]";
constexpr const char* saveFailedMessage =
    "Preset could not be saved because Velmora cannot write to the specified file.";
constexpr const char* restoreFailedMessage = "Velmora preset could not be loaded.";

void showWarningAlert (const juce::String& message) { showMessageAlert (warningIcon, message, nullptr, nullptr); }

// Settings files set aside (another tool writing garbage into the file, one
// copy after another) are told in one box at a time, naming the latest copy.
void showSetAsideAlert (const juce::String& message)
{
    showMessageAlertInPlace (warningIcon, message, "settings set aside");
}

bool isMessageThread()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}

// The element child n of a bank, counted from 0 over its child elements.
const juce::XmlElement* getBankProgram (const juce::XmlElement& bank, int n)
{
    if (n < 0)
        return nullptr;
    for (auto* child : bank.getChildIterator())
        if (! child->isTextElement() && n-- == 0)
            return child;
    return nullptr;
}

// A change detector that runs a function on the message thread.
class CallbackDetector : public ChangeDetector
{
public:
    explicit CallbackDetector (std::function<void()> f) : callback (std::move (f)) {}
    ~CallbackDetector() override { stopTimer(); }

protected:
    void changed() override { callback(); }

private:
    std::function<void()> callback;
};

void replaceNonFiniteWithZero (float* samples, int numSamples)
{
    for (int s = 0; s < numSamples; ++s)
        if (! std::isfinite (samples[s]))
            samples[s] = 0.0f;
}
} // namespace

// The core as seen by work posted to the message thread: present until the
// destructor ends it. Posted work runs while holding it, so the core cannot
// go away in the middle.
class PluginCore::Liveness
{
public:
    explicit Liveness (PluginCore& owner) : core (&owner) {}

    void run (const std::function<void (PluginCore&)>& work)
    {
        const std::lock_guard<std::mutex> hold (mutex);
        if (core != nullptr)
            work (*core);
    }

    void end()
    {
        const std::lock_guard<std::mutex> hold (mutex);
        core = nullptr;
    }

private:
    std::mutex mutex;
    PluginCore* core;
};

class PluginCore::ProcessingHold
{
public:
    explicit ProcessingHold (PluginCore& owner) : core (owner)
    {
        const juce::ScopedLock lock (core.getCallbackLock());
        ++core.processingHolds;
    }
    ~ProcessingHold() { --core.processingHolds; }
    ProcessingHold (const ProcessingHold&) = delete;
    ProcessingHold& operator= (const ProcessingHold&) = delete;

private:
    PluginCore& core;
};

PluginCore::PluginCore (const ProcessFactory& makeProcess)
    // Short bus names: the VST wrapper writes a pin's short label (bus name and
    // channel) with one byte more than its 8-byte field.
    : PluginCoreHostParameters (BusesProperties()
                                    .withInput ("In", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    build (makeProcess);
}

PluginCore::~PluginCore()
{
    // Posted work finds the core gone from here on; the loader thread stops
    // without waiting for the message thread, which may be held by the caller.
    liveness->end();
    if (settings != nullptr)
        settings->removeFailureReporter (this);
    presetLoaderThread->stop (loaderStopMilliseconds);
    presetManager->setMidiProgramCacheFiller ({});
    if (settings != nullptr)
    {
        midiModMatrix->saveTo (getExposedParameterNames (*parameterManager), settings.get());
        process->saveSettings (settings.get());
    }
    // The history and the parameters outlive the process they reach
    // per-pattern values through.
    undoHistory->setPerPatternValues (nullptr);
    parameterManager->setPerPatternValues (nullptr);
    // Members go in reverse order of declaration: the process (and its engine)
    // before the event queue, the models and the settings, which are written
    // when they have unsaved changes.
}

void PluginCore::build (const ProcessFactory& makeProcess)
{
    liveness = std::make_shared<Liveness> (*this);
    alertCallback = showWarningAlert;
    inPlaceAlertCallback = showSetAsideAlert;
    parameterChangeBroadcaster = std::make_unique<SafeChangeBroadcaster>();
    settings = AppSettings::openSharedSettingsFile();
    fileSystem = filesystem::createFileSystem (AppSettings::getLibraryRoot (settings.get()));
    dirtyState = std::make_unique<DirtyState>();

    sectionRegistry = std::make_unique<SectionRegistry>();
    parameterManager = createParameterManager (parameterChangeBroadcaster.get(), this, dirtyState.get());
    defaultDocument = std::make_unique<DefaultDocument>();

    midiModMatrix = std::make_unique<MidiModMatrix>();
    midiLearn = std::make_unique<MidiModMatrixButler> (midiModMatrix.get());

    undoHistory = std::make_unique<UndoHistory> (dirtyState.get(), this, parameterManager.get());
    createPresetLibrary();

    playHead = std::make_unique<KivAudioPlayHead>();
    midiInActivity = std::make_unique<SafeChangeBroadcaster>();
    midiOutActivity = std::make_unique<SafeChangeBroadcaster>();

    eventFifo = std::make_unique<EventFifo> (eventQueueCapacity);
    hostNotifier = std::make_unique<DeferredParameterNotifier> ([this] (int id) { notifyHostOfParameter (id); });
    lostEventsRecovery = std::make_unique<CallbackDetector> ([this] { resendAllValues(); });
    ProcessServices services;
    services.processCoreCallback = this;
    services.fileSystem = fileSystem.get();
    services.bundleRegistry = &getBundleRegistry();
    services.parameterChanger = this;
    services.parameterManager = parameterManager.get();
    services.parameterGetter = this;
    services.undoHistory = undoHistory.get();
    services.actionHandler = this;
    services.playHead = playHead.get();
    services.sectionRegistry = sectionRegistry.get();
    services.midiModMatrix = midiModMatrix.get();
    services.parameterChangeBroadcaster = parameterChangeBroadcaster.get();
    services.eventFifo = eventFifo.get();
    auto created = makeProcess (services);
    process = std::move (created.process);
    renderer = created.renderer;
    if (process == nullptr || renderer == nullptr)
        throw std::runtime_error ("No effect process");
    auto* perPattern = dynamic_cast<PerPatternValues*> (process.get());
    undoHistory->setPerPatternValues (perPattern);
    parameterManager->setPerPatternValues (perPattern);

    midiModMatrix->setCallback ([this] (int parameter, int sampleOffset, float value) {
        setParameterValue (parameter, sampleOffset, value);
    });
    blockEvents.reserve (eventQueueCapacity);

    installLookAndFeel();
    addResourcePacks();
    installFonts();
    installFactoryBank();

    process->declareParameters (parameterManager.get());
    hostNotifier->setNumParameters (parameterManager->getNumParameters());
    midiModMatrix->restoreFrom (settings.get(), getExposedParameterNames (*parameterManager));

    definePartsets();
    if (settings != nullptr)
        process->loadSettings (settings.get());

    process->declareChannels (inputs, outputs);
    process->buildGraph ((float) getSampleRate());

    engineInputCount = process->getNumInputChannels();
    engineOutputCount = process->getNumOutputChannels();
    inputPointers.assign ((size_t) engineInputCount, nullptr);
    outputPointers.assign ((size_t) engineOutputCount, nullptr);

    heldNotes.reserve (heldNoteCapacity);

    newPreset();
    loadStartupPreset();

    // A settings file that cannot be saved is told once, in an alert, by the
    // instance built last, and copies of it set aside in one alert box at a
    // time; added once nothing can fail any more, since the destructor of a
    // core whose construction failed does not run.
    if (settings != nullptr)
        settings->addFailureReporter (this, [alive = liveness] (const juce::String& message,
                                                                 SettingsFile::Topic topic) {
            alive->run ([&message, topic] (PluginCore& core) {
                core.showAlert (message, topic == SettingsFile::Topic::setAside);
            });
        });
}

//==============================================================================
void PluginCore::createPresetLibrary()
{
    partsetManager = std::make_unique<PartsetManager> (settings.get(), fileSystem.get());

    presetManager = std::make_unique<PresetManager> (settings.get(), dirtyState.get(), parameterManager.get(), this,
                                                     undoHistory.get(), fileSystem.get(), defaultDocument.get(),
                                                     sectionRegistry.get(), programFormatVersion);
    presetManager->setAlertCallback ([this] (const juce::String& message) { showAlert (message); });

    presetLoaderThread = std::make_unique<MIDIPresetLoaderThread> (
        [alive = liveness] (int program, const std::shared_ptr<juce::WaitableEvent>& finished) {
            return juce::MessageManager::callAsync ([alive, program, finished] {
                alive->run ([program] (PluginCore& core) { core.loadLinkedProgram (program); });
                finished->signal();
            });
        },
        [manager = presetManager.get()] (const std::function<bool()>& shouldStop) {
            manager->fillMidiProgramCache (shouldStop);
        },
        [manager = presetManager.get()] (int program) { manager->refreshMidiProgram (program); });
    // Linked programs are read on the loader thread, never inside a host's call.
    presetManager->setMidiProgramCacheFiller ([loader = presetLoaderThread.get()] { loader->requestFill(); });

    presetNavigator = std::make_unique<PresetNavigator> (*fileSystem, *defaultDocument);
}

void PluginCore::installLookAndFeel()
{
    // One look-and-feel for the process: the first core makes it, later ones
    // reuse it; the toolkit deletes it at shutdown.
    AutoDeletedLookAndFeel::install();
}

void PluginCore::installFonts()
{
    // Not guarded: a missing pack or item fails the construction.
    const FileLocator plain = bundleRegistry.getResource ("plugin/font.bin");
    const FileLocator bold = bundleRegistry.getResource ("plugin/fontbold.bin");
    auto& lookAndFeel = AutoDeletedLookAndFeel::install();
    lookAndFeel.addTypeface (juce::Font::plain, (int) plain.size, plain.data);
    lookAndFeel.addTypeface (juce::Font::bold, (int) bold.size, bold.data);
}

void PluginCore::installFactoryBank()
{
    // Not guarded, like the fonts: the item is part of the linked pack.
    defaultDocument->setText (bundleRegistry.loadText ("plugin/default.xml"));
}

void PluginCore::definePartsets()
{
    process->definePartsets (partsetManager.get());
}

void PluginCore::resetProgramToDefaults() { presetManager->resetToDefaults(); }

void PluginCore::loadStartupPreset()
{
    const juce::String locator = AppSettings::getDefaultPreset (settings.get());
    if (locator.isNotEmpty() && containsIgnoringCase (AppSettings::getDeletedFactoryPresets (settings.get()), locator))
        return;
    loadPreset (locator, true);
}

void PluginCore::addResourcePacks()
{
    // Each pack on its own: a damaged framework pack leaves the plug-in pack,
    // and with it the fonts and the factory bank, usable.
    addResourcePack ("framework.rbx", "framework", frameworkPack);
    addResourcePack ("plugin.rbx", "plugin", pluginPack);
}

void PluginCore::addResourcePack (const char* fileName, const char* name, juce::MemoryBlock& bytes)
{
    try
    {
        const auto linked = linkedpacks::find (fileName);
        bytes.replaceAll (linked.data, linked.size);
        bundleRegistry.addBundle (name, (std::uint32_t) bytes.getSize(), static_cast<const char*> (bytes.getData()));
    }
    catch (const std::runtime_error&)
    {
        // A pack that cannot be read is skipped without a message.
    }
}

//==============================================================================
// Identity and host parameter access.

bool PluginCore::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto supported = [] (const juce::AudioChannelSet& set) {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };
    return supported (layouts.getMainInputChannelSet()) && supported (layouts.getMainOutputChannelSet());
}

const juce::String PluginCore::getInputChannelName (int index) const { return inputs.getChannelName (index); }
const juce::String PluginCore::getOutputChannelName (int index) const { return outputs.getChannelName (index); }
bool PluginCore::isInputChannelStereoPair (int index) const { return inputs.isStereoPair (index); }
bool PluginCore::isOutputChannelStereoPair (int index) const { return outputs.isStereoPair (index); }

float PluginCore::getParameter (int index) { return parameterManager->getHostValue (index); }

void PluginCore::setParameter (int index, float value) { parameterManager->setValue (0, index, value); }

bool PluginCore::isMetaParameter (int index) const { return parameterManager->isMetaParameter (index) == 1; }

juce::String PluginCore::getHostParameterName (int index) { return parameterManager->getName (index); }

juce::String PluginCore::getHostParameterText (int index)
{
    return parameterManager->getValueText (index).substring (0, hostTextLength);
}

int PluginCore::getHostParameterNumSteps (int index)
{
    const int steps = parameterManager->getNumSteps (index);
    return steps <= 1 ? continuousHostSteps : steps;
}

float PluginCore::getHostParameterDefaultValue (int index) { return parameterManager->getHostDefaultValue (index); }

const juce::String PluginCore::getProgramName (int)
{
    // The host's thread: the copy published whole, never the name that the
    // message thread replaces on every load.
    return presetManager->getAttributes().getPublishedName().substring (0, programNameLength);
}

//==============================================================================
// ParameterChanger

void PluginCore::setParameterNotifyingHost (int id, float value)
{
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    juce::AudioProcessor::setParameterNotifyingHost (id, value);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

void PluginCore::beginParameterChangeGesture (int id)
{
    if (id < 0 || id >= getNumParameters())
        return;
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    juce::AudioProcessor::beginParameterChangeGesture (id);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

void PluginCore::endParameterChangeGesture (int id)
{
    if (id < 0 || id >= getNumParameters())
        return;
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    juce::AudioProcessor::endParameterChangeGesture (id);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

void PluginCore::setParameterValue (int id, int sampleOffset, float value)
{
    parameterManager->setValue (sampleOffset, id, value);
}

void PluginCore::setParameterValueNotifyingHostLater (int id, int sampleOffset, float value)
{
    parameterManager->setValue (sampleOffset, id, value);
    hostNotifier->mark (id);
}

void PluginCore::notifyHostOfParameter (int id)
{
    // The host is told the value as it is now; the value itself was set where
    // the change began, so nothing is set here.
    const float value = parameterManager->getValue (id);
    beginParameterChangeGesture (id);
    sendParamChangeMessageToListeners (id, value);
    endParameterChangeGesture (id);
}

void PluginCore::setInternalParameterValue (int id, const InternalParameter& value)
{
    parameterManager->setInternalValue (id, value);
}

//==============================================================================
// GetParameterValue

int PluginCore::getNumParameters() { return parameterManager->getNumParameters(); }
int PluginCore::getNumInternalParameters() { return parameterManager->getNumInternalParameters(); }
juce::String PluginCore::readParameterName (int id) { return parameterManager->getName (id); }

float PluginCore::getValueForText (int id, const juce::String& text)
{
    float value = 0.0f;
    if (process->parseParameterText (id, text.toLowerCase().trimStart(), value))
        return value;
    return parameterManager->getValueForText (id, text);
}

int PluginCore::findParameterByMembership (const Membership& membership)
{
    return parameterManager->findParameterByMembership (membership);
}

Membership PluginCore::getMembership (int id) { return parameterManager->getMembership (id); }
float PluginCore::getParameterValue (int id) { return parameterManager->getValue (id); }
float PluginCore::readParameterDefaultValue (int id) { return parameterManager->getDefaultValue (id); }

juce::String PluginCore::readParameterText (int id)
{
    return process->filterParameterText (id, parameterManager->getValueText (id));
}

const InternalParameter& PluginCore::getInternalValue (int id) { return parameterManager->getInternalValue (id); }

std::shared_ptr<const InternalParameter> PluginCore::getSharedInternalValue (int id)
{
    return parameterManager->getSharedInternalValue (id);
}
const InternalParameter& PluginCore::getInternalDefault (int id) { return parameterManager->getInternalDefault (id); }
int PluginCore::getInternalVersion (int id) { return parameterManager->getInternalVersion (id); }
int PluginCore::readParameterNumSteps (int id) { return parameterManager->getNumSteps (id); }
juce::String PluginCore::getDiscreteValueText (int id, int step) { return process->getDiscreteValueText (id, step); }

juce::String PluginCore::getContinuousValueText (int id, float value)
{
    return process->getContinuousValueText (id, value);
}

juce::String PluginCore::getFilteredDiscreteValueText (int id, int step)
{
    return process->filterParameterText (id, process->getDiscreteValueText (id, step));
}

//==============================================================================
// Commands

bool PluginCore::handleCommand (int command, int argument)
{
    switch (command)
    {
        case EditorBase::commandPreviousProgram:
        case EditorBase::commandNextProgram:
        {
            closeEditorPopups (false);
            const auto current = presetManager->getAttributes().getLocator();
            const auto neighbour = command == EditorBase::commandPreviousProgram ? presetNavigator->getPreviousPreset (current)
                                                                    : presetNavigator->getNextPreset (current);
            if (neighbour.isNotEmpty())
                loadPreset (neighbour, true);
            return true;
        }
        case EditorBase::commandNewPreset:
            closeEditorPopups (false);
            newPreset();
            return true;
        case EditorBase::commandStartMidiLearn:
        case EditorBase::commandStopMidiLearn:
            closeEditorPopups (true);
            setMidiLearnMode (command == EditorBase::commandStartMidiLearn);
            return true;
        case EditorBase::commandCompare:
            closeEditorPopups (true);
            // Compare applies a whole program: no block in the middle of it.
            {
                const ProcessingHold hold (*this);
                presetManager->toggleCompare();
            }
            return true;
        default:
            break;
    }
    if (process->handleCommand (command, argument))
        return true;
    // The open editor is the last handler.
    bool handled = false;
    runWithOpenEditor ([&] (EditorBase& editor) { handled = editor.handleCommand (command, argument); });
    return handled;
}

void PluginCore::setMidiLearnMode (bool on)
{
    midiLearn->setLearning (on);
    // The open editor repaints its learn overlays.
    runWithOpenEditor ([] (EditorBase& editor) {
        GuiEvent event;
        event.id = EditorBase::rootWidgetId;
        event.type = GuiEvent::repaintEditor;
        editor.getGuiEventQueue()->post (event);
    });
}

void PluginCore::closeEditorPopups (bool apply)
{
    runWithOpenEditor ([apply] (EditorBase& editor) { editor.closePopup (EditorBase::allPopups, apply); });
}

MidiControlConfig* PluginCore::getMidiControlConfig() { return midiLearn.get(); }

void PluginCore::setAlertCallback (std::function<void (const juce::String& message)> callback)
{
    alertCallback = callback;
    inPlaceAlertCallback = std::move (callback);
}

void PluginCore::showAlert (const juce::String& message, bool inPlaceOfEarlier)
{
    const auto& show = inPlaceOfEarlier ? inPlaceAlertCallback : alertCallback;
    if (! show)
        return;
    if (isMessageThread())
    {
        show (message);
        return;
    }
    // The posted call keeps its own copy: it needs nothing of the core.
    juce::MessageManager::callAsync ([show, message] { show (message); });
}

//==============================================================================
// ProcessCoreCallback, actions, undo, modules, editor size

juce::String PluginCore::getEngineVersion() { return juce::String (renderer->getVersionString()); }
juce::PropertySet* PluginCore::getSettings() { return settings.get(); }
float PluginCore::getCPUUsage() { return renderer->getCPUUsage(); }
int PluginCore::getPlayingPolyphony() { return renderer->getPlayingPolyphony(); }

bool PluginCore::performAction (std::shared_ptr<AbstractAction> action, bool mergeable)
{
    if (action == nullptr || ! action->perform())
        return false;
    if (! dirtyState->isDirty())
        dirtyState->setDirty();
    UndoStep step;
    step.setAction (std::move (action));
    undoHistory->addUndoStep (step, mergeable);
    return true;
}

void PluginCore::addUndoStep (const UndoStep& step, bool mergeable) { undoHistory->addUndoStep (step, mergeable); }
EditOrigin PluginCore::startEdit (int id, const std::function<void()>& readReference)
{
    return undoHistory->startEdit (id, readReference);
}
EditStanding PluginCore::checkEdit (const EditOrigin& origin) { return undoHistory->checkEdit (origin); }
bool PluginCore::setEditValue (const EditOrigin& origin, int id, float value)
{
    return undoHistory->setEditValue (origin, id, value);
}
bool PluginCore::setEditInternalValue (const EditOrigin& origin, int id, const InternalParameter& value)
{
    return undoHistory->setEditInternalValue (origin, id, value);
}
bool PluginCore::canUndo() { return undoHistory->canUndo(); }
bool PluginCore::canRedo() { return undoHistory->canRedo(); }

void PluginCore::undo()
{
    closeEditorPopups (false);
    undoHistory->undo();
}

void PluginCore::redo()
{
    closeEditorPopups (false);
    undoHistory->redo();
}

Module* PluginCore::getModule (int chain, int moduleId) { return renderer->getModule (chain, moduleId); }

void* PluginCore::getModuleUIStateObject (int chain, int moduleId)
{
    return renderer->getModuleUIStateObject (chain, moduleId);
}

void PluginCore::setEditorSize (const EditorSize& size) { editorSize = std::make_unique<EditorSize> (size); }

void PluginCore::setProcessParameter (int id, int sampleOffset, float plainValue)
{
    if (process != nullptr)
        process->setParameter (sampleOffset, id, plainValue);
}

void PluginCore::setProcessInternalParameter (int id, const InternalParameter& value)
{
    if (process != nullptr)
        process->setInternalParameter (id, value);
}

//==============================================================================
// Programs

void PluginCore::pushEngineEvent (const Event& event) { eventFifo->push (event); }

void PluginCore::resendAllValues()
{
    // Read as every whole-program copy reads them, and handed over through
    // the sections: a pattern selected meanwhile on another thread never
    // receives the values of the pattern before it.
    const auto values = sectionRegistry->copyParameters (*parameterManager);
    sectionRegistry->handOverParameters (values, Section::HandOver::resend,
                                         [this, &values] { parameterManager->resendValues (values); });
}

void PluginCore::refreshAfterLoad()
{
    presetManager->sendChangeMessage();
    process->handlePresetLoaded();
    undoHistory->clear();
    pushEngineEvent (event::forceChainsRebuild());
}

bool PluginCore::newPreset()
{
    {
        const ProcessingHold hold (*this);
        refreshAfterLoad();
        resetProgramToDefaults();
        pushEngineEvent (event::forceChainsRebuild());
        undoHistory->clear();
    }
    updateHostDisplay();
    return true;
}

bool PluginCore::loadPreset (const juce::String& locator, bool applyMidiList)
{
    bool result = false;
    {
        const ProcessingHold hold (*this);
        result = presetManager->loadPresetByLocator (locator, applyMidiList);
        if (presetManager->hasMidiProgramLinks())
            notifyPresetLoaderThread();
        refreshAfterLoad();
    }
    updateHostDisplay();
    return result;
}

bool PluginCore::loadPartset (int partsetId, const juce::String& locator)
{
    try
    {
        const auto descriptor = partsetManager->getDescriptor (partsetId);
        const auto factoryText = partsetManager->getFactoryPartsetsText (descriptor.getName());
        return presetManager->loadPartsetByLocator (descriptor, locator, factoryText);
    }
    catch (const std::runtime_error&)
    {
        // A partset id without kind.
        return false;
    }
}

juce::String PluginCore::getPresetText (const juce::String& locator) { return presetManager->resolveLocator (locator); }

void PluginCore::savePresetFile (const juce::String& locator, juce::String& documentText, const juce::String& name,
                                 const juce::String& author, const juce::String& tags, const juce::String& notes)
{
    const auto fail = [] { throw std::runtime_error (saveFailedMessage); };

    // The bare "[User]" names the library folder itself, not a file in it.
    const auto path = locator == "[User]" ? juce::String() : fileSystem->resolveLocatorPath (locator);
    if (path.isEmpty())
        fail();
    const auto file = filesystem::fileFromPath (filesystem::withXmlExtension (path));

    auto root = parseXmlText (documentText);
    if (root == nullptr)
        fail();
    root->setAttribute ("Name", name);
    root->setAttribute ("Author", author);
    root->setAttribute ("Tags", tags);
    root->setAttribute ("Notes", notes);
    if (! process->beforePresetSaved (file, root.get()))
        fail();

    // Written beside the old file and then put in its place: a failed save
    // keeps the old file, the unsaved changes and their undo history.
    const auto text = toOneLineText (*root);
    if (! filesystem::replaceFileText (file, text))
        fail();
    // Every instance's cached copy of the file is now old.
    libraryfile::noteSaved (file);
    presetManager->librarySaved (file);

    documentText = text;
    undoHistory->clear();
    dirtyState->setClean();
}

void PluginCore::notifyPresetLoaderThread() { presetLoaderThread->start(); }

bool PluginCore::isPresetLoaderBusy() const { return presetLoaderThread->isBusy(); }

void PluginCore::handleMidiProgramChanges (const juce::MidiBuffer& midi)
{
    for (const auto metadata : midi)
        if (metadata.numBytes >= 2 && (metadata.data[0] & 0xf0) == 0xc0)
            presetLoaderThread->programChange (metadata.data[1]);
}

void PluginCore::loadLinkedProgram (int program)
{
    // A whole program comes in: an open browser goes first, applying nothing.
    closeEditorPopups (false);
    presetManager->selectMidiProgram (program);
    refreshAfterLoad();
}

//==============================================================================
// Host state

void PluginCore::getStateInformation (juce::MemoryBlock& destination) { saveHostState (destination); }

void PluginCore::saveHostState (juce::MemoryBlock& destination)
{
    // Saved while the message thread waits (or on it), after what was waiting
    // for it: a pattern switched by automation just before must not be saved
    // with the previous pattern's steps.
    std::optional<juce::MessageManagerLock> messageThreadLock;
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        messageThreadLock.emplace();
    process->deliverPendingChanges();
    const auto text = presetManager->getProgramText (true);
    if (text.isNotEmpty())
        destination = statechunk::makeChunk (text);
}

void PluginCore::setStateInformation (const void* data, int size)
{
    // No block renders until the program and its refresh are all in place.
    const ProcessingHold hold (*this);
    // The editor reads the values and the undo history that a restore
    // replaces: the restore runs while the message thread waits (or on it).
    std::optional<juce::MessageManagerLock> messageThreadLock;
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        messageThreadLock.emplace();
    loadHostState (data, size);
    refreshAfterLoad();
}

void PluginCore::loadHostState (const void* data, int size)
{
    const auto root = statechunk::decodeChunk (data, size > 0 ? (size_t) size : 0);
    if (root == nullptr)
        return;

    // Closed now, before the restore: a browser cancelled later would load
    // its program from before it opened over the restored one.
    closeEditorPopups (false);

    bool loaded = false;
    if (root->getTagName().equalsIgnoreCase ("Program"))
    {
        presetManager->setHostBankText ({});
        loaded = presetManager->loadProgramText (toOneLineText (*root), hostLocator, true, true, true);
    }
    else if (root->getTagName().equalsIgnoreCase ("Bank"))
    {
        presetManager->setHostBankText (toOneLineText (*root));
        if (const auto* program = getBankProgram (*root, root->getIntAttribute ("CurrentProgram", 0)))
            loaded = presetManager->loadProgramText (toOneLineText (*program), hostLocator, true, true, true);
    }
    if (! loaded)
        presetManager->resetToDefaults();
    if (presetManager->hasMidiProgramLinks())
        notifyPresetLoaderThread();

    updateHostDisplay();
    if (! loaded)
        showAlert (restoreFailedMessage);
}

//==============================================================================
// Block callback

void PluginCore::prepareToPlay (double newSampleRate, int blockSize)
{
    sampleRate = (float) newSampleRate;
    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();

    const juce::ScopedLock lock (getCallbackLock());
    renderer->setSampleRate (sampleRate);
    if (numInputs != hostInputCount || numOutputs != hostOutputCount)
    {
        hostInputCount = numInputs;
        hostOutputCount = numOutputs;
        process->setChannelConfiguration (numInputs, numOutputs);
    }
    for (int i = 0; i < engineInputCount; ++i)
        renderer->setInputEnabled (i, i < hostInputCount);
    for (int i = 0; i < engineOutputCount; ++i)
        renderer->setOutputEnabled (i, i < hostOutputCount);

    const auto scratchSize = (size_t) juce::jmax (blockSize, minimumScratchSamples);
    if (silentInput.size() < scratchSize)
    {
        silentInput.assign (scratchSize, 0.0f);
        scratchOutput.assign (scratchSize, 0.0f);
    }

    process->prepareToPlay (newSampleRate, blockSize);
}

void PluginCore::releaseResources()
{
    const juce::ScopedLock lock (getCallbackLock());
    process->releaseResources();
}

void PluginCore::reset()
{
    const juce::ScopedLock lock (getCallbackLock());
    process->reset();
}

void PluginCore::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Flush-to-zero and denormals-are-zero for the block, restored afterwards:
    // recursive state that decays must reach zero instead of slow subnormals.
    const juce::ScopedNoDenormals noDenormals;
    // Engine events that this thread makes during the block (MIDI-learned
    // controllers, note-ons) go straight into the queue's own list.
    const EventFifo::ConsumerScope consumer (*eventFifo);

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    // A NaN or infinite input sample (a faulty plug-in upstream) reads as
    // silence, so that none reaches the output, the dry path included.
    for (int c = 0; c < numChannels; ++c)
        replaceNonFiniteWithZero (buffer.getWritePointer (c), numSamples);

    if (transportResetPending.load() == 1)
    {
        previousBlockLength = 0.0;
        lastHostPpq = rewindPpq.load();
        playHead->setPpqPosition (lastHostPpq);
        transportResetPending.exchange (0);
        // The standalone window resumes where the core does.
        if (auto* standalone = getStandalonePlayHead())
            standalone->setPpqPosition (lastHostPpq);
    }

    if (! midi.isEmpty())
        midiInActivity->trigger();

    if (presetManager->hasMidiProgramLinks())
        handleMidiProgramChanges (midi);

    // Engine channels that the buffer lacks read silence and write to scratch,
    // which must then be long enough for the block.
    const bool buffersComplete = numChannels >= juce::jmin (engineInputCount, hostInputCount)
                                 && numChannels >= juce::jmin (engineOutputCount, hostOutputCount);
    const bool scratchFits = (size_t) numSamples <= silentInput.size();

    if (isSuspended() || processingHolds.load() > 0 || isPresetLoaderBusy() || ! (buffersComplete || scratchFits))
    {
        // What does not fit in the block's reserved list waits in the queue.
        eventFifo->popAll (blockEvents, blockEvents.capacity() - blockEvents.size());
        return;
    }

    if (getPlayHead() != nullptr)
        updateTransport (numSamples);

    for (int i = 0; i < engineInputCount; ++i)
        inputPointers[(size_t) i] = (i < hostInputCount && i < numChannels) ? buffer.getWritePointer (i)
                                                                             : silentInput.data();
    for (int i = 0; i < engineOutputCount; ++i)
        outputPointers[(size_t) i] = (i < hostOutputCount && i < numChannels) ? buffer.getWritePointer (i)
                                                                               : scratchOutput.data();

    const bool accumulate = process->getAccumulateOutputs();
    process->beginBlock (buffer, midi);
    dispatchMidi (midi, numSamples);

    eventFifo->popAll (blockEvents, blockEvents.capacity() - blockEvents.size());
    if (eventFifo->takeRecordsLost())
        lostEventsRecovery->trigger();
    renderer->processBuffer (inputPointers.data(), outputPointers.data(), numSamples, blockEvents, accumulate);
    blockEvents.clear();

    for (int i = engineOutputCount; i < hostOutputCount && i < numChannels; ++i)
        buffer.clear (i, 0, numSamples);

    process->endBlock (buffer, midi);

    // A routing cycle whose gain exceeds 1 grows until it overflows; the host
    // gets silence instead of infinities or NaNs, which would poison its mix.
    for (int c = 0; c < numChannels; ++c)
        replaceNonFiniteWithZero (buffer.getWritePointer (c), numSamples);
}

void PluginCore::updateTransport (int numSamples)
{
    juce::AudioPlayHead::CurrentPositionInfo position;
    const bool hostAnswered = KivAudioPlayHead::readPosition (*getPlayHead(), position);
    // A tempo below 1 counts as 120; so does one that is not a finite number,
    // which would otherwise reach the engine's clocks and slice lengths.
    if (! (position.bpm >= 1.0) || ! std::isfinite (position.bpm))
        position.bpm = 120.0;

    const auto previous = playHead->getStoredPosition();
    const bool standingStill = hostAnswered && position.isPlaying && previous.isPlaying
                               && position.ppqPosition == lastHostPpq;
    lastHostPpq = position.ppqPosition;
    if (hostAnswered)
        lastReportedHostPpq.store (position.ppqPosition);

    renderer->setTempo ((float) position.bpm);
    renderer->setPlayStatus (position.isPlaying, position.isRecording);
    renderer->setTimeSig (position.timeSigNumerator, position.timeSigDenominator);
    if (position.isPlaying && position.isLooping)
        renderer->setLoopStatus (true, position.ppqLoopStart, position.ppqLoopEnd);
    else
        renderer->setLoopStatus (false, 0.0, 0.0);

    if (! position.isPlaying || standingStill)
    {
        const double wrap = ProcessBase::getPpqWrapLength();
        double ppq = previous.ppqPosition + position.bpm / 60.0 * previousBlockLength / sampleRate;
        if (ppq >= wrap)
            ppq -= wrap * std::trunc (ppq / wrap);
        position.ppqPosition = ppq;
    }
    renderer->setPPQPosition (position.ppqPosition);

    previousBlockLength = numSamples;
    if (hostAnswered)
        playHead->setStoredPosition (position);

    // The standalone window's song position moves on to the next block's start.
    if (auto* standalone = getStandalonePlayHead())
        standalone->setPpqPosition (position.ppqPosition
                                    + position.bpm * 0.016666666666666666 * numSamples / (double) sampleRate);
}

StandalonePlayHead* PluginCore::getStandalonePlayHead() const
{
    return dynamic_cast<StandalonePlayHead*> (getPlayHead());
}

void PluginCore::dispatchMidi (const juce::MidiBuffer& midi, int numSamples)
{
    for (const auto metadata : midi)
    {
        const juce::uint8* data = metadata.data;
        const int size = metadata.numBytes;
        if (size < 2)
            continue;
        // Within the block, whatever offset the host gave.
        const int position = juce::jlimit (0, juce::jmax (0, numSamples - 1), metadata.samplePosition);
        const int type = data[0] & 0xf0;
        const int channel = (data[0] & 0x0f) + 1;
        const int first = data[1];
        const int second = size >= 3 ? data[2] : 0;

        if (type == 0xb0 && size >= 3)
        {
            if (first == 123)
                process->handleAllNotesOff (position, channel);
            else
                dispatchController (position, first, channel, second);
        }
        else if (type == 0x90 && size >= 3 && second > 0)
        {
            process->handleNoteOn (position, first, (juce::uint8) second, channel);
        }
        else if ((type == 0x80 || type == 0x90) && size >= 3)
        {
            // Held notes are capped at the reserved capacity so that the audio
            // thread never allocates; beyond it a note-off passes at once.
            if (sustainDown && heldNotes.size() < heldNotes.capacity())
                heldNotes.push_back ({ (juce::uint8) first, (juce::uint8) channel });
            else
                process->handleNoteOff (position, first, channel);
        }
        else if (type == 0xe0 && size >= 3)
        {
            const int value = first | (second << 7);
            process->handleController (position, { MidiControllerId::pitchWheel, channel }, (value - 8192) / 8192.0f);
        }
        else if (type == 0xa0 && size >= 3)
        {
            process->handlePolyAftertouch (position, { MidiControllerId::polyAftertouch, channel }, first,
                                           second / 127.0f);
        }
        else if (type == 0xd0)
        {
            process->handleController (position, { MidiControllerId::channelPressure, channel }, first / 127.0f);
        }
    }
}

void PluginCore::dispatchController (int position, int controller, int channel, int value)
{
    const float normalised = value / 127.0f;
    if (controller == 64)
    {
        if (normalised >= 0.5f)
            sustainDown = true;
        else if (sustainDown)
        {
            sustainDown = false;
            releaseHeldNotes (position);
        }
    }
    const MidiModSource source { controller, MidiModSource::midiController };
    midiLearn->captureSource (source);
    midiModMatrix->dispatch (position, source, normalised);
    process->handleController (position, { controller, channel }, normalised);
}

void PluginCore::releaseHeldNotes (int position)
{
    for (const auto& held : heldNotes)
        process->handleNoteOff (position, held.note, held.channel);
    heldNotes.clear();
}

//==============================================================================
// ITransport

bool PluginCore::isTransportRunning() { return playHead->getStoredPosition().isPlaying || internalTransportOn.load(); }
bool PluginCore::isHostPlaying() { return playHead->getStoredPosition().isPlaying; }
bool PluginCore::isHostRecording() { return playHead->getStoredPosition().isRecording; }
float PluginCore::getTempo() { return (float) playHead->getStoredPosition().bpm; }

void PluginCore::setInternalTransport (bool on, bool rewind)
{
    internalTransportOn.store (on);
    // The host's play head answers only inside the block callback: the
    // restart takes the position it reported for the last block (in the
    // standalone program, the window's position at that block's start).
    if (! on)
        rewindPpq.store (rewind || getPlayHead() == nullptr ? 0.0 : lastReportedHostPpq.load());
    if (auto* standalone = getStandalonePlayHead())
        standalone->setPlaying (on);
    if (on)
        transportResetPending.exchange (1);
}

void PluginCore::setTempo (float bpm)
{
    if (auto* standalone = getStandalonePlayHead())
        standalone->setTempo (bpm);
}

//==============================================================================

juce::AudioProcessor* createPluginCore (const PluginCore::ProcessFactory& makeProcess)
{
    try
    {
        return new PluginCore (makeProcess);
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
}
