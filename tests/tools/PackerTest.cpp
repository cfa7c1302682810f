// The pack writer program with items named by a list file: what the build uses to pack
// the generated pictures, so a picture missing from the folder or left out of the list
// fails the build.
#include "PackWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Runs the packer through the shell with its path quoted and all output discarded. Returns the
// exit code, or -1 when the process did not exit normally.
int runPacker (const std::string& arguments)
{
    const std::string command = std::string ("'") + VELMORA_PACKER_PATH + "' " + arguments + " > /dev/null 2>&1";
    const int status = std::system (command.c_str());
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

// Reads the whole file as raw bytes; a missing file gives an empty string.
std::string readFile (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::string ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
}

// Sets up, under HOME, a folder with two listed pictures, one file that is neither listed nor a
// picture, the list itself, and c.xml, which is named on the command line. Any earlier pack is
// removed, so a failed run can be told by the pack's absence. Each construction rebuilds the
// folder from scratch.
struct ListedFolder
{
    fs::path folder = fs::path (std::getenv ("HOME")) / "listed";
    fs::path list = folder / "items.list";
    fs::path pack = fs::path (std::getenv ("HOME")) / "out.rbx";

    ListedFolder()
    {
        fs::remove_all (folder);
        fs::create_directories (folder);
        std::ofstream (folder / "a.png") << "AAAA";
        std::ofstream (folder / "b.png") << "BB";
        std::ofstream (folder / "other.bin") << "not a picture";
        std::ofstream (list) << "a.png\nb.png\n";
        std::ofstream (folder / "c.xml") << "<c/>";
        fs::remove (pack);
    }

    // Output pack first, then the item name c.xml with its file, then the list to take more items
    // from.
    std::string arguments() const
    {
        return "'" + pack.string() + "' c.xml '" + (folder / "c.xml").string() + "' --items-from '" + list.string() + "'";
    }
};
} // namespace

TEST (Packer, ListedItemsArePackedWithTheOthers)
{
    ListedFolder listed;
    ASSERT_EQ (runPacker (listed.arguments()), 0);
    // other.bin must not appear, since the expected pack holds only the named item and the two
    // listed pictures.
    EXPECT_EQ (readFile (listed.pack),
               packwriter::writePack ({ { "c.xml", "<c/>" }, { "a.png", "AAAA" }, { "b.png", "BB" } }));
}

// Three separate failures: a picture missing from the list, a listed picture missing from the
// folder, and a name listed twice. Each must exit with 1 and leave no pack.
TEST (Packer, AnUnlistedOrMissingPictureFailsAndWritesNoPack)
{
    {
        ListedFolder listed;
        std::ofstream (listed.folder / "extra.png") << "E";
        EXPECT_EQ (runPacker (listed.arguments()), 1);
        EXPECT_FALSE (fs::exists (listed.pack));
    }
    {
        ListedFolder listed;
        fs::remove (listed.folder / "b.png");
        EXPECT_EQ (runPacker (listed.arguments()), 1);
        EXPECT_FALSE (fs::exists (listed.pack));
    }
    {
        ListedFolder listed;
        std::ofstream (listed.list) << "a.png\nb.png\na.png\n";
        EXPECT_EQ (runPacker (listed.arguments()), 1);
        EXPECT_FALSE (fs::exists (listed.pack));
    }
}
