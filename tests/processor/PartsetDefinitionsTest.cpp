/*
 * Checks the partsets an effect plugin defines, and the factory partsets it ships. The kinds table
 * gives, for each partset id, the category, title and browser x. It also gives the number of
 * factory partsets, each key paired with its parameter-table name, and the keys expected to be
 * meta parameters. The fixture builds a plugin and a PartsetDocuments from the plugin's services.
 * The tests compare descriptors with the table, then load every factory partset and compare it
 * with what createPartsetXml writes back. They also cover the Mode reset for old distortion
 * partsets and loading one filter's partset into the other. The last test runs definePartsets with
 * no factory documents, and with only the gate's.
 */
#include "core/model/InternalParameter.h"
#include "core/model/ParameterManagerImpl.h"
#include "core/model/UndoHistory.h"
#include "core/plugin/PluginCore.h"
#include "core/services/BundleRegistry.h"
#include "core/services/FileSystem.h"
#include "harness/EffectPlugin.h"
#include "PackWriter.h"
#include "presets/PartsetDocuments.h"
#include "presets/PartsetManager.h"
#include "presets/ProgramDocument.h"
#include "processor/ClosedFloatBuffer.h"
#include "processor/PluginProcess.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct Kind
{
    // The partset id used with getDescriptor and loadPartset. The table lists the ids 0 to 7 in
    // the manager's index order.
    int id;
    const char* category;
    const char* title;
    int browserX;
    // Factory partsets can be loaded as "[FPrt]/1" up to "[FPrt]/factoryCount", and the next
    // number must fail.
    int factoryCount;
    // Each key with the name of its parameter in the parameter table.
    std::vector<std::pair<const char*, const char*>> keys;
    // The keys applied in the second pass (those of meta parameters).
    std::vector<const char*> secondPass;
};

