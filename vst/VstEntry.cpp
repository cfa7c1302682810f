// The VST 2.4 entry points VSTPluginMain and main: JUCE's VST wrapper.
//
// The wrapper hands whatever the plug-in factory returns straight to its wrapper
// object, which cannot take null. It is compiled here with its factory call
// renamed, so that a factory that could not build the core (null) becomes an
// exception, which the wrapper's entry point catches and answers with a failed
// load instead of a crash in the host.
//
// Its audio callbacks are guarded on the way in (see guardEffect). The wrapper
// copies a block into scratch channels of twice the block size of the moment
// when the host hands the same pointer for several channels (or none),
// allocating them on the audio thread and overrunning them on a longer block
// announced later. The guard therefore always hands it distinct channels of its
// own, allocated when processing resumes, and cuts every block into pieces
// that fit them, each piece with its own MIDI events.
#include <algorithm>
#include <array>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

template <typename Effect>
Effect* guardEffect (Effect* effect);

// The wrapper's calls of its own entry function, pluginEntryPoint (audioMaster),
// become guardEffect (jucePluginEntryPoint (audioMaster)); its definition,
// pluginEntryPoint (Vst2::audioMasterCallback audioMaster), is renamed
// jucePluginEntryPoint. Both "VSTPluginMain" and "main" go through the guard.
#define pluginEntryPoint(argument) velmoraEntry_##argument)
#define velmoraEntry_audioMaster guardEffect (jucePluginEntryPoint (audioMaster)
#define velmoraEntry_Vst2 jucePluginEntryPoint (Vst2
#define createPluginFilter createPluginFilterForVstWrapper
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>
#undef createPluginFilter
#undef pluginEntryPoint
#undef velmoraEntry_audioMaster
#undef velmoraEntry_Vst2

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilterForVstWrapper()
{
    if (auto* processor = createPluginFilter())
        return processor;
    throw std::runtime_error ("The plug-in could not be created");
}

namespace
{
// Pieces never exceed this, whatever block size the host announces: the
// wrapper prepares the core for the announced size, and the guard's own
// channels are allocated for it.
constexpr int largestPiece = 8192;
constexpr int maxChannels = 64;
// Event lists a host may send before one process call, and events per piece.
constexpr int maxEventLists = 16;
constexpr int maxPieceEvents = 512;
// The wrapper's MIDI buffer holds 2048 bytes from resume on; a piece's events
// stay within them (6 bytes of header per event), so that it never grows.
constexpr int pieceMidiBytes = 2048;

// A VST event list with room for a piece's events.
struct PieceEvents
{
    int numEvents = 0;
    pointer_sized_int reserved = 0;
    std::array<Vst2::VstEvent*, maxPieceEvents> events {};
};

// An event as copied for a piece: MIDI or SysEx.
union EventCopy
{
    Vst2::VstEvent event;
    Vst2::VstMidiEvent midi;
    Vst2::VstMidiSysexEvent sysex;
};

template <typename Sample>
struct Channels
{
    std::vector<std::vector<Sample>> storage;
    std::array<Sample*, maxChannels> pointers {};

    void allocate (int numChannels, int numSamples)
    {
        storage.assign ((size_t) numChannels, std::vector<Sample> ((size_t) numSamples));
        for (size_t c = 0; c < storage.size(); ++c)
            pointers[c] = storage[c].data();
    }

    void release()
    {
        storage.clear();
        storage.shrink_to_fit();
        pointers.fill (nullptr);
    }
};

// What the guard keeps of an effect. The AEffect's object field points here
// (that field is the plug-in's own; user belongs to the host and is never
// touched); the wrapper's callbacks are reached through a copy of the AEffect
// whose object is the wrapper. Dispatcher calls come from the host's threads;
// process calls and event lists from its audio thread.
struct Guard
{
    explicit Guard (Vst2::AEffect& effect) : hostEffect (effect), wrapperEffect (effect)
    {
        for (size_t i = 0; i < pieceEvents.events.size(); ++i)
            pieceEvents.events[i] = &eventCopies[i].event;
    }

    // The AEffect the host holds, and the copy the wrapper's callbacks take.
    Vst2::AEffect& hostEffect;
    Vst2::AEffect wrapperEffect;
    // The block size the host announced last, within 1 .. largestPiece.
    std::atomic<int> blockSize { 1024 };

