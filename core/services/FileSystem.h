#pragma once

#include "core/services/Uncopyable.h"

#include <juce_core/juce_core.h>

#include <memory>

// The per-user data folder and the preset locators that name its files.
//
// A preset locator is a six-character tag followed by a payload. For the tags
// that map to files ("[User]", "[UsBk]", "[UsFb]", "[UsFp]" under "Presets",
// "[Part]" under "Partsets") the payload is a path below the data sub-folder
// beginning with "/"; a bank entry adds "/" and the entry number.
//
// Paths are texts that use "/" as separator; one that begins with "~/" lies in
// the user's home folder.
namespace filesystem
{
class FileSystem
{
public:
    virtual ~FileSystem() = default;

    // The path of the data sub-folder ("Presets" or "Partsets"), created when
    // missing; the empty text when it could not be created. Computed afresh
    // at every call.
    virtual juce::String dataFolder (const juce::String& subFolder) const = 0;

    // True when something exists at the path and it is a folder.
    virtual bool isFolder (const juce::String& path) const = 0;

    // The path of the file a user locator names ("[User]" alone: the
    // "Presets" folder itself); the empty text for other tags, for a payload
    // that could leave the data folder, or when the data folder is not
    // available.
    virtual juce::String resolveLocatorPath (const juce::String& locator) const = 0;

    // For a locator ending in ".xml": the resolved path without that ending;
    // otherwise the empty text.
    virtual juce::String folderOfXmlLocator (const juce::String& locator) const = 0;
};

// The data folder below the "LibraryRoot" setting, or below the user's own
// folders when that is empty. Threads: the message thread and the thread that
// constructs the core.
class FileSystemImpl : public FileSystem, private Uncopyable
{
public:
    explicit FileSystemImpl (const juce::String& libraryRoot);

    juce::String dataFolder (const juce::String& subFolder) const override;
    bool isFolder (const juce::String& path) const override;
    juce::String resolveLocatorPath (const juce::String& locator) const override;
    juce::String folderOfXmlLocator (const juce::String& locator) const override;

private:
    const juce::String libraryRoot;
};

std::unique_ptr<FileSystem> createFileSystem (const juce::String& libraryRoot);

// The user preset library as the source finds it now (its "Presets" folder,
// which the source may create), kept as a plain path: the copy resolves user
// preset locators as FileSystemImpl does, creates nothing and reads no
// settings, so that other threads may use it. Partset locators resolve to
// nothing. Call on a thread the source allows; use the copy on any thread.
std::unique_ptr<FileSystem> copyPresetLibrary (const FileSystem& source);

// The functions below are pure and may run on any thread.

inline constexpr int tagLength = 6;

bool isFactoryPresetLocator (const juce::String& locator);
bool isUserPresetLocator (const juce::String& locator);
bool isUserBankLocator (const juce::String& locator);
bool isUserFxbLocator (const juce::String& locator);
bool isUserFxpLocator (const juce::String& locator);
bool isBankChunkLocator (const juce::String& locator);
bool isCategoryLocator (const juce::String& locator);
bool isFactoryPartsetLocator (const juce::String& locator);
bool isUserPartsetLocator (const juce::String& locator);

// The locator of the folder that holds the item: [User]/Bass/Deep.xml gives
// [User]/Bass, [UsBk]/Banks/Set.xml/3 gives [UsBk]/Banks, [Fact]/5 gives
// [Fact]; the empty text for other tags.
juce::String getLocatorRoot (const juce::String& locator);

// The text with its first characters replaced by the tag; the empty text when
// the text is shorter than the tag.
juce::String replacePrefix (const juce::String& text, const juce::String& tag);

// a + "/" + b
juce::String joinPath (const juce::String& a, const juce::String& b);

// Appends the "/"-separated parts of the path to the list: a//b gives a, "", b;
// a/ gives a; the empty path appends nothing.
void splitPath (const juce::String& path, juce::StringArray& parts);

// True when the name is not empty, not "." or "..", and holds neither "/" nor a backslash.
bool isValidFileName (const juce::String& name);

// The file that a path text names: "~" stands for the home folder and a
// relative path lies in the home folder.
juce::File fileFromPath (const juce::String& path);

// The path with links resolved, so that a place reached through a link is
// recognised as itself; the path as it stands when it cannot be resolved.
juce::String realPathOf (const juce::File& file);
} // namespace filesystem
