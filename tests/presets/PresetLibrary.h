#pragma once

// A user preset library in the test's temporary home, with helpers to fill it.
#include "core/services/FileSystem.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace juce
{
// Lists of locators and names in failure messages.
inline void PrintTo (const StringArray& list, std::ostream* os)
{
    *os << "{ \"" << list.joinIntoString ("\", \"") << "\" }";
}
} // namespace juce

namespace testsupport
{
// A file of tests/fixtures/presets.
inline juce::File fixtureFile (const juce::String& name)
{
    return juce::File (VELMORA_FIXTURES_DIR).getChildFile ("presets").getChildFile (name);
}

// The library below ~/lib, emptied for every test; locators resolve into its
// "Presets" folder.
class PresetLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (root().getFullPathName().contains ("velmora-test")) << "tests must not touch the real home";
        root().deleteRecursively();
        ASSERT_TRUE (presets().createDirectory());
    }

    static juce::File root()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("lib");
    }

    static juce::File presets() { return root().getChildFile ("Velmora/Presets"); }

    // Writes a text file below "Presets" (folders created as needed).
    static juce::File write (const juce::String& relativePath, const juce::String& text)
    {
        const auto file = presets().getChildFile (relativePath);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        return file;
    }

    // Copies a fixture from tests/fixtures/presets below "Presets".
    static juce::File copyFixture (const juce::String& fixture, const juce::String& relativePath)
    {
        const auto file = presets().getChildFile (relativePath);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (fixtureFile (fixture).copyFileTo (file));
        return file;
    }

    // A FIFO below "Presets": reading it whole would wait for a writer.
    static juce::File makeFifo (const juce::String& relativePath)
    {
        const auto file = presets().getChildFile (relativePath);
        EXPECT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
        return file;
    }

    filesystem::FileSystemImpl fileSystem { root().getFullPathName() };
};

// Runs the work on a thread of its own; false when it has not finished within
// the limit. The FIFOs are then opened for writing and closed until the work
// ends, so that a reader stuck on one goes on and the test process with it.
inline bool finishesWithin (std::chrono::seconds limit, const std::function<void()>& work,
                            const juce::Array<juce::File>& fifos)
{
    auto done = std::async (std::launch::async, work);
    if (done.wait_for (limit) == std::future_status::ready)
        return true;
    // Repeated, since the work may go on to open the next FIFO.
    do
    {
        for (const auto& fifo : fifos)
        {
            const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK);
            if (fd >= 0)
                ::close (fd);
        }
    } while (done.wait_for (std::chrono::milliseconds (100)) != std::future_status::ready);
    return false;
}

// A program document with the given name (none when empty) and attributes.
inline juce::String programText (const juce::String& name, const juce::String& extra = {})
{
    juce::String text ("<Program Version=\"8\" Application=\"Velmora\"");
    if (name.isNotEmpty())
        text << " Name=\"" << name << "\"";
    return text << extra << "><Parameters/></Program>";
}

// A bank of the given programs (empty names give unnamed programs).
inline juce::String bankText (const juce::StringArray& names, const juce::String& application = "Velmora")
{
    juce::String text ("<Bank Version=\"1\" Application=\"" + application + "\">");
    for (const auto& name : names)
        text << programText (name);
    return text << "</Bank>";
}
} // namespace testsupport
