#pragma once

// A JACK server of the test process's own for the tests labelled jack: a
// `jackd -d dummy` at 48000 Hz with 256-frame cycles under a unique name,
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

    void SetUp() override;
    void TearDown() override;

    // The server's name, as JACK_DEFAULT_SERVER holds it.
    static const std::string& serverName();

private:
    pid_t server = -1;
};

inline ::testing::Environment* const jackServerEnvironment =
    ::testing::AddGlobalTestEnvironment (new JackServerEnvironment());
} // namespace testsupport
