// Test entry point: every test process runs with HOME and the XDG folders in a
// fresh temporary folder, so that no test reads or writes the user's own
// settings or library. The folder is removed when the process ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
class IsolatedHome : public ::testing::Environment
{
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
        if (mkdtemp (pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        const auto home = root / "home";
        std::filesystem::create_directories (home);
        setenv ("HOME", home.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv ("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    }

    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all (root, ec);
    }

private:
    std::filesystem::path root;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new IsolatedHome());
    return RUN_ALL_TESTS();
}
