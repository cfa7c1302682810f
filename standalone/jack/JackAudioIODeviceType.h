#pragma once

#include "standalone/jack/TransportDeviceExtensions.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace jackaudio
{
// The "JACK" audio device type: one device name per JACK client that has ports
// (clients with ports that receive data are the input names, clients with
// ports that send data the output names), never one of this process's own
// clients. Scanning loads the JACK library at run time; without it, or
// without a running server, the type lists no devices. Message thread.
class JackAudioIODeviceType : public juce::AudioIODeviceType
{
public:
    JackAudioIODeviceType();
    ~JackAudioIODeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames = false) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

    // The transport record of a device of this type, null for other devices.
    static TransportDeviceExtensions* transportOf (juce::AudioIODevice* device);

private:
    // Tells the device-list listeners of every live JACK type, the newest first.
    static void notifyAllTypes();

    juce::StringArray inputNames, outputNames, inputIds, outputIds;
    bool hasScanned = false;

    JUCE_DECLARE_NON_COPYABLE (JackAudioIODeviceType)
};
} // namespace jackaudio
