/*
 * Declares every parameter of the effect into a ParameterManager from two compile-time tables: one
 * row per exposed id (name, scaling kind, normalised default, meta flag) and one name per internal
 * id. declareParameterTable sets the counts and walks the exposed rows, turning each scaling kind
 * into an engine range and a display range through declareScaling. It then walks the internal ids,
 * giving each a prototype value object through declarePrototype. Compile-time checks tie both
 * tables to the id enum, so a row out of place stops the build instead of shifting stored
 * parameters.
 */
#include "processor/ParameterTable.h"

#include "core/model/InternalParameter.h"
#include "core/model/ParameterManager.h"
#include "core/model/ParameterScaling.h"
#include "processor/ClosedMetaBuffer.h"
#include "processor/RawPattern.h"
#include "processor/RoutingState.h"

#include <array>

using namespace parameterid;

// Spot checks on the enum: each named id is pinned to its number, so inserting, removing or
// reordering an enumerator ahead of any of them fails to compile instead of silently moving stored
// ids.
static_assert (LoopLvlDcyRnd == 26 && Fltr1ResRnd == 38 && Fltr2ResRand == 50 && DstrtDriveRnd == 58
               && GateSlewRnd == 69 && PanPosRnd == 77 && DlyFdbkRnd == 92 && SelectedEffect == 97
               && DlyFdkbLink == 118 && DstrtMode == 124 && MasterStart == 132 && DlyFdbkSeq == 155);

