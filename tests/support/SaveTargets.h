#pragma once

// The places a save of a user file may meet, for the tests of every writer
// that replaces user files: a plain file, a symbolic link to a file elsewhere,
// a name as long as the file system allows, a folder that cannot be written
// and a full disk. Each is set up in a fresh folder of its own, holding the
// old content "old" where the target exists.

#include <juce_core/juce_core.h>

#include <csignal>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{
enum class SaveTargetKind
{
    plainFile,
    symbolicLink,
    longName,
    readOnlyFolder,
    fullDisk
};

class SaveTarget
{
public:
    static constexpr const char* oldContent = "old";

    SaveTarget (SaveTargetKind kindToUse, const juce::String& extension) : kind (kindToUse)
    {
        // In the shared temporary folder, so that an unprivileged user reaches it.
        root = juce::File::createTempFile ("velmora-save");
        folder = root.getChildFile ("folder");
        folder.createDirectory();
        ::chmod (root.getFullPathName().toRawUTF8(), 0755);
        name = (kind == SaveTargetKind::longName ? juce::String::repeatedString ("n", 250 - extension.length()) : juce::String ("Lift"))
               + extension;
        contentFile = folder.getChildFile (name);
        if (kind == SaveTargetKind::symbolicLink)
        {
            contentFile = root.getChildFile ("elsewhere").getChildFile (name);
            contentFile.getParentDirectory().createDirectory();
            contentFile.createSymbolicLink (folder.getChildFile (name), true);
        }
        // Written in place: the toolkit's own replacement takes a longer temporary name.
        contentFile.appendText (oldContent);
        if (kind == SaveTargetKind::readOnlyFolder)
            ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
    }

    ~SaveTarget()
    {
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
        root.deleteRecursively();
    }

    // Whether a save there succeeds.
    bool saves() const { return kind != SaveTargetKind::readOnlyFolder && kind != SaveTargetKind::fullDisk; }

    // The path the save is asked to write, and the file that takes the content.
    juce::File target() const { return folder.getChildFile (name); }
    const juce::File& content() const { return contentFile; }
    const juce::File& getFolder() const { return folder; }
    const juce::String& getName() const { return name; }

    // The link is still a link to the same file.
    bool keptItsShape() const
    {
        return kind != SaveTargetKind::symbolicLink || target().getLinkedTarget() == contentFile;
    }

    // Files in the folder other than the target (a left-over temporary file).
    int strayFiles() const
    {
        return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) - 1;
    }

    // Holds the condition of the case while the save runs: no write access
    // to the folder (also for root: this thread acts as an unprivileged user),
    // or a file size limit that a write of more than a few bytes exceeds.
    class During
    {
    public:
        explicit During (SaveTargetKind kindToUse) : kind (kindToUse)
        {
            if (kind == SaveTargetKind::readOnlyFolder && ::geteuid() == 0)
                previousUser = ::setfsuid (65534);
            if (kind == SaveTargetKind::fullDisk)
            {
                previousSignal = std::signal (SIGXFSZ, SIG_IGN);
                ::getrlimit (RLIMIT_FSIZE, &previousLimit);
                rlimit limit = previousLimit;
                limit.rlim_cur = 2;
                ::setrlimit (RLIMIT_FSIZE, &limit);
            }
        }

        During (const During&) = delete;
        During& operator= (const During&) = delete;

        ~During()
        {
            if (previousUser >= 0)
                ::setfsuid ((uid_t) previousUser);
            if (kind == SaveTargetKind::fullDisk)
            {
                ::setrlimit (RLIMIT_FSIZE, &previousLimit);
                std::signal (SIGXFSZ, previousSignal);
            }
        }

    private:
        SaveTargetKind kind;
        int previousUser = -1;
        rlimit previousLimit {};
        void (*previousSignal) (int) = nullptr;
    };

    During during() const { return During (kind); }

private:
    SaveTargetKind kind;
    juce::File root, folder, contentFile;
    juce::String name;
};

inline const char* describe (SaveTargetKind kind)
{
    switch (kind)
    {
        case SaveTargetKind::plainFile: return "a plain file";
        case SaveTargetKind::symbolicLink: return "a symbolic link";
        case SaveTargetKind::longName: return "a name of 250 bytes";
        case SaveTargetKind::readOnlyFolder: return "a folder that cannot be written";
        case SaveTargetKind::fullDisk: return "a full disk";
    }
    return "";
}

inline constexpr SaveTargetKind allSaveTargetKinds[] = { SaveTargetKind::plainFile, SaveTargetKind::symbolicLink,
                                                         SaveTargetKind::longName, SaveTargetKind::readOnlyFolder,
                                                         SaveTargetKind::fullDisk };
} // namespace testsupport
