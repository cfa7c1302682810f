// The artwork generator as the build runs it: its output depends on nothing but its
// inputs, and it fails loudly without its fonts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace
{
namespace fs = std::filesystem;

int runGenerator (const fs::path& fonts, const fs::path& output)
{
    const std::string command = std::string ("'") + VELMORA_ARTGEN_PATH + "' '" + fonts.string() + "' '"
                              + output.string() + "' > /dev/null 2>&1";
    const int status = std::system (command.c_str());
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

// Every file below the folder, by relative path, with its bytes.
std::map<std::string, std::string> readTree (const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator (folder))
        if (entry.is_regular_file())
        {
            std::ifstream in (entry.path(), std::ios::binary);
            files[fs::relative (entry.path(), folder).string()] =
                std::string ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        }
    return files;
}

fs::path scratch (const std::string& name)
{
    const fs::path folder = fs::path (std::getenv ("HOME")) / name;
    fs::remove_all (folder);
    return folder;
}
} // namespace

// The second run goes into a folder left over from an older table: pictures the table
// no longer names go, other items of the pack folder (the fonts) stay.
TEST (ArtworkGenerator, TwoRunsWriteTheSameBytesAndStalePicturesGo)
{
    const auto first = scratch ("art-1");
    const auto second = scratch ("art-2");
    fs::create_directories (second / "plugin");
    std::ofstream (second / "plugin" / "old_picture.png") << "stale";
    std::ofstream (second / "plugin" / "font.bin") << "kept";
    ASSERT_EQ (runGenerator (VELMORA_FONT_DIR, first), 0);
    ASSERT_EQ (runGenerator (VELMORA_FONT_DIR, second), 0);

    EXPECT_FALSE (fs::exists (second / "plugin" / "old_picture.png"));
    EXPECT_TRUE (fs::exists (second / "plugin" / "font.bin"));
    fs::remove (second / "plugin" / "font.bin");

    const auto a = readTree (first);
    const auto b = readTree (second);
    ASSERT_EQ (a.size(), b.size());
    // 30 + 123 pictures, two lists, the contact sheet.
    EXPECT_EQ (a.size(), 156u);
    for (const auto& [path, bytes] : a)
    {
        const auto other = b.find (path);
        ASSERT_NE (other, b.end()) << path;
        EXPECT_TRUE (bytes == other->second) << path << " differs between runs";
    }
    EXPECT_TRUE (a.count ("contact_sheet.png"));
}

TEST (ArtworkGenerator, FailsWithoutItsFontsAndWritesNoList)
{
    const auto output = scratch ("art-nofonts");
    EXPECT_EQ (runGenerator (scratch ("no-fonts-here"), output), 1);
    EXPECT_FALSE (fs::exists (output / "plugin" / "artwork.list"));
    EXPECT_FALSE (fs::exists (output / "framework" / "artwork.list"));
}
