#pragma once

// The audio processor that a host (or the standalone program) creates for one
// instance of the effect, and the provider of the service interfaces through
// which the effect process, the preset library and the editor reach the core.
// It owns every model object of the instance and runs the block callback that
// feeds the engine.
//
// Threads: construction and destruction on the thread that calls the factory
// or closes the plug-in; processBlock on the audio thread under the callback
// lock (which prepareToPlay, releaseResources, reset and suspendProcessing
// also take); host parameter access and state on the host's threads; the
// service operations on the message thread unless their interface says more.

#include "core/services/BundleRegistry.h"
#include "core/model/IOChannelManager.h"
#include "core/model/ParameterManager.h"
#include "core/model/ProcessBase.h"
#include "core/model/ServiceInterfaces.h"
#include "kiv/EditorContext.h"
#include "presets/PresetLoader.h"
#include "voice/Event.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class ChangeDetector;
class DeferredParameterNotifier;
class DirtyState;
class EditorBase;
class EventFifo;
class KivAudioPlayHead;
class MIDIPresetLoaderThread;
class MidiControlConfig;
class MidiModMatrixButler;
class ParameterManagerImpl;
class Renderer;
class SafeChangeBroadcaster;
class SectionRegistry;
class SettingsFile;
class StandalonePlayHead;
class StandaloneWindow;


// A note-off held back while the sustain pedal is down.
struct HeldNote
{
    juce::uint8 note = 0;
    juce::uint8 channel = 1;
};

// The host's side of the parameters. The toolkit's audio processor and the
// core's GetParameterValue share operation names with different results (the
// host sees texts cut to 16 characters and 9999999 steps for continuous
// parameters); each side forwards to an operation of its own name.
class PluginCoreHostParameters : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::AudioProcessor;

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    const juce::String getParameterName (int index) final { return getHostParameterName (index); }
    const juce::String getParameterText (int index) final { return getHostParameterText (index); }
    int getParameterNumSteps (int index) final { return getHostParameterNumSteps (index); }
    float getParameterDefaultValue (int index) final { return getHostParameterDefaultValue (index); }
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

protected:
    virtual juce::String getHostParameterName (int index) = 0;
    virtual juce::String getHostParameterText (int index) = 0;
    virtual int getHostParameterNumSteps (int index) = 0;
    virtual float getHostParameterDefaultValue (int index) = 0;
};

// The editor's side of the same operations.
class PluginCoreParameterReader : public GetParameterValue
{
public:
    juce::String getParameterName (int id) final { return readParameterName (id); }
    juce::String getParameterText (int id) final { return readParameterText (id); }
    int getParameterNumSteps (int id) final { return readParameterNumSteps (id); }
    float getParameterDefaultValue (int id) final { return readParameterDefaultValue (id); }

protected:
    virtual juce::String readParameterName (int id) = 0;
    virtual juce::String readParameterText (int id) = 0;
    virtual int readParameterNumSteps (int id) = 0;
    virtual float readParameterDefaultValue (int id) = 0;
};

