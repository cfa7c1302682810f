#include "core/services/FileReplacement.h"

#include "core/services/AppSettings.h"
#include "support/SaveTargets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

using testsupport::SaveTarget;

namespace
{
// The temporary files of saves in the folder.
int temporaryFiles (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFiles, ".velmora-*.tmp");
}

// The file and group of "nobody", for a thread that acts as that user.
constexpr uid_t ordinaryUser = 65534;

// While it lives, this thread's file accesses are an ordinary user's, also
// when the test runs as root (whose accesses no permission stops).
class AsOrdinaryUser
{
public:
    AsOrdinaryUser()
    {
        if (::geteuid() == 0)
            previousUser = ::setfsuid (ordinaryUser);
    }
    ~AsOrdinaryUser()
    {
        if (previousUser >= 0)
            ::setfsuid ((uid_t) previousUser);
    }
    AsOrdinaryUser (const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator= (const AsOrdinaryUser&) = delete;

private:
    int previousUser = -1;
};

// Makes the user's own the folder and its files (as root; otherwise they are already).
void giveToOrdinaryUser (const juce::File& folder)
{
    if (::geteuid() != 0)
        return;
    ::chown (folder.getFullPathName().toRawUTF8(), ordinaryUser, ordinaryUser);
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        ::chown (entry.getFile().getFullPathName().toRawUTF8(), ordinaryUser, ordinaryUser);
}

// The saves' temporary files written unnamed, or named (as on a file system
// without unnamed files): each way must replace alike and leave nothing behind.
class FileReplacementWays : public testing::TestWithParam<bool>
{
protected:
    bool namedOnly() const { return GetParam(); }
    void SetUp() override { filesystem::setNamedTemporaryFilesOnly (namedOnly()); }
    void TearDown() override { filesystem::setNamedTemporaryFilesOnly (false); }
};
} // namespace

INSTANTIATE_TEST_SUITE_P (, FileReplacementWays, testing::Bool(),
                          [] (const testing::TestParamInfo<bool>& info) { return info.param ? "named" : "unnamed"; });

TEST_P (FileReplacementWays, ReplacesWhatCanBeReplacedAndKeepsTheOldContentOtherwise)
{
    for (const auto kind : testsupport::allSaveTargetKinds)
    {
        SCOPED_TRACE (testsupport::describe (kind));
        const SaveTarget place (kind, ".xml");
        bool saved = false;
        {
            const auto condition = place.during();
            saved = filesystem::replaceFileText (place.target(), "<Program Name=\"Lift\"/>");
        }
        EXPECT_EQ (saved, place.saves());
        EXPECT_EQ (place.content().loadFileAsString(), juce::String (place.saves() ? "<Program Name=\"Lift\"/>" : SaveTarget::oldContent));
        EXPECT_TRUE (place.keptItsShape());
        EXPECT_EQ (place.strayFiles(), 0);
    }
}

