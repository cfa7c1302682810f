/*
 * Tests PartsetManager, which keeps partset kinds by id and, per category, the factory text, a
 * folder and a deleted-factory list. The list is stored in a PropertySet under
 * "DeletedFactoryPartsets" followed by the category name. The fixture gives the manager those
 * settings and a file system rooted in a fresh folder. The tests check ascending id order and the
 * errors thrown for unknown ids and indexes. They check that kinds of one category share data, and
 * that deleted lists are read from and written to the settings on every call.
 */
#include "core/services/AppSettings.h"
#include "core/services/FileSystem.h"
#include "presets/PartsetManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace
{
PartsetDescriptor kind (const juce::String& category, const juce::String& title = "Title")
{
    partset::PartsetParameterList keys;
    // addParameter returns the list it was given, so two calls chain into keys 0 "On" and 1
    // "Division".
    partset::addParameter (partset::addParameter (keys, 0, "On"), 1, "Division");
    return PartsetDescriptor (category, title, keys, 110, 70);
}

juce::String settingsKey (const juce::String& category) { return "DeletedFactoryPartsets" + category; }

class PartsetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // In this process's own home (see TestMain): the temporary folder is
        // shared by the test processes that run side by side.
        libraryRoot = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("lib", "");
        fileSystem = filesystem::createFileSystem (libraryRoot.getFullPathName());
        manager = std::make_unique<PartsetManager> (&settings, fileSystem.get());
    }

    void TearDown() override
    {
        // The manager is destroyed before the library folder is removed.
        manager.reset();
        libraryRoot.deleteRecursively();
    }

    juce::File categoryFolder (const juce::String& category) const
    {
        return libraryRoot.getChildFile ("Velmora/Partsets").getChildFile (category);
    }

    juce::File libraryRoot;
    juce::PropertySet settings;
    std::unique_ptr<filesystem::FileSystem> fileSystem;
    std::unique_ptr<PartsetManager> manager;
};
} // namespace

TEST_F (PartsetManagerTest, KindsInAscendingIdOrderWithErrorsForUnknownIdsAndIndexes)
{
    // The ids are added as 5, 4, 0 and must come back ascending as 0, 4, 5.
    manager->addDescriptor (5, kind ("Gate"));
    manager->addDescriptor (4, kind ("Pan"));
    manager->addDescriptor (0, kind ("Looper"));

    ASSERT_EQ (manager->getNumPartsets(), 3);
    EXPECT_EQ (manager->getPartsetIdAt (0), 0);
    EXPECT_EQ (manager->getPartsetIdAt (1), 4);
    EXPECT_EQ (manager->getPartsetIdAt (2), 5);
    EXPECT_EQ (manager->getDescriptor (4), kind ("Pan"));

    // Both -1 and the count 3 lie outside the indexes 0 to 2, so each must throw.
    for (int index : { -1, 3 })
    {
        try
        {
            manager->getPartsetIdAt (index);
            ADD_FAILURE() << "index " << index;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), "Invalid partset index");
        }
    }
    try
    {
        // No kind was added with id 1.
        manager->getDescriptor (1);
        ADD_FAILURE();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "Invalid partsetId");
    }
}

TEST_F (PartsetManagerTest, KindsOfOneCategoryShareFactoryTextDeletedListAndFolder)
{
    // The deleted list is stored comma-separated and comes back split into two entries.
    settings.setValue (settingsKey ("Filter"), "[FPrt]/2,[FPrt]/5");
    manager->setFactoryPartsetsText ("Filter", "<Partsets/>");
    manager->addDescriptor (1, kind ("Filter", "Filter 1 Settings"));
    manager->addDescriptor (2, kind ("Filter", "Filter 2 Settings"));

    // The factory text is found through descriptor 2's name. Kinds 1 and 2 both belong to Filter,
    // so they share the one text.
    EXPECT_EQ (manager->getFactoryPartsetsText (manager->getDescriptor (2).getName()), "<Partsets/>");
    EXPECT_EQ (manager->getDeletedFactoryPartsets ("Filter"), juce::StringArray ({ "[FPrt]/2", "[FPrt]/5" }));
    // Adding a kind creates its category folder under Partsets.
    EXPECT_TRUE (categoryFolder ("Filter").isDirectory());

    // Nothing for a category without entry; category names are compared exactly.
    EXPECT_TRUE (manager->getFactoryPartsetsText ("filter").isEmpty());
    EXPECT_TRUE (manager->getDeletedFactoryPartsets ("Gate").isEmpty());
}

