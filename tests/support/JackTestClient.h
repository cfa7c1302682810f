#pragma once

// A JACK client of the tests, linked to libjack (the deliverables never are):
// a peer with audio ports whose inputs it samples and whose outputs it fills
// with a constant, and, when asked, the transport's timebase master with a
// position the test sets.
#include <jack/jack.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport
{
class JackTestClient
{
public:
    // Opens the client (JACK renames it when the name is taken) with the given
    // number of input ports "in_N" and output ports "out_N", and activates it.
    JackTestClient (const std::string& requestedName, int inputs, int outputs);
    ~JackTestClient();
    JackTestClient (const JackTestClient&) = delete;
    JackTestClient& operator= (const JackTestClient&) = delete;

    bool isOpen() const { return client != nullptr; }
    std::string name() const;
    jack_client_t* handle() const { return client; }

    // The last sample that arrived at input port i (0-based).
    float lastInputSample (int i) const;
    // The value written to every output port from now on.
    void setOutputValue (float value) { outputValue = value; }

    bool connect (const std::string& source, const std::string& destination);
    bool disconnect (const std::string& source, const std::string& destination);
    // Full names of the server's ports with the given flags.
    std::vector<std::string> ports (unsigned long flags) const;

    // The bar/beat/tick position the timebase master reports.
    struct Position
    {
        int bar = 1, beat = 1, tick = 0;
        double ticksPerBeat = 1920.0, bpm = 120.0;
        float beatsPerBar = 4.0f;
        bool bbt = true; // whether the position carries bar/beat/tick at all
    };
    // Becomes the timebase master reporting the position (applied at once,
    // rolling or not).
    bool becomeTimebaseMaster();
    void setPosition (const Position& position);
    void setRolling (bool rolling);

private:
    static int process (jack_nframes_t frames, void* arg);
    static void timebase (jack_transport_state_t, jack_nframes_t, jack_position_t* pos, int, void* arg);

    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> inputPorts, outputPorts;
    std::unique_ptr<std::atomic<float>[]> lastSamples;
    std::atomic<float> outputValue { 0.0f };
    std::mutex positionMutex;
    Position position;
};
} // namespace testsupport
