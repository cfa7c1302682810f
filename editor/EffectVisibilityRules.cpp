/*
 * Keeps the effect editor's visibility rules in one table, built on the first call and shared by
 * every later one. Each group pairs a UIEditor predicate with the parameters whose changes trigger
 * a re-check, the result that counts as visible, and the widget ids it controls. Every group
 * except the two routing ones watches SelectedEffect. The row groups also watch their block's
 * visibility parameter, and the saturator and bitcrusher groups watch DstrtMode.
 */
#include "editor/EffectVisibilityRules.h"

#include "processor/ParameterTable.h"

namespace effectvisibility
{
const std::vector<RuleGroup>& rules()
{
    using namespace parameterid;
    using E = UIEditor;
    // A function-local static, so C++ constructs it once, on the first call, with that
    // initialisation safe against concurrent first calls, and never rebuilds it. Both
    // isRoutingShown groups read the same predicate with opposite expected results. 20003, 20278
    // and 20279 count as visible when it is true, and 20004 when it is false.
    static const std::vector<RuleGroup> table {
        { &E::isGateOrLooperSelected, { SelectedEffect }, true, { 20057 } },
        { &E::isRoutingShown, { TopPanelView }, true, { 20003, 20278, 20279 } },
        { &E::isRoutingShown, { TopPanelView }, false, { 20004 } },
        { &E::isLooperRepeatsRow, { SelectedEffect, LoopVisParam }, true, { 20064, 20027, 20091, 20100 } },
        { &E::isLooperLengthRow, { SelectedEffect, LoopVisParam }, true, { 20066, 20028, 20092, 20101 } },
        { &E::isLooperOffsetRow, { SelectedEffect, LoopVisParam }, true, { 20068, 20029, 20093, 20102 } },
        { &E::isLooperReverseRow, { SelectedEffect, LoopVisParam }, true, { 20070, 20030, 20094 } },
        { &E::isLooperPitchRow, { SelectedEffect, LoopVisParam }, true, { 20072, 20031, 20095, 20103 } },
        { &E::isLooperPitchDecayRow, { SelectedEffect, LoopVisParam }, true, { 20074, 20032, 20096, 20104 } },
        { &E::isLooperSyncRow, { SelectedEffect, LoopVisParam }, true, { 20076, 20033, 20097 } },
        { &E::isLooperLevelRow, { SelectedEffect, LoopVisParam }, true, { 20078, 20034, 20098, 20105 } },
        { &E::isLooperLevelDecayRow, { SelectedEffect, LoopVisParam }, true, { 20080, 20035, 20099, 20106 } },
        { &E::isGateDepthRow, { SelectedEffect, GateVisParam }, true, { 20182, 20191, 20036, 20188 } },
        { &E::isGateSlewRow, { SelectedEffect, GateVisParam }, true, { 20185, 20192, 20037, 20189 } },
        { &E::isDelayTimeRow, { SelectedEffect, DlyVisParam }, true, { 20221, 20233, 20229, 20038 } },
        { &E::isDelayFeedbackRow, { SelectedEffect, DlyVisParam }, true, { 20225, 20234, 20230, 20039 } },
        { &E::isMasterSelected, { SelectedEffect }, true, { 20246, 20243, 20245, 20244, 20026 } },
        { &E::isLooperSelected, { SelectedEffect }, true,
          { 20264, 20265, 20107, 20019, 20090, 20058, 20082, 20081, 20083, 20084, 20085, 20086, 20087, 20088,
            20089 } },
        { &E::isFilter1Selected, { SelectedEffect }, true,
          { 20266, 20267, 20130, 20122, 20123, 20120, 20121, 20114, 20115, 20020, 20116, 20117 } },
        { &E::isFilter2Selected, { SelectedEffect }, true,
          { 20268, 20269, 20153, 20145, 20146, 20143, 20144, 20137, 20138, 20021, 20139, 20140 } },
        { &E::isDistortionSelected, { SelectedEffect }, true, { 20270, 20271, 20169, 20168, 20162, 20166, 20023 } },
        { &E::isPanSelected, { SelectedEffect }, true, { 20274, 20275, 20207, 20203, 20200, 20201, 20025, 20194 } },
        { &E::isGateSelected, { SelectedEffect }, true,
          { 20272, 20273, 20193, 20190, 20175, 20176, 20186, 20187, 20022 } },
        { &E::isDelaySelected, { SelectedEffect }, true,
          { 20276, 20277, 20237, 20208, 20232, 20226, 20227, 20235, 20236, 20228, 20024 } },
        { &E::isLooperOnOffRow, { SelectedEffect, LoopVisParam }, true, { 20059 } },
        { &E::isLooperRepeatsOrLevelRow, { SelectedEffect, LoopVisParam }, true, { 20060 } },
        { &E::isSaturatorShown, { SelectedEffect, DstrtMode }, true, { 20160 } },
        { &E::isBitcrusherShown, { SelectedEffect, DstrtMode }, true, { 20161 } },
    };
    // The reference stays valid for the rest of the program, so callers may keep it.
    return table;
}
} // namespace effectvisibility