const std::vector<Kind>& kinds()
{
    // Built once on the first call and shared by every test.
    static const std::vector<Kind> table {
        { 0, "Looper", "Grain Looper", 110, 8,
          { { "On", "LoopOn" }, { "Division", "LoopDiv" }, { "Steps", "LoopSteps" }, { "RandDir", "LoopRndDir" },
            { "Fade", "LoopFade" }, { "MixMode", "LoopMixMode" }, { "Volume", "LoopVol" },
            { "Trigger", "LoopTrigOn" }, { "TriggerRand", "LoopTrigRnd" }, { "Repeats", "LoopRptsScl" },
            { "RepeatsRand", "LoopRptsRnd" }, { "Length", "LoopLenScl" }, { "LengthRand", "LoopLenRnd" },
            { "Offset", "LoopOffstScl" }, { "OffsetRand", "LoopOffstRnd" }, { "Reverse", "LoopRvrsOn" },
            { "ReverseRand", "LoopRvrsRnd" }, { "Pitch", "LoopPtchScl" }, { "PitchRand", "LoopPtchRnd" },
            { "PitchDecay", "LoopPtchDcyScl" }, { "PitchDecayRand", "LoopPtchDcyRnd" }, { "Sync", "LoopSyncOn" },
            { "SyncRand", "LoopSyncRnd" }, { "Level", "LoopLvlScl" }, { "LevelRand", "LoopLvlRnd" },
            { "LevelDecay", "LoopLvlDcyScl" }, { "LevelDecayRand", "LoopLvlDcyRnd" },
            { "TriggerSeq", "LoopTrigSeq" }, { "RepeatsSeq", "LoopRptsSeq" }, { "LengthSeq", "LoopLenSeq" },
            { "OffsetSeq", "LoopOffstSeq" }, { "ReverseSeq", "LoopRvrsSeq" }, { "PitchSeq", "LoopPtchSeq" },
            { "PitchDecaySeq", "LoopPtchDcySeq" }, { "SyncSeq", "LoopSyncSeq" }, { "LevelSeq", "LoopLvlSeq" },
            { "LevelDecaySeq", "LoopLvlDcySeq" }, { "RepeatsLink", "LoopRptsLink" }, { "LengthLink", "LoopLenLink" },
            { "OffsetLink", "LoopOffstLink" }, { "PitchLink", "LoopPtchLink" },
            { "PitchDecayLink", "LoopPtchDcyLink" }, { "LevelLink", "LoopLvlLink" },
            { "LevelDecayLink", "LoopLvlDcyLink" } },
          { "On", "Steps", "RandDir", "MixMode", "TriggerSeq", "RepeatsSeq", "LengthSeq", "OffsetSeq", "ReverseSeq",
            "PitchSeq", "PitchDecaySeq", "SyncSeq", "LevelSeq", "LevelDecaySeq" } },
        { 1, "Filter", "Filter 1 Settings", 110, 7,
          { { "On", "Fltr1On" }, { "Division", "Fltr1Div" }, { "Steps", "Fltr1Steps" }, { "RandDir", "Fltr1RndDir" },
            { "Type", "Fltr1Type" }, { "Volume", "Fltr1Vol" }, { "Cutoff", "Fltr1CutoffScl" },
            { "CutoffSmoothing", "Fltr1CutoffSmth" }, { "CutoffRand", "Fltr1CutoffRnd" }, { "Res", "Fltr1ResScl" },
            { "ResSmoothing", "Fltr1ResSmth" }, { "ResRand", "Fltr1ResRnd" }, { "CutoffSeq", "Fltr1CutoffSeq" },
            { "ResonanceSeq", "Fltr1ResSeq" }, { "CutoffLink", "Fltr1CutoffLink" },
            { "ResonanceLink", "Fltr1ResLink" } },
          { "On", "Steps", "RandDir", "Type", "CutoffSeq", "ResonanceSeq" } },
        { 2, "Filter", "Filter 2 Settings", 110, 7,
          { { "On", "Fltr2On" }, { "Division", "Fltr2Div" }, { "Steps", "Fltr2Steps" }, { "RandDir", "Fltr2RndDir" },
            { "Type", "Fltr2Type" }, { "Volume", "Fltr2Vol" }, { "Cutoff", "Fltr2CutoffScl" },
            { "CutoffSmoothing", "Fltr2CutoffSmth" }, { "CutoffRand", "Fltr2CutoffRnd" }, { "Res", "Fltr2ResScale" },
            { "ResSmoothing", "Fltr2ResSmth" }, { "ResRand", "Fltr2ResRand" }, { "CutoffSeq", "Fltr2CutoffSeq" },
            { "ResonanceSeq", "Fltr2ResSeq" }, { "CutoffLink", "Fltr2CutoffLink" },
            { "ResonanceLink", "Fltr2ResLink" } },
          { "On", "Steps", "RandDir", "Type", "CutoffSeq", "ResonanceSeq" } },
        { 3, "Distortion", "Distortion Settings", 110, 8,
          { { "On", "DstrtOn" }, { "Division", "DstrtDiv" }, { "Steps", "DstrtSteps" }, { "RandDir", "DstrtRndDir" },
            { "Volume", "DstrtVol" }, { "Mode", "DstrtMode" }, { "Drive", "DstrtDriveScl" },
            { "DriveSmoothing", "DstrtDriveSmth" }, { "DriveRand", "DstrtDriveRnd" },
            { "DriveSeq", "DistortDriveSeq" }, { "DriveLink", "DstrtDriveLink" } },
          { "On", "Steps", "RandDir", "DriveSeq" } },
        { 4, "Pan", "Pan Settings", 110, 7,
          { { "On", "PanOn" }, { "Division", "PanDiv" }, { "Steps", "PanSteps" }, { "RandDir", "PanRndDir" },
            { "Volume", "PanVol" }, { "Pan", "PanPosScl" }, { "PanSmoothing", "PanPosSmth" },
            { "PanRand", "PanPosRnd" }, { "PanSeq", "PanPosSeq" }, { "PanLink", "PanPosLink" } },
          { "On", "Steps", "RandDir", "PanSeq" } },
        { 5, "Gate", "Gate Settings", 110, 7,
          { { "On", "GateOn" }, { "Division", "GateDiv" }, { "Steps", "GateSteps" }, { "RandDir", "GateRndDir" },
            { "Volume", "GateVol" }, { "Trigger", "GateTrigOn" }, { "TriggerRand", "GateTrigRnd" },
            { "Depth", "GateDpthScl" }, { "DepthRand", "GateDpthRnd" }, { "Slew", "GateSlewScl" },
            { "SlewRand", "GateSlewRnd" }, { "TriggerSeq", "GateTrigSeq" }, { "DepthSeq", "GateDpthSeq" },
            { "DepthLink", "GateDepthLink" }, { "SlewSeq", "GateSlewSeq" }, { "SlewLink", "GateSlewLink" } },
          { "On", "Steps", "RandDir", "TriggerSeq", "DepthSeq", "SlewSeq" } },
        { 6, "Delay", "Delay Settings", 110, 8,
          { { "On", "DlyOn" }, { "Division", "DlyDiv" }, { "Steps", "DlySteps" }, { "RandDir", "DlyRndDir" },
            { "Sync", "DlySync" }, { "Volume", "DlyVol" }, { "Send", "DlySendScl" },
            { "SendSmoothing", "DlySendSmth" }, { "SendRand", "DlySendRnd" }, { "Time", "DlyTimeScl" },
            { "TimeSmoothing", "DlyTimeSmth" }, { "TimeRand", "DlyTimeRnd" }, { "Feedback", "DlyFdbk" },
            { "FeedbackSmoothing", "DlyFdbkSmth" }, { "FeedbackRand", "DlyFdbkRnd" }, { "SendSeq", "DlySndSeq" },
            { "SendLink", "DlySendLink" }, { "TimeSeq", "DlyTmeSeq" }, { "TimeLink", "DlyTimeLink" },
            { "FeedbackSeq", "DlyFdbkSeq" }, { "FeedbackLink", "DlyFdkbLink" } },
          { "On", "Steps", "RandDir", "Sync", "SendSeq", "TimeSeq", "FeedbackSeq" } },
        { 7, "Routing", "Routing Settings", 550, 7, { { "Routing", "Routing" }, { "SelectedEffect", "SelectedEffect" } },
          {} },
    };
    return table;
}