class PluginCore : public PluginCoreHostParameters,
                   public ParameterChanger,
                   public PluginCoreParameterReader,
                   public UICommandHandler,
                   public ProcessCoreCallback,
                   public ActionHandler,
                   public PresetLoader,
                   public IProcessBaseAccess,
                   public UndoHandler,
                   public ITransport,
                   public IGetModule,
                   public UISizeConfiguration,
                   public ParameterManagerCallback
{
public:
    // The effect process and the engine it owns.
    struct CreatedProcess
    {
        std::unique_ptr<ProcessBase> process;
        Renderer* renderer = nullptr;
    };
    using ProcessFactory = std::function<CreatedProcess (const ProcessServices&)>;
    // Makes an editor for the core (tests set one of their own).
    using EditorFactory = std::function<juce::AudioProcessorEditor* (const EditorContext&)>;

    // The effect's own process.
    PluginCore();
    // The process made by the factory (tests drive the core with small processes).
    explicit PluginCore (const ProcessFactory& makeProcess);
    ~PluginCore() override;

    // Audio processor identity.
    const juce::String getName() const override { return "Velmora"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool silenceInProducesSilenceOut() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    // The effect editor; null when it cannot be built.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    const juce::String getInputChannelName (int index) const override;
    const juce::String getOutputChannelName (int index) const override;
    bool isInputChannelStereoPair (int index) const override;
    bool isOutputChannelStereoPair (int index) const override;
    float getParameter (int index) override;
    void setParameter (int index, float value) override;
    bool isMetaParameter (int index) const override;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    // One program, named after the current preset.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    // Host state: the current program with its MIDI program-change list as a
    // chunk. Host threads; a restore applies the program while holding the
    // message thread's lock, with processing suspended.
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int size) override;

    // Block callback, transport and MIDI dispatch.
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    // ParameterChanger
    void setParameterNotifyingHost (int id, float value) override;
    void beginParameterChangeGesture (int id) override;
    void endParameterChangeGesture (int id) override;
    void setParameterValue (int id, int sampleOffset, float value) override;
    void setParameterValueNotifyingHostLater (int id, int sampleOffset, float value) override;
    void setInternalParameterValue (int id, const InternalParameter& value) override;

    // GetParameterValue (and host parameter count)
    int getNumParameters() override;
    int getNumInternalParameters() override;
    float getValueForText (int id, const juce::String& text) override;
    int findParameterByMembership (const Membership& membership) override;
    Membership getMembership (int id) override;
    float getParameterValue (int id) override;
    const InternalParameter& getInternalValue (int id) override;
    std::shared_ptr<const InternalParameter> getSharedInternalValue (int id) override;
    const InternalParameter& getInternalDefault (int id) override;
    int getInternalVersion (int id) override;
    juce::String getDiscreteValueText (int id, int step) override;
    juce::String getContinuousValueText (int id, float value) override;
    juce::String getFilteredDiscreteValueText (int id, int step) override;

    // UICommandHandler: the core's commands, then the process, then the editor.
    bool handleCommand (int command, int argument) override;

    // ProcessCoreCallback
    juce::String getEngineVersion() override;
    UndoHistory* getUndoHistory() override { return undoHistory.get(); }
    filesystem::FileSystem* getFileSystem() override { return fileSystem.get(); }
    DefaultDocument* getDefaultDocument() override { return defaultDocument.get(); }
    juce::PropertySet* getSettings() override;
    float getCPUUsage() override;
    int getPlayingPolyphony() override;
    MidiModMatrix* getMidiModMatrix() override { return midiModMatrix.get(); }
    DirtyState* getDirtyState() override { return dirtyState.get(); }

    // ActionHandler
    bool performAction (std::shared_ptr<AbstractAction> action, bool mergeable) override;

    // PresetLoader
    PresetManager* getPresetManager() override { return presetManager.get(); }
    PresetNavigator* getPresetNavigator() override { return presetNavigator.get(); }
    PartsetManager* getPartsetManager() override { return partsetManager.get(); }
    void refreshAfterLoad() override;
    bool loadPreset (const juce::String& locator, bool applyMidiList) override;
    bool loadPartset (int partsetId, const juce::String& locator) override;
    juce::String getPresetText (const juce::String& locator) override;
    void savePresetFile (const juce::String& locator, juce::String& documentText, const juce::String& name,
                         const juce::String& author, const juce::String& tags, const juce::String& notes) override;

    // IProcessBaseAccess
    ProcessBase* getProcessBase() override { return process.get(); }

    // UndoHandler
    void addUndoStep (const UndoStep& step, bool mergeable) override;
    EditOrigin startEdit (int id, const std::function<void()>& readReference) override;
    EditStanding checkEdit (const EditOrigin& origin) override;
    bool setEditValue (const EditOrigin& origin, int id, float value) override;
    bool setEditInternalValue (const EditOrigin& origin, int id, const InternalParameter& value) override;
    bool canUndo() override;
    bool canRedo() override;
    void undo() override;
    void redo() override;

    // ITransport: any thread; the position read is the last rendered block's.
    bool isTransportRunning() override;
    bool isHostPlaying() override;
    bool isInternalTransportOn() override { return internalTransportOn.load(); }
    void setInternalTransport (bool on, bool rewind) override;
    bool isHostRecording() override;
    float getTempo() override;
    // Passed on to a standalone play head (the standalone program's window);
    // a host's play head keeps its own tempo. Message thread.
    void setTempo (float bpm) override;

    // IGetModule
    Module* getModule (int chain, int moduleId) override;
    void* getModuleUIStateObject (int chain, int moduleId) override;

    // UISizeConfiguration
    void setEditorSize (const EditorSize& size) override;
    bool hasEditorSize() override { return editorSize != nullptr; }
    // An empty size (0 x 0) while none is stored.
    EditorSize getEditorSize() override { return editorSize != nullptr ? *editorSize : EditorSize {}; }

    // ParameterManagerCallback: every value change reaches the process here.
    void setProcessParameter (int id, int sampleOffset, float plainValue) override;
    void setProcessInternalParameter (int id, const InternalParameter& value) override;

    // Accessors for the editor frame and the process.
    BundleRegistry& getBundleRegistry() { return bundleRegistry; }
    ParameterManagerImpl* getParameterManager() { return parameterManager.get(); }
    SafeChangeBroadcaster* getParameterChangeBroadcaster() { return parameterChangeBroadcaster.get(); }
    SafeChangeBroadcaster* getMidiInputActivityBroadcaster() { return midiInActivity.get(); }
    SafeChangeBroadcaster* getMidiOutputActivityBroadcaster() { return midiOutActivity.get(); }
    MidiControlConfig* getMidiControlConfig();
    ProcessBase* getPluginProcess() { return process.get(); }
    SectionRegistry* getSectionRegistry() { return sectionRegistry.get(); }
    KivAudioPlayHead* getKivPlayHead() { return playHead.get(); }
    EventFifo* getEventFifo() { return eventFifo.get(); }

    // After engine events were lost: every value goes to the process again
    // (each pattern's values into that pattern only). Message thread.
    void resendAllValues();
    // A new program: the process is told, every parameter and section returns
    // to its default, the undo history is cleared and the chains rebuilt.
    bool newPreset();
    // Starts the preset loader thread when it is not running; after the MIDI
    // program-change list was edited while links exist. Never the audio thread.
    void notifyPresetLoaderThread();
    // MIDI learn on or off.
    void setMidiLearnMode (bool on);
    // Closes the editor's preset and partset browsers, keeping or dropping
    // what was done in them. Does nothing while no editor is open.
    void closeEditorPopups (bool apply);
    // The core's services as an editor sees them.
    EditorContext makeEditorContext();
    // Replaces the effect editor by the factory's editors.
    void setEditorFactory (const EditorFactory& factory) { editorFactory = factory; }
    // The standalone program's main window, set once by the window before any
    // editor exists; null in a plug-in. Editors made afterwards receive it.
    void setStandaloneWindow (StandaloneWindow* window) { standaloneWindow = window; }
    StandaloneWindow* getStandaloneWindow() const { return standaloneWindow; }
    // Where the warnings of program loads, host state restores and the
    // settings file go, always on the message thread; by default a warning
    // alert box (for settings files set aside, one box whose message the
    // latest takes).
    void setAlertCallback (std::function<void (const juce::String& message)> callback);

private:
    void build (const ProcessFactory& makeProcess);

    // Keeps the block callback silent from construction to destruction: a
    // block in progress ends first, and none renders meanwhile. Holds nest,
    // so a load inside another (a browser cancelled by a host restore) cannot
    // end the outer one; the toolkit's suspendProcessing does not nest.
    class ProcessingHold;

    // The open editor; null when none is. Message thread only.
    EditorBase* getOpenEditor();
    // Runs the action with the open editor (if any) on the message thread; a
    // host thread waits for it.
    void runWithOpenEditor (const std::function<void (EditorBase&)>& action);

    // Construction steps that belong to subsystems built later; each one is
    // filled in by the subsystem that provides it.
    void createPresetLibrary();
    void installLookAndFeel();
    void installFonts();
    void installFactoryBank();
    void definePartsets();
    void resetProgramToDefaults();
    void loadStartupPreset();
    bool isPresetLoaderBusy() const;

    // Host state chunk: written from the current program, read back into it.
    void saveHostState (juce::MemoryBlock& destination);
    void loadHostState (const void* data, int size);
    // Audio thread: hands the block's program changes to the loader thread.
    void handleMidiProgramChanges (const juce::MidiBuffer& midi);
    // Message thread: applies the program linked to a MIDI program change.
    void loadLinkedProgram (int program);
    // Shows a warning on the message thread: at once there, else posted. In
    // place of an earlier one: in the box such a warning left open, if any.
    void showAlert (const juce::String& message, bool inPlaceOfEarlier = false);

    void addResourcePacks();
    void addResourcePack (const char* fileName, const char* name, juce::MemoryBlock& bytes);
    void pushEngineEvent (const Event& event);
    // Message thread: the host learns of a value the audio thread set.
    void notifyHostOfParameter (int id);
    void updateTransport (int numSamples);
    // The play head as the standalone program's, or null for a host's (or none).
    StandalonePlayHead* getStandalonePlayHead() const;
    void dispatchMidi (const juce::MidiBuffer& midi, int numSamples);
    void dispatchController (int position, int controller, int channel, int value);
    void releaseHeldNotes (int position);

    // ParameterReader / host parameter faces.
    juce::String readParameterName (int id) override;
    juce::String readParameterText (int id) override;
    int readParameterNumSteps (int id) override;
    float readParameterDefaultValue (int id) override;
    juce::String getHostParameterName (int index) override;
    juce::String getHostParameterText (int index) override;
    int getHostParameterNumSteps (int index) override;
    float getHostParameterDefaultValue (int index) override;

    std::unique_ptr<SafeChangeBroadcaster> parameterChangeBroadcaster;
    // One settings object for every instance in the process.
    std::shared_ptr<SettingsFile> settings;
    std::unique_ptr<filesystem::FileSystem> fileSystem;
    std::unique_ptr<DirtyState> dirtyState;
    std::unique_ptr<SectionRegistry> sectionRegistry;
    std::unique_ptr<ParameterManagerImpl> parameterManager;
    std::unique_ptr<DefaultDocument> defaultDocument;
    IOChannelManager inputs, outputs;
    int engineInputCount = 0, engineOutputCount = 0;
    std::vector<float*> inputPointers, outputPointers;
    // What engine channels that the host's buffer lacks read and write.
    std::vector<float> silentInput, scratchOutput;
    int hostInputCount = 0, hostOutputCount = 0;
    std::unique_ptr<MidiModMatrix> midiModMatrix;
    std::unique_ptr<MidiModMatrixButler> midiLearn;
    float sampleRate = 1000.0f;
    std::atomic<int> transportResetPending { 0 };
    // Processing holds in force (see ProcessingHold).
    std::atomic<int> processingHolds { 0 };
    std::atomic<bool> internalTransportOn { true };
    double previousBlockLength = 0.0;
    double lastHostPpq = 0.0;
    // The host's position as the last block's play-head call reported it, for
    // setInternalTransport on other threads (the host's play head may be asked
    // only inside the block callback).
    std::atomic<double> lastReportedHostPpq { 0.0 };
    std::atomic<double> rewindPpq { 0.0 };
    bool sustainDown = false;
    std::vector<HeldNote> heldNotes;
    // After the settings: it writes the deleted factory partsets as it goes.
    std::unique_ptr<PartsetManager> partsetManager;
    std::unique_ptr<UndoHistory> undoHistory;
    std::unique_ptr<PresetManager> presetManager;
    std::unique_ptr<MIDIPresetLoaderThread> presetLoaderThread;
    std::unique_ptr<PresetNavigator> presetNavigator;
    // Work posted to the message thread reaches the core only through this,
    // which the destructor empties first.
    class Liveness;
    std::shared_ptr<Liveness> liveness;
    std::function<void (const juce::String&)> alertCallback;
    std::function<void (const juce::String&)> inPlaceAlertCallback;
    BundleRegistry bundleRegistry;
    juce::MemoryBlock frameworkPack, pluginPack;
    std::unique_ptr<EditorSize> editorSize;
    std::unique_ptr<KivAudioPlayHead> playHead;
    std::unique_ptr<SafeChangeBroadcaster> midiInActivity, midiOutActivity;
    std::vector<Event> blockEvents;
    std::unique_ptr<EventFifo> eventFifo;
    // Host notices of values the audio thread set, sent from the message thread.
    std::unique_ptr<DeferredParameterNotifier> hostNotifier;
    // Raised by the block callback when engine events were dropped: the
    // message thread then hands every value to the process again.
    std::unique_ptr<ChangeDetector> lostEventsRecovery;
    std::unique_ptr<ProcessBase> process;
    Renderer* renderer = nullptr;
    EditorFactory editorFactory;
    StandaloneWindow* standaloneWindow = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PluginCore)
};

// The plug-in factory's work: a new core, or null when its construction
// fails (a missing pack item, a section error), so that the host reports a
// failed load instead of receiving the exception.
juce::AudioProcessor* createPluginCore (const PluginCore::ProcessFactory& makeProcess);
