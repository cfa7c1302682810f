#include "standalone/StandaloneDeviceManager.h"

void StandaloneDeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    if (auto* alsa = juce::AudioIODeviceType::createAudioIODeviceType_ALSA())
        types.add (alsa);
    if (auto jack = standalonedevices::createJackDeviceType())
        types.add (jack.release());
}

namespace standalonedevices
{
std::unique_ptr<juce::AudioIODeviceType> createJackDeviceType() { return nullptr; }

const TransportRecord* findTransportRecord (juce::AudioIODevice*) { return nullptr; }
} // namespace standalonedevices
