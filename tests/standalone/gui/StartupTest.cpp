// The built program as a user starts it: without a display, and on the test's
// virtual display without a sound card or JACK server, ended by Ctrl+C.
#include "core/plugin/FakeProcess.h"
#include "core/services/AppSettings.h"
#include "standalone/AppClass.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
// The program started with some environment variables replaced; its standard
// error goes to a file that the test reads.
class Program
{
public:
    explicit Program (const std::vector<std::pair<std::string, std::string>>& changes)
    {
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            bool replaced = false;
            for (const auto& [name, value] : changes)
                replaced = replaced || entry.rfind (name + "=", 0) == 0;
            if (! replaced)
                environment.push_back (entry);
        }
        for (const auto& [name, value] : changes)
            environment.push_back (name + "=" + value);
        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back (entry.data());
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 2, errors.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string path = VELMORA_STANDALONE_PATH;
        char* argv[] = { path.data(), nullptr };
        if (posix_spawn (&pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~Program()
    {
        if (pid > 0 && ! exited)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }
    juce::String errorText() const { return errors.loadFileAsString(); }

    // The exit status, or -1 when it did not end in time or ended by a signal.
    int waitForExit (int timeoutMilliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMilliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                exited = true;
                return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        return -1;
    }

    bool waitForError (const juce::String& text, int timeoutMilliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMilliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            if (errorText().contains (text))
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
        return false;
    }

    void interrupt() { kill (pid, SIGINT); }

private:
    juce::TemporaryFile errorFile;
    const juce::File errors = errorFile.getFile();
    pid_t pid = -1;
    bool exited = false;
};

// No JACK server for the program to find: a server name that none has.
const std::pair<std::string, std::string> noJackServer { "JACK_DEFAULT_SERVER",
                                                          "velmora-none-" + std::to_string (getpid()) };

// The toolkit loads libX11 at run time and unloads it at shutdown, after which
// Xlib's own locale and input-method records count as leaks of a library that
// LeakSanitizer can no longer name (so no suppression can match it). The
// program runs without the leak check; the window's own allocations are
// checked in this process by the window tests.
std::pair<std::string, std::string> noLeakCheck()
{
    const char* options = std::getenv ("ASAN_OPTIONS");
    return { "ASAN_OPTIONS", std::string (options != nullptr ? options : "") + ":detect_leaks=0" };
}
} // namespace

TEST (StandaloneStartup, WithoutADisplayItSaysSoAndEndsWithStatus1)
{
    // An X socket that does not exist.
    AppSettings::getSettingsFileLocation().deleteFile();
    Program program ({ { "DISPLAY", ":9999" }, noJackServer, noLeakCheck() });
    ASSERT_TRUE (program.started());
    EXPECT_EQ (program.waitForExit (60000), 1);
    EXPECT_TRUE (program.errorText().contains (AppClass::noDisplayMessage)) << program.errorText();
    EXPECT_FALSE (AppSettings::getSettingsFileLocation().existsAsFile());
}

TEST (StandaloneStartup, WithoutASoundCardItRunsUntilCtrlC)
{
    AppSettings::getSettingsFileLocation().deleteFile();
    Program program ({ noJackServer, noLeakCheck() });
    ASSERT_TRUE (program.started());
    // The window is up (and has stored its place) once the device manager has
    // reported that nothing opened.
    ASSERT_TRUE (program.waitForError ("no audio device opened", 60000)) << program.errorText();
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    program.interrupt();
    EXPECT_EQ (program.waitForExit (30000), 0) << program.errorText();
    EXPECT_TRUE (program.errorText().contains ("Options > Audio & MIDI Configuration..."));

    const auto settings = AppSettings::openSettingsFile();
    EXPECT_TRUE (AppSettings::hasWindowPosition (settings.get()));
}

TEST (StandaloneStartup, TheProgramAndAPluginOnOneSettingsFileKeepEachOthersKeys)
{
    AppSettings::getSettingsFileLocation().deleteFile();
    // A plug-in instance open in this process while the program runs in its own.
    auto plugin = std::make_unique<PluginCore> (fakeprocess::factory (std::make_shared<fakeprocess::Log>()));
    AppSettings::setAuthor (plugin->getSettings(), "Plug-in author");

    Program program ({ noJackServer, noLeakCheck() });
    ASSERT_TRUE (program.started());
    ASSERT_TRUE (program.waitForError ("no audio device opened", 60000)) << program.errorText();
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    AppSettings::setPresetCategories (plugin->getSettings(), { "Mine" });
    program.interrupt();
    ASSERT_EQ (program.waitForExit (30000), 0) << program.errorText();

    // The plug-in goes last, writing what it changed over what the program wrote.
    plugin.reset();
    const auto settings = AppSettings::openSettingsFile();
    EXPECT_TRUE (AppSettings::hasWindowPosition (settings.get()));
    EXPECT_EQ (AppSettings::getAuthor (settings.get()), "Plug-in author");
    EXPECT_EQ (AppSettings::getPresetCategories (settings.get()), juce::StringArray ("Mine"));
}
