#pragma once

// Engine type ids of the effect's own modules.
namespace ownmodule
{
enum TypeId : int
{
    stepType = 53456,              // CModule_Step
    arrayLookupType = 53457,       // CModule_ArrayLookup
    linearArrayLookupType = 53458, // CModule_LinearArrayLookup
    metaModuleType = 53459,        // MetaModule
    driveType = 53460,             // CModule_Drive
    gateEnvelopeType = 53461,      // CModule_GateEnvelope
    looperType = 53462,            // CModule_Looper
    balanceType = 53463,           // CModule_2Balance2
    stereoSatFilterType = 53464    // CModule_StereoSatFilter
};

// Own event types (engine type 23, the lag, and 15, the filter type, are used too).
enum EventType : int
{
    stepsPerCycleEvent = 10001,
    stepCountEvent = 10002,
    lookupOffsetEvent = 10003,
    lookupScaleEvent = 10004,
    loopMixModeEvent = 10005,
    loopRandomAmountEvent = 10006,
    randomOrderEvent = 10007,
    delaySyncEvent = 10008,
    randomAmountEvent = 10009,
    lookupMinimumEvent = 10010,
    lookupMaximumEvent = 10011,
    gateTriggerOnEvent = 10012,
    gateTriggerRandomEvent = 10013,
    gateDepthScaleEvent = 10014,
    gateDepthRandomEvent = 10015,
    gateSlewScaleEvent = 10016,
    gateSlewRandomEvent = 10017,
    loopTriggerOnEvent = 10018,
    loopRepeatsScaleEvent = 10019,
    loopReverseOnEvent = 10020,
    loopLengthScaleEvent = 10021,
    loopOffsetScaleEvent = 10022,
    loopPitchScaleEvent = 10023,
    loopPitchDecayScaleEvent = 10024,
    loopSyncOnEvent = 10025,
    loopLevelScaleEvent = 10026,
    loopLevelDecayScaleEvent = 10027,
    loopFadeEvent = 10028,
    driveModeEvent = 10029,
    startOffsetEvent = 10030
};

// Number of entries of every step table.
constexpr int tableSteps = 32;
} // namespace ownmodule
