/*
 * Presents a JACK client as one audio device. Construction opens a client without starting a
 * server and registers one port per channel of the client the device is named after; the active
 * channels are those ports that are connected. open connects the chosen channels, and the JACK
 * process thread hands the buffers of active ports to the callback under callbackLock while it
 * fills the transport record. Connection and shutdown notices reach the message thread through an
 * async update and a settle timer. A shared multiset holds this process's client names so that
 * scans can skip them.
 */
#include "standalone/jack/JackAudioIODevice.h"

#include "standalone/jack/JackLibrary.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>

namespace jackaudio
{
namespace
{
// Longer than a few JACK cycles at any usual buffer size.
constexpr int connectionSettleMs = 100;

// The names JACK gave this process's live clients, so that the scan never
// offers the program's own ports (a second copy of the program is renamed).
std::mutex ownNamesMutex;
// A function-local static built on first use; every access goes through ownNamesMutex.
std::multiset<juce::String>& ownNames()
{
    static std::multiset<juce::String> names;
    return names;
}

// Called under callbackLock at each start and stop, so the process thread never reads a half-reset
// record.
void resetTransport (TransportDeviceExtensions& record)
{
    record.valid = false;
    record.rolling = false;
    record.bpm = 120.0;
    record.ppq = 0.0;
}

// A port list from JACK, released with the C library's free.
struct PortList
{
    // With no client there is no list, and forEach then does nothing.
    PortList (jack_client_t* client, unsigned long flags)
        : names (client != nullptr ? jacklib::jack_get_ports (client, nullptr, nullptr, flags) : nullptr)
    {
    }
    // Freeing a null list does nothing, so a failed query needs no check.
    ~PortList() { std::free (names); }
    PortList (const PortList&) = delete;
    PortList& operator= (const PortList&) = delete;

    template <typename Fn>
    void forEach (Fn&& fn) const
    {
        // JACK ends the array with a null entry; a null list stops the loop at once.
        for (int i = 0; names != nullptr && names[i] != nullptr; ++i)
            fn (juce::String (juce::CharPointer_UTF8 (names[i])));
    }

