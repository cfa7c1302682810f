// The VST 2.4 entry points VSTPluginMain and main: JUCE's VST wrapper.
//
// The wrapper hands whatever the plug-in factory returns straight to its wrapper
// object, which cannot take null. It is compiled here with its factory call
// renamed, so that a factory that could not build the core (null) becomes an
// exception, which the wrapper's entry point catches and answers with a failed
// load instead of a crash in the host.
//
// Its audio callbacks are guarded on the way in (see guardEffect): the wrapper
// copies a block into scratch channels of twice the announced block size when
// the host hands the same pointer for several channels (as an empty block of
// a host's buffer does), allocating them on the audio thread, and overruns
// them on a longer block.
#include <array>
#include <stdexcept>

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
// What the guard keeps of an effect, in its AEffect's user field: the block
// size the host announced last.
struct Guard
{
    std::atomic<int> blockSize { 1024 };
};

Guard& guardOf (Vst2::AEffect* effect) { return *static_cast<Guard*> (effect->user); }

pointer_sized_int guardedDispatcher (Vst2::AEffect* effect, int32 opCode, int32 index, pointer_sized_int value,
                                     void* ptr, float opt)
{
    if (opCode == Vst2::effClose)
    {
        // The wrapper deletes itself and its AEffect on close.
        std::unique_ptr<Guard> guard (static_cast<Guard*> (effect->user));
        effect->user = nullptr;
        return JuceVSTWrapper::dispatcherCB (effect, opCode, index, value, ptr, opt);
    }
    if (opCode == Vst2::effSetBlockSize && value > 0)
        guardOf (effect).blockSize = (int) juce::jmin (value, (pointer_sized_int) std::numeric_limits<int>::max());
    return JuceVSTWrapper::dispatcherCB (effect, opCode, index, value, ptr, opt);
}

// Runs a block as pieces of at most the announced block size, so that the
// wrapper never copies more than its scratch channels hold; an empty block does
// nothing. The block's MIDI events reach the core with the first piece.
template <typename Sample, typename Callback>
void processInPieces (Vst2::AEffect* effect, Sample** inputs, Sample** outputs, int32 numSamples, Callback process)
{
    if (numSamples <= 0)
        return;
    const int pieceSize = juce::jmax (1, guardOf (effect).blockSize.load());
    constexpr int maxChannels = 64;
    if (numSamples <= pieceSize || effect->numInputs > maxChannels || effect->numOutputs > maxChannels)
    {
        process (effect, inputs, outputs, numSamples);
        return;
    }
    std::array<Sample*, maxChannels> in {}, out {};
    for (int32 done = 0; done < numSamples; done += pieceSize)
    {
        for (int c = 0; c < effect->numInputs; ++c)
            in[(size_t) c] = inputs[c] != nullptr ? inputs[c] + done : nullptr;
        for (int c = 0; c < effect->numOutputs; ++c)
            out[(size_t) c] = outputs[c] != nullptr ? outputs[c] + done : nullptr;
        process (effect, in.data(), out.data(), juce::jmin (pieceSize, numSamples - done));
    }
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
    effect->user = new Guard();
    effect->dispatcher = (Vst2::AEffectDispatcherProc) guardedDispatcher;
    effect->processReplacing = (Vst2::AEffectProcessProc) guardedProcessReplacing;
    effect->processDoubleReplacing = (Vst2::AEffectProcessDoubleProc) guardedProcessDoubleReplacing;
    return effect;
}
