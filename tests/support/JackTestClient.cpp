/*
 * Gives a test its own peer on the JACK server. The constructor opens the client, registers audio
 * ports and activates it; after that JACK's real-time thread calls process each cycle, and also
 * calls timebase once becomeTimebaseMaster succeeds. The test thread and these callbacks share
 * lastSamples and outputValue through atomics. They share position through positionMutex, which
 * setPosition writes and timebase reads. The destructor deactivates before closing, so no callback
 * runs after the object is gone.
 */
#include "support/JackTestClient.h"

#include <jack/transport.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace testsupport
{
JackTestClient::JackTestClient (const std::string& requestedName, int inputs, int outputs)
{
    jack_status_t status {};
    // With JackNoStartServer, if no server answers, client stays null, no ports are registered and
    // isOpen reports false.
    client = jack_client_open (requestedName.c_str(), JackNoStartServer, &status);
    if (client == nullptr)
        return;
    // Ports are numbered from 1, so in_1 is index 0 for lastInputSample.
    for (int i = 1; i <= inputs; ++i)
        inputPorts.push_back (jack_port_register (client, ("in_" + std::to_string (i)).c_str(),
                                                  JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    for (int i = 1; i <= outputs; ++i)
        outputPorts.push_back (jack_port_register (client, ("out_" + std::to_string (i)).c_str(),
                                                   JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
    lastSamples = std::make_unique<std::atomic<float>[]> ((size_t) std::max (inputs, 1));
    // Zeroed before activation, so a read before the first cycle gives 0.
    for (int i = 0; i < inputs; ++i)
        lastSamples[(size_t) i] = 0.0f;
    // JACK takes the process callback only before activation, hence this order.
    jack_set_process_callback (client, process, this);
    jack_activate (client);
}

JackTestClient::~JackTestClient()
{
    if (client != nullptr)
    {
        // Deactivating first stops process and timebase before the client is closed.
        jack_deactivate (client);
        jack_client_close (client);
    }
}

std::string JackTestClient::name() const
{
    // Asks the server, because after a rename the name differs from the one requested.
    return client != nullptr ? jack_get_client_name (client) : "";
}

float JackTestClient::lastInputSample (int i) const
{
    // No range check: i must be below the number of inputs.
    return lastSamples[(size_t) i].load();
}

int JackTestClient::process (jack_nframes_t frames, void* arg)
{
    auto& self = *static_cast<JackTestClient*> (arg);
    // Only the cycle's last frame is kept: with 256-frame cycles that is in[255].
    for (size_t i = 0; i < self.inputPorts.size(); ++i)
        if (auto* in = static_cast<const float*> (jack_port_get_buffer (self.inputPorts[i], frames)))
            self.lastSamples[i] = in[frames - 1];
    // Read once, so every output carries the same value within a cycle.
    const float value = self.outputValue;
    for (auto* port : self.outputPorts)
        if (auto* out = static_cast<float*> (jack_port_get_buffer (port, frames)))
            std::fill_n (out, frames, value);
    return 0;
}

bool JackTestClient::connect (const std::string& source, const std::string& destination)
{
    return jack_connect (client, source.c_str(), destination.c_str()) == 0;
}

bool JackTestClient::disconnect (const std::string& source, const std::string& destination)
{
    return jack_disconnect (client, source.c_str(), destination.c_str()) == 0;
}

std::vector<std::string> JackTestClient::ports (unsigned long flags) const
{
    std::vector<std::string> names;
    const char** list = jack_get_ports (client, nullptr, nullptr, flags);
    // jack_get_ports gives a null-terminated list, or null when no port matches; either way the
    // loop stops at the first null.
    for (int i = 0; list != nullptr && list[i] != nullptr; ++i)
        names.emplace_back (list[i]);
    jack_free (list);
    return names;
}

void JackTestClient::timebase (jack_transport_state_t, jack_nframes_t, jack_position_t* pos, int, void* arg)
{
    auto& self = *static_cast<JackTestClient*> (arg);
    const std::lock_guard<std::mutex> lock (self.positionMutex);
    const auto& p = self.position;
    // With bbt false no position bits are set, so readers see no bar/beat/tick. Bar start tick and
    // beat type are always 0 and 4.
    pos->valid = p.bbt ? JackPositionBBT : (jack_position_bits_t) 0;
    pos->bar = p.bar;
    pos->beat = p.beat;
    pos->tick = p.tick;
    pos->bar_start_tick = 0.0;
    pos->beats_per_bar = p.beatsPerBar;
    pos->beat_type = 4.0f;
    pos->ticks_per_beat = p.ticksPerBeat;
    pos->beats_per_minute = p.bpm;
}

bool JackTestClient::becomeTimebaseMaster()
{
    // Condition 0 takes over even from a master already in place.
    return jack_set_timebase_callback (client, 0, timebase, this) == 0;
}

void JackTestClient::setPosition (const Position& newPosition)
{
    {
        // Held only for the copy, so timebase waits no longer than that.
        const std::lock_guard<std::mutex> lock (positionMutex);
        position = newPosition;
    }
    // A relocation makes JACK ask the master for the position even while stopped.
    jack_transport_locate (client, 0);
}

void JackTestClient::setRolling (bool rolling)
{
    if (rolling)
        jack_transport_start (client);
    else
        jack_transport_stop (client);
}
} // namespace testsupport