    const char** names;
};

// JACK port names read client:port; the client is everything before the first colon.
juce::String clientOf (const juce::String& portName)
{
    return portName.upToFirstOccurrenceOf (":", false, false);
}
} // namespace

// Turns a JACK position into tempo and quarter-note position, taking each beat as a quarter and
// four beats to the bar whatever meter JACK reports.
void readTransportPosition (TransportDeviceExtensions& record, const jack_position_t& position,
                            jack_transport_state_t state)
{
    const double tpb = position.ticks_per_beat;
    const double bpm = position.beats_per_minute;
    // NaN fails both comparisons; an infinite tempo or tick count is no position either.
    bool usable = (position.valid & JackPositionBBT) != 0 && bpm > 1.0 && std::isfinite (bpm) && tpb > 0.0
                  && std::isfinite (tpb);
    double ppq = 0.0;
    // A tempo of 1 bpm or less, or no bar-beat-tick data, counts as no position.
    if (usable)
    {
        // Whole ticks to the beat and to the bar, a bar counted as four beats.
        const double beatTicks = std::trunc ((position.beat - 1.0) * tpb);
        const double barTicks = std::trunc ((position.bar - 1.0) * tpb * 4.0);
        // Bar 3, beat 2, tick 480 at 1920 ticks per beat: (1920 + 480 + 15360) / 1920 = 9.25
        // quarters.
        ppq = (beatTicks + position.tick + barTicks) / tpb;
        usable = std::isfinite (ppq);
    }

    if (usable)
    {
        record.valid = true;
        record.bpm = bpm;
        // Any state but stopped counts as rolling, starting included.
        record.rolling = state != JackTransportStopped;
        record.ppq = ppq;
    }
    else
    {
        // ppq keeps its last value; the transport reads tempo and position only from a valid
        // record.
        record.valid = false;
        record.bpm = 0.0;
        record.rolling = false;
    }
}

// The client is opened only here: without a running server client stays null, the device has no
// ports or rates, and open reports an error.
JackAudioIODevice::JackAudioIODevice (const juce::String& deviceName, const juce::String& inputIdToUse,
                                      const juce::String& outputIdToUse, std::function<void()> listChanged)
    : juce::AudioIODevice (deviceName, jackTypeName),
      inputId (inputIdToUse),
      outputId (outputIdToUse),
      deviceListChanged (std::move (listChanged))
{
    // JACK's error messages go to an empty handler, set before the first client call.
    silenceLibraryErrors();
    jack_status_t status {};
    // JackNoStartServer: a missing server leaves client null instead of starting one.
    client = jacklib::jack_client_open (jackClientName, JackNoStartServer, &status);
    if (client != nullptr)
    {
        // JACK may rename a client whose requested name is taken; the name it gives is the one
        // scans must skip.
        const char* const given = jacklib::jack_get_client_name (client);
        ownName = given != nullptr ? juce::String (juce::CharPointer_UTF8 (given)) : juce::String (jackClientName);
        {
            const std::lock_guard<std::mutex> lock (ownNamesMutex);
            ownNames().insert (ownName);
        }

        jacklib::warmUpRealtimeFunctions();
        // The channel names are read from the named client now, so each direction gets as many
        // ports as that client has at this moment.
        registerPorts (getInputChannelNames(), "in_", JackPortIsInput, inputPorts);
        registerPorts (getOutputChannelNames(), "out_", JackPortIsOutput, outputPorts);
    }

    // The buffer arrays are sized here once, so the process thread only writes into them and never
    // allocates.
    inputBuffers.assign (inputPorts.size() + 2, nullptr);
    outputBuffers.assign (outputPorts.size() + 2, nullptr);
    // Every channel starts inactive until updateActivePorts reads the connections.
    inputActive = std::make_unique<std::atomic<bool>[]> (inputPorts.size());
    outputActive = std::make_unique<std::atomic<bool>[]> (outputPorts.size());
    for (size_t i = 0; i < inputPorts.size(); ++i)
        inputActive[i] = false;
    for (size_t i = 0; i < outputPorts.size(); ++i)
        outputActive[i] = false;
}

// close stops the callback and deactivates, closeClient ends the client, and only then is a
// pending update dropped.
JackAudioIODevice::~JackAudioIODevice()
{
    close();
    closeClient();
    // JACK's threads for the client have ended: nothing can post an update now.
    cancelPendingUpdate();
}

// Erasing through find removes one entry, so another device holding the same name keeps its own.
void JackAudioIODevice::closeClient()
{
    if (client == nullptr)
        return;
    jacklib::jack_client_close (client);
    client = nullptr;
    const std::lock_guard<std::mutex> lock (ownNamesMutex);
    if (const auto it = ownNames().find (ownName); it != ownNames().end())
        ownNames().erase (it);
}

// True while any live device of this process holds that client name.
bool JackAudioIODevice::isOwnClientName (const juce::String& name)
{
    const std::lock_guard<std::mutex> lock (ownNamesMutex);
    return ownNames().count (name) > 0;
}

void JackAudioIODevice::registerPorts (const juce::StringArray& channels, const char* prefix, unsigned long flags,
                                       std::vector<jack_port_t*>& ports)
{
    for (int i = 0; i < channels.size(); ++i)
    {
        // Numbered from 1: three channels give in_1, in_2, in_3.
        const juce::String portName = prefix + juce::String (i + 1);
        // A refused port keeps its slot, so the other channels keep their numbers.
        ports.push_back (jacklib::jack_port_register (client, portName.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, flags, 0));
    }
}

// The short port names, in JACK's order, of the client this device is named after, for the given
// flags.
juce::StringArray JackAudioIODevice::clientPortNames (unsigned long flags) const
{
    juce::StringArray names;
    PortList (client, flags).forEach ([&] (const juce::String& port) {
        if (clientOf (port) == getName())
            names.add (port.fromFirstOccurrenceOf (":", false, false));
    });
    return names;
}

juce::StringArray JackAudioIODevice::getOutputChannelNames()
{
    // The device plays into the named client's input ports, and records from its output ports.
    return clientPortNames (JackPortIsInput);
}

juce::StringArray JackAudioIODevice::getInputChannelNames()
{
    return clientPortNames (JackPortIsOutput);
}

// The server sets one rate and one buffer size, so each list has one entry, or none without a
// client.
juce::Array<double> JackAudioIODevice::getAvailableSampleRates()
{
    juce::Array<double> rates;
    if (client != nullptr)
        rates.add ((double) jacklib::jack_get_sample_rate (client));
    return rates;
}

juce::Array<int> JackAudioIODevice::getAvailableBufferSizes()
{
    juce::Array<int> sizes;
    if (client != nullptr)
        sizes.add ((int) jacklib::jack_get_buffer_size (client));
    return sizes;
}

int JackAudioIODevice::getDefaultBufferSize()
{
    return getCurrentBufferSizeSamples();
}

int JackAudioIODevice::getCurrentBufferSizeSamples()
{
    return client != nullptr ? (int) jacklib::jack_get_buffer_size (client) : 0;
}

double JackAudioIODevice::getCurrentSampleRate()
{
    return client != nullptr ? (double) jacklib::jack_get_sample_rate (client) : 0.0;
}

// JACK audio ports carry 32-bit floats.
int JackAudioIODevice::getCurrentBitDepth()
{
    return 32;
}

// close passes null: the callbacks stay installed but each static handler ignores a null arg.
void JackAudioIODevice::setCallbacks (void* arg)
{
    jacklib::jack_set_process_callback (client, processCallback, arg);
    jacklib::jack_set_port_connect_callback (client, portConnectCallback, arg);
    jacklib::jack_on_shutdown (client, shutdownCallback, arg);
}

// Sample rate and buffer size are ignored, since the server sets both.
juce::String JackAudioIODevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                      double, int)
{
    // Closing first also lets go of a client whose server has shut down.
    close();
    if (client == nullptr)
    {
        lastError = "No JACK client running";
        return lastError;
    }

    lastError.clear();
    setCallbacks (this);
    jacklib::jack_activate (client);
    deviceIsOpen = true;

    // Inputs before outputs; each set maps bit k to the named client's k-th port.
    connectChannels (inputChannels, true);
    connectChannels (outputChannels, false);
    // The callback is not started yet: take the connections as they are now,
    // and once more when JACK has committed them.
    updateActivePorts (false);
    // The timer takes a second look once JACK has committed the connections.
    startTimer (connectionSettleMs);
    return lastError;
}

