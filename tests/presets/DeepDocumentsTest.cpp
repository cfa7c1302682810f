// Documents nested to any depth, wherever outside XML enters: as the host's
// state chunk, as a library file found by the search, as a MIDI-linked
// program, as a partset and as the settings file. Each is read when it nests
// no deeper than the bound and refused cleanly beyond it; none crashes.

#include "PresetLibrary.h"

#include "core/plugin/PluginCore.h"
#include "core/services/AppSettings.h"
#include "core/services/XmlText.h"
#include "presets/PartsetManager.h"
#include "presets/PresetFileImport.h"
#include "presets/PresetFinder.h"
#include "presets/PresetManager.h"

#include <thread>

namespace
{
// An element of the given depth (itself counted) around the inner text, its
// levels below the first made of <a> elements.
juce::String deep (const juce::String& open, const juce::String& close, int depth, const juce::String& inner = {})
{
    juce::MemoryOutputStream out;
    out << open;
    for (int i = 1; i < depth; ++i)
        out << "<a>";
    out << inner;
    for (int i = 1; i < depth; ++i)
        out << "</a>";
    out << close;
    return out.toString();
}

juce::String deepProgram (int depth)
{
    return deep ("<Program Version=\"8\" Application=\"Velmora\" Name=\"Deep\"><Parameters/>", "</Program>", depth);
}

class DeepDocuments : public testsupport::PresetLibrary
{
protected:
    void SetUp() override
    {
        PresetLibrary::SetUp();
        AppSettings::getSettingsFileLocation().deleteFile();
        core = std::make_unique<PluginCore>();
        core->setAlertCallback ({});
    }

    PresetManager& manager() { return *core->getPresetManager(); }

    std::unique_ptr<PluginCore> core;
};

constexpr int depths[] = { 10, maxXmlDepth, maxXmlDepth + 1, 1000000 };
} // namespace

TEST_F (DeepDocuments, AsTheHostsStateChunk)
{
    for (const int depth : depths)
    {
        SCOPED_TRACE (depth);
        core->newPreset();
        const auto chunk = statechunk::makeChunk (deepProgram (depth));
        core->setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (manager().getAttributes().getName() == "Deep", depth <= maxXmlDepth);
    }
}

TEST_F (DeepDocuments, AsALibraryFileFoundByTheSearchThread)
{
    for (const int depth : depths)
    {
        SCOPED_TRACE (depth);
        write ("Deep.xml", deepProgram (depth));
        std::vector<PresetDescriptor> results;
        std::thread search ([&] { presetfinder::search (fileSystem, "[User]", {}, results, nullptr); });
        search.join();
        EXPECT_EQ (results.size(), depth <= maxXmlDepth ? 1u : 0u);
    }
}

TEST_F (DeepDocuments, AsAMidiLinkedProgram)
{
    // The core's own library folder.
    const auto folder = juce::File (core->getFileSystem()->dataFolder ("Presets"));
    for (const int depth : depths)
    {
        SCOPED_TRACE (depth);
        ASSERT_TRUE (folder.getChildFile ("Deep.xml").replaceWithText (deepProgram (depth)));
        core->newPreset();
        auto links = manager().getMidiProgramLinks();
        links[3] = { "Deep " + juce::String (depth), "[User]/Deep.xml" };
        manager().setMidiProgramLinks (links);
        manager().fillMidiProgramCache();
        EXPECT_EQ (manager().selectMidiProgram (3), depth <= maxXmlDepth);
    }
}

TEST_F (DeepDocuments, AsAPartset)
{
    auto& partsets = *core->getPartsetManager();
    ASSERT_GT (partsets.getNumPartsets(), 0);
    const int id = partsets.getPartsetIdAt (0);
    const auto locator = "[Part]/" + partsets.getDescriptor (id).getName() + "/Deep.xml";
    const auto file = juce::File (core->getFileSystem()->resolveLocatorPath (locator));
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    for (const int depth : depths)
    {
        SCOPED_TRACE (depth);
        ASSERT_TRUE (file.replaceWithText (
            deep ("<Partset Name=\"Deep\" Version=\"5\" Application=\"Velmora\"><Parameters/>", "</Partset>", depth)));
        const bool loaded = core->loadPartset (id, locator);
        if (depth > maxXmlDepth)
        {
            EXPECT_FALSE (loaded);
        }
    }
}

TEST_F (DeepDocuments, AsTheSettingsFile)
{
    const auto file = root().getChildFile ("settings/Velmora.xml");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    for (const int depth : depths)
    {
        SCOPED_TRACE (depth);
        // PROPERTIES and VALUE are two of the levels.
        ASSERT_TRUE (file.replaceWithText (
            deep ("<PROPERTIES><VALUE name=\"Other\" val=\"1\"/><VALUE name=\"Deep\">", "</VALUE></PROPERTIES>",
                  depth - 1)));
        const auto settings = AppSettings::openSettingsFileAt (file, {});
        ASSERT_NE (settings, nullptr);
        EXPECT_EQ (settings->containsKey ("Other"), depth <= maxXmlDepth);
        // A refused file is kept aside, not lost.
        EXPECT_EQ (file.getSiblingFile ("Velmora.xml.damaged").existsAsFile(), depth > maxXmlDepth);
        file.getSiblingFile ("Velmora.xml.damaged").deleteFile();
    }
}