namespace
{
// The scaling kinds of the exposed parameters; a and b are the kind's own
// figures (choice n: a = n; random x: a = x; smoothing a..b).
enum class Kind
{
    choice,
    percent,
    bipolar,
    volume,
    outputVolume,
    feedback,
    random,
    smoothing,
    delaySmoothing
};

// A scaling kind with up to two figures; kinds that take none leave a and b at 0, and
// declareScaling reads only the figures its kind uses.
struct Scaling
{
    Kind kind;
    float a = 0.0f;
    float b = 0.0f;
};

// choice stores n as a float in a, so choice (17) yields a = 17.0f and an enumerated range of
// 0..17.
constexpr Scaling choice (int n) { return { Kind::choice, (float) n }; }
constexpr Scaling random (float x) { return { Kind::random, x }; }
constexpr Scaling smoothing (float from, float to) { return { Kind::smoothing, from, to }; }
// The fixed kinds need no figures, so they are plain constants rather than functions.
constexpr Scaling percent { Kind::percent };
constexpr Scaling bipolar { Kind::bipolar };
constexpr Scaling volume { Kind::volume };
constexpr Scaling outputVolume { Kind::outputVolume };
constexpr Scaling feedback { Kind::feedback };
constexpr Scaling delaySmoothing { Kind::delaySmoothing };

// Written as a row's last field, so a row ending in meta is flagged while rows without it keep the
// default false.
constexpr bool meta = true;

// The normalised defaults that are neither 0 nor 1.
constexpr float divDefault = 0.647058845f; // step 11 of 17: "1/16"
constexpr float volDefault = 0.921051979f; // 0 dB on -70..6

// One exposed parameter; defaultValue is normalised to 0..1, whatever engine or display range its
// scaling declares.
struct Row
{
    int id;
    const char* name;
    Scaling scaling;
    float defaultValue;
    bool isMeta = false;
};

// clang-format off
constexpr std::array<Row, numExposed> exposedRows { {
    { LoopOn, "LoopOn", choice (1), 1.0f, meta },
    { LoopDiv, "LoopDiv", choice (17), divDefault },
    { LoopSteps, "LoopSteps", choice (31), 1.0f, meta },
    { LoopRndDir, "LoopRndDir", choice (1), 0.0f, meta },
    { LoopFade, "LoopFade", choice (1), 0.0f },
    { LoopMixMode, "LoopMixMode", choice (2), 1.0f, meta },
    { LoopVol, "LoopVol", volume, volDefault },
    { LoopTrigOn, "LoopTrigOn", choice (1), 1.0f },
    { LoopTrigRnd, "LoopTrigRnd", percent, 0.0f },
    { LoopRptsScl, "LoopRptsScl", percent, 1.0f },
    { LoopRptsRnd, "LoopRptsRnd", percent, 0.0f },
    { LoopLenScl, "LoopLenScl", percent, 1.0f },
    { LoopLenRnd, "LoopLenRnd", percent, 0.0f },
    { LoopOffstScl, "LoopOffstScl", percent, 1.0f },
    { LoopOffstRnd, "LoopOffstRnd", percent, 0.0f },
    { LoopRvrsOn, "LoopRvrsOn", choice (1), 1.0f },
    { LoopRvrsRnd, "LoopRvrsRnd", percent, 0.0f },
    { LoopPtchScl, "LoopPtchScl", bipolar, 1.0f },
    { LoopPtchRnd, "LoopPtchRnd", percent, 0.0f },
    { LoopPtchDcyScl, "LoopPtchDcyScl", bipolar, 1.0f },
    { LoopPtchDcyRnd, "LoopPtchDcyRnd", percent, 0.0f },
    { LoopSyncOn, "LoopSyncOn", choice (1), 1.0f },
    { LoopSyncRnd, "LoopSyncRnd", percent, 0.0f },
    { LoopLvlScl, "LoopLvlScl", percent, 1.0f },
    { LoopLvlRnd, "LoopLvlRnd", percent, 0.0f },
    { LoopLvlDcyScl, "LoopLvlDcyScl", bipolar, 1.0f },
    { LoopLvlDcyRnd, "LoopLvlDcyRnd", percent, 0.0f },

    { Fltr1On, "Fltr1On", choice (1), 1.0f, meta },
    { Fltr1Div, "Fltr1Div", choice (17), divDefault },
    { Fltr1Steps, "Fltr1Steps", choice (31), 1.0f, meta },
    { Fltr1RndDir, "Fltr1RndDir", choice (1), 0.0f, meta },
    { Fltr1Type, "Fltr1Type", choice (2), 0.0f, meta },
    { Fltr1Vol, "Fltr1Vol", volume, volDefault },
    { Fltr1CutoffScl, "Fltr1CutoffScl", percent, 1.0f },
    { Fltr1CutoffSmth, "Fltr1CutoffSmth", smoothing (0.004f, 0.00005f), 0.0f },
    { Fltr1CutoffRnd, "Fltr1CutoffRnd", random (0.75f), 0.0f },
    { Fltr1ResScl, "Fltr1ResScl", percent, 1.0f },
    { Fltr1ResSmth, "Fltr1ResSmth", smoothing (0.004f, 0.00005f), 0.0f },
    { Fltr1ResRnd, "Fltr1ResRnd", random (0.75f), 0.0f },

    { Fltr2On, "Fltr2On", choice (1), 1.0f, meta },
    { Fltr2Div, "Fltr2Div", choice (17), divDefault },
    { Fltr2Steps, "Fltr2Steps", choice (31), 1.0f, meta },
    { Fltr2RndDir, "Fltr2RndDir", choice (1), 0.0f, meta },
    { Fltr2Type, "Fltr2Type", choice (2), 0.0f, meta },
    { Fltr2Vol, "Fltr2Vol", volume, volDefault },
    { Fltr2CutoffScl, "Fltr2CutoffScl", percent, 1.0f },
    { Fltr2CutoffSmth, "Fltr2CutoffSmth", smoothing (0.004f, 0.00005f), 0.0f },
    { Fltr2CutoffRnd, "Fltr2CutoffRnd", random (0.75f), 0.0f },
    { Fltr2ResScale, "Fltr2ResScale", percent, 1.0f },
    { Fltr2ResSmth, "Fltr2ResSmth", smoothing (0.004f, 0.00005f), 0.0f },
    { Fltr2ResRand, "Fltr2ResRand", random (0.75f), 0.0f },

    { DstrtOn, "DstrtOn", choice (1), 1.0f, meta },
    { DstrtDiv, "DstrtDiv", choice (17), divDefault },
    { DstrtSteps, "DstrtSteps", choice (31), 1.0f, meta },
    { DstrtRndDir, "DstrtRndDir", choice (1), 0.0f, meta },
    { DstrtVol, "DstrtVol", volume, volDefault },
    { DstrtDriveScl, "DstrtDriveScl", percent, 1.0f },
    { DstrtDriveSmth, "DstrtDriveSmth", smoothing (0.02f, 0.0001f), 0.0f },
    { DstrtDriveRnd, "DstrtDriveRnd", random (0.75f), 0.0f },

    { GateOn, "GateOn", choice (1), 1.0f, meta },
    { GateDiv, "GateDiv", choice (17), divDefault },
    { GateSteps, "GateSteps", choice (31), 1.0f, meta },
    { GateRndDir, "GateRndDir", choice (1), 0.0f, meta },
    { GateVol, "GateVol", volume, volDefault },
    { GateTrigOn, "GateTrigOn", choice (1), 1.0f },
    { GateTrigRnd, "GateTrigRnd", random (0.9f), 0.0f },
    { GateDpthScl, "GateDpthScl", percent, 1.0f },
    { GateDpthRnd, "GateDpthRnd", random (0.75f), 0.0f },
    { GateSlewScl, "GateSlewScl", percent, 1.0f },
    { GateSlewRnd, "GateSlewRnd", random (0.75f), 0.0f },

    { PanOn, "PanOn", choice (1), 1.0f, meta },
    { PanDiv, "PanDiv", choice (17), divDefault },
    { PanSteps, "PanSteps", choice (31), 1.0f, meta },
    { PanRndDir, "PanRndDir", choice (1), 0.0f, meta },
    { PanVol, "PanVol", volume, volDefault },
    { PanPosScl, "PanPosScl", bipolar, 1.0f },
    { PanPosSmth, "PanPosSmth", smoothing (0.004f, 0.00005f), 0.0f },
    { PanPosRnd, "PanPosRnd", random (1.5f), 0.0f },

    { DlyOn, "DlyOn", choice (1), 1.0f, meta },
    { DlyDiv, "DlyDiv", choice (17), divDefault },
    { DlySteps, "DlySteps", choice (31), 1.0f, meta },
    { DlyRndDir, "DlyRndDir", choice (1), 0.0f, meta },
    { DlySync, "DlySync", choice (2), 1.0f, meta },
    { DlyVol, "DlyVol", volume, volDefault },
    { DlySendScl, "DlySendScl", percent, 1.0f },
    { DlySendSmth, "DlySendSmth", smoothing (0.01f, 0.0001f), 0.0f },
    { DlySendRnd, "DlySendRnd", random (1.0f), 0.0f },
    { DlyTimeScl, "DlyTimeScl", percent, 1.0f },
    { DlyTimeSmth, "DlyTimeSmth", delaySmoothing, 0.5f },
    { DlyTimeRnd, "DlyTimeRnd", random (0.35f), 0.0f },
    { DlyFdbk, "DlyFdbk", feedback, 1.0f },
    { DlyFdbkSmth, "DlyFdbkSmth", smoothing (0.01f, 0.0001f), 0.0f },
    { DlyFdbkRnd, "DlyFdbkRnd", random (0.75f), 0.0f },

    { CurrentPattern, "CurrentPattern", choice (11), 0.0f },
    { TopPanelView, "TopPanelView", choice (1), 0.0f },
    { OutputCrossfade, "OutputCrossfade", percent, 0.0f },
    { OutputVolume, "OutputVolume", outputVolume, 0.795398951f },
    { SelectedEffect, "SelectedEffect", choice (7), 0.142857149f },

    { LoopVisParam, "LoopVisParam", choice (8), 0.0f },
    { LoopRptsLink, "LoopRptsLink", choice (1), 0.0f },
    { LoopLenLink, "LoopLenLink", choice (1), 0.0f },
    { LoopOffstLink, "LoopOffstLink", choice (1), 0.0f },
    { LoopPtchLink, "LoopPtchLink", choice (1), 0.0f },
    { LoopPtchDcyLink, "LoopPtchDcyLink", choice (1), 0.0f },
    { LoopLvlLink, "LoopLvlLink", choice (1), 0.0f },
    { LoopLvlDcyLink, "LoopLvlDcyLink", choice (1), 0.0f },
    { Fltr1CutoffLink, "Fltr1CutoffLink", choice (1), 0.0f },
    { Fltr1ResLink, "Fltr1ResLink", choice (1), 1.0f },
    { Fltr2CutoffLink, "Fltr2CutoffLink", choice (1), 0.0f },
    { Fltr2ResLink, "Fltr2ResLink", choice (1), 1.0f },
    { DstrtDriveLink, "DstrtDriveLink", choice (1), 0.0f },
    { GateVisParam, "GateVisParam", choice (1), 0.0f },
    { GateDepthLink, "GateDepthLink", choice (1), 1.0f },
    { GateSlewLink, "GateSlewLink", choice (1), 1.0f },
    { PanPosLink, "PanPosLink", choice (1), 0.0f },
    { DlyVisParam, "DlyVisParam", choice (1), 0.0f },
    { DlySendLink, "DlySendLink", choice (1), 0.0f },
    { DlyTimeLink, "DlyTimeLink", choice (1), 1.0f },
    { DlyFdkbLink, "DlyFdkbLink", choice (1), 1.0f },

    { MasterOn, "MasterOn", choice (1), 0.0f, meta },
    { MasterDiv, "MasterDiv", choice (17), divDefault },
    { MasterSteps, "MasterSteps", choice (31), 1.0f, meta },
    { MasterRndDir, "MasterRndDir", choice (1), 0.0f, meta },
    { DelayThru, "DelayThru", choice (1), 1.0f },
    { DstrtMode, "DstrtMode", choice (1), 0.0f },

    { LoopStart, "LoopStart", choice (31), 0.0f },
    { Fltr1Start, "Fltr1Start", choice (31), 0.0f },
    { Fltr2Start, "Fltr2Start", choice (31), 0.0f },
    { DstrtStart, "DstrtStart", choice (31), 0.0f },
    { GateStart, "GateStart", choice (31), 0.0f },
    { PanStart, "PanStart", choice (31), 0.0f },
    { DlyStart, "DlyStart", choice (31), 0.0f },
    { MasterStart, "MasterStart", choice (31), 0.0f },
} };

// Scans every row and fails at the first whose id differs from its index; with the array sized
// numExposed, passing means each exposed id appears exactly once and in its own slot.
constexpr bool rowsInIdOrder()
{
    for (int i = 0; i < numExposed; ++i)
        if (exposedRows[(size_t) i].id != i)
            return false;
    return true;
}
// Checked by the compiler, so a misplaced row is a build error rather than a parameter stored
// under the wrong id.
static_assert (rowsInIdOrder(), "row i declares id i");

// Internal parameters in id order from Routing (133).
const std::array<const char*, numInternal> internalNames { {
    "Routing", "LoopTrigSeq", "LoopRptsSeq", "LoopLenSeq", "LoopOffstSeq", "LoopRvrsSeq", "LoopPtchSeq",
    "LoopPtchDcySeq", "LoopSyncSeq", "LoopLvlSeq", "LoopLvlDcySeq", "Fltr1CutoffSeq", "Fltr1ResSeq",
    "Fltr2CutoffSeq", "Fltr2ResSeq", "DistortDriveSeq", "GateTrigSeq", "GateDpthSeq", "GateSlewSeq", "PanPosSeq",
    "DlySndSeq", "DlyTmeSeq", "DlyFdbkSeq", "MasterOnSeq", "Cmpt131Smth",
} };
// clang-format on

void declareScaling (ParameterManager& manager, int id, const Scaling& s)
{
    using namespace scaling;
    // Sets a separate engine scaling and display scaling for the id, so curve, range, decimals and
    // unit can differ between what the engine gets and what is shown.
    switch (s.kind)
    {
        case Kind::choice:
            // Enumerated from 0 to n for both, with zero decimals and no unit: choice (1) gives
            // two values, choice (31) spans 0..31.
            manager.setEngineScaling (id, enumerated, 0.0f, s.a);
            manager.setDisplayScaling (id, enumerated, 0.0f, s.a, 0, {});
            break;
        case Kind::percent:
            manager.setEngineScaling (id, linear, 0.0f, 1.0f);
            manager.setDisplayScaling (id, linear, 0.0f, 100.0f, 2, "%");
            break;
        case Kind::bipolar:
            // Engine -1..1 shown as -100..100%, so on these linear ranges a displayed 50% is
            // engine 0.5.
            manager.setEngineScaling (id, linear, -1.0f, 1.0f);
            manager.setDisplayScaling (id, linear, -100.0f, 100.0f, 2, "%");
            break;
        case Kind::volume:
            manager.setEngineScaling (id, linear, -70.0f, 6.0f);
            manager.setDisplayScaling (id, linear, -70.0f, 6.0f, 2, "dB");
            break;
        case Kind::outputVolume:
            // Unlike volume, uses the logarithm curve and reaches 18 dB at the top.
            manager.setEngineScaling (id, logarithm, -70.0f, 18.0f);
            manager.setDisplayScaling (id, logarithm, -70.0f, 18.0f, 2, "dB");
            break;
        case Kind::feedback:
            // The engine range stops at 0.99 while the display still reads up to 100%, so full
            // travel hands the engine 0.99, not 1.
            manager.setEngineScaling (id, linear, 0.0f, 0.99f);
            manager.setDisplayScaling (id, linear, 0.0f, 100.0f, 2, "%");
            break;
        case Kind::random:
            // Squared engine curve from 0 to the row's limit but a linear display: random (0.75f)
            // at full travel gives the engine 0.75 and shows 100%.
            manager.setEngineScaling (id, squared, 0.0f, s.a);
            manager.setDisplayScaling (id, linear, 0.0f, 100.0f, 0, "%");
            break;
        case Kind::smoothing:
            // Cube-root engine curve from a to b in the order given, so for smoothing (0.004f,
            // 0.00005f) the start of travel holds the larger figure; the display is a plain
            // 0..100%.
            manager.setEngineScaling (id, cuberoot, s.a, s.b);
            manager.setDisplayScaling (id, linear, 0.0f, 100.0f, 0, "%");
            break;
        case Kind::delaySmoothing:
            // A fixed 250..450 engine range; DlyTimeSmth's row default of 0.5 lands at 350 on this
            // linear scale.
            manager.setEngineScaling (id, linear, 250.0f, 450.0f);
            manager.setDisplayScaling (id, linear, 0.0f, 100.0f, 0, "%");
            break;
    }
}

// Gives each internal id a prototype value of its own type: the routing default state for Routing,
// a default-constructed ClosedMetaBuffer for MasterOnSeq, an integer 0 for Cmpt131Smth, and a
// sequence value for every other internal id.
void declarePrototype (ParameterManager& manager, int id)
{
    // The final else covers LoopTrigSeq through DlyFdbkSeq; the sequence index is the offset from
    // firstSequence, so LoopTrigSeq (134) gets 0 and DlyFdbkSeq (155) gets 21, each built from a
    // default RawPattern.
    if (id == Routing)
        manager.setInternalPrototype (id, RoutingState::createDefault());
    else if (id == MasterOnSeq)
        manager.setInternalPrototype (id, ClosedMetaBuffer());
    else if (id == Cmpt131Smth)
        manager.setInternalPrototype (id, IntegerParameter (0));
    else
        manager.setInternalPrototype (id, *makeSequenceValue (RawPattern(), id - firstSequence));
}
} // namespace