// An empty set connects nothing; others connect channel k to the named client's k-th port going
// the other way.
void JackAudioIODevice::connectChannels (const juce::BigInteger& channels, bool inputs)
{
    if (channels.isZero())
        return;
    // Channel k is the k-th port of the device's client in that direction;
    // channels beyond the ports registered at construction have no port here.
    const auto& ports = inputs ? inputPorts : outputPorts;
    size_t k = 0;
    PortList (client, inputs ? JackPortIsOutput : JackPortIsInput).forEach ([&] (const juce::String& port) {
        if (clientOf (port) != getName())
            return;
        // Channels past the registered ports, refused ports and unchosen channels are skipped but
        // still counted.
        if (k < ports.size() && ports[k] != nullptr && channels[(int) k])
        {
            const char* const own = jacklib::jack_port_name (ports[k]);
            if (own != nullptr)
            {
                // Connection failures leave the channel inactive; nothing more to do.
                if (inputs)
                    jacklib::jack_connect (client, port.toRawUTF8(), own);
                else
                    jacklib::jack_connect (client, own, port.toRawUTF8());
            }
        }
        // k counts every port of the named client, so skipped ports keep the later channels'
        // numbers aligned.
        ++k;
    });
}

void JackAudioIODevice::close()
{
    stop();
    // exchange reads and clears the flag together, so one shutdown releases the client once.
    const bool serverWentAway = serverGone.exchange (false);
    if (client != nullptr && ! serverWentAway)
    {
        jacklib::jack_deactivate (client);
        setCallbacks (nullptr);
    }
    // An update posted by JACK's notification thread for the active client is void now.
    cancelPendingUpdate();
    stopTimer();
    // After a server shutdown the client is of no further use: release what is left of it.
    if (serverWentAway)
        closeClient();
    deviceIsOpen = false;
}