// The replaced file keeps its permissions, but the owner who saved it can
// always read and write it: a preset saved over one without read permission
// is listed and loads.
TEST_P (FileReplacementWays, KeepsPermissionsButNeverTheOwnersOwnReadAndWrite)
{
    const struct
    {
        mode_t before, after;
    } cases[] = { { 0640, 0640 }, { 0755, 0755 }, { 0000, 0600 }, { 0444, 0644 }, { 0200, 0600 }, { 0070, 0670 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << std::oct << c.before);
        const SaveTarget place (testsupport::SaveTargetKind::plainFile, ".xml");
        giveToOrdinaryUser (place.getFolder());
        ASSERT_EQ (::chmod (place.target().getFullPathName().toRawUTF8(), c.before), 0);

        const AsOrdinaryUser user;
        ASSERT_TRUE (filesystem::replaceFileText (place.target(), "new"));
        struct stat info;
        ASSERT_EQ (::stat (place.target().getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 07777, c.after);
        EXPECT_EQ (place.target().loadFileAsString(), "new");
        EXPECT_EQ (place.strayFiles(), 0);
    }
}

// A link whose text climbs with "../", in a folder reached through a link of
// its own: the file it names from where it really lies takes the content, as
// when the system follows it; not the one its text names from the path used.
TEST (FileReplacement, ALinkClimbsFromTheFolderItReallyLiesIn)
{
    const auto root = juce::File::createTempFile ("velmora-save");
    const auto linked = root.getChildFile ("disk/Common/Pad.xml");
    const auto decoy = root.getChildFile ("home/Common/Pad.xml");
    ASSERT_TRUE (linked.create().wasOk() && linked.replaceWithText ("old"));
    ASSERT_TRUE (decoy.create().wasOk() && decoy.replaceWithText ("decoy"));
    ASSERT_TRUE (root.getChildFile ("disk/Presets").createDirectory().wasOk());
    ASSERT_TRUE (juce::File::createSymbolicLink (root.getChildFile ("disk/Presets/Pad.xml"), "../Common/Pad.xml", false));
    ASSERT_TRUE (root.getChildFile ("disk/Presets").createSymbolicLink (root.getChildFile ("home/Presets"), false));
    const auto target = root.getChildFile ("home/Presets/Pad.xml");
    ASSERT_EQ (target.loadFileAsString(), "old");

    EXPECT_TRUE (filesystem::replaceFileText (target, "new"));
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (linked.loadFileAsString(), "new");
    EXPECT_EQ (decoy.loadFileAsString(), "decoy");
    EXPECT_TRUE (root.getChildFile ("disk/Presets/Pad.xml").isSymbolicLink());
    root.deleteRecursively();
}

namespace
{
const char* const saverTargetVariable = "VELMORA_TEST_SAVER_TARGET";
const char* const saverKindVariable = "VELMORA_TEST_SAVER_KIND";
const char* const saverSignalVariable = "VELMORA_TEST_SAVER_SIGNAL";
const char* const saverNamedVariable = "VELMORA_TEST_SAVER_NAMED";

enum class Saver
{
    library,
    settings
};

int signalInSave = 0;

// A save of this test program run as another process, which stops or dies
// by the given signal once its temporary file is whole, before it takes the
// target's place. Its temporary file is named from the start if asked.
class SavingProcess
{
public:
    SavingProcess (Saver saver, const juce::File& target, int signal, bool namedOnly)
    {
        pid = ::fork();
        if (pid == 0)
        {
            ::setenv (saverTargetVariable, target.getFullPathName().toRawUTF8(), 1);
            ::setenv (saverKindVariable, std::to_string ((int) saver).c_str(), 1);
            ::setenv (saverSignalVariable, std::to_string (signal).c_str(), 1);
            ::setenv (saverNamedVariable, namedOnly ? "1" : "0", 1);
            const int quiet = ::open ("/dev/null", O_WRONLY);
            ::dup2 (quiet, 1);
            char* const arguments[] = { const_cast<char*> ("/proc/self/exe"),
                                        const_cast<char*> ("--gtest_filter=FileReplacement.SaveOfAnotherProcess"), nullptr };
            ::execv ("/proc/self/exe", arguments);
            ::_exit (127);
        }
    }

    ~SavingProcess()
    {
        if (pid > 0 && ! ended)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    SavingProcess (const SavingProcess&) = delete;
    SavingProcess& operator= (const SavingProcess&) = delete;

    // Waits until the process stopped or ended; its wait status.
    int waitUntilStoppedOrEnded()
    {
        int status = 0;
        if (pid <= 0 || ::waitpid (pid, &status, WUNTRACED) != pid)
            return -1;
        ended = ! WIFSTOPPED (status);
        return status;
    }

    void resume() { ::kill (pid, SIGCONT); }

private:
    pid_t pid = -1;
    bool ended = false;
};

bool save (Saver saver, const juce::File& target, const juce::String& author)
{
    if (saver == Saver::library)
        return filesystem::replaceFileText (target, author);
    auto settings = AppSettings::openSettingsFileAt (target, {});
    AppSettings::setAuthor (settings.get(), author);
    return settings->save();
}

juce::String savedBy (Saver saver, const juce::File& target)
{
    if (saver == Saver::library)
        return target.loadFileAsString();
    return AppSettings::getAuthor (AppSettings::openSettingsFileAt (target, {}).get());
}
} // namespace

TEST (FileReplacement, SaveOfAnotherProcess)
{
    const auto target = juce::SystemStats::getEnvironmentVariable (saverTargetVariable, {});
    if (target.isEmpty())
        GTEST_SKIP() << "run by the test of saves stopped or killed midway";
    const auto saver = (Saver) juce::SystemStats::getEnvironmentVariable (saverKindVariable, "0").getIntValue();
    signalInSave = juce::SystemStats::getEnvironmentVariable (saverSignalVariable, "0").getIntValue();
    filesystem::setNamedTemporaryFilesOnly (juce::SystemStats::getEnvironmentVariable (saverNamedVariable, "0") == "1");
    if (saver == Saver::settings)
        save (saver, juce::File (target), "opened"); // the settings file exists before the save that stops
    filesystem::setBeforeReplacingHook ([] { ::raise (signalInSave); });
    ::_exit (save (saver, juce::File (target), "other process") ? 0 : 1);
}

// A save killed midway leaves its temporary file until the next save into the
// folder, which removes it; the temporary file of a save that is still going
// on (its process stopped) stays, and that save then ends well.
TEST_P (FileReplacementWays, TheNextSaveRemovesTheTemporaryFilesOfDeadSavesOnly)
{
    const struct
    {
        const char* what;
        Saver saver;
        int signal;
    } cases[] = {
        { "a preset save killed", Saver::library, SIGKILL },
        { "a settings save killed", Saver::settings, SIGKILL },
        { "a preset save stopped", Saver::library, SIGSTOP },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const SaveTarget place (testsupport::SaveTargetKind::plainFile, ".xml");
        const auto target = place.getFolder().getChildFile (c.saver == Saver::library ? "Pad.xml" : "Velmora.xml");
        const auto ownTarget = c.saver == Saver::library ? place.target() : target;

        SavingProcess other (c.saver, target, c.signal, namedOnly());
        const int status = other.waitUntilStoppedOrEnded();
        ASSERT_TRUE (c.signal == SIGSTOP ? WIFSTOPPED (status) : WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL);
        ASSERT_EQ (temporaryFiles (place.getFolder()), 1);

        EXPECT_TRUE (save (c.saver, ownTarget, "this process"));
        EXPECT_EQ (savedBy (c.saver, ownTarget), "this process");
        if (c.signal == SIGSTOP)
        {
            EXPECT_EQ (temporaryFiles (place.getFolder()), 1);
            other.resume();
            const int ended = other.waitUntilStoppedOrEnded();
            EXPECT_TRUE (WIFEXITED (ended) && WEXITSTATUS (ended) == 0);
            EXPECT_EQ (savedBy (c.saver, target), "other process");
        }
        EXPECT_EQ (temporaryFiles (place.getFolder()), 0);
    }
}

// Earlier versions of Velmora wrote their temporary files without a lock (as
// during an upgrade, when both versions save into one folder): a save that
// sweeps the folder while such a file is being written leaves it, and the
// earlier save ends well. Only once older than any save takes is it removed.
TEST_P (FileReplacementWays, AnEarlierVersionsUnlockedSaveIsLeftUntilItIsSurelyDead)
{
    const SaveTarget place (testsupport::SaveTargetKind::plainFile, ".xml");
    const auto folder = place.getFolder();
    const auto earlierTarget = folder.getChildFile ("Lead.xml");
    const auto earlierTemporary = folder.getChildFile (".velmora-3f2a9c01d4e5b6a7.tmp");
    const int earlier = ::open (earlierTemporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE (earlier, 0);
    ASSERT_EQ (::write (earlier, "<Program ", 9), 9);

    EXPECT_TRUE (filesystem::replaceFileText (place.target(), "new"));

    ASSERT_EQ (::write (earlier, "Name=\"Lead\"/>", 14), 14);
    ::close (earlier);
    ASSERT_EQ (std::rename (earlierTemporary.getFullPathName().toRawUTF8(), earlierTarget.getFullPathName().toRawUTF8()), 0)
        << "the earlier version's save lost its temporary file";
    EXPECT_EQ (earlierTarget.loadFileAsString(), "<Program Name=\"Lead\"/>");

    // The same file left two hours ago by a save that died.
    ASSERT_TRUE (earlierTemporary.replaceWithText ("<Program "));
    const struct timespec twoHoursAgo[2] = { { ::time (nullptr) - 2 * 60 * 60, 0 }, { ::time (nullptr) - 2 * 60 * 60, 0 } };
    ASSERT_EQ (::utimensat (AT_FDCWD, earlierTemporary.getFullPathName().toRawUTF8(), twoHoursAgo, 0), 0);
    EXPECT_TRUE (filesystem::replaceFileText (place.target(), "newer"));
    EXPECT_FALSE (earlierTemporary.exists());
    EXPECT_EQ (temporaryFiles (folder), 0);
}

namespace
{
juce::File folderToRename, renamedFolder;
}

// The folder is renamed (moved to the trash) while a save into it runs: the
// save is refused and leaves nothing behind in the folder under its new name.
TEST_P (FileReplacementWays, AFolderRenamedDuringTheSaveKeepsNoTemporaryFile)
{
    const SaveTarget place (testsupport::SaveTargetKind::plainFile, ".xml");
    folderToRename = place.getFolder();
    renamedFolder = place.getFolder().getSiblingFile ("trash");
    filesystem::setBeforeReplacingHook ([] { ASSERT_TRUE (folderToRename.moveFileTo (renamedFolder)); });
    const bool saved = filesystem::replaceFileText (place.target(), "new");
    filesystem::setBeforeReplacingHook (nullptr);

    EXPECT_FALSE (saved);
    EXPECT_EQ (renamedFolder.getChildFile (place.getName()).loadFileAsString(), SaveTarget::oldContent);
    EXPECT_EQ (temporaryFiles (renamedFolder), 0);
    EXPECT_EQ (renamedFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_TRUE (renamedFolder.moveFileTo (folderToRename)); // for the place's own clean-up
}

// Saves into one folder at once (as other processes' saves may run): each
// clears the leftovers it finds while the others' temporary files are being
// written, and no save loses its own temporary file to another's clean-up.
TEST_P (FileReplacementWays, SavesSideBySideEndWellAndLeaveNothing)
{
    constexpr int saves = 200;
    const SaveTarget place (testsupport::SaveTargetKind::plainFile, ".xml");
    std::atomic<int> failed { 0 };
    std::vector<std::thread> savers;
    for (int t = 0; t < 4; ++t)
        savers.emplace_back ([&place, &failed, t] {
            const auto target = place.getFolder().getChildFile ("Pad" + juce::String (t) + ".xml");
            for (int i = 1; i <= saves; ++i)
                if (! filesystem::replaceFileText (target, juce::String (i)))
                    ++failed;
        });
    for (auto& saver : savers)
        saver.join();
    EXPECT_EQ (failed.load(), 0);
    EXPECT_EQ (temporaryFiles (place.getFolder()), 0);
    for (int t = 0; t < 4; ++t)
    {
        const auto target = place.getFolder().getChildFile ("Pad" + juce::String (t) + ".xml");
        EXPECT_EQ (target.loadFileAsString(), juce::String (saves));
    }
}
