// The VST 2.4 entry points VSTPluginMain and main: JUCE's VST wrapper.
//
// The wrapper hands whatever the plug-in factory returns straight to its wrapper
// object, which cannot take null. It is compiled here with its factory call
// renamed, so that a factory that could not build the core (null) becomes an
// exception, which the wrapper's entry point catches and answers with a failed
// load instead of a crash in the host.
#include <stdexcept>

#define createPluginFilter createPluginFilterForVstWrapper
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>
#undef createPluginFilter

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilterForVstWrapper()
{
    if (auto* processor = createPluginFilter())
        return processor;
    throw std::runtime_error ("The plug-in could not be created");
}
