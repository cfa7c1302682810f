// The block panels on the left of the main panel and, block by block, their
// controls interleaved with the block's sequencer widgets in the sequencer
// screen, in creation order.

#include "editor/EffectLayout.h"
#include "processor/ParameterTable.h"

namespace effectlayout
{
namespace
{
using namespace parameterid;

// The block volumes' default, 0 dB on their scale of -70 to +6 dB.
constexpr float blockVolumeDefault = 0.921052f;

// Positions in the sequencer screen.
constexpr int rowX = 85;
// These are vertical positions in the sequencer screen. Each link row sits 5 above its position
// strip: 141 against 146, and 278 against 283.
constexpr int startStripY = 8, upperRowY = 23, masterGridY = 26, lowerStartStripY = 110, masterStripY = 120;
constexpr int triggerRowY = 125, upperStripY = 146, lowerRowY = 160, onOffStripY = 181, lowerStripY = 283;
constexpr int linkX = 62, upperLinkY = 141, lowerLinkY = 278;
// A block's seqgen button for its upper row has one spot, and the buttons for all its lower rows
// share another.
constexpr int seqGenX = 152, upperSeqGenY = 191, lowerSeqGenY = 298;

// Holds one block panel's common controls in aggregate order, so callers list the values in braces
// in exactly this field order.
struct Block
{
    int panel;
    // Each control is a pair: the widget id it is created with, then the parameter it takes.
    int onId, onParameter;
    int randomId, randomParameter;
    int divisionId, divisionParameter;
    int stepsId, stepsParameter;
    int volumeId, volumeParameter; // volumeId 0: no volume knob
};

// The controls every block panel starts with; a block's own captions come
// after "rand dir" and its own switches after the random-direction switch.
void addCommonControls (Table& t, const Block& b, std::initializer_list<WidgetRow> ownCaptions = {},
                        std::initializer_list<WidgetRow> ownSwitches = {})
{
    // These widgets depend only on b.panel for their parent, so they land at the same coordinates
    // in every block panel.
    t.push_back (label (b.panel, 32, 22, "on"));
    t.push_back (label (b.panel, 21, 65, "rand dir"));
    t.insert (t.end(), ownCaptions);
    t.push_back (toggle (b.onId, b.panel, b.onParameter, 26, 39));
    t.push_back (toggle (b.randomId, b.panel, b.randomParameter, 26, 82));
    t.insert (t.end(), ownSwitches);
    t.push_back (knob (b.divisionId, b.panel, b.divisionParameter, 68, 21, "division"));
    t.push_back (knob (b.stepsId, b.panel, b.stepsParameter, 123, 21, "steps"));
    // Only the Master passes 0 here and gets no volume knob; every other block gets one starting
    // at blockVolumeDefault.
    if (b.volumeId != 0)
        t.push_back (knob (b.volumeId, b.panel, b.volumeParameter, 123, 105, "volume", blockVolumeDefault));
}

// A row panel's knob pair (or trio) at the row panel's top.
void addRowKnobs (Table& t, int rowPanel, int scaleId, int scale, int smoothId, int smooth, int randId, int rand)
{
    t.push_back (knob (scaleId, rowPanel, scale, 15, 21, "scale"));
    // A zero smoothId leaves just scale and rand. The looper and gate rows pass 0, and the delay
    // rows pass real ids and get all three knobs.
    if (smoothId != 0)
        t.push_back (knob (smoothId, rowPanel, smooth, 69, 21, "smooth"));
    t.push_back (knob (randId, rowPanel, rand, 123, 21, "rand"));
}

// A row panel with an on switch and its rand knob.
void addRowSwitch (Table& t, int rowPanel, int switchId, int onParameter, int randId, int rand)
{
    // The looper's reverse and sync rows use this in place of addRowKnobs; the rand knob sits
    // where the knob rows put theirs, at 123, 21.
    t.push_back (label (rowPanel, 32, 21, "on"));
    t.push_back (toggle (switchId, rowPanel, onParameter, 26, 38));
    t.push_back (knob (randId, rowPanel, rand, 123, 21, "rand"));
}

WidgetRow link (int id, int parameter, int y)
{
    // Links are created hidden, at linkX on the given row.
    return screenWidget (id, effectclass::linkButton, { parameter }, linkX, y, false);
}

WidgetRow strip (int id, int steps, int y, bool visible)
{
    // The strip shows the block's steps parameter; visible is passed through because some blocks
    // pass false.
    return screenWidget (id, effectclass::positionDisplay, { steps }, rowX, y, visible);
}

WidgetRow startStrip (int id, int start, int steps, int y)
{
    // The start strip takes both the start and steps parameters and is always created visible.
    return screenWidget (id, effectclass::startControl, { start, steps }, rowX, y, true);
}

WidgetRow selectorButton (int id, int parameter, int y, int index, int lastStep, bool visible)
{
    // The button is 62 by 13 at x 18. Callers stack their buttons 13 apart, so the looper's k = 8
    // lands at 160 + 104 = 264. index is the button's place in its group, and lastStep is the
    // group's highest index: 8 for the looper's nine buttons, 1 for the two-button groups.
    return radio (id, sequencerScreen, effectclass::sequencerRadioButton, parameter, { 18, y, 62, 13 }, index,
                  lastStep, visible);
}

Table buildBlockPanels()
{
    // The eight block panels share one rectangle on the main panel, and only 20019 is created
    // visible. Each row panel below is parented to its block: 20027 to 20035 to 20019 (the
    // looper), 20036 and 20037 to 20022 (the gate), and 20038 and 20039 to 20024 (the delay).
    return {
        panel (20019, mainPanel, 18, 28, 185, 405, 55),
        panel (20020, mainPanel, 18, 28, 185, 405, 65, false),
        panel (20021, mainPanel, 18, 28, 185, 405, 66, false),
        panel (20022, mainPanel, 18, 28, 185, 405, 72, false),
        panel (20023, mainPanel, 18, 28, 185, 405, 67, false),
        panel (20024, mainPanel, 18, 28, 185, 405, 69, false),
        panel (20025, mainPanel, 18, 28, 185, 405, 68, false),
        panel (20026, mainPanel, 18, 28, 185, 405, 75, false),
        // Row panels at the bottom of their block panel; the first of each block visible.
        panel (20027, 20019, 0, 300, 185, 105, 56),
        panel (20028, 20019, 0, 300, 185, 105, 59, false),
        panel (20029, 20019, 0, 300, 185, 105, 60, false),
        panel (20030, 20019, 0, 300, 185, 105, 57, false),
        panel (20031, 20019, 0, 300, 185, 105, 61, false),
        panel (20032, 20019, 0, 300, 185, 105, 62, false),
        panel (20033, 20019, 0, 300, 185, 105, 58, false),
        panel (20034, 20019, 0, 300, 185, 105, 63, false),
        panel (20035, 20019, 0, 300, 185, 105, 64, false),
        panel (20036, 20022, 0, 300, 185, 105, 73),
        panel (20037, 20022, 0, 300, 185, 105, 74, false),
        panel (20038, 20024, 0, 300, 185, 105, 70),
        panel (20039, 20024, 0, 300, 185, 105, 71, false),
    };
}

Table buildLooper()
{
    // This is the block panel created as 20019 in buildBlockPanels.
    constexpr int p = 20019;
    Table t { rowLabel (20057, 45, 128, "Trigger") };
    addCommonControls (t,
                       { p, 20040, LoopOn, 20044, LoopRndDir, 20042, LoopDiv, 20043, LoopSteps, 20041, LoopVol },
                       { label (p, 28, 106, "fade") }, { toggle (20045, p, LoopFade, 26, 125) });
    t.push_back (choiceBox (20046, p, LoopMixMode, 65, 105, "mode"));
    // The trigger row's on switch and rand knob go on the block panel itself, at y 214 to 232, not
    // on a row panel.
    t.push_back (label (p, 32, 215, "on"));
    t.push_back (toggle (20047, p, LoopTrigOn, 26, 232));
    t.push_back (knob (20061, p, LoopTrigRnd, 123, 214, "rand"));

    // The trigger row takes the steps and current pattern along with its own sequence.
    t.push_back (screenWidget (20090, effectclass::boolSeq, { LoopTrigSeq, LoopSteps, CurrentPattern }, rowX,
                               triggerRowY, true));
    t.push_back (strip (20058, LoopSteps, upperStripY, true));
    t.push_back (startStrip (20107, LoopStart, LoopSteps, lowerStartStripY));

    t.push_back (seqGen (p, 20062, seqGenX, upperSeqGenY));
    // There are nine lower-row seqgen buttons, one for each row panel 20027 to 20035, all at the
    // same spot. Their ids run in steps of 2, interleaved with the rand knob ids 20063 to 20079
    // below.
    for (const int command : { 20064, 20066, 20068, 20070, 20072, 20074, 20076, 20078, 20080 })
        t.push_back (seqGen (p, command, seqGenX, lowerSeqGenY));

    // The rows follow row-panel order 20027 to 20035. Panels 20030 and 20033 get a switch instead
    // of knobs, and no looper row has a smooth knob.
    addRowKnobs (t, 20027, 20048, LoopRptsScl, 0, 0, 20063, LoopRptsRnd);
    addRowKnobs (t, 20028, 20049, LoopLenScl, 0, 0, 20065, LoopLenRnd);
    addRowKnobs (t, 20029, 20050, LoopOffstScl, 0, 0, 20067, LoopOffstRnd);
    addRowSwitch (t, 20030, 20051, LoopRvrsOn, 20069, LoopRvrsRnd);
    addRowKnobs (t, 20031, 20052, LoopPtchScl, 0, 0, 20071, LoopPtchRnd);
    addRowKnobs (t, 20032, 20053, LoopPtchDcyScl, 0, 0, 20073, LoopPtchDcyRnd);
    addRowSwitch (t, 20033, 20054, LoopSyncOn, 20075, LoopSyncRnd);
    addRowKnobs (t, 20034, 20055, LoopLvlScl, 0, 0, 20077, LoopLvlRnd);
    addRowKnobs (t, 20035, 20056, LoopLvlDcyScl, 0, 0, 20079, LoopLvlDcyRnd);

    // All nine lower rows share one position, rowX at lowerRowY; they differ in class, parameters
    // and visible flag.
    const auto row = [] (int id, int classId, std::vector<int> parameters, bool visible) {
        return screenWidget (id, classId, std::move (parameters), rowX, lowerRowY, visible);
    };
    t.push_back (row (20091, effectclass::intSeq, { LoopRptsSeq, LoopRptsLink, LoopSteps, CurrentPattern }, false));
    t.push_back (row (20092, effectclass::intSeq, { LoopLenSeq, LoopLenLink, LoopSteps, CurrentPattern }, true));
    t.push_back (row (20093, effectclass::intSeq, { LoopOffstSeq, LoopOffstLink, LoopSteps, CurrentPattern }, true));
    t.push_back (row (20094, effectclass::boolSeq, { LoopRvrsSeq, LoopSteps, CurrentPattern }, true));
    t.push_back (row (20095, effectclass::floatSeq, { LoopPtchSeq, LoopPtchLink, LoopSteps, CurrentPattern }, true));
    t.push_back (
        row (20096, effectclass::floatSeq, { LoopPtchDcySeq, LoopPtchDcyLink, LoopSteps, CurrentPattern }, true));
    t.push_back (row (20097, effectclass::boolSeq, { LoopSyncSeq, LoopSteps, CurrentPattern }, true));
    t.push_back (row (20098, effectclass::floatSeq, { LoopLvlSeq, LoopLvlLink, LoopSteps, CurrentPattern }, true));
    t.push_back (
        row (20099, effectclass::floatSeq, { LoopLvlDcySeq, LoopLvlDcyLink, LoopSteps, CurrentPattern }, true));
    // There are seven links, one for each row with a link parameter; the reverse and sync rows
    // have none. The loop takes LoopRptsLink through LoopRptsLink + 6, so those link parameters
    // must be numbered consecutively, and their widget ids run from 20100 to 20106.
    for (int i = 0; i < 7; ++i)
        t.push_back (link (20100 + i, LoopRptsLink + i, lowerLinkY));
    t.push_back (strip (20059, LoopSteps, onOffStripY, true));
    t.push_back (strip (20060, LoopSteps, lowerStripY, true));
    // Adds nine hidden row selectors on LoopVisParam, one per lower row, with indices 0 to 8 at y
    // 160 to 264.
    for (int k = 0; k < 9; ++k)
        t.push_back (selectorButton (20081 + k, LoopVisParam, 160 + 13 * k, k, 8, false));
    return t;
}

// Filter 2's ids are Filter 1's plus 23; its parameters have the same roles.
struct FilterParameters
{
    // The field order is the brace order used by filter1 and filter2. It differs from Block's
    // order, and buildFilter maps it when calling addCommonControls.
    int panel, on, division, steps, randomDirection, type, volume;
    int cutoffScale, cutoffSmooth, cutoffRandom, resonanceScale, resonanceSmooth, resonanceRandom;
    int start, cutoffSequence, resonanceSequence, cutoffLink, resonanceLink;
};

Table buildFilter (int offset, const FilterParameters& f)
{
    // Only widget ids are shifted; the parameters come from f. Filter 1 uses the 23 ids 20108 to
    // 20130, so Filter 2, with offset 23, takes 20131 to 20153, and the distortion starts at
    // 20154.
    const auto id = [offset] (int filter1Id) { return filter1Id + offset; };
    const int p = f.panel;
    Table t { rowLabel (id (20116), 45, 128, "Cutoff"), rowLabel (id (20117), 18, 265, "Resonance") };
    addCommonControls (t, { p, id (20108), f.on, id (20112), f.randomDirection, id (20110), f.division, id (20111),
                            f.steps, id (20109), f.volume });
    t.push_back (choiceBox (id (20113), p, f.type, 65, 105, "type"));
    // Unlike the looper, gate and delay, the filter puts its row knobs on the block panel itself,
    // at y 214 and 321, rather than on row panels.
    t.push_back (knob (id (20124), p, f.cutoffScale, 15, 214, "scale"));
    t.push_back (knob (id (20118), p, f.cutoffSmooth, 69, 214, "smooth"));
    t.push_back (knob (id (20125), p, f.cutoffRandom, 123, 214, "rand"));
    t.push_back (knob (id (20127), p, f.resonanceScale, 15, 321, "scale"));
    t.push_back (knob (id (20119), p, f.resonanceSmooth, 69, 321, "smooth"));
    t.push_back (knob (id (20128), p, f.resonanceRandom, 123, 321, "rand"));
    t.push_back (seqGen (p, id (20126), seqGenX, upperSeqGenY));
    t.push_back (seqGen (p, id (20129), seqGenX, lowerSeqGenY));
    // The filter's start strip sits at startStripY, while the looper's sits lower, at
    // lowerStartStripY.
    t.push_back (startStrip (id (20130), f.start, f.steps, startStripY));
    t.push_back (screenWidget (id (20122), effectclass::floatSeq,
                               { f.cutoffSequence, f.steps, f.cutoffLink, CurrentPattern }, rowX, upperRowY, true));
    t.push_back (strip (id (20114), f.steps, upperStripY, true));
    t.push_back (link (id (20120), f.cutoffLink, upperLinkY));
    t.push_back (screenWidget (id (20123), effectclass::floatSeq,
                               { f.resonanceSequence, f.steps, f.resonanceLink, CurrentPattern }, rowX, lowerRowY,
                               true));
    t.push_back (strip (id (20115), f.steps, lowerStripY, true));
    t.push_back (link (id (20121), f.resonanceLink, lowerLinkY));
    return t;
}

Table buildDistortion()
{
    constexpr int p = 20023;
    // The two row labels share one spot, with Drive shown and Bits hidden, and this table builds
    // only the drive row, whose id is distortionDriveRow.
    Table t { rowLabel (20160, 49, 128, "Drive"), rowLabel (20161, 18, 128, "Bits", false) };
    addCommonControls (
        t, { p, 20154, DstrtOn, 20158, DstrtRndDir, 20156, DstrtDiv, 20157, DstrtSteps, 20155, DstrtVol });
    t.push_back (choiceBox (20159, p, DstrtMode, 65, 105, "mode"));
    t.push_back (knob (20163, p, DstrtDriveScl, 15, 214, "scale"));
    t.push_back (knob (20164, p, DstrtDriveSmth, 69, 214, "smooth"));
    t.push_back (knob (20165, p, DstrtDriveRnd, 123, 214, "rand"));
    t.push_back (startStrip (20169, DstrtStart, DstrtSteps, startStripY));
    t.push_back (seqGen (p, 20167, seqGenX, upperSeqGenY));
    t.push_back (screenWidget (distortionDriveRow, effectclass::floatSeq,
                               { DistortDriveSeq, DstrtSteps, DstrtDriveLink, CurrentPattern }, rowX, upperRowY,
                               false));
    t.push_back (strip (20162, DstrtSteps, upperStripY, false));
    t.push_back (link (20166, DstrtDriveLink, upperLinkY));
    return t;
}

Table buildGate()
{
    constexpr int p = 20022;
    Table t;
    // The gate passes no captions or switches of its own, and its table starts with no row label.
    addCommonControls (t, { p, 20170, GateOn, 20174, GateRndDir, 20172, GateDiv, 20173, GateSteps, 20171, GateVol });
    // The gate's trigger on switch and rand knob sit on the block panel at the same spots as the
    // looper's.
    t.push_back (label (p, 32, 215, "on"));
    t.push_back (toggle (20177, p, GateTrigOn, 26, 232));
    t.push_back (knob (20178, p, GateTrigRnd, 123, 214, "rand"));
    // There are two lower rows, on row panels 20036 and 20037, each with a scale and rand pair.
    addRowKnobs (t, 20036, 20180, GateDpthScl, 0, 0, 20181, GateDpthRnd);
    addRowKnobs (t, 20037, 20183, GateSlewScl, 0, 0, 20184, GateSlewRnd);
    t.push_back (screenWidget (20190, effectclass::boolSeq, { GateTrigSeq, GateSteps, CurrentPattern }, rowX,
                               triggerRowY, false));
    t.push_back (strip (20175, GateSteps, upperStripY, false));
    // Both lower links share lowerLinkY, just as the depth and slew rows below share lowerRowY.
    t.push_back (link (20188, GateDepthLink, lowerLinkY));
    t.push_back (link (20189, GateSlewLink, lowerLinkY));
    t.push_back (startStrip (20193, GateStart, GateSteps, lowerStartStripY));
    t.push_back (seqGen (p, 20179, seqGenX, upperSeqGenY));
    // There is one seqgen button per lower row, both at the lower spot, after the upper one at
    // upperSeqGenY.
    t.push_back (seqGen (p, 20182, seqGenX, lowerSeqGenY));
    t.push_back (seqGen (p, 20185, seqGenX, lowerSeqGenY));
    t.push_back (screenWidget (20191, effectclass::floatSeq, { GateDpthSeq, GateSteps, GateDepthLink, CurrentPattern },
                               rowX, lowerRowY, false));
    t.push_back (screenWidget (20192, effectclass::floatSeq, { GateSlewSeq, GateSteps, GateSlewLink, CurrentPattern },
                               rowX, lowerRowY, false));
    t.push_back (strip (20176, GateSteps, lowerStripY, false));
    // These are the two row selectors, with indices 0 and 1 (lastStep 1) at y 251 and 264. Unlike
    // the looper's, they are created visible.
    t.push_back (selectorButton (20186, GateVisParam, 251, 0, 1, true));
    t.push_back (selectorButton (20187, GateVisParam, 264, 1, 1, true));
    return t;
}

Table buildPan()
{
    constexpr int p = 20025;
    // The pan has one upper row and no lower rows, row panels or selectors.
    Table t { rowLabel (20194, 55, 128, "Pan") };
    addCommonControls (t, { p, 20195, PanOn, 20199, PanRndDir, 20197, PanDiv, 20198, PanSteps, 20196, PanVol });
    t.push_back (knob (20204, p, PanPosScl, 15, 214, "scale"));
    t.push_back (knob (20202, p, PanPosSmth, 69, 214, "smooth"));
    t.push_back (knob (20205, p, PanPosRnd, 123, 214, "rand"));
    t.push_back (startStrip (20207, PanStart, PanSteps, startStripY));
    t.push_back (seqGen (p, 20206, seqGenX, upperSeqGenY));
    t.push_back (screenWidget (20203, effectclass::floatSeq, { PanPosSeq, PanSteps, PanPosLink, CurrentPattern },
                               rowX, upperRowY, false));
    t.push_back (strip (20200, PanSteps, upperStripY, false));
    t.push_back (link (20201, PanPosLink, upperLinkY));
    return t;
}

Table buildDelay()
{
    constexpr int p = 20024;
    Table t { rowLabel (20208, 49, 128, "Send") };
    // The thru switch goes in with the common switches. The sync switch is pushed after
    // addCommonControls returns, so in creation order it follows the division, steps and volume
    // knobs.
    addCommonControls (t, { p, 20209, DlyOn, 20213, DlyRndDir, 20211, DlyDiv, 20212, DlySteps, 20210, DlyVol },
                       { label (p, 29, 106, "thru"), label (p, 83, 106, "sync") },
                       { toggle (20247, p, DelayThru, 26, 125) });
    t.push_back (toggle (20231, p, DlySync, 81, 125));
    t.push_back (knob (20214, p, DlySendScl, 15, 214, "scale"));
    t.push_back (knob (20215, p, DlySendSmth, 69, 214, "smooth"));
    t.push_back (knob (20216, p, DlySendRnd, 123, 214, "rand"));
    // These are the only addRowKnobs calls with nonzero smooth ids, so each delay row panel gets
    // scale, smooth and rand.
    addRowKnobs (t, 20038, 20218, DlyTimeScl, 20219, DlyTimeSmth, 20220, DlyTimeRnd);
    addRowKnobs (t, 20039, 20222, DlyFdbk, 20223, DlyFdbkSmth, 20224, DlyFdbkRnd);
    t.push_back (screenWidget (20232, effectclass::floatSeq, { DlySndSeq, DlySteps, DlySendLink, CurrentPattern },
                               rowX, upperRowY, false));
    t.push_back (strip (20226, DlySteps, upperStripY, false));
    t.push_back (link (20228, DlySendLink, upperLinkY));
    // The time row's id is delayTimeRow; the feedback row after it shares the same place.
    t.push_back (screenWidget (delayTimeRow, effectclass::floatSeq, { DlyTmeSeq, DlySteps, DlyTimeLink, CurrentPattern },
                               rowX, lowerRowY, false));
    t.push_back (screenWidget (20234, effectclass::floatSeq, { DlyFdbkSeq, DlySteps, DlyFdkbLink, CurrentPattern },
                               rowX, lowerRowY, false));
    t.push_back (strip (20227, DlySteps, lowerStripY, false));
    t.push_back (link (20229, DlyTimeLink, lowerLinkY));
    t.push_back (link (20230, DlyFdkbLink, lowerLinkY));
    t.push_back (startStrip (20237, DlyStart, DlySteps, startStripY));
    t.push_back (seqGen (p, 20217, seqGenX, upperSeqGenY));
    t.push_back (seqGen (p, 20221, seqGenX, lowerSeqGenY));
    t.push_back (seqGen (p, 20225, seqGenX, lowerSeqGenY));
    // These selectors match the gate's: indices 0 and 1 at y 251 and 264, created visible.
    t.push_back (selectorButton (20235, DlyVisParam, 251, 0, 1, true));
    t.push_back (selectorButton (20236, DlyVisParam, 264, 1, 1, true));
    return t;
}

Table buildMaster()
{
    constexpr int p = 20026;
    Table t;
    // The trailing 0, 0 gives a volume id of 0, so no volume knob is added.
    addCommonControls (t, { p, 20239, MasterOn, 20242, MasterRndDir, 20240, MasterDiv, 20241, MasterSteps, 0, 0 });
    t.push_back (startStrip (20243, MasterStart, MasterSteps, startStripY));
    // The Master has no partsets: its seqgen button takes the save button's place.
    t.push_back (seqGen (mainPanel, 20246, 170, 26));
    // The master's step grid sits at masterGridY and takes only MasterOnSeq and MasterSteps, with
    // no link or pattern parameter.
    t.push_back (screenWidget (20245, effectclass::metaSeq, { MasterOnSeq, MasterSteps }, rowX, masterGridY, false));
    t.push_back (strip (20244, MasterSteps, masterStripY, false));
    return t;
}
} // namespace

// Each table is built on the first call and kept in a function-local static. C++ initializes such
// a static once, even when threads call at the same time, and the returned reference stays valid
// until the program ends.
const Table& blockPanels()
{
    static const Table table = buildBlockPanels();
    return table;
}

const Table& looper()
{
    static const Table table = buildLooper();
    return table;
}

const Table& filter1()
{
    // Filter 1 is built with offset 0, so its widget ids are the ids written in buildFilter.
    static const Table table = buildFilter (
        0, { 20020, Fltr1On, Fltr1Div, Fltr1Steps, Fltr1RndDir, Fltr1Type, Fltr1Vol, Fltr1CutoffScl, Fltr1CutoffSmth,
             Fltr1CutoffRnd, Fltr1ResScl, Fltr1ResSmth, Fltr1ResRnd, Fltr1Start, Fltr1CutoffSeq, Fltr1ResSeq,
             Fltr1CutoffLink, Fltr1ResLink });
    return table;
}

const Table& filter2()
{
    // This uses the same builder as filter1, with widget ids shifted by 23 and Filter 2's own
    // parameters.
    static const Table table = buildFilter (
        23, { 20021, Fltr2On, Fltr2Div, Fltr2Steps, Fltr2RndDir, Fltr2Type, Fltr2Vol, Fltr2CutoffScl, Fltr2CutoffSmth,
              Fltr2CutoffRnd, Fltr2ResScale, Fltr2ResSmth, Fltr2ResRand, Fltr2Start, Fltr2CutoffSeq, Fltr2ResSeq,
              Fltr2CutoffLink, Fltr2ResLink });
    return table;
}

const Table& distortion()
{
    static const Table table = buildDistortion();
    return table;
}

const Table& gate()
{
    static const Table table = buildGate();
    return table;
}

const Table& pan()
{
    static const Table table = buildPan();
    return table;
}

const Table& delay()
{
    static const Table table = buildDelay();
    return table;
}

const Table& master()
{
    // The Master's table is built on first use, like the other tables.
    static const Table table = buildMaster();
    return table;
}
} // namespace effectlayout
