/*
 * Answers the play-head query from its own atomics, first copying the tempo and position of a
 * valid JACK record over them. It also passes every device event on to the player, setting the
 * record before a start and clearing it after a stop.
 */
#include "standalone/StandaloneTransport.h"

juce::Optional<juce::AudioPlayHead::PositionInfo> StandaloneTransport::getPosition() const
{
    // Loaded once, so one query reads one record even if the pointer changes meanwhile.
    const auto* record = transportRecord.load();
    if (record != nullptr && record->valid)
    {
        tempo.store ((float) record->bpm);
        // The copied values stay in the atomics after the record goes, so the last JACK tempo and
        // position remain until something sets them again.
        playing.store (false);
        songPosition.store (record->ppq);
    }

    PositionInfo info;
    info.setBpm ((double) tempo.load());
    // Only tempo, position and the playing flag vary; the meter, bar start, loop and recording are
    // fixed.
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setEditOriginTime (0.0);
    info.setPpqPosition (songPosition.load());
    info.setPpqPositionOfLastBarStart (0.0);
    info.setIsPlaying (playing.load());
    info.setIsRecording (false);
    info.setLoopPoints (LoopPoints { 0.0, 0.0 });
    info.setIsLooping (false);
    return info;
}

TransportCallback::TransportCallback (juce::AudioIODeviceCallback& playerToRun, StandaloneTransport& transportToTell,
                                      RecordOf findRecord)
    : player (playerToRun), transport (transportToTell), recordOf (std::move (findRecord))
{
}

void TransportCallback::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                          float* const* outputs, int numOutputs, int numSamples,
                                                          const juce::AudioIODeviceCallbackContext& context)
{
    player.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
}

void TransportCallback::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // Set before the player starts, so the first block's query can already read the new device's
    // record; a missing finder or device gives no record.
    transport.setTransportRecord (recordOf != nullptr && device != nullptr ? recordOf (device) : nullptr);
    player.audioDeviceAboutToStart (device);
}

void TransportCallback::audioDeviceStopped()
{
    player.audioDeviceStopped();
    // Cleared only after the player has stopped, since the device may be deleted right after.
    transport.setTransportRecord (nullptr);
}

void TransportCallback::audioDeviceError (const juce::String& message) { player.audioDeviceError (message); }
