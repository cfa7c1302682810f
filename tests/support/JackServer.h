#pragma once

// A JACK server of the test process's own for the tests labelled jack: a
// `jackd -r -t 10000 -n <unique name> -d dummy` at 48000 Hz with 256-frame cycles under a unique name,
// started before the first test and ended by its pid after the last. Every
// client of the process (the device under test and the test clients) finds it
// through JACK_DEFAULT_SERVER. Include this header in each test file that needs
// the server; the environment is registered once per process.
#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>

namespace testsupport
{
class JackServerEnvironment : public ::testing::Environment
{
public:
    static constexpr int sampleRate = 48000;
    static constexpr int periodFrames = 256;

    void SetUp() override { start(); }
    void TearDown() override { stop(); }

    // Starts the server (under the process's one name) and waits until it
    // accepts clients; ends it (SIGTERM: its clients are told it shuts down).
    void start();
    void stop();

    // The server's name, as JACK_DEFAULT_SERVER holds it.
    static const std::string& serverName();

private:
    pid_t server = -1;
};

inline JackServerEnvironment* const jackServerEnvironment = [] {
    auto* environment = new JackServerEnvironment();
    ::testing::AddGlobalTestEnvironment (environment);
    return environment;
}();
} // namespace testsupport
