// The partset kinds of the effect: one per block and one for the routing,
// each with its block-neutral keys, and the factory partsets of each category.

#include "processor/PluginProcess.h"

#include "core/model/PartsetDefinitions.h"
#include "core/services/BundleRegistry.h"
#include "processor/ParameterTable.h"

#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace
{
using namespace parameterid;
using Keys = std::initializer_list<std::pair<const char*, int>>;

// Pairs a partset category name with the bundle path of its factory document. definePartsets loads
// one document per entry.
struct Category
{
    const char* name;
    const char* factoryDocument;
};

// In the order the factory texts are set; both filter kinds share "Filter".
constexpr Category categories[] = {
    { "Looper", "plugin/looper.xml" },     { "Filter", "plugin/filter.xml" }, { "Distortion", "plugin/distortion.xml" },
    { "Gate", "plugin/gate.xml" },         { "Pan", "plugin/pan.xml" },       { "Delay", "plugin/delay.xml" },
    { "Routing", "plugin/routing.xml" },
};

// Browser positions given to every descriptor: block partsets at x 110, the routing partset at x
// 550, and all of them at y 70.
constexpr int blockBrowserX = 110;
constexpr int routingBrowserX = 550;
constexpr int browserY = 70;

// Adds each name/id pair to a new list in the order given. The same neutral name maps to a
// different id in each block, for example "On" to LoopOn for the looper and to GateOn for the
// gate.
partset::PartsetParameterList makeKeys (Keys keys)
{
    partset::PartsetParameterList list;
    for (const auto& [name, id] : keys)
        partset::addParameter (list, id, name);
    return list;
}

// For most looper controls there is a base key plus its "Rand", "Seq" and "Link" variants,
// followed by the block-wide keys such as On, Division and Steps.
partset::PartsetParameterList looperKeys()
{
    return makeKeys ({
        { "On", LoopOn }, { "Division", LoopDiv }, { "Steps", LoopSteps }, { "RandDir", LoopRndDir },
        { "Fade", LoopFade }, { "MixMode", LoopMixMode }, { "Volume", LoopVol }, { "Trigger", LoopTrigOn },
        { "TriggerRand", LoopTrigRnd }, { "Repeats", LoopRptsScl }, { "RepeatsRand", LoopRptsRnd },
        { "Length", LoopLenScl }, { "LengthRand", LoopLenRnd }, { "Offset", LoopOffstScl },
        { "OffsetRand", LoopOffstRnd }, { "Reverse", LoopRvrsOn }, { "ReverseRand", LoopRvrsRnd },
        { "Pitch", LoopPtchScl }, { "PitchRand", LoopPtchRnd }, { "PitchDecay", LoopPtchDcyScl },
        { "PitchDecayRand", LoopPtchDcyRnd }, { "Sync", LoopSyncOn }, { "SyncRand", LoopSyncRnd },
        { "Level", LoopLvlScl }, { "LevelRand", LoopLvlRnd }, { "LevelDecay", LoopLvlDcyScl },
        { "LevelDecayRand", LoopLvlDcyRnd }, { "TriggerSeq", LoopTrigSeq }, { "RepeatsSeq", LoopRptsSeq },
        { "LengthSeq", LoopLenSeq }, { "OffsetSeq", LoopOffstSeq }, { "ReverseSeq", LoopRvrsSeq },
        { "PitchSeq", LoopPtchSeq }, { "PitchDecaySeq", LoopPtchDcySeq }, { "SyncSeq", LoopSyncSeq },
        { "LevelSeq", LoopLvlSeq }, { "LevelDecaySeq", LoopLvlDcySeq }, { "RepeatsLink", LoopRptsLink },
        { "LengthLink", LoopLenLink }, { "OffsetLink", LoopOffstLink }, { "PitchLink", LoopPtchLink },
        { "PitchDecayLink", LoopPtchDcyLink }, { "LevelLink", LoopLvlLink }, { "LevelDecayLink", LoopLvlDcyLink },
    });
}

// The same keys for both filters; several of the second filter's parameter
// names are irregular, its ids are not.
struct FilterIds
{
    // Field order matches the pairs in filterKeys, and filter1 and filter2 fill these fields
    // positionally. Adding or moving a field means changing both initialisers in the same order.
    int on, division, steps, randDir, type, volume, cutoff, cutoffSmoothing, cutoffRand, res, resSmoothing,
        resRand, cutoffSeq, resonanceSeq, cutoffLink, resonanceLink;
};

// One function serves both filters. The FilterIds passed in decides whether the neutral keys bind
// to the first or the second filter's parameters.
partset::PartsetParameterList filterKeys (const FilterIds& f)
{
    return makeKeys ({
        { "On", f.on }, { "Division", f.division }, { "Steps", f.steps }, { "RandDir", f.randDir },
        { "Type", f.type }, { "Volume", f.volume }, { "Cutoff", f.cutoff }, { "CutoffSmoothing", f.cutoffSmoothing },
        { "CutoffRand", f.cutoffRand }, { "Res", f.res }, { "ResSmoothing", f.resSmoothing },
        { "ResRand", f.resRand }, { "CutoffSeq", f.cutoffSeq }, { "ResonanceSeq", f.resonanceSeq },
        { "CutoffLink", f.cutoffLink }, { "ResonanceLink", f.resonanceLink },
    });
}

constexpr FilterIds filter1 { Fltr1On,        Fltr1Div,     Fltr1Steps,     Fltr1RndDir,  Fltr1Type,   Fltr1Vol,
                              Fltr1CutoffScl, Fltr1CutoffSmth, Fltr1CutoffRnd, Fltr1ResScl, Fltr1ResSmth, Fltr1ResRnd,
                              Fltr1CutoffSeq, Fltr1ResSeq,  Fltr1CutoffLink, Fltr1ResLink };
// Positional: Fltr2ResScale fills res and Fltr2ResRand fills resRand, in the slots where filter1
// has Fltr1ResScl and Fltr1ResRnd.
constexpr FilterIds filter2 { Fltr2On,        Fltr2Div,     Fltr2Steps,     Fltr2RndDir,   Fltr2Type,    Fltr2Vol,
                              Fltr2CutoffScl, Fltr2CutoffSmth, Fltr2CutoffRnd, Fltr2ResScale, Fltr2ResSmth, Fltr2ResRand,
                              Fltr2CutoffSeq, Fltr2ResSeq,  Fltr2CutoffLink, Fltr2ResLink };

partset::PartsetParameterList distortionKeys()
{
    // "DriveSeq" binds to DistortDriveSeq, while the other keys use the Dstrt prefix; the ids are
    // taken as they are named.
    return makeKeys ({
        { "On", DstrtOn }, { "Division", DstrtDiv }, { "Steps", DstrtSteps }, { "RandDir", DstrtRndDir },
        { "Volume", DstrtVol }, { "Mode", DstrtMode }, { "Drive", DstrtDriveScl },
        { "DriveSmoothing", DstrtDriveSmth }, { "DriveRand", DstrtDriveRnd }, { "DriveSeq", DistortDriveSeq },
        { "DriveLink", DstrtDriveLink },
    });
}

partset::PartsetParameterList gateKeys()
{
    // The gate lists DepthLink before SlewSeq. The list order is only the order in which makeKeys
    // adds the keys.
    return makeKeys ({
        { "On", GateOn }, { "Division", GateDiv }, { "Steps", GateSteps }, { "RandDir", GateRndDir },
        { "Volume", GateVol }, { "Trigger", GateTrigOn }, { "TriggerRand", GateTrigRnd }, { "Depth", GateDpthScl },
        { "DepthRand", GateDpthRnd }, { "Slew", GateSlewScl }, { "SlewRand", GateSlewRnd },
        { "TriggerSeq", GateTrigSeq }, { "DepthSeq", GateDpthSeq }, { "DepthLink", GateDepthLink },
        { "SlewSeq", GateSlewSeq }, { "SlewLink", GateSlewLink },
    });
}

partset::PartsetParameterList panKeys()
{
    return makeKeys ({
        { "On", PanOn }, { "Division", PanDiv }, { "Steps", PanSteps }, { "RandDir", PanRndDir },
        { "Volume", PanVol }, { "Pan", PanPosScl }, { "PanSmoothing", PanPosSmth }, { "PanRand", PanPosRnd },
        { "PanSeq", PanPosSeq }, { "PanLink", PanPosLink },
    });
}

partset::PartsetParameterList delayKeys()
{
    // "FeedbackLink" binds to DlyFdkbLink as that id is named.
    return makeKeys ({
        { "On", DlyOn }, { "Division", DlyDiv }, { "Steps", DlySteps }, { "RandDir", DlyRndDir },
        { "Sync", DlySync }, { "Volume", DlyVol }, { "Send", DlySendScl }, { "SendSmoothing", DlySendSmth },
        { "SendRand", DlySendRnd }, { "Time", DlyTimeScl }, { "TimeSmoothing", DlyTimeSmth },
        { "TimeRand", DlyTimeRnd }, { "Feedback", DlyFdbk }, { "FeedbackSmoothing", DlyFdbkSmth },
        { "FeedbackRand", DlyFdbkRnd }, { "SendSeq", DlySndSeq }, { "SendLink", DlySendLink },
        { "TimeSeq", DlyTmeSeq }, { "TimeLink", DlyTimeLink }, { "FeedbackSeq", DlyFdbkSeq },
        { "FeedbackLink", DlyFdkbLink },
    });
}

partset::PartsetParameterList routingKeys()
{
    // The routing partset carries only the routing choice and the selected effect, with no
    // per-block keys.
    return makeKeys ({ { "Routing", Routing }, { "SelectedEffect", SelectedEffect } });
}
} // namespace

