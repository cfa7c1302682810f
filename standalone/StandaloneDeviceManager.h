#pragma once

// The standalone program's audio device manager: it offers the toolkit's ALSA
// device type, then the program's own JACK device type (the toolkit's JACK
// type stays compiled out, so that one type answers to the name "JACK").
// Message thread only.

#include "standalone/jack/TransportDeviceExtensions.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

class StandaloneDeviceManager : public juce::AudioDeviceManager
{
public:
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;
};

namespace standalonedevices
{
// The program's JACK device type.
std::unique_ptr<juce::AudioIODeviceType> createJackDeviceType();
// The transport record of a device that carries one (the JACK device), else null.
const jackaudio::TransportDeviceExtensions* findTransportRecord (juce::AudioIODevice* device);
} // namespace standalonedevices