// The settings are shared with other instances and processes: the list is
// read from them whenever it is asked for, a change reaches them at once, and
// the manager writes nothing when it goes.
TEST_F (PartsetManagerTest, DeletedListsLiveInTheSettings)
{
    settings.setValue (settingsKey ("Looper"), "[FPrt]/1");
    manager->addDescriptor (0, kind ("Looper"));
    EXPECT_EQ (manager->getDeletedFactoryPartsets ("Looper"), juce::StringArray ({ "[FPrt]/1" }));
    // Another instance deletes one meanwhile.
    settings.setValue (settingsKey ("Looper"), "[FPrt]/1,[FPrt]/7");
    // Adding an existing id replaces that kind, so the count stays 1. The list is read again from
    // the settings and shows the entry added meanwhile.
    manager->addDescriptor (0, kind ("Looper", "Replaced"));
    EXPECT_EQ (manager->getDescriptor (0).getTitle(), "Replaced");
    EXPECT_EQ (manager->getNumPartsets(), 1);
    EXPECT_EQ (manager->getDeletedFactoryPartsets ("Looper"), juce::StringArray ({ "[FPrt]/1", "[FPrt]/7" }));

    settings.setValue (settingsKey ("Gate"), "[FPrt]/4");
    manager->addDescriptor (1, kind ("Filter"));
    manager->addDescriptor (2, kind ("Filter"));
    manager->addDescriptor (5, kind ("Gate"));
    manager->addDescriptor (4, kind ("Pan"));
    // Filter has no entry yet, so the additions become the whole list.
    manager->changeDeletedFactoryPartsets ("Filter", { "[FPrt]/1", "[FPrt]/6" }, {});
    // Looper held "1,7". Removing 1 and adding 3 gives "7,3": kept entries stay in place and
    // additions go at the end.
    manager->changeDeletedFactoryPartsets ("Looper", { "[FPrt]/3" }, { "[FPrt]/1" });
    // An empty list removes the key instead of storing an empty value.
    manager->setDeletedFactoryPartsets ("Gate", {});
    EXPECT_EQ (settings.getValue (settingsKey ("Filter")), "[FPrt]/1,[FPrt]/6");
    EXPECT_EQ (settings.getValue (settingsKey ("Looper")), "[FPrt]/7,[FPrt]/3");
    EXPECT_FALSE (settings.containsKey (settingsKey ("Gate")));

    // Keys the manager did not change stay as others left them.
    settings.setValue (settingsKey ("Filter"), "[FPrt]/2");
    // Destroying the manager writes nothing. Filter keeps the value set just above, and Pan, never
    // changed, gets no key.
    manager.reset();
    EXPECT_EQ (settings.getValue (settingsKey ("Filter")), "[FPrt]/2");
    EXPECT_FALSE (settings.containsKey (settingsKey ("Pan")));
}

TEST_F (PartsetManagerTest, WorksWithoutSettingsOrFileSystem)
{
    // With no settings and no file system, the kind is still added and the list set here can be
    // read back.
    PartsetManager bare (nullptr, nullptr);
    bare.addDescriptor (0, kind ("Looper"));
    bare.setDeletedFactoryPartsets ("Looper", { "[FPrt]/1" });
    EXPECT_EQ (bare.getDeletedFactoryPartsets ("Looper").size(), 1);
}
