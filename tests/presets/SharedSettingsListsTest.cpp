// The lists kept in the one settings file that every instance and process
// shares (deleted factory partsets, deleted factory presets, preset
// categories): two instances in one process and two processes each change a
// list while the other does nothing or changes the same list, and close in
// either order; the next session holds every side's change.
#include "core/plugin/PluginCore.h"
#include "core/services/AppSettings.h"
#include "presets/PartsetManager.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace
{
enum class Edit
{
    deletePartset,
    deletePreset,
    addCategory,
    removeCategory
};

const char* nameOf (Edit edit)
{
    switch (edit)
    {
        case Edit::deletePartset: return "delete a factory partset";
        case Edit::deletePreset: return "delete a factory preset";
        case Edit::addCategory: return "add a category";
        case Edit::removeCategory: return "remove a category";
    }
    return "";
}

// What side 0 or 1 changes: the same list, another item.
juce::String itemOf (Edit edit, int side)
{
    switch (edit)
    {
        case Edit::deletePartset: return side == 0 ? "[FPrt]/1" : "[FPrt]/2";
        case Edit::deletePreset: return side == 0 ? "[Fact]/3" : "[Fact]/7";
        case Edit::addCategory: return side == 0 ? "Ambient" : "Drones";
        case Edit::removeCategory: return side == 0 ? "Pan" : "Gate";
    }
    return {};
}

// The change as the browsers make it.
void apply (Edit edit, int side, juce::PropertySet* settings, PartsetManager& partsets)
{
    const auto item = itemOf (edit, side);
    switch (edit)
    {
        case Edit::deletePartset: partsets.changeDeletedFactoryPartsets ("Filter", { item }, {}); break;
        case Edit::deletePreset: AppSettings::addDeletedFactoryPresets (settings, { item }); break;
        case Edit::addCategory: AppSettings::addPresetCategory (settings, item); break;
        case Edit::removeCategory: AppSettings::removePresetCategory (settings, item); break;
    }
}

// Whether the side's change is in the settings.
bool holds (Edit edit, int side, const juce::PropertySet* settings)
{
    const auto item = itemOf (edit, side);
    switch (edit)
    {
        case Edit::deletePartset: return AppSettings::getDeletedFactoryPartsets (settings, "Filter").contains (item);
        case Edit::deletePreset: return AppSettings::getDeletedFactoryPresets (settings).contains (item);
        case Edit::addCategory: return AppSettings::getPresetCategories (settings).contains (item);
        case Edit::removeCategory: return ! AppSettings::getPresetCategories (settings).contains (item);
    }
    return false;
}

struct Case
{
    Edit edit;
    bool otherEdits; // side 1 changes the same list too; else it does nothing
    int closesFirst;
};

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const auto edit : { Edit::deletePartset, Edit::deletePreset, Edit::addCategory, Edit::removeCategory })
        for (const bool otherEdits : { false, true })
            for (const int closesFirst : { 0, 1 })
                cases.push_back ({ edit, otherEdits, closesFirst });
    return cases;
}

std::string describe (const Case& c)
{
    return std::string (nameOf (c.edit)) + (c.otherEdits ? ", the other side too" : ", the other side nothing")
           + ", side " + std::to_string (c.closesFirst) + " closes first";
}

// The next session: every side's change is there, and the defaults that
// nobody removed.
void expectNextSessionHolds (const Case& c)
{
    const auto stored = AppSettings::openSettingsFileAt (AppSettings::getSettingsFileLocation(), {});
    EXPECT_TRUE (holds (c.edit, 0, stored.get()));
    EXPECT_EQ (holds (c.edit, 1, stored.get()), c.otherEdits);
    if (c.edit == Edit::removeCategory || c.edit == Edit::addCategory)
        EXPECT_TRUE (AppSettings::getPresetCategories (stored.get()).contains ("Delay"));
}
} // namespace

//==============================================================================
// Two instances in one process: two cores on the one settings object.

TEST (SharedSettingsLists, TwoInstancesInOneProcessKeepEachOthersChanges)
{
    for (const auto& c : allCases())
    {
        SCOPED_TRACE (describe (c));
        AppSettings::getSettingsFileLocation().deleteFile();
        std::unique_ptr<PluginCore> cores[2] = { std::make_unique<PluginCore>(), std::make_unique<PluginCore>() };

        apply (c.edit, 0, cores[0]->getSettings(), *cores[0]->getPartsetManager());
        // The other instance sees the change at its next read.
        EXPECT_TRUE (holds (c.edit, 0, cores[1]->getSettings()));
        if (c.edit == Edit::deletePartset)
            EXPECT_TRUE (cores[1]->getPartsetManager()->getDeletedFactoryPartsets ("Filter").contains (itemOf (c.edit, 0)));
        if (c.otherEdits)
            apply (c.edit, 1, cores[1]->getSettings(), *cores[1]->getPartsetManager());

        cores[c.closesFirst].reset();
        cores[1 - c.closesFirst].reset();
        testsupport::runMessageLoop (10);
        expectNextSessionHolds (c);
    }
}

