// A process whose JACK library cannot be loaded (its names replaced through
// the binding's seam), with a JACK server running all the same: the device
// type lists nothing and every wrapper returns its fallback. A process of its
// own, because a loaded library is never released.
#include "standalone/jack/JackAudioIODevice.h"
#include "standalone/jack/JackAudioIODeviceType.h"
#include "standalone/jack/JackLibrary.h"
#include "support/JackServer.h"
#include "support/JackTestClient.h"

#include <gtest/gtest.h>

namespace
{
TEST (JackWithoutLibrary, TypeListsNothingAndWrappersFallBack)
{
    // The server answers a client that links libjack.
    testsupport::JackTestClient peer ("VelmoraPeer", 1, 1);
    ASSERT_TRUE (peer.isOpen());

    // Before any load: lookups made now stay empty for the rest of the run.
    EXPECT_EQ (jacklib::jack_get_sample_rate (peer.handle()), 0u);

    jacklib::setLibraryNames ({ "libjack-missing.so.0", "/nonexistent/libjack.so" });
    jackaudio::JackAudioIODeviceType type;
    type.scanForDevices();
    EXPECT_FALSE (jacklib::isLoaded());
    EXPECT_TRUE (type.getDeviceNames (true).isEmpty());
    EXPECT_TRUE (type.getDeviceNames (false).isEmpty());
    EXPECT_EQ (type.createDevice ("system", "system"), nullptr);

    // Each wrapper, with a real client and port of the peer's as arguments.
    jack_client_t* client = peer.handle();
    jack_port_t* port = nullptr;
    jack_status_t status {};
    jack_position_t position {};
    EXPECT_EQ (jacklib::jack_client_open ("Velmora", JackNoStartServer, &status), nullptr);
    EXPECT_EQ (jacklib::jack_client_close (client), 0);
    EXPECT_EQ (jacklib::jack_get_client_name (client), nullptr);
    EXPECT_EQ (jacklib::jack_activate (client), 0);
    EXPECT_EQ (jacklib::jack_deactivate (client), 0);
    EXPECT_EQ (jacklib::jack_set_process_callback (client, nullptr, nullptr), 0);
    EXPECT_EQ (jacklib::jack_set_port_connect_callback (client, nullptr, nullptr), 0);
    jacklib::jack_on_shutdown (client, nullptr, nullptr);
    jacklib::jack_set_error_function (nullptr);
    EXPECT_EQ (jacklib::jack_get_ports (client, nullptr, nullptr, JackPortIsInput), nullptr);
    EXPECT_EQ (jacklib::jack_port_register (client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0), nullptr);
    EXPECT_EQ (jacklib::jack_port_name (port), nullptr);
    EXPECT_EQ (jacklib::jack_connect (client, "system:capture_1", "VelmoraPeer:in_1"), 0);
    EXPECT_EQ (jacklib::jack_port_connected (port), 0);
    EXPECT_EQ (jacklib::jack_port_get_buffer (port, 256), nullptr);
    EXPECT_EQ (jacklib::jack_port_get_total_latency (client, port), 0u);
    EXPECT_EQ (jacklib::jack_get_sample_rate (client), 0u);
    EXPECT_EQ (jacklib::jack_get_buffer_size (client), 0u);
    const auto state = jacklib::jack_transport_query (client, &position);
    EXPECT_EQ (state, JackTransportStopped);

    // What a cycle makes of the missing query: no usable position, the song
    // position kept.
    jackaudio::TransportDeviceExtensions record;
    record.ppq = 3.0;
    jackaudio::readTransportPosition (record, position, state);
    EXPECT_FALSE (record.valid);
    EXPECT_FALSE (record.rolling);
    EXPECT_EQ (record.bpm, 0.0);
    EXPECT_EQ (record.ppq, 3.0);

    // The peer's client is untouched by all of that: it still connects.
    EXPECT_TRUE (peer.connect ("system:capture_1", peer.name() + ":in_1"));
}

// A device made without a client (as after a failed client open) offers no
// channels and says why it cannot open.
TEST (JackWithoutLibrary, DeviceWithoutClient)
{
    jacklib::setLibraryNames ({ "libjack-missing.so.0" });
    jackaudio::JackAudioIODevice device ("system", "system:playback_1", "system:capture_1", nullptr);
    EXPECT_TRUE (device.getInputChannelNames().isEmpty());
    EXPECT_TRUE (device.getOutputChannelNames().isEmpty());
    EXPECT_TRUE (device.getAvailableSampleRates().isEmpty());
    EXPECT_TRUE (device.getAvailableBufferSizes().isEmpty());
    EXPECT_EQ (device.getCurrentSampleRate(), 0.0);
    EXPECT_EQ (device.open (juce::BigInteger (3), juce::BigInteger (3), 48000.0, 256), "No JACK client running");
    EXPECT_EQ (device.getLastError(), "No JACK client running");
    EXPECT_FALSE (device.isOpen());
    EXPECT_EQ (device.getInputLatencyInSamples(), 0);
}
} // namespace
