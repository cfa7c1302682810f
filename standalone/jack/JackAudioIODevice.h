#pragma once

#include "standalone/jack/TransportDeviceExtensions.h"

#include <jack/jack.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>
#include <vector>

namespace jackaudio
{
inline constexpr const char* jackTypeName = "JACK";
// The name this program asks JACK for; the scan's short-lived client's name.
inline constexpr const char* jackClientName = "Velmora";
inline constexpr const char* probeClientName = "JuceJackDummy";

// The transport record for one transport query: valid only with a tempo above
// 1 BPM, bar/beat/tick information, a positive ticks-per-beat and finite
// inputs and results; ppq counts four beats a bar. When not valid the tempo is
// 0 and the song position keeps its last value.
void readTransportPosition (TransportDeviceExtensions& record, const jack_position_t& position,
                            jack_transport_state_t state);

// An audio device on a JACK client of its own ("Velmora", renamed by JACK when
// the name is taken), with one port per channel of the JACK client it is named
// after: "in_1".. for that client's ports that send data, "out_1".. for those
// that receive it. Every process cycle also reads the JACK transport into the
// device's transport record.
//
// Threads: JACK's process thread runs the process callback and through it the
// attached audio callback. JACK's notification thread only posts connection
// changes and a server shutdown to the message thread, where the device
// updates its channels (restarting the audio callback) or closes. Everything
// else: message thread.
//
// JACK commits a connection to the state that clients read at the start of
// its next cycle, so a change can be reported (or made by open) before it can
// be read: the device looks at its connections once more a little later.
class JackAudioIODevice : public juce::AudioIODevice,
                          public TransportDeviceExtensions,
                          private juce::AsyncUpdater,
                          private juce::Timer
{
public:
    // deviceName: the JACK client whose ports the device uses; the ids: the
    // full names of the first ports of the chosen input and output clients.
    // listChanged: called (message thread) after the connections were looked at.
    JackAudioIODevice (const juce::String& deviceName, const juce::String& inputId, const juce::String& outputId,
                       std::function<void()> listChanged);
    ~JackAudioIODevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override;
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override;
    juce::String getLastError() override;
    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override;
    juce::BigInteger getActiveOutputChannels() const override;
    juce::BigInteger getActiveInputChannels() const override;
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;

    const juce::String inputId, outputId;

    // Whether one of this process's live JACK clients got this name.
    static bool isOwnClientName (const juce::String& name);
    // The library's own error lines (a server that is not running, one that
    // went away) go to a handler that drops them: the program says itself
    // what it could not open. Before any client is opened; message thread.
    static void silenceLibraryErrors();

private:
    static int processCallback (jack_nframes_t frames, void* arg);
    static void portConnectCallback (jack_port_id_t, jack_port_id_t, int, void* arg);
    static void shutdownCallback (void* arg);
    static void errorCallback (const char*);

    void process (jack_nframes_t frames);
    void handleAsyncUpdate() override;
    void timerCallback() override;
    bool updateActivePorts (bool restartOnChange);
    void registerPorts (const juce::StringArray& channels, const char* prefix, unsigned long flags,
                        std::vector<jack_port_t*>& ports);
    void connectChannels (const juce::BigInteger& channels, bool inputs);
    void setCallbacks (void* arg);
    void closeClient();
    juce::StringArray clientPortNames (unsigned long flags) const;
    int largestLatency (const std::vector<jack_port_t*>& ports);

    bool deviceIsOpen = false;
    jack_client_t* client = nullptr;
    juce::String ownName; // the name JACK gave the client
    juce::String lastError;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::CriticalSection callbackLock;
    std::vector<float*> inputBuffers, outputBuffers;
    std::vector<jack_port_t*> inputPorts, outputPorts; // null where JACK refused a port
    // Which ports are connected: one flag a port, read by the process callback
    // without a lock while the message thread updates them.
    std::unique_ptr<std::atomic<bool>[]> inputActive, outputActive;
    std::atomic<bool> serverGone { false };
    std::function<void()> deviceListChanged;

    JUCE_DECLARE_NON_COPYABLE (JackAudioIODevice)
};
} // namespace jackaudio
