/*
 * Tests how FileSystemImpl picks and creates the data folders, and the free helpers that classify,
 * split and resolve locators. Each DataFolder test starts from a temporary home with none of the
 * places a data folder may be made. The cases then trace every step: the folder is chosen from the
 * library root, XDG_DATA_HOME or an older place, created when missing, and used as the only base
 * for "[User]", "[UsBk]", "[UsFp]", "[UsFb]" and "[Part]" locators. Text that could climb out of
 * that base resolves to empty text.
 */
#include "core/services/FileSystem.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

using namespace filesystem;
using testsupport::ScopedEnvironment;

namespace
{
// During these tests the home is a temporary folder, as the check in SetUp demands.
juce::File home()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

// Starts every test with no data folders in the temporary home.
class DataFolder : public ::testing::Test
{
protected:
    // A fatal assertion here stops the test body from running, so nothing below touches a real
    // home.
    void SetUp() override
    {
        ASSERT_TRUE (home().getFullPathName().contains ("velmora-test")) << "tests must not touch the real home";
        // Removes every place a data folder can land: ".Brenik" is the older place, ".local" the
        // XDG default, "data" the relative XDG case and "lib" the library root.
        home().getChildFile (".Brenik").deleteRecursively();
        home().getChildFile (".local").deleteRecursively();
        home().getChildFile ("data").deleteRecursively();
        home().getChildFile ("lib").deleteRecursively();
    }
};
} // namespace