// Compares a juce::String with each C string in the list, so the match is exact and
// case-sensitive.
bool contains (const std::vector<const char*>& list, const juce::String& key)
{
    for (const auto* item : list)
        if (key == item)
            return true;
    return false;
}

class PartsetDefinitionsTest : public ::testing::Test
{
protected:
    // plugin is declared before documents, so documents is destroyed first, while the services it
    // was built from still exist.
    void SetUp() override
    {
        plugin = effecttest::makeEffectPlugin();
        partsets = plugin->getPartsetManager();
        parameters = plugin->getParameterManager();
        documents = std::make_unique<PartsetDocuments> (*parameters, *plugin->getSectionRegistry(), *plugin,
                                                        *plugin->getUndoHistory(), *plugin->getFileSystem());
    }

    // The names of the descriptor's keys, in the descriptor's order.
    juce::StringArray keyNames (int partsetId) const
    {
        juce::StringArray names;
        for (const auto& key : partsets->getDescriptor (partsetId).getParameters())
            names.add (key.name);
        return names;
    }

    std::unique_ptr<PluginCore> plugin;
    PartsetManager* partsets = nullptr;
    ParameterManagerImpl* parameters = nullptr;
    std::unique_ptr<PartsetDocuments> documents;
};

// A value of a Partset document's "Parameters" as the parameter holds it: the
// float's bits, or the binary form's text, which the system writes in one
// way only (so a factory row of the wrong length or type, or a routing with
// flows the state drops, differs from what the parameter writes back).
juce::String valueOf (const ParameterManagerImpl& parameters, int id, const juce::String& text)
{
    // Internal values compare as the text the file holds.
    if (! parameters.isExposed (id))
        return text;
    // Exposed values compare by the bits of the parsed float, so two texts for the same float
    // compare equal: "0.5" and "0.50" both give "3f000000". Text that does not parse gives -1.
    const float value = documentnumber::parse (text, -1.0f);
    std::uint32_t bits = 0;
    // memcpy copies the float's bytes into an integer without breaking aliasing rules.
    std::memcpy (&bits, &value, sizeof (bits));
    return juce::String::toHexString ((juce::int64) bits);
}
} // namespace

TEST_F (PartsetDefinitionsTest, KindsAndKeysAreThoseOfTheTables)
{
    // The manager holds exactly as many partsets as the table has kinds.
    ASSERT_EQ (partsets->getNumPartsets(), (int) kinds().size());
    for (int index = 0; index < (int) kinds().size(); ++index)
    {
        const auto& kind = kinds()[(size_t) index];
        SCOPED_TRACE (kind.title);
        EXPECT_EQ (partsets->getPartsetIdAt (index), kind.id);
        const auto descriptor = partsets->getDescriptor (kind.id);
        EXPECT_EQ (descriptor.getName(), kind.category);
        EXPECT_EQ (descriptor.getTitle(), kind.title);
        EXPECT_EQ (descriptor.getBrowserX(), kind.browserX);
        // Every kind sits at browser y 70.
        EXPECT_EQ (descriptor.getBrowserY(), 70);

        const auto keys = descriptor.getParameters();
        // Asserted first, so kind.keys can be indexed by k in the loop below.
        ASSERT_EQ (keys.size(), kind.keys.size());
        for (size_t k = 0; k < keys.size(); ++k)
        {
            EXPECT_EQ (keys[k].name, kind.keys[k].first);
            EXPECT_EQ (parameters->getName (keys[k].id), kind.keys[k].second) << keys[k].name;
            // A key must be a meta parameter exactly when the kind lists it for the second pass.
            EXPECT_EQ (parameters->isMetaParameter (keys[k].id) != 0, contains (kind.secondPass, keys[k].name))
                << keys[k].name;
        }
    }
}