    // Processing resumed: the channels below are allocated for pieceSize.
    std::atomic<bool> ready { false };
    // The audio thread is inside a process call.
    std::atomic<bool> processing { false };
    int pieceSize = 0;
    int numChannels = 0;
    Channels<float> floats;
    Channels<double> doubles;

    // Event lists that arrived for the next process call.
    std::array<const Vst2::VstEvents*, maxEventLists> eventLists {};
    int numEventLists = 0;
    std::array<EventCopy, maxPieceEvents> eventCopies {};
    PieceEvents pieceEvents;

    // Waits until no process call runs and none starts.
    void stopProcessing()
    {
        ready = false;
        while (processing)
            std::this_thread::yield();
    }

    void resume()
    {
        stopProcessing();
        pieceSize = blockSize;
        numChannels = juce::jlimit (0, maxChannels, juce::jmax (hostEffect.numInputs, hostEffect.numOutputs));
        floats.allocate (numChannels, pieceSize);
        doubles.allocate (numChannels, pieceSize);
        numEventLists = 0;
        ready = true;
    }

    void suspend()
    {
        stopProcessing();
        floats.release();
        doubles.release();
    }

    // Copies the events of the block's samples [start, start + length) into
    // the piece's list, at their offsets within the piece. An event outside
    // the block belongs to its nearest end.
    void collectEvents (int start, int length, int blockLength)
    {
        int count = 0, bytes = 0;
        for (int l = 0; l < numEventLists; ++l)
        {
            const auto* list = eventLists[(size_t) l];
            for (int i = 0; i < list->numEvents && count < maxPieceEvents; ++i)
            {
                const auto* event = list->events[i];
                if (event == nullptr)
                    continue;
                const int at = juce::jlimit (0, blockLength - 1, event->deltaFrames);
                if (at < start || at >= start + length)
                    continue;
                auto& copy = eventCopies[(size_t) count];
                int size = 0;
                if (event->type == Vst2::kVstMidiType)
                {
                    copy.midi = *reinterpret_cast<const Vst2::VstMidiEvent*> (event);
                    size = 4;
                }
                else if (event->type == Vst2::kVstSysExType)
                {
                    copy.sysex = *reinterpret_cast<const Vst2::VstMidiSysexEvent*> (event);
                    const auto dumpBytes = (juce::int64) copy.sysex.dumpBytes;
                    if (dumpBytes < 0 || dumpBytes > pieceMidiBytes)
                        continue;
                    size = (int) dumpBytes;
                }
                else
                    continue;
                if (bytes + 6 + size > pieceMidiBytes)
                    continue;
                bytes += 6 + size;
                copy.event.deltaFrames = at - start;
                ++count;
            }
        }
        pieceEvents.numEvents = count;
    }
};

Guard& guardOf (Vst2::AEffect* effect) { return *static_cast<Guard*> (effect->object); }

pointer_sized_int guardedDispatcher (Vst2::AEffect* effect, int32 opCode, int32 index, pointer_sized_int value,
                                     void* ptr, float opt)
{
    auto& guard = guardOf (effect);
    auto* wrapper = &guard.wrapperEffect;
    switch (opCode)
    {
        case Vst2::effClose:
        {
            // The wrapper deletes itself and its AEffect on close.
            guard.suspend();
            const std::unique_ptr<Guard> owned (&guard);
            return JuceVSTWrapper::dispatcherCB (wrapper, opCode, index, value, ptr, opt);
        }
        case Vst2::effSetBlockSize:
            // A size of 0 or less changes nothing; a huge one is cut to pieces.
            if (value <= 0)
                return 0;
            value = juce::jmin (value, (pointer_sized_int) largestPiece);
            guard.blockSize = (int) value;
            return JuceVSTWrapper::dispatcherCB (wrapper, opCode, index, value, ptr, opt);
        case Vst2::effMainsChanged:
        {
            if (value == 0)
            {
                guard.suspend();
                return JuceVSTWrapper::dispatcherCB (wrapper, opCode, index, value, ptr, opt);
            }
            guard.stopProcessing();
            const auto result = JuceVSTWrapper::dispatcherCB (wrapper, opCode, index, value, ptr, opt);
            guard.resume();
            return result;
        }
        case Vst2::effProcessEvents:
            // Kept for the next process call, which hands each piece its own.
            if (ptr != nullptr && guard.numEventLists < maxEventLists)
                guard.eventLists[(size_t) guard.numEventLists++] = static_cast<const Vst2::VstEvents*> (ptr);
            return 1;
        default:
            return JuceVSTWrapper::dispatcherCB (wrapper, opCode, index, value, ptr, opt);
    }
}

float guardedGetParameter (Vst2::AEffect* effect, int32 index)
{
    return JuceVSTWrapper::getParameterCB (&guardOf (effect).wrapperEffect, index);
}

void guardedSetParameter (Vst2::AEffect* effect, int32 index, float value)
{
    JuceVSTWrapper::setParameterCB (&guardOf (effect).wrapperEffect, index, value);
}

template <typename Sample>
Channels<Sample>& channelsOf (Guard& guard);
template <>
Channels<float>& channelsOf (Guard& guard) { return guard.floats; }
template <>
Channels<double>& channelsOf (Guard& guard) { return guard.doubles; }

// Runs a block as pieces of at most the size the guard's channels hold: each
// piece's input is copied into them, the wrapper processes them in place, and
// the result is copied to the host's outputs. Inputs are read before outputs
// are written, so that a host may hand the same buffer for both or for
// several channels; a null channel reads silence and takes no output. Before
// processing resumed, the block is silent.
template <typename Sample, typename Callback>
void processInPieces (Vst2::AEffect* effect, Sample** inputs, Sample** outputs, int32 numSamples, Callback process)
{
    auto& guard = guardOf (effect);
    guard.processing = true;
    const auto endProcessing = [&guard] {
        guard.numEventLists = 0;
        guard.processing = false;
    };
    if (numSamples <= 0)
        return endProcessing();

    const int numInputs = juce::jlimit (0, maxChannels, effect->numInputs);
    const int numOutputs = juce::jlimit (0, maxChannels, effect->numOutputs);
    if (! guard.ready)
    {
        for (int c = 0; outputs != nullptr && c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                std::fill (outputs[c], outputs[c] + numSamples, Sample());
        return endProcessing();
    }

    auto& channels = channelsOf<Sample> (guard);
    for (int32 done = 0; done < numSamples; done += guard.pieceSize)
    {
        const int length = juce::jmin (guard.pieceSize, numSamples - done);
        for (int c = 0; c < guard.numChannels; ++c)
        {
            auto* own = channels.pointers[(size_t) c];
            const Sample* in = (inputs != nullptr && c < numInputs) ? inputs[c] : nullptr;
            if (in != nullptr)
                std::copy (in + done, in + done + length, own);
            else
                std::fill (own, own + length, Sample());
        }

        guard.collectEvents (done, length, numSamples);
        if (guard.pieceEvents.numEvents > 0)
            JuceVSTWrapper::dispatcherCB (&guard.wrapperEffect, Vst2::effProcessEvents, 0, 0, &guard.pieceEvents, 0.0f);
        process (&guard.wrapperEffect, channels.pointers.data(), channels.pointers.data(), length);

        for (int c = 0; outputs != nullptr && c < numOutputs && c < guard.numChannels; ++c)
            if (outputs[c] != nullptr)
            {
                const auto* own = channels.pointers[(size_t) c];
                std::copy (own, own + length, outputs[c] + done);
            }
    }
    endProcessing();
}

void guardedProcessReplacing (Vst2::AEffect* effect, float** inputs, float** outputs, int32 numSamples)
{
    processInPieces (effect, inputs, outputs, numSamples, JuceVSTWrapper::processReplacingCB);
}

void guardedProcessDoubleReplacing (Vst2::AEffect* effect, double** inputs, double** outputs, int32 numSamples)
{
    processInPieces (effect, inputs, outputs, numSamples, JuceVSTWrapper::processDoubleReplacingCB);
}
} // namespace

template <typename Effect>
Effect* guardEffect (Effect* effect)
{
    if (effect == nullptr)
        return nullptr;
    auto* guard = new Guard (*effect);
    effect->object = guard;
    effect->dispatcher = (Vst2::AEffectDispatcherProc) guardedDispatcher;
    effect->getParameter = (Vst2::AEffectGetParameterProc) guardedGetParameter;
    effect->setParameter = (Vst2::AEffectSetParameterProc) guardedSetParameter;
    effect->processReplacing = (Vst2::AEffectProcessProc) guardedProcessReplacing;
    effect->processDoubleReplacing = (Vst2::AEffectProcessDoubleProc) guardedProcessDoubleReplacing;
    return effect;
}
