#include "JackTestSupport.h"
#include "standalone/jack/JackLibrary.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include <unistd.h>

using jacktest::bits;
using jacktest::RecordingCallback;
using jacktest::waitFor;
using testsupport::JackTestClient;

namespace
{
bool contains (const std::vector<std::string>& list, const std::string& item)
{
    return std::find (list.begin(), list.end(), item) != list.end();
}

// What the process writes to its standard error while the function runs.
std::string stderrOf (const std::function<void()>& run)
{
    std::fflush (stderr);
    FILE* const captured = std::tmpfile();
    const int saved = dup (STDERR_FILENO);
    dup2 (fileno (captured), STDERR_FILENO);
    run();
    std::fflush (stderr);
    dup2 (saved, STDERR_FILENO);
    close (saved);
    std::string text;
    std::rewind (captured);
    for (int c; (c = std::fgetc (captured)) != EOF;)
        text += (char) c;
    std::fclose (captured);
    return text;
}

// The names JACK gave the device clients of this test (ports "<name>:in_1").
std::vector<std::string> clientsWithPort (const JackTestClient& peer, const std::string& port)
{
    std::vector<std::string> clients;
    for (const auto& name : peer.ports (0))
        if (name.size() > port.size() && name.compare (name.size() - port.size(), port.size(), port) == 0)
            clients.push_back (name.substr (0, name.size() - port.size() - 1));
    return clients;
}

// The scan lists the server's clients (each once, the first port as its id)
// but never a client of this process, whatever name JACK gave it; another
// program's client named "Velmora" is listed.
struct ScanCase
{
    const char* name;
    const char* peerName;          // a client of "another program" (linked libjack)
    int devices;                   // device clients this process opens
    std::vector<std::string> ours; // the names JACK gives them
};

void PrintTo (const ScanCase& scanCase, std::ostream* os)
{
    *os << scanCase.name;
}

class JackScan : public ::testing::TestWithParam<ScanCase>
{
};

TEST_P (JackScan, ListsOtherClientsButNeverThisProcesssOwn)
{
    const auto& param = GetParam();
    JackTestClient peer (param.peerName, 1, 1);
    ASSERT_TRUE (peer.isOpen());

    auto type = jacktest::scannedType();
    std::vector<std::unique_ptr<juce::AudioIODevice>> devices;
    for (int i = 0; i < param.devices; ++i)
        devices.emplace_back (type->createDevice ("system", "system"));
    // The server publishes new ports to other clients a little later.
    const auto expected = [&] {
        auto names = param.ours;
        names.insert (names.begin(), param.peerName);
        return names;
    }();
    waitFor ([&] { return clientsWithPort (peer, "in_1") == expected; });
    ASSERT_EQ (clientsWithPort (peer, "in_1"), expected);

    type->scanForDevices();
    const auto inputs = type->getDeviceNames (true);
    const auto outputs = type->getDeviceNames (false);
    EXPECT_EQ (inputs, juce::StringArray ({ "system", param.peerName }));
    EXPECT_EQ (outputs, juce::StringArray ({ "system", param.peerName }));
    for (const auto& own : param.ours)
        EXPECT_FALSE (inputs.contains (own) || outputs.contains (own)) << own;

    // Ids: the first port of each client; a client's device is found by them.
    EXPECT_EQ (type->getIndexOfDevice (devices.front().get(), true), 0);
    EXPECT_EQ (type->getIndexOfDevice (devices.front().get(), false), 0);
    EXPECT_EQ (type->getDefaultDeviceIndex (true), 0);
    EXPECT_TRUE (type->hasSeparateInputsAndOutputs());
    EXPECT_EQ (type->createDevice ("nobody", "nothing"), nullptr);

    // Once the devices are gone their names are free again.
    devices.clear();
    type->scanForDevices();
    EXPECT_EQ (type->getDeviceNames (true).size(), 2);
}

INSTANTIATE_TEST_SUITE_P (Clients, JackScan,
                          ::testing::Values (
                              // Two devices of this process: the second is renamed.
                              ScanCase { "TwoDevices", "VelmoraPeer", 2, { "Velmora", "Velmora-01" } },
                              // A second copy of the program already holds "Velmora".
                              ScanCase { "SecondProgram", "Velmora", 1, { "Velmora-01" } }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (JackDevice, RegistersPortsRunsCyclesAndPlaysThrough)
{
    JackTestClient peer ("VelmoraPeer", 2, 1);
    peer.setOutputValue (0.75f);
    auto type = jacktest::scannedType();
    std::unique_ptr<juce::AudioIODevice> device (type->createDevice ("system", "system"));
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_EQ (device->getName(), "system");

    const auto ports = peer.ports (0);
    for (const char* port : { "Velmora:in_1", "Velmora:in_2", "Velmora:out_1", "Velmora:out_2" })
        EXPECT_TRUE (contains (ports, port)) << port;
    EXPECT_FALSE (contains (ports, "Velmora:in_3"));
    EXPECT_EQ (device->getInputChannelNames(), juce::StringArray ({ "capture_1", "capture_2" }));
    EXPECT_EQ (device->getOutputChannelNames(), juce::StringArray ({ "playback_1", "playback_2" }));
    EXPECT_EQ (device->getAvailableSampleRates(), juce::Array<double> ({ 48000.0 }));
    EXPECT_EQ (device->getAvailableBufferSizes(), juce::Array<int> ({ 256 }));

    // Only the first output channel asked for: only out_1 is connected.
    ASSERT_EQ (device->open (bits (0b11), bits (0b01), 44100.0, 512), "");
    EXPECT_TRUE (device->isOpen());
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);
    // The active channels follow the connections as JACK commits them.
    EXPECT_TRUE (waitFor ([&] {
        return device->getActiveInputChannels() == bits (0b11) && device->getActiveOutputChannels() == bits (0b01);
    }));

    // Connecting out_2 to the peer activates it (on the message thread).
    ASSERT_TRUE (peer.connect ("Velmora:out_1", peer.name() + ":in_1"));
    ASSERT_TRUE (peer.connect ("Velmora:out_2", peer.name() + ":in_2"));
    ASSERT_TRUE (peer.connect (peer.name() + ":out_1", "Velmora:in_1"));
    ASSERT_TRUE (waitFor ([&] { return device->getActiveOutputChannels() == bits (0b11); }));

    RecordingCallback callback;
    device->start (&callback);
    EXPECT_TRUE (device->isPlaying());
    ASSERT_TRUE (waitFor ([&] {
        return peer.lastInputSample (0) == 0.25f && peer.lastInputSample (1) == 0.5f
               && callback.firstInput == 0.75f && callback.cycles > 50;
    })) << peer.lastInputSample (0) << " " << peer.lastInputSample (1) << " " << callback.firstInput;
    EXPECT_EQ (callback.frames, 256);
    EXPECT_EQ (callback.inputChannels, 2);
    EXPECT_EQ (callback.outputChannels, 2);
    EXPECT_EQ (callback.channelMismatches, 0);
    EXPECT_EQ (callback.cyclesWithAllocations, 0) << "the process thread allocated";

    device->close();
    EXPECT_FALSE (device->isOpen());
    EXPECT_FALSE (device->isPlaying());
    EXPECT_EQ (callback.stops, 1);
    // A closed client's ports are disconnected: the peer hears silence.
    EXPECT_TRUE (waitFor ([&] { return peer.lastInputSample (0) == 0.0f; }));
}

// Without a client (a name JACK does not know) the device has no channels,
// and open reports it.
TEST (JackDevice, DeviceOfAClientWithoutSendingPortsHasNoInputs)
{
    JackTestClient listener ("VelmoraListener", 2, 0);
    auto type = jacktest::scannedType();
    std::unique_ptr<juce::AudioIODevice> device (type->createDevice ("", "VelmoraListener"));
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (device->getInputChannelNames().isEmpty());
    EXPECT_EQ (device->getOutputChannelNames(), juce::StringArray ({ "in_1", "in_2" }));
    const auto ports = listener.ports (0);
    EXPECT_FALSE (contains (ports, "Velmora:in_1"));
    EXPECT_TRUE (contains (ports, "Velmora:out_2"));
}
// The server going away closes the device on the message thread; the device
// then has no client. The process's server is started again afterwards.
TEST (JackDevice, ServerShutdownClosesTheDeviceOnTheMessageThread)
{
    auto type = jacktest::scannedType();
    std::unique_ptr<juce::AudioIODevice> device (type->createDevice ("system", "system"));
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->open (bits (0b11), bits (0b11), 48000.0, 256), "");
    RecordingCallback callback;
    device->start (&callback);
    ASSERT_TRUE (waitFor ([&] { return callback.cycles > 10; }));

    testsupport::jackServerEnvironment->stop();
    EXPECT_TRUE (waitFor ([&] { return ! device->isOpen(); }));
    EXPECT_EQ (callback.stops, 1);
    EXPECT_EQ (callback.stopThread, juce::MessageManager::getInstance()->getCurrentMessageThread());
    EXPECT_FALSE (device->isPlaying());
    EXPECT_EQ (device->open (bits (0b11), bits (0b11), 48000.0, 256), "No JACK client running");
    EXPECT_TRUE (device->getOutputChannelNames().isEmpty());
    EXPECT_EQ (device->getCurrentSampleRate(), 0.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 0);
    device.reset();

    testsupport::jackServerEnvironment->start();
    type->scanForDevices();
    EXPECT_TRUE (type->getDeviceNames (false).contains ("system"));
}

// A program started without a JACK server: the scan and a device find
// nothing, and the library's own error lines stay off the terminal.
TEST (JackDevice, WithoutAServerTheLibraryPrintsNothing)
{
    testsupport::jackServerEnvironment->stop();
    // The server is back for the tests after this one, whatever fails here.
    struct Restart
    {
        ~Restart() { testsupport::jackServerEnvironment->start(); }
    } restart;
    // libjack's own handler, which prints, in place of the test server's quiet one.
    ASSERT_TRUE (jacklib::load());
    jacklib::jack_set_error_function (nullptr);
    const auto printed = stderrOf ([] {
        jackaudio::JackAudioIODeviceType type;
        type.scanForDevices();
        EXPECT_TRUE (type.getDeviceNames (false).isEmpty());
        std::unique_ptr<juce::AudioIODevice> device (type.createDevice ("system", "system"));
        if (device != nullptr)
            EXPECT_EQ (device->open (bits (0b11), bits (0b11), 48000.0, 256), "No JACK client running");
    });
    EXPECT_EQ (printed, "");
}
} // namespace
