#pragma once

// The standalone program's play head: a tempo, a playing flag and a song
// position of its own, which it reports to the core's block callback; while
// the current audio device is the JACK device with a valid transport record,
// the JACK tempo and position replace its own and it reports not playing.
//
// Threads: getPosition and setPpqPosition on the audio thread inside the
// core's block callback (getPosition also wherever the core asks); setTempo on
// the message thread; setPlaying on the thread that switches the internal
// transport. Each value is an atomic of its own, read and written whole, with
// no ordering between them; nothing here allocates or locks.
//
// The record pointer is set by TransportCallback when a device starts and
// cleared when it stops, on the thread the device manager uses for that, so
// the audio thread never reads the record of a device that has gone.

#include "core/model/StandalonePlayHead.h"
#include "standalone/jack/TransportDeviceExtensions.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>

class StandaloneTransport : public juce::AudioPlayHead, public StandalonePlayHead
{
public:
    static constexpr float startTempo = 120.0f;

    juce::Optional<PositionInfo> getPosition() const override;

    void setTempo (float bpm) override { tempo.store (bpm); }
    void setPpqPosition (double ppq) override { songPosition.store (ppq); }
    void setPlaying (bool isPlaying) override { playing.store (isPlaying); }

    float getTempo() const { return tempo.load(); }
    bool isPlaying() const { return playing.load(); }
    double getPpqPosition() const { return songPosition.load(); }

    // The record read from the next query on; null for none.
    void setTransportRecord (const jackaudio::TransportDeviceExtensions* record) { transportRecord.store (record); }
    const jackaudio::TransportDeviceExtensions* getTransportRecord() const { return transportRecord.load(); }

private:
    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<double>::is_always_lock_free);

    // Written by the query while the JACK transport is valid.
    mutable std::atomic<float> tempo { startTempo };
    mutable std::atomic<bool> playing { true };
    mutable std::atomic<double> songPosition { 0.0 };
    std::atomic<const jackaudio::TransportDeviceExtensions*> transportRecord { nullptr };
};

// The device manager's audio callback around the player: tells the transport
// which record the starting device carries before the player starts, and
// forgets it once the device has stopped (the device manager may delete the
// device right after, without a change message).
class TransportCallback : public juce::AudioIODeviceCallback
{
public:
    // The record of a device, or null for a device without one.
    using RecordOf = std::function<const jackaudio::TransportDeviceExtensions* (juce::AudioIODevice*)>;

    TransportCallback (juce::AudioIODeviceCallback& player, StandaloneTransport& transport, RecordOf recordOf);

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String& message) override;

private:
    juce::AudioIODeviceCallback& player;
    StandaloneTransport& transport;
    RecordOf recordOf;
};
