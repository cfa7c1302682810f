#pragma once

// The effect process as the plug-in core sees it: the one class through which
// PluginCore drives the effect. It hands the effect ready pointers to the
// core's services and declares what the core calls: at construction
// (parameters, partsets, settings, channels, the engine graph), around presets,
// on the audio thread (block begin and end, MIDI, channel configuration,
// prepare, release, reset), for every parameter change, for value texts and at
// shutdown.
//
// Threads: the block operations and MIDI handlers run on the audio thread
// under the processor's callback lock, setChannelConfiguration, prepareToPlay,
// releaseResources and reset on the host's threads under the same lock; none of
// them may block. setParameter and setInternalParameter run on whichever
// thread changed the value (the audio thread included), so they reach the
// engine only through the event queue or lock-free hand-overs. The text
// operations run on the thread of the asking widget or host.

#include "core/model/ServiceInterfaces.h"
#include "core/services/Uncopyable.h"

#include <juce_core/juce_core.h>

class ParameterManager;
class PartsetDefinitions;
class IOChannelManager;
class SectionRegistry;
class SafeChangeBroadcaster;
class BundleRegistry;
class EventFifo;
class KivAudioPlayHead;

namespace juce
{
template <typename Type>
class AudioBuffer;
class MidiBuffer;
class XmlElement;
class File;
} // namespace juce

// A controller-like MIDI event: a controller number 0-127, or 1000 (pitch
// wheel), 1001 (channel pressure), 1002 (polyphonic aftertouch); channel 1-16.
struct MidiControllerId
{
    static constexpr int pitchWheel = 1000;
    static constexpr int channelPressure = 1001;
    static constexpr int polyAftertouch = 1002;

    int controller = 0;
    int channel = 1;
};

// The core's services as the process receives them; the core fills every
// pointer, and each stays valid for the process's lifetime.
struct ProcessServices
{
    ProcessCoreCallback* processCoreCallback = nullptr;
    filesystem::FileSystem* fileSystem = nullptr;
    BundleRegistry* bundleRegistry = nullptr;
    ParameterChanger* parameterChanger = nullptr;
    ParameterManager* parameterManager = nullptr;
    GetParameterValue* parameterGetter = nullptr;
    UndoHistory* undoHistory = nullptr;
    ActionHandler* actionHandler = nullptr;
    KivAudioPlayHead* playHead = nullptr;
    SectionRegistry* sectionRegistry = nullptr;
    MidiModMatrix* midiModMatrix = nullptr;
    SafeChangeBroadcaster* parameterChangeBroadcaster = nullptr;
    EventFifo* eventFifo = nullptr;
};

class ProcessBase : public UICommandHandler, private Uncopyable
{
public:
    // Keeps the core's service pointers; channel counts 0, accumulate off.
    explicit ProcessBase (const ProcessServices& services);
    ~ProcessBase() override;

    int getNumInputChannels() const { return numInputChannels; }
    int getNumOutputChannels() const { return numOutputChannels; }
    bool getAccumulateOutputs() const { return accumulateOutputs; }
    // Quarter notes at which the core wraps its own song position.
    static constexpr int getPpqWrapLength() { return 0x40000; }

    // UICommandHandler: true when the process handled the command.
    bool handleCommand (int command, int argument) override = 0;

    // Construction, in the order the core calls them.
    virtual void declareParameters (ParameterManager* manager) = 0;
    virtual bool definePartsets (PartsetDefinitions* definitions);
    virtual void loadSettings (juce::PropertySet* settings) = 0;
    virtual void declareChannels (IOChannelManager& inputs, IOChannelManager& outputs) = 0;
    virtual void buildGraph (float sampleRate) = 0;

    // Presets: a veto (and last changes to the element) before a program is
    // saved, and the notice after every program load and new program.
    virtual bool beforePresetSaved (const juce::File& file, juce::XmlElement* program);
    virtual void handlePresetLoaded() = 0;
    // On the message thread or holding its lock: hands over at once what waits
    // for the message thread, so that a state saved next is whole.
    virtual void deliverPendingChanges();

    // Under the callback lock.
    virtual void reset();
    virtual void prepareToPlay (double sampleRate, int blockSize);
    virtual void releaseResources();
    virtual void beginBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    virtual void endBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    virtual void setChannelConfiguration (int inputs, int outputs) = 0;

    // MIDI, audio thread; positions are sample offsets within the block.
    virtual void handleNoteOn (int samplePosition, int note, juce::uint8 velocity, int channel) = 0;
    virtual void handleNoteOff (int samplePosition, int note, int channel) = 0;
    virtual void handleAllNotesOff (int samplePosition, int channel) = 0;
    // Controllers 0..1, pitch wheel -1..+1, channel pressure 0..1.
    virtual void handleController (int samplePosition, const MidiControllerId& controller, float value) = 0;
    virtual void handlePolyAftertouch (int samplePosition, const MidiControllerId& controller, int note, float value) = 0;

    // Every value change: plain values in the parameter's engine range.
    virtual void setParameter (int sampleOffset, int id, float plainValue) = 0;
    virtual void setInternalParameter (int id, const InternalParameter& value) = 0;

    // Value texts and typed text.
    virtual juce::String getDiscreteValueText (int id, int step);
    virtual juce::String getContinuousValueText (int id, float value);
    virtual juce::String filterParameterText (int id, const juce::String& text);
    // text arrives lower-cased without leading white space; true when value was set.
    virtual bool parseParameterText (int id, const juce::String& text, float& value);

    // Shutdown: the last call before the process is deleted.
    virtual void saveSettings (juce::PropertySet* settings) = 0;

protected:
    ProcessCoreCallback* processCoreCallback;
    filesystem::FileSystem* fileSystem;
    BundleRegistry* bundleRegistry;
    ParameterChanger* parameterChanger;
    ParameterManager* parameterManager;
    GetParameterValue* parameterGetter;
    UndoHistory* undoHistory;
    ActionHandler* actionHandler;
    KivAudioPlayHead* playHead;
    SectionRegistry* sectionRegistry;
    MidiModMatrix* midiModMatrix;
    SafeChangeBroadcaster* parameterChangeBroadcaster;
    int numInputChannels = 0;
    int numOutputChannels = 0;
    bool accumulateOutputs = false;
    EventFifo* eventFifo;
};
