/*
 * Fills the device manager's type list with the toolkit's ALSA type, when the toolkit gives one,
 * then the program's JACK type, and finds a device's transport record through the JACK type.
 */
#include "standalone/StandaloneDeviceManager.h"

#include "standalone/jack/JackAudioIODeviceType.h"

void StandaloneDeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    // A null ALSA type is left out, so the list may hold the JACK type alone.
    if (auto* alsa = juce::AudioIODeviceType::createAudioIODeviceType_ALSA())
        types.add (alsa);
    if (auto jack = standalonedevices::createJackDeviceType())
        types.add (jack.release());
}

namespace standalonedevices
{
std::unique_ptr<juce::AudioIODeviceType> createJackDeviceType()
{
    return std::make_unique<jackaudio::JackAudioIODeviceType>();
}

const jackaudio::TransportDeviceExtensions* findTransportRecord (juce::AudioIODevice* device)
{
    return jackaudio::JackAudioIODeviceType::transportOf (device);
}
} // namespace standalonedevices