TEST_F (PartsetDefinitionsTest, EveryFactoryPartsetLoadsWithAValueForEveryKey)
{
    for (const auto& kind : kinds())
    {
        const auto factoryText = partsets->getFactoryPartsetsText (kind.category);
        const auto keys = partsets->getDescriptor (kind.id).getParameters();
        // Counts distortion partsets that have no "Mode" attribute.
        int withoutMode = 0;
        for (int n = 1; n <= kind.factoryCount; ++n)
        {
            const auto partset = juce::parseXML (getChildProgramText (factoryText, n));
            // A factory partset that does not parse ends the whole test, since the checks below
            // need its element.
            ASSERT_NE (partset, nullptr) << kind.title << " " << n;
            const auto name = partset->getStringAttribute ("Name");
            SCOPED_TRACE (juce::String (kind.title) + ": " + name);
            const int version = getVersionAttribute (*partset);
            EXPECT_TRUE (version >= 3 && version <= 5);
            EXPECT_TRUE (name.isNotEmpty());
            EXPECT_EQ (partset->getStringAttribute ("Application"), "Velmora");

            // Every key of the kind and nothing else; only the oldest
            // distortion partsets, from before the bitcrusher, lack "Mode".
            const auto* values = partset->getChildByName ("Parameters");
            ASSERT_NE (values, nullptr);
            juce::StringArray expected;
            // Builds the expected attribute names in the descriptor's key order, leaving out
            // "Mode" for version-3 distortion partsets.
            for (const auto& key : keys)
                if (! (kind.id == 3 && version == 3 && key.name == "Mode"))
                    expected.add (key.name);
            juce::StringArray present;
            for (int a = 0; a < values->getNumAttributes(); ++a)
                present.add (values->getAttributeName (a));
            // StringArray equality compares element by element, so attributes must appear in the
            // descriptor's order, with no extras.
            EXPECT_EQ (present, expected);
            if (kind.id == 3)
            {
                withoutMode += values->hasAttribute ("Mode") ? 0 : 1;
                // This check and the expected list above only both pass if each distortion partset
                // is version 3 without Mode or version 5 with it. A version-4 distortion partset
                // would fail one of them.
                EXPECT_EQ (values->hasAttribute ("Mode"), version == 5);
            }

            // It loads as one undo step, and the parameters then hold exactly its values.
            const int stepsBefore = plugin->getUndoHistory()->getNumSteps();
            ASSERT_TRUE (plugin->loadPartset (kind.id, "[FPrt]/" + juce::String (n)));
            // A load may add at most one undo step.
            EXPECT_LE (plugin->getUndoHistory()->getNumSteps(), stepsBefore + 1);
            // Serialises the parameters' current values so they can be compared with the values
            // the factory file gave.
            const auto written = juce::parseXML (documents->createPartsetXml (partsets->getDescriptor (kind.id), name));
            const auto* writtenValues = written->getChildByName ("Parameters");
            for (const auto& key : keys)
            {
                // Keys the file does not hold, such as "Mode" in version 3, are left out of the
                // comparison.
                if (values->hasAttribute (key.name))
                {
                    EXPECT_EQ (valueOf (*parameters, key.id, values->getStringAttribute (key.name)),
                               valueOf (*parameters, key.id, writtenValues->getStringAttribute (key.name)))
                        << key.name;
                }
            }
        }
        // The number one past the last factory partset must not load.
        EXPECT_FALSE (plugin->loadPartset (kind.id, "[FPrt]/" + juce::String (kind.factoryCount + 1))) << kind.title;
        if (kind.id == 3)
        {
            // Five of the eight distortion partsets lack "Mode", so three are version 5.
            EXPECT_EQ (withoutMode, 5);
        }
    }
    // No kind has id 8, so nothing loads.
    EXPECT_FALSE (plugin->loadPartset (8, "[FPrt]/1"));
}