// A library root wins over XDG_DATA_HOME. Relative roots and relative XDG values are taken from
// home and come back in "~/" form, while absolute ones keep their full path. An empty
// XDG_DATA_HOME counts as unset.
TEST_F (DataFolder, FollowsLibraryRootAndXdgDataHome)
{
    const auto absolute = home().getChildFile ("abs").getFullPathName();
    const auto library = home().getChildFile ("lib").getFullPathName();
    struct Case
    {
        const char* name;
        juce::String libraryRoot;
        std::optional<std::string> xdgDataHome;
        juce::String expected;
    };
    const Case cases[] = {
        { "library root", library, std::nullopt, library + "/Velmora/Presets" },
        { "relative library root", "lib", std::nullopt, "~/lib/Velmora/Presets" },
        { "XDG unset", {}, std::nullopt, "~/.local/share/Brenik/Velmora/Presets" },
        { "XDG empty", {}, std::string (""), "~/.local/share/Brenik/Velmora/Presets" },
        { "XDG relative", {}, std::string ("data"), "~/data/Brenik/Velmora/Presets" },
        { "XDG absolute", {}, absolute.toStdString(), absolute + "/Brenik/Velmora/Presets" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Restores the variable when the case ends, so each case sees only its own value.
        ScopedEnvironment env ("XDG_DATA_HOME", c.xdgDataHome);
        FileSystemImpl fs (c.libraryRoot);
        const auto path = fs.dataFolder ("Presets");
        EXPECT_EQ (path, c.expected);
        // dataFolder makes the folder, so the returned text names a real directory, not only a
        // computed path.
        EXPECT_TRUE (fileFromPath (path).isDirectory()) << "created when missing";
        EXPECT_TRUE (fs.isFolder (path));
    }
}

// The older "~/.Brenik" place is used only for a sub-folder that already exists there. Here
// "Presets" exists and "Partsets" does not, so "Partsets" falls to the XDG default.
TEST_F (DataFolder, OlderPlaceIsChosenPerSubFolder)
{
    ScopedEnvironment env ("XDG_DATA_HOME", std::nullopt);
    ASSERT_TRUE (home().getChildFile (".Brenik/Velmora/Presets").createDirectory());
    FileSystemImpl fs ({});
    EXPECT_EQ (fs.dataFolder ("Presets"), "~/.Brenik/Velmora/Presets");
    EXPECT_EQ (fs.dataFolder ("Partsets"), "~/.local/share/Brenik/Velmora/Partsets");
}

TEST_F (DataFolder, ComputedAfreshAtEveryCall)
{
    ScopedEnvironment env ("XDG_DATA_HOME", std::nullopt);
    FileSystemImpl fs ({});
    const auto path = fs.dataFolder ("Partsets");
    // The folder is removed between calls; the next call must make it again at the same path
    // rather than return a remembered answer.
    ASSERT_TRUE (fileFromPath (path).deleteRecursively());
    EXPECT_EQ (fs.dataFolder ("Partsets"), path);
    EXPECT_TRUE (fileFromPath (path).isDirectory());

    // An older folder that appears later takes over from the next call on.
    ASSERT_TRUE (home().getChildFile (".Brenik/Velmora/Partsets").createDirectory());
    EXPECT_EQ (fs.dataFolder ("Partsets"), "~/.Brenik/Velmora/Partsets");
}

// A plain file standing where the folder belongs is taken as the data folder: dataFolder returns
// its path, yet isFolder reports false.
TEST_F (DataFolder, PlainFileCountsAsExisting)
{
    const auto library = home().getChildFile ("lib");
    const auto standIn = library.getChildFile ("Velmora/Presets");
    ASSERT_TRUE (standIn.create());
    FileSystemImpl fs (library.getFullPathName());
    EXPECT_EQ (fs.dataFolder ("Presets"), standIn.getFullPathName());
    EXPECT_FALSE (fs.isFolder (standIn.getFullPathName()));
}

TEST_F (DataFolder, FolderThatCannotBeCreatedGivesEmptyText)
{
    const auto blocker = home().getChildFile ("lib");
    // The file at "lib" stops "lib/Velmora/Presets" from being made, so dataFolder fails.
    ASSERT_TRUE (blocker.create()); // a file where the library root's folder should be
    FileSystemImpl fs (blocker.getFullPathName());
    EXPECT_EQ (fs.dataFolder ("Presets"), "");
    // With no data folder, "/Bass/Deep.xml" would otherwise name a path under the file-system
    // root.
    EXPECT_EQ (fs.resolveLocatorPath ("[User]/Bass/Deep.xml"), "") << "must not resolve from the file-system root";
    EXPECT_EQ (fs.folderOfXmlLocator ("[User]/Bass/Deep.xml"), "");
}

// Only user and partset tags resolve, "[Part]" into Partsets and the rest into Presets. Bank and
// fxb indices such as "/3" stay on the path. A part after the tag must begin with "/", and no "."
// or ".." component nor any backslash is allowed. Dots inside a name, as in "a..b.xml", are kept.
TEST_F (DataFolder, ResolvesUserLocatorsInsideTheDataFolder)
{
    const auto library = home().getChildFile ("lib").getFullPathName();
    const auto presets = library + "/Velmora/Presets";
    const auto partsets = library + "/Velmora/Partsets";
    struct Case { const char* locator; juce::String expected; };
    const Case cases[] = {
        { "[User]/Bass/Deep.xml", presets + "/Bass/Deep.xml" },
        { "[User]/Deep.xml", presets + "/Deep.xml" },
        { "[UsBk]/Banks/Set.xml/3", presets + "/Banks/Set.xml/3" },
        { "[UsFp]/a.fxp", presets + "/a.fxp" },
        { "[UsFb]/b.fxb/2", presets + "/b.fxb/2" },
        { "[Part]/Looper/Slow.xml", partsets + "/Looper/Slow.xml" },
        { "[Fact]/5", "" },
        { "[Ctgr]Bass", "" },
        { "[FPrt]/Looper/1", "" },
        { "[BkCk]/1", "" },
        { "[Host]", "" },
        { "", "" },
        { "[user]/a.xml", "" }, // tags are case-sensitive
        // The bare user tag is the library's root; other bare tags name nothing.
        { "[User]", presets },
        { "[UsBk]", "" },
        { "[UsFp]", "" },
        { "[UsFb]", "" },
        { "[Part]", "" },
        // Outside text must not reach outside the data folder.
        { "[User]a.xml", "" },
        { "[User]../../etc/passwd", "" },
        { "[User]/../../etc/passwd", "" },
        { "[User]/Bass/../../x.xml", "" },
        { "[Part]/./x.xml", "" },
        { "[User]/Bass/..", "" },
        { "[User]/a\\..\\b.xml", "" },
        { "[User]/a..b.xml", presets + "/a..b.xml" },
    };
    FileSystemImpl fs (library);
    for (const auto& c : cases)
        EXPECT_EQ (fs.resolveLocatorPath (c.locator), c.expected) << c.locator;
}

// The copy made by copyPresetLibrary answers as its source for preset locators. It never makes the
// Presets folder, and it refuses partset locators.
TEST_F (DataFolder, ThePresetLibraryCopyResolvesAsItsSourceAndCreatesNothing)
{
    const auto library = home().getChildFile ("lib");
    FileSystemImpl fs (library.getFullPathName());
    const auto copy = copyPresetLibrary (fs);
    const auto presets = library.getChildFile ("Velmora/Presets");
    ASSERT_TRUE (presets.isDirectory());
    // Removing the folder lets the checks below show whether the copy makes it again.
    ASSERT_TRUE (presets.deleteRecursively());

    const juce::StringArray locators { "[User]", "[User]/Bass/Deep.xml", "[UsBk]/Banks/Set.xml/3", "[UsFp]/a.fxp",
                                       "[User]/../x.xml", "[Fact]/5" };
    juce::StringArray resolved;
    for (const auto& locator : locators)
        resolved.add (copy->resolveLocatorPath (locator));
    EXPECT_TRUE (copy->isFolder (library.getFullPathName()));
    EXPECT_EQ (copy->folderOfXmlLocator ("[User]/Banks/Set.xml"), presets.getFullPathName() + "/Banks/Set");
    // Partsets are not the library's: nothing resolves there, nothing is made.
    EXPECT_EQ (copy->resolveLocatorPath ("[Part]/Looper/Slow.xml"), "");
    // fs is asked only after these checks, so that any folder fs makes cannot hide one made by the
    // copy.
    EXPECT_FALSE (presets.exists());
    EXPECT_FALSE (library.getChildFile ("Velmora/Partsets").exists());

    for (int i = 0; i < locators.size(); ++i)
        EXPECT_EQ (resolved[i], fs.resolveLocatorPath (locators[i])) << locators[i];
}

// Only a plain "[User]" XML locator maps to a folder, its path with the ".xml" ending dropped. The
// ending is matched regardless of case, as "Set.XML" shows.
TEST_F (DataFolder, FolderOfXmlLocator)
{
    const auto library = home().getChildFile ("lib").getFullPathName();
    FileSystemImpl fs (library);
    EXPECT_EQ (fs.folderOfXmlLocator ("[User]/Banks/Set.xml"), library + "/Velmora/Presets/Banks/Set");
    EXPECT_EQ (fs.folderOfXmlLocator ("[User]/Banks/Set.XML"), library + "/Velmora/Presets/Banks/Set");
    // A bank locator with an index, a factory tag and a climbing path all give empty text.
    EXPECT_EQ (fs.folderOfXmlLocator ("[UsBk]/Banks/Set.xml/3"), "");
    EXPECT_EQ (fs.folderOfXmlLocator ("[Fact]/x.xml"), "");
    EXPECT_EQ (fs.folderOfXmlLocator ("[User]/../x.xml"), "");
}

// Each of the nine tags is checked against all nine tests, so a locator is accepted only by its
// own tag's test. Matching is case-sensitive.
TEST (Locators, Classification)
{
    using Test = bool (*) (const juce::String&);
    const std::pair<const char*, Test> tags[] = {
        { "[Fact]", isFactoryPresetLocator }, { "[User]", isUserPresetLocator }, { "[UsBk]", isUserBankLocator },
        { "[UsFb]", isUserFxbLocator },       { "[UsFp]", isUserFxpLocator },    { "[BkCk]", isBankChunkLocator },
        { "[Ctgr]", isCategoryLocator },      { "[FPrt]", isFactoryPartsetLocator }, { "[Part]", isUserPartsetLocator },
    };
    for (const auto& [tag, test] : tags)
        for (const auto& [otherTag, otherTest] : tags)
            EXPECT_EQ (otherTest (juce::String (tag) + "/x"), tag == otherTag) << tag << " tested as " << otherTag;
    EXPECT_FALSE (isFactoryPresetLocator ("[fact]/5"));
    EXPECT_FALSE (isFactoryPresetLocator (""));
}

// The root drops the last path part. For "[UsFb]/Set.fxb/3" that is both the index and the file,
// giving "[UsFb]", while "[UsBk]/Banks/Set.xml/3" keeps "/Banks". Category and partset locators
// have no root, and a bare "[User]" is its own root.
TEST (Locators, LocatorRoot)
{
    const std::pair<const char*, const char*> cases[] = {
        { "", "" },
        { "[Fact]/5", "[Fact]" },
        { "[User]/Bass/Deep.xml", "[User]/Bass" },
        { "[User]/Deep.xml", "[User]" },
        { "[UsFp]/Fx/a.fxp", "[UsFp]/Fx" },
        { "[UsBk]/Banks/Set.xml/3", "[UsBk]/Banks" },
        { "[UsFb]/Set.fxb/3", "[UsFb]" },
        { "[Ctgr]Bass", "" },
        { "[Part]/Looper/a.xml", "" },
        { "[User]", "[User]" },
    };
    for (const auto& [locator, root] : cases)
        EXPECT_EQ (getLocatorRoot (locator), root) << locator;
}

TEST (Locators, ReplacePrefixAndJoinPath)
{
    EXPECT_EQ (replacePrefix ("[UsBk]/Banks", "[User]"), "[User]/Banks");
    // Text shorter than a whole tag has no prefix to replace, so the result is empty.
    EXPECT_EQ (replacePrefix ("[Us", "[User]"), "");
    EXPECT_EQ (replacePrefix ("[UsBk]", "[User]"), "[User]");
    EXPECT_EQ (joinPath ("a", "b"), "a/b");
}

// An empty part is kept before or between separators but dropped after a trailing one. Empty text
// adds no parts at all.
TEST (Locators, SplitPath)
{
    const std::pair<const char*, juce::StringArray> cases[] = {
        { "a/b", { "a", "b" } },
        { "/a", { "", "a" } },
        { "a//b", { "a", "", "b" } },
        { "a/", { "a" } },
        { "", {} },
    };
    for (const auto& [path, expected] : cases)
    {
        // The seed entry shows that splitPath appends to the array rather than clearing it.
        juce::StringArray parts { "kept" }; // parts are appended
        splitPath (path, parts);
        auto expectedParts = expected;
        expectedParts.insert (0, "kept");
        EXPECT_EQ (parts, expectedParts) << path;
    }
}

// Empty names, names with either separator, and the "." and ".." entries are rejected. Other names
// with dots or spaces pass.
TEST (Locators, ValidFileName)
{
    const std::pair<const char*, bool> cases[] = {
        { "", false }, { "a/b", false }, { "a\\b", false }, { ".", false }, { "..", false },
        { "a.b", true }, { "...", true }, { ".hidden", true }, { "Deep Bass", true },
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ (isValidFileName (name), valid) << name;
}