bool PluginProcess::definePartsets (PartsetDefinitions* definitions)
{
    // First pass: every category receives its factory text before any descriptor is added.
    for (const auto& category : categories)
    {
        // A document missing from the pack leaves the category without
        // factory partsets (the browser lists the user's only) instead of
        // failing the whole plug-in.
        juce::String text;
        // Only std::runtime_error is caught. Any other exception from loadText leaves
        // definePartsets.
        try
        {
            text = bundleRegistry->loadText (category.factoryDocument);
        }
        catch (const std::runtime_error&)
        {
        }
        // If the load failed, text stays default-constructed and is still handed over, so each of
        // the seven categories gets a call.
        definitions->setFactoryPartsetsText (category.name, text);
    }

    // Partset ids are not block indexes: the gate is kind 5, the panner kind 4.
    const auto add = [definitions] (int id, const char* category, const char* title,
                                    const partset::PartsetParameterList& keys, int x) {
        definitions->addDescriptor (id, PartsetDescriptor (category, title, keys, x, browserY));
    };
    // The ids 0 to 7 are each added once, and each add builds a fresh key list. The two filter
    // descriptors share the "Filter" category, so seven categories cover eight descriptors.
    add (0, "Looper", "Grain Looper", looperKeys(), blockBrowserX);
    add (1, "Filter", "Filter 1 Settings", filterKeys (filter1), blockBrowserX);
    add (2, "Filter", "Filter 2 Settings", filterKeys (filter2), blockBrowserX);
    add (3, "Distortion", "Distortion Settings", distortionKeys(), blockBrowserX);
    // Id 5 is added before id 4, so descriptors are not added in id order.
    add (5, "Gate", "Gate Settings", gateKeys(), blockBrowserX);
    add (4, "Pan", "Pan Settings", panKeys(), blockBrowserX);
    add (6, "Delay", "Delay Settings", delayKeys(), blockBrowserX);
    add (7, "Routing", "Routing Settings", routingKeys(), routingBrowserX);
    // Returns true whether or not any factory document loaded.
    return true;
}
