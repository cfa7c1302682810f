#include "core/model/InternalParameter.h"
#include "core/model/ParameterManagerImpl.h"
#include "core/plugin/PluginCore.h"
#include "core/services/BundleRegistry.h"
#include "harness/EffectPlugin.h"
#include "PackWriter.h"
#include "presets/PartsetManager.h"
#include "processor/PluginProcess.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
struct Kind
{
    int id;
    const char* category;
    const char* title;
    int browserX;
    int factoryCount;
    // Each key with the name of its parameter in the parameter table.
    std::vector<std::pair<const char*, const char*>> keys;
    // The keys applied in the second pass (those of meta parameters).
    std::vector<const char*> secondPass;
};

const std::vector<Kind>& kinds()
{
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
    void SetUp() override
    {
        plugin = effecttest::makeEffectPlugin();
        partsets = plugin->getPartsetManager();
        parameters = plugin->getParameterManager();
    }

    std::unique_ptr<PluginCore> plugin;
    PartsetManager* partsets = nullptr;
    ParameterManagerImpl* parameters = nullptr;
};

} // namespace

TEST_F (PartsetDefinitionsTest, KindsAndKeysAreThoseOfTheTables)
{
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
        EXPECT_EQ (descriptor.getBrowserY(), 70);

        const auto keys = descriptor.getParameters();
        ASSERT_EQ (keys.size(), kind.keys.size());
        for (size_t k = 0; k < keys.size(); ++k)
        {
            EXPECT_EQ (keys[k].name, kind.keys[k].first);
            EXPECT_EQ (parameters->getName (keys[k].id), kind.keys[k].second) << keys[k].name;
            EXPECT_EQ (parameters->isMetaParameter (keys[k].id) != 0, contains (kind.secondPass, keys[k].name))
                << keys[k].name;
        }
    }
}

TEST_F (PartsetDefinitionsTest, MissingFactoryDocumentsLeaveTheirCategoriesEmpty)
{
    // No pack, and a pack with only the gate's document: each category that
    // misses its document is empty, and the others keep theirs.
    const std::string onlyGate = packwriter::writePack ({ { "gate.xml", "<Partsets><Partset/></Partsets>" } });
    for (bool withPack : { false, true })
    {
        BundleRegistry bundles;
        if (withPack)
            bundles.addBundle ("plugin", (std::uint32_t) onlyGate.size(), onlyGate.data());
        ProcessServices services;
        services.bundleRegistry = &bundles;
        PluginProcess process (services);
        PartsetManager manager (nullptr, nullptr);

        EXPECT_NO_THROW (process.definePartsets (&manager));
        EXPECT_EQ (manager.getNumPartsets(), 8);
        EXPECT_EQ (manager.getFactoryPartsetsText ("Gate").isNotEmpty(), withPack);
        for (const char* category : { "Looper", "Filter", "Distortion", "Pan", "Delay", "Routing" })
            EXPECT_TRUE (manager.getFactoryPartsetsText (category).isEmpty()) << category;
    }
}