TEST_F (PartsetDefinitionsTest, VersionThreeDistortionPartsetSetsTheDefaultMode)
{
    const int mode = 124;
    ASSERT_EQ (parameters->getName (mode), "DstrtMode");
    // Moves Mode away from its default so that a reset on load can be seen.
    plugin->setParameterValue (mode, 0, 1.0f);
    ASSERT_EQ (parameters->getValue (mode), 1.0f);

    const auto factoryText = partsets->getFactoryPartsetsText ("Distortion");
    int n = 1;
    // Finds the first version-3 distortion partset, which has no "Mode" attribute.
    while (getVersionAttribute (*juce::parseXML (getChildProgramText (factoryText, n))) != 3)
        ++n;
    ASSERT_TRUE (plugin->loadPartset (3, "[FPrt]/" + juce::String (n)));
    // Loading a partset without Mode sets Mode back to its default rather than keeping 1.0.
    EXPECT_EQ (parameters->getValue (mode), parameters->getDefaultValue (mode));
}

TEST_F (PartsetDefinitionsTest, FilterKindsShareOneCategoryAndLoadEachOthersPartsets)
{
    EXPECT_EQ (partsets->getDescriptor (1).getName(), partsets->getDescriptor (2).getName());
    // The shared category has a single factory document under "Filter".
    EXPECT_TRUE (partsets->getFactoryPartsetsText ("Filter").startsWith ("<Partsets>"));
    EXPECT_TRUE (filesystem::fileFromPath (plugin->getFileSystem()->dataFolder ("Partsets"))
                     .getChildFile ("Filter")
                     .isDirectory());

    // Filter 1 set away from its defaults, then its partset loaded into filter 2.
    const auto filter1 = partsets->getDescriptor (1).getParameters();
    const auto filter2 = partsets->getDescriptor (2).getParameters();
    for (const auto& key : filter1)
    {
        if (parameters->isExposed (key.id))
        {
            // Every exposed filter 1 key is set to 0.3.
            plugin->setParameterValue (key.id, 0, 0.3f);
        }
        else
        {
            // Each internal key gets 32 steps of (step + id) / 200. For Fltr1CutoffSeq (144) that
            // is 0.72 up to 0.875, so each row differs from the others.
            ClosedFloatBuffer row;
            for (int step = 0; step < 32; ++step)
                row.setValue (step, (float) (step + key.id) / 200.0f);
            plugin->setInternalParameterValue (key.id, row);
        }
    }
    const auto xml = documents->createPartsetXml (partsets->getDescriptor (1), "Shared");
    // Filter 1's document is applied through filter 2's descriptor, so the values reach filter 2
    // by key name.
    ASSERT_TRUE (documents->applyPartsetXml (*juce::parseXML (xml), partsets->getDescriptor (2)));

    // Filter 2's ids in descriptor order. 146 and 147 are its cutoff and resonance rows.
    const std::vector<int> filter2Ids { 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 146, 147, 108, 109 };
    ASSERT_EQ (filter2.size(), filter2Ids.size());
    for (size_t k = 0; k < filter2.size(); ++k)
    {
        ASSERT_EQ (filter2[k].id, filter2Ids[k]);
        if (parameters->isExposed (filter2[k].id))
            EXPECT_EQ (parameters->getValue (filter2[k].id), 0.3f) << filter2[k].name;
        else
            EXPECT_TRUE (parameters->getInternalValue (filter2[k].id)
                             .isEqual (parameters->getInternalValue (filter1[k].id)))
                << filter2[k].name;
    }
}

TEST_F (PartsetDefinitionsTest, MissingFactoryDocumentsLeaveTheirCategoriesEmpty)
{
    // No pack, and a pack with only the gate's document: each category that
    // misses its document is empty, and the others keep theirs.
    const std::string onlyGate = packwriter::writePack ({ { "gate.xml", "<Partsets><Partset/></Partsets>" } });
    for (bool withPack : { false, true })
    {
        // A fresh registry each pass. Without the pack it holds no bundle at all.
        BundleRegistry bundles;
        if (withPack)
            bundles.addBundle ("plugin", (std::uint32_t) onlyGate.size(), onlyGate.data());
        ProcessServices services;
        services.bundleRegistry = &bundles;
        PluginProcess process (services);
        PartsetManager manager (nullptr, nullptr);

        EXPECT_NO_THROW (process.definePartsets (&manager));
        // All eight partsets are defined whether or not their factory documents are present.
        EXPECT_EQ (manager.getNumPartsets(), 8);
        // Only the gate category gets factory text, and only when the pack is present.
        EXPECT_EQ (manager.getFactoryPartsetsText ("Gate").isNotEmpty(), withPack);
        for (const char* category : { "Looper", "Filter", "Distortion", "Pan", "Delay", "Routing" })
            EXPECT_TRUE (manager.getFactoryPartsetsText (category).isEmpty()) << category;
    }
}
