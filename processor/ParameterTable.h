#pragma once

// The effect's 158 parameters: 133 exposed ones (ids 0-132), which the host
// sees and stores as normalised values, and 25 internal ones (ids 133-157)
// whose values are objects. Ids, names, scalings and ranges are stored in
// programs, host projects and settings keys: they never change.

class ParameterManager;

namespace parameterid
{
enum : int
{
    LoopOn = 0, LoopDiv, LoopSteps, LoopRndDir, LoopFade, LoopMixMode, LoopVol, LoopTrigOn, LoopTrigRnd,
    LoopRptsScl, LoopRptsRnd, LoopLenScl, LoopLenRnd, LoopOffstScl, LoopOffstRnd, LoopRvrsOn, LoopRvrsRnd,
    LoopPtchScl, LoopPtchRnd, LoopPtchDcyScl, LoopPtchDcyRnd, LoopSyncOn, LoopSyncRnd, LoopLvlScl, LoopLvlRnd,
    LoopLvlDcyScl, LoopLvlDcyRnd,
    Fltr1On = 27, Fltr1Div, Fltr1Steps, Fltr1RndDir, Fltr1Type, Fltr1Vol, Fltr1CutoffScl, Fltr1CutoffSmth,
    Fltr1CutoffRnd, Fltr1ResScl, Fltr1ResSmth, Fltr1ResRnd,
    Fltr2On = 39, Fltr2Div, Fltr2Steps, Fltr2RndDir, Fltr2Type, Fltr2Vol, Fltr2CutoffScl, Fltr2CutoffSmth,
    Fltr2CutoffRnd, Fltr2ResScale, Fltr2ResSmth, Fltr2ResRand,
    DstrtOn = 51, DstrtDiv, DstrtSteps, DstrtRndDir, DstrtVol, DstrtDriveScl, DstrtDriveSmth, DstrtDriveRnd,
    GateOn = 59, GateDiv, GateSteps, GateRndDir, GateVol, GateTrigOn, GateTrigRnd, GateDpthScl, GateDpthRnd,
    GateSlewScl, GateSlewRnd,
    PanOn = 70, PanDiv, PanSteps, PanRndDir, PanVol, PanPosScl, PanPosSmth, PanPosRnd,
    DlyOn = 78, DlyDiv, DlySteps, DlyRndDir, DlySync, DlyVol, DlySendScl, DlySendSmth, DlySendRnd, DlyTimeScl,
    DlyTimeSmth, DlyTimeRnd, DlyFdbk, DlyFdbkSmth, DlyFdbkRnd,
    CurrentPattern = 93, TopPanelView, OutputCrossfade, OutputVolume, SelectedEffect,
    LoopVisParam = 98, LoopRptsLink, LoopLenLink, LoopOffstLink, LoopPtchLink, LoopPtchDcyLink, LoopLvlLink,
    LoopLvlDcyLink, Fltr1CutoffLink, Fltr1ResLink, Fltr2CutoffLink, Fltr2ResLink, DstrtDriveLink, GateVisParam,
    GateDepthLink, GateSlewLink, PanPosLink, DlyVisParam, DlySendLink, DlyTimeLink, DlyFdkbLink,
    MasterOn = 119, MasterDiv, MasterSteps, MasterRndDir, DelayThru, DstrtMode,
    LoopStart = 125, Fltr1Start, Fltr2Start, DstrtStart, GateStart, PanStart, DlyStart, MasterStart,

    Routing = 133, LoopTrigSeq, LoopRptsSeq, LoopLenSeq, LoopOffstSeq, LoopRvrsSeq, LoopPtchSeq, LoopPtchDcySeq,
    LoopSyncSeq, LoopLvlSeq, LoopLvlDcySeq, Fltr1CutoffSeq, Fltr1ResSeq, Fltr2CutoffSeq, Fltr2ResSeq,
    DistortDriveSeq, GateTrigSeq, GateDpthSeq, GateSlewSeq, PanPosSeq, DlySndSeq, DlyTmeSeq, DlyFdbkSeq,
    MasterOnSeq = 156, Cmpt131Smth = 157,

    numExposed = 133,
    numInternal = 25,
    firstSequence = LoopTrigSeq
};
} // namespace parameterid

// Declares the whole table into an empty manager: the counts first, then every
// exposed parameter (name, engine and display scaling, default, meta flag),
// then every internal one in id order (name, prototype, meta flag).
void declareParameterTable (ParameterManager& manager);