void declareParameterTable (ParameterManager& manager)
{
    // Set first, as the header requires, so the manager knows the id range before any per-id call.
    manager.setCounts (numExposed, numInternal);

    for (const auto& row : exposedRows)
    {
        manager.setName (row.id, row.name, -1);
        declareScaling (manager, row.id, row.scaling);
        // Only non-zero defaults are written; rows with 0.0f keep whatever default the manager
        // gives them.
        if (row.defaultValue != 0.0f)
            manager.setDefaultValue (row.id, row.defaultValue);
        // Flagged as meta: each section's On, Steps and RndDir, plus LoopMixMode, Fltr1Type,
        // Fltr2Type and DlySync; every other exposed row stays unflagged.
        if (row.isMeta)
            manager.setMetaParameter (row.id, 1);
    }

    for (int i = 0; i < numInternal; ++i)
    {
        // Internal ids follow the exposed ones, so i = 0 is id 133, Routing, matching the first
        // entry of internalNames.
        const int id = numExposed + i;
        manager.setName (id, internalNames[(size_t) i], -1);
        declarePrototype (manager, id);
        // Ids 134..156, the sequences and MasterOnSeq, are meta; Routing (133) and Cmpt131Smth
        // (157) are not.
        if (id >= firstSequence && id <= MasterOnSeq)
            manager.setMetaParameter (id, 1);
    }
}