bool JackAudioIODevice::isOpen()
{
    return deviceIsOpen;
}

// Swaps the callback under callbackLock, so process sees the old one or the new one; the new one
// hears aboutToStart before it can be called, the old one hears stopped after it no longer can be.
void JackAudioIODevice::start (juce::AudioIODeviceCallback* newCallback)
{
    // Starting the same callback again, or any start while closed, only resets the transport
    // record.
    if (deviceIsOpen && newCallback != callback)
    {
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);

        juce::AudioIODeviceCallback* previous = nullptr;
        {
            const juce::ScopedLock lock (callbackLock);
            previous = callback;
            callback = newCallback;
            resetTransport (*this);
        }

        if (previous != nullptr)
            previous->audioDeviceStopped();
        return;
    }

    // The process callback may be writing the record: reset it under its lock.
    const juce::ScopedLock lock (callbackLock);
    resetTransport (*this);
}

void JackAudioIODevice::stop()
{
    // Starting with null detaches the current callback and tells it that it stopped.
    start (nullptr);
}

bool JackAudioIODevice::isPlaying()
{
    return callback != nullptr;
}

juce::String JackAudioIODevice::getLastError()
{
    return lastError;
}

// Bit i is output channel i, set while its port is connected.
juce::BigInteger JackAudioIODevice::getActiveOutputChannels() const
{
    juce::BigInteger bits;
    for (size_t i = 0; i < outputPorts.size(); ++i)
        bits.setBit ((int) i, outputActive[i].load());
    return bits;
}

juce::BigInteger JackAudioIODevice::getActiveInputChannels() const
{
    juce::BigInteger bits;
    for (size_t i = 0; i < inputPorts.size(); ++i)
        bits.setBit ((int) i, inputActive[i].load());
    return bits;
}

// The largest total latency over the registered ports; zero without a client or ports.
int JackAudioIODevice::largestLatency (const std::vector<jack_port_t*>& ports)
{
    int latency = 0;
    if (client != nullptr)
        for (auto* port : ports)
            if (port != nullptr)
                latency = std::max (latency, (int) jacklib::jack_port_get_total_latency (client, port));
    return latency;
}

int JackAudioIODevice::getOutputLatencyInSamples()
{
    return largestLatency (outputPorts);
}

int JackAudioIODevice::getInputLatencyInSamples()
{
    return largestLatency (inputPorts);
}

// Runs on JACK's process thread; returning 0 tells JACK the cycle succeeded.
int JackAudioIODevice::processCallback (jack_nframes_t frames, void* arg)
{
    if (arg != nullptr)
        static_cast<JackAudioIODevice*> (arg)->process (frames);
    return 0;
}

// Packs the buffers of connected ports to the front of the arrays: with ports 1 and 3 connected
// the callback gets two channels.
void JackAudioIODevice::process (jack_nframes_t frames)
{
    int inputCount = 0;
    for (size_t i = 0; i < inputPorts.size(); ++i)
        if (inputPorts[i] != nullptr && inputActive[i].load (std::memory_order_relaxed))
            if (auto* buffer = static_cast<float*> (jacklib::jack_port_get_buffer (inputPorts[i], frames)))
                inputBuffers[(size_t) inputCount++] = buffer;

    int outputCount = 0;
    for (size_t i = 0; i < outputPorts.size(); ++i)
        if (outputPorts[i] != nullptr && outputActive[i].load (std::memory_order_relaxed))
            if (auto* buffer = static_cast<float*> (jacklib::jack_port_get_buffer (outputPorts[i], frames)))
                outputBuffers[(size_t) outputCount++] = buffer;

    // The lock keeps start from swapping the callback or resetting the record in the middle of a
    // cycle.
    const juce::ScopedLock lock (callbackLock);
    if (callback != nullptr)
    {
        // Zeroed: when the query is missing, the position has no valid bits.
        jack_position_t position {};
        const auto state = jacklib::jack_transport_query (client, &position);
        readTransportPosition (*this, position, state);

        // With no active channel the callback is skipped, though the record is still filled.
        if (inputCount + outputCount > 0)
            callback->audioDeviceIOCallbackWithContext (inputBuffers.data(), inputCount, outputBuffers.data(),
                                                        outputCount, (int) frames, {});
    }
    else
    {
        // Without a callback, each active output is written with silence.
        for (int i = 0; i < outputCount; ++i)
            std::fill_n (outputBuffers[(size_t) i], frames, 0.0f);
    }
}

