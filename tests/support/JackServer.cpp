#include "support/JackServer.h"

#include <jack/jack.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

// libjack keeps a few process-wide records (its client table, shared memory
// registry) until the process ends, and so does the dynamic loader for the
// JACK library that the device loads and never releases; they are those
// libraries' own.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libjack.so\nleak:ld-linux-x86-64.so\n";
}

namespace testsupport
{
namespace
{
std::string name;

bool serverAnswers()
{
    jack_status_t status {};
    jack_client_t* const client = jack_client_open ("VelmoraServerProbe", JackNoStartServer, &status);
    if (client == nullptr)
        return false;
    jack_client_close (client);
    return true;
}

void quiet (const char*) {}
} // namespace

const std::string& JackServerEnvironment::serverName()
{
    return name;
}

void JackServerEnvironment::SetUp()
{
    // Unique among the test processes that ctest runs side by side.
    name = "velmora-test-" + std::to_string (getpid()) + "-"
           + std::to_string (std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
    setenv ("JACK_DEFAULT_SERVER", name.c_str(), 1);
    // libjack's messages when the server is not up yet.
    jack_set_error_function (quiet);
    jack_set_info_function (quiet);

    const std::string rate = std::to_string (sampleRate);
    const std::string period = std::to_string (periodFrames);
    // Server options come before -d, driver options after it: the first -r is
    // "no real-time scheduling" (no root needed), the second the sample rate.
    const char* const argv[] = { "jackd", "-r", "-n", name.c_str(), "-d", "dummy",
                                 "-r", rate.c_str(), "-p", period.c_str(), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp (&server, "jackd", &actions, nullptr, const_cast<char* const*> (argv), environ);
    posix_spawn_file_actions_destroy (&actions);
    ASSERT_EQ (spawned, 0) << "jackd could not be started";

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (! serverAnswers())
    {
        int status = 0;
        ASSERT_EQ (waitpid (server, &status, WNOHANG), 0) << "jackd ended at start";
        ASSERT_LT (std::chrono::steady_clock::now(), end) << "jackd accepts no clients";
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

void JackServerEnvironment::TearDown()
{
    if (server <= 0)
        return;
    kill (server, SIGTERM);
    for (int i = 0; i < 250; ++i)
    {
        if (waitpid (server, nullptr, WNOHANG) == server)
        {
            server = -1;
            return;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    kill (server, SIGKILL);
    waitpid (server, nullptr, 0);
    server = -1;
}
} // namespace testsupport