//==============================================================================
// Two processes: this one and a child started from this test program, which
// take turns through two pipes. Each has its own settings object and partset
// manager on the one file, as two hosts would.

namespace
{
const char* const childVariable = "VELMORA_SHARED_LISTS_CHILD";
// The settings file of both: the child has a home of its own.
const char* const fileVariable = "VELMORA_SHARED_LISTS_FILE";

// One process's share: its settings object and partset manager.
struct ProcessSide
{
    void open (const juce::File& file)
    {
        settings = AppSettings::openSettingsFileAt (file, {});
        partsets = std::make_unique<PartsetManager> (settings.get(), nullptr);
        partsets->addDescriptor (1, PartsetDescriptor ("Filter", "Filter 1", {}, 110, 70));
    }

    void close()
    {
        partsets.reset();
        settings.reset();
    }

    std::unique_ptr<SettingsFile> settings;
    std::unique_ptr<PartsetManager> partsets;
};

// Waits for one byte; 0 when none came in time.
char readByte (int fd, int milliseconds = 20000)
{
    pollfd waiting { fd, POLLIN, 0 };
    char byte = 0;
    if (::poll (&waiting, 1, milliseconds) != 1 || ::read (fd, &byte, 1) != 1)
        return 0;
    return byte;
}

bool writeByte (int fd, char byte)
{
    return ::write (fd, &byte, 1) == 1;
}

// The other process, as seen from this one.
class ChildProcess
{
public:
    ChildProcess (int edit, const juce::File& file)
    {
        int toChild[2], fromChild[2];
        if (::pipe (toChild) != 0 || ::pipe (fromChild) != 0)
            return;
        const auto environment = std::to_string (edit) + "," + std::to_string (toChild[0]) + ","
                                 + std::to_string (fromChild[1]);
        pid = ::fork();
        if (pid == 0)
        {
            // A fresh image of this test program, which runs only the child's part.
            ::close (toChild[1]);
            ::close (fromChild[0]);
            ::setenv (childVariable, environment.c_str(), 1);
            ::setenv (fileVariable, file.getFullPathName().toRawUTF8(), 1);
            const std::string filter = "--gtest_filter=SharedSettingsLists.OtherProcess";
            char* const arguments[] = { const_cast<char*> ("/proc/self/exe"), const_cast<char*> (filter.c_str()),
                                        const_cast<char*> ("--gtest_brief=1"), nullptr };
            ::execv ("/proc/self/exe", arguments);
            ::_exit (127);
        }
        ::close (toChild[0]);
        ::close (fromChild[1]);
        out = toChild[1];
        in = fromChild[0];
    }

    ~ChildProcess()
    {
        if (out >= 0)
            ::close (out);
        if (in >= 0)
            ::close (in);
        if (pid > 0 && ! finished)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    // Sends a command and waits until the child has carried it out.
    bool ask (char command) { return pid > 0 && writeByte (out, command) && readByte (in) == 'k'; }

    // The child's exit status once it ended.
    int finish()
    {
        ::close (out);
        out = -1;
        int status = 0;
        ::waitpid (pid, &status, 0);
        finished = true;
        return WIFEXITED (status) ? WEXITSTATUS (status) : 128;
    }

private:
    pid_t pid = -1;
    int out = -1, in = -1;
    bool finished = false;
};
} // namespace

// The child's part of the test below; on its own it does nothing. Commands:
// o(pen), e(dit), c(lose); each answered with k once done.
TEST (SharedSettingsLists, OtherProcess)
{
    const auto environment = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable (childVariable, {}),
                                                            ",", {});
    if (environment.size() != 3)
        GTEST_SKIP() << "run by the two-process test";
    const auto edit = (Edit) environment[0].getIntValue();
    const int in = environment[1].getIntValue();
    const int out = environment[2].getIntValue();

    ProcessSide side;
    for (char command; (command = readByte (in)) != 0;)
    {
        if (command == 'o')
            side.open (juce::File (juce::SystemStats::getEnvironmentVariable (fileVariable, {})));
        else if (command == 'e')
            apply (edit, 1, side.settings.get(), *side.partsets);
        else if (command == 'c')
            side.close();
        ASSERT_TRUE (writeByte (out, 'k'));
    }
}

TEST (SharedSettingsLists, TwoProcessesKeepEachOthersChanges)
{
    for (const auto& c : allCases())
    {
        SCOPED_TRACE (describe (c));
        const auto location = AppSettings::getSettingsFileLocation();
        location.deleteFile();
        ChildProcess child ((int) c.edit, location);

        // Both read the file before either changes it.
        ASSERT_TRUE (child.ask ('o'));
        ProcessSide own;
        own.open (location);

        apply (c.edit, 0, own.settings.get(), *own.partsets);
        if (c.otherEdits)
            ASSERT_TRUE (child.ask ('e'));

        if (c.closesFirst == 0)
        {
            own.close();
            ASSERT_TRUE (child.ask ('c'));
        }
        else
        {
            ASSERT_TRUE (child.ask ('c'));
            own.close();
        }
        EXPECT_EQ (child.finish(), 0);
        expectNextSessionHolds (c);
    }
}