// Runs on a JACK thread, so it only posts an update to the message thread.
void JackAudioIODevice::portConnectCallback (jack_port_id_t, jack_port_id_t, int, void* arg)
{
    if (arg != nullptr)
        static_cast<JackAudioIODevice*> (arg)->triggerAsyncUpdate();
}

// Runs on a JACK thread when the server goes; the flag makes the next update close the device.
void JackAudioIODevice::shutdownCallback (void* arg)
{
    if (arg == nullptr)
        return;
    auto* device = static_cast<JackAudioIODevice*> (arg);
    device->serverGone = true;
    device->triggerAsyncUpdate();
}

// Drops every JACK error message.
void JackAudioIODevice::errorCallback (const char*)
{
}

void JackAudioIODevice::silenceLibraryErrors()
{
    jacklib::jack_set_error_function (errorCallback);
}

// On the message thread: after a shutdown close releases the client; otherwise the connections are
// read at once, again after the settle time, and the list listener is told.
void JackAudioIODevice::handleAsyncUpdate()
{
    if (serverGone)
    {
        close();
        return;
    }
    if (! deviceIsOpen)
        return;
    updateActivePorts (true);
    startTimer (connectionSettleMs);
    if (deviceListChanged != nullptr)
        deviceListChanged();
}

// The second look; the list listener is told only when the connections changed since the first.
void JackAudioIODevice::timerCallback()
{
    stopTimer();
    if (deviceIsOpen && updateActivePorts (true) && deviceListChanged != nullptr)
        deviceListChanged();
}

// Takes the connections of the device's ports as its active channels; returns
// whether they changed. A running callback is restarted around the change.
bool JackAudioIODevice::updateActivePorts (bool restartOnChange)
{
    // A port counts as active when it has any connection.
    const auto connected = [] (const std::vector<jack_port_t*>& ports) {
        std::vector<bool> flags (ports.size());
        for (size_t i = 0; i < ports.size(); ++i)
            flags[i] = ports[i] != nullptr && jacklib::jack_port_connected (ports[i]) != 0;
        return flags;
    };
    const auto differs = [] (const std::vector<bool>& flags, const std::atomic<bool>* current) {
        for (size_t i = 0; i < flags.size(); ++i)
            if (flags[i] != current[i].load())
                return true;
        return false;
    };

    const auto newInputs = connected (inputPorts);
    const auto newOutputs = connected (outputPorts);
    // Unchanged connections leave the callback running untouched.
    if (! differs (newInputs, inputActive.get()) && ! differs (newOutputs, outputActive.get()))
        return false;

    // Restarting also resets the transport record.
    auto* const previous = restartOnChange ? callback : nullptr;
    // stop detaches the callback and resets the record before the flags change, so no cycle runs
    // the callback on a half-updated channel set.
    if (restartOnChange)
        stop();
    for (size_t i = 0; i < newInputs.size(); ++i)
        inputActive[i] = newInputs[i];
    for (size_t i = 0; i < newOutputs.size(); ++i)
        outputActive[i] = newOutputs[i];
    // Only a callback that was running is restarted; open passes false and changes the flags while
    // nothing is started.
    if (previous != nullptr)
        start (previous);
    return true;
}
} // namespace jackaudio
