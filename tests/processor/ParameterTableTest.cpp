/*
 * Checks that declareParameterTable gives a ParameterManagerImpl exactly the exposed and internal
 * parameters listed in this file's tables. RecordingManager sits between the table and the real
 * manager: it records every engine and display scaling and the order of internal prototypes, and
 * flags any declaration made before setCounts. Each test gets a fresh manager from the fixture,
 * already declared. The tests read the manager back and compare it with exposedRows,
 * expectedScalings, expectedPrototype and internalNames. They also check step counts, the plain
 * values that setValue hands to the FakeCore, and the value texts.
 */
#include "core/services/DirtyState.h"
#include "core/model/FakeParameterCore.h"
#include "core/model/InternalParameter.h"
#include "core/model/ParameterManagerImpl.h"
#include "core/services/SafeChangeBroadcaster.h"
#include "processor/ClosedBoolBuffer.h"
#include "processor/ClosedFloatBuffer.h"
#include "processor/ClosedIntegerBuffer.h"
#include "processor/ClosedMetaBuffer.h"
#include "processor/ParameterTable.h"
#include "processor/RoutingState.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <typeinfo>

namespace
{
// The exposed parameters as the table lists them, block by block.
struct ExposedRow
{
    int id;
    const char* name;
    // A short kind text that expectedScalings turns into the expected pair of scalings, such as
    // "choice 17" or "smoothing 0.004..0.00005".
    const char* scaling;
    // The normalised default, compared exactly with getDefaultValue.
    float defaultValue;
    // Whether isMetaParameter must report 1 for this id rather than 0.
    bool meta;
};

// Shorthand for the meta column of exposedRows.
constexpr bool Y = true;
constexpr bool N = false;

// clang-format off
const ExposedRow exposedRows[] = {
    // Global
    { 93, "CurrentPattern", "choice 11", 0.0f, N },
    { 94, "TopPanelView", "choice 1", 0.0f, N },
    { 95, "OutputCrossfade", "percent", 0.0f, N },
    { 96, "OutputVolume", "output volume", 0.795398951f, N },
    { 97, "SelectedEffect", "choice 7", 0.142857149f, N },
    // Loop
    { 0, "LoopOn", "choice 1", 1.0f, Y },
    { 1, "LoopDiv", "choice 17", 0.647058845f, N },
    { 2, "LoopSteps", "choice 31", 1.0f, Y },
    { 3, "LoopRndDir", "choice 1", 0.0f, Y },
    { 4, "LoopFade", "choice 1", 0.0f, N },
    { 5, "LoopMixMode", "choice 2", 1.0f, Y },
    { 6, "LoopVol", "volume", 0.921051979f, N },
    { 7, "LoopTrigOn", "choice 1", 1.0f, N },
    { 8, "LoopTrigRnd", "percent", 0.0f, N },
    { 9, "LoopRptsScl", "percent", 1.0f, N },
    { 10, "LoopRptsRnd", "percent", 0.0f, N },
    { 11, "LoopLenScl", "percent", 1.0f, N },
    { 12, "LoopLenRnd", "percent", 0.0f, N },
    { 13, "LoopOffstScl", "percent", 1.0f, N },
    { 14, "LoopOffstRnd", "percent", 0.0f, N },
    { 15, "LoopRvrsOn", "choice 1", 1.0f, N },
    { 16, "LoopRvrsRnd", "percent", 0.0f, N },
    { 17, "LoopPtchScl", "bipolar", 1.0f, N },
    { 18, "LoopPtchRnd", "percent", 0.0f, N },
    { 19, "LoopPtchDcyScl", "bipolar", 1.0f, N },
    { 20, "LoopPtchDcyRnd", "percent", 0.0f, N },
    { 21, "LoopSyncOn", "choice 1", 1.0f, N },
    { 22, "LoopSyncRnd", "percent", 0.0f, N },
    { 23, "LoopLvlScl", "percent", 1.0f, N },
    { 24, "LoopLvlRnd", "percent", 0.0f, N },
    { 25, "LoopLvlDcyScl", "bipolar", 1.0f, N },
    { 26, "LoopLvlDcyRnd", "percent", 0.0f, N },
    { 98, "LoopVisParam", "choice 8", 0.0f, N },
    { 99, "LoopRptsLink", "choice 1", 0.0f, N },
    { 100, "LoopLenLink", "choice 1", 0.0f, N },
    { 101, "LoopOffstLink", "choice 1", 0.0f, N },
    { 102, "LoopPtchLink", "choice 1", 0.0f, N },
    { 103, "LoopPtchDcyLink", "choice 1", 0.0f, N },
    { 104, "LoopLvlLink", "choice 1", 0.0f, N },
    { 105, "LoopLvlDcyLink", "choice 1", 0.0f, N },
    { 125, "LoopStart", "choice 31", 0.0f, N },
    // Fltr1
    { 27, "Fltr1On", "choice 1", 1.0f, Y },
    { 28, "Fltr1Div", "choice 17", 0.647058845f, N },
    { 29, "Fltr1Steps", "choice 31", 1.0f, Y },
    { 30, "Fltr1RndDir", "choice 1", 0.0f, Y },
    { 31, "Fltr1Type", "choice 2", 0.0f, Y },
    { 32, "Fltr1Vol", "volume", 0.921051979f, N },
    { 33, "Fltr1CutoffScl", "percent", 1.0f, N },
    { 34, "Fltr1CutoffSmth", "smoothing 0.004..0.00005", 0.0f, N },
    { 35, "Fltr1CutoffRnd", "random 0.75", 0.0f, N },
    { 36, "Fltr1ResScl", "percent", 1.0f, N },
    { 37, "Fltr1ResSmth", "smoothing 0.004..0.00005", 0.0f, N },
    { 38, "Fltr1ResRnd", "random 0.75", 0.0f, N },
    { 106, "Fltr1CutoffLink", "choice 1", 0.0f, N },
    { 107, "Fltr1ResLink", "choice 1", 1.0f, N },
    { 126, "Fltr1Start", "choice 31", 0.0f, N },
    // Fltr2
    { 39, "Fltr2On", "choice 1", 1.0f, Y },
    { 40, "Fltr2Div", "choice 17", 0.647058845f, N },
    { 41, "Fltr2Steps", "choice 31", 1.0f, Y },
    { 42, "Fltr2RndDir", "choice 1", 0.0f, Y },
    { 43, "Fltr2Type", "choice 2", 0.0f, Y },
    { 44, "Fltr2Vol", "volume", 0.921051979f, N },
    { 45, "Fltr2CutoffScl", "percent", 1.0f, N },
    { 46, "Fltr2CutoffSmth", "smoothing 0.004..0.00005", 0.0f, N },
    { 47, "Fltr2CutoffRnd", "random 0.75", 0.0f, N },
    { 48, "Fltr2ResScale", "percent", 1.0f, N },
    { 49, "Fltr2ResSmth", "smoothing 0.004..0.00005", 0.0f, N },
    { 50, "Fltr2ResRand", "random 0.75", 0.0f, N },
    { 108, "Fltr2CutoffLink", "choice 1", 0.0f, N },
    { 109, "Fltr2ResLink", "choice 1", 1.0f, N },
    { 127, "Fltr2Start", "choice 31", 0.0f, N },
    // Dstrt
    { 51, "DstrtOn", "choice 1", 1.0f, Y },
    { 52, "DstrtDiv", "choice 17", 0.647058845f, N },
    { 53, "DstrtSteps", "choice 31", 1.0f, Y },
    { 54, "DstrtRndDir", "choice 1", 0.0f, Y },
    { 55, "DstrtVol", "volume", 0.921051979f, N },
    { 56, "DstrtDriveScl", "percent", 1.0f, N },
    { 57, "DstrtDriveSmth", "smoothing 0.02..0.0001", 0.0f, N },
    { 58, "DstrtDriveRnd", "random 0.75", 0.0f, N },
    { 110, "DstrtDriveLink", "choice 1", 0.0f, N },
    { 124, "DstrtMode", "choice 1", 0.0f, N },
    { 128, "DstrtStart", "choice 31", 0.0f, N },
    // Gate
    { 59, "GateOn", "choice 1", 1.0f, Y },
    { 60, "GateDiv", "choice 17", 0.647058845f, N },
    { 61, "GateSteps", "choice 31", 1.0f, Y },
    { 62, "GateRndDir", "choice 1", 0.0f, Y },
    { 63, "GateVol", "volume", 0.921051979f, N },
    { 64, "GateTrigOn", "choice 1", 1.0f, N },
    { 65, "GateTrigRnd", "random 0.9", 0.0f, N },
    { 66, "GateDpthScl", "percent", 1.0f, N },
    { 67, "GateDpthRnd", "random 0.75", 0.0f, N },
    { 68, "GateSlewScl", "percent", 1.0f, N },
    { 69, "GateSlewRnd", "random 0.75", 0.0f, N },
    { 111, "GateVisParam", "choice 1", 0.0f, N },
    { 112, "GateDepthLink", "choice 1", 1.0f, N },
    { 113, "GateSlewLink", "choice 1", 1.0f, N },
    { 129, "GateStart", "choice 31", 0.0f, N },
    // Pan
    { 70, "PanOn", "choice 1", 1.0f, Y },
    { 71, "PanDiv", "choice 17", 0.647058845f, N },
    { 72, "PanSteps", "choice 31", 1.0f, Y },
    { 73, "PanRndDir", "choice 1", 0.0f, Y },
    { 74, "PanVol", "volume", 0.921051979f, N },
    { 75, "PanPosScl", "bipolar", 1.0f, N },
    { 76, "PanPosSmth", "smoothing 0.004..0.00005", 0.0f, N },
    { 77, "PanPosRnd", "random 1.5", 0.0f, N },
    { 114, "PanPosLink", "choice 1", 0.0f, N },
    { 130, "PanStart", "choice 31", 0.0f, N },
    // Dly
    { 78, "DlyOn", "choice 1", 1.0f, Y },
    { 79, "DlyDiv", "choice 17", 0.647058845f, N },
    { 80, "DlySteps", "choice 31", 1.0f, Y },
    { 81, "DlyRndDir", "choice 1", 0.0f, Y },
    { 82, "DlySync", "choice 2", 1.0f, Y },
    { 83, "DlyVol", "volume", 0.921051979f, N },
    { 84, "DlySendScl", "percent", 1.0f, N },
    { 85, "DlySendSmth", "smoothing 0.01..0.0001", 0.0f, N },
    { 86, "DlySendRnd", "random 1", 0.0f, N },
    { 87, "DlyTimeScl", "percent", 1.0f, N },
    { 88, "DlyTimeSmth", "delay smoothing", 0.5f, N },
    { 89, "DlyTimeRnd", "random 0.35", 0.0f, N },
    { 90, "DlyFdbk", "feedback", 1.0f, N },
    { 91, "DlyFdbkSmth", "smoothing 0.01..0.0001", 0.0f, N },
    { 92, "DlyFdbkRnd", "random 0.75", 0.0f, N },
    { 115, "DlyVisParam", "choice 1", 0.0f, N },
    { 116, "DlySendLink", "choice 1", 0.0f, N },
    { 117, "DlyTimeLink", "choice 1", 1.0f, N },
    { 118, "DlyFdkbLink", "choice 1", 1.0f, N },
    { 123, "DelayThru", "choice 1", 1.0f, N },
    { 131, "DlyStart", "choice 31", 0.0f, N },
    // Master
    { 119, "MasterOn", "choice 1", 0.0f, Y },
    { 120, "MasterDiv", "choice 17", 0.647058845f, N },
    { 121, "MasterSteps", "choice 31", 1.0f, Y },
    { 122, "MasterRndDir", "choice 1", 0.0f, Y },
    { 132, "MasterStart", "choice 31", 0.0f, N },
};
// clang-format on

struct EngineScaling
{
    // The type, min and max one setEngineScaling call declared, as recorded by RecordingManager.
    int type;
    float min, max;
    // Floats are compared exactly, so an expected bound must equal the declared one bit for bit,
    // not merely be close to it.
    bool operator== (const EngineScaling& o) const { return type == o.type && min == o.min && max == o.max; }
};

// The arguments of one setDisplayScaling call, as recorded by RecordingManager.
struct DisplayScaling
{
    int type;
    float min, max;
    int decimals;
    juce::String units;
    bool operator== (const DisplayScaling& o) const
    {
        return type == o.type && min == o.min && max == o.max && decimals == o.decimals && units == o.units;
    }
};

// Lets gtest print both sides of a failed EXPECT_EQ on scalings instead of raw bytes.
std::ostream& operator<< (std::ostream& os, const EngineScaling& s)
{
    return os << s.type << " " << s.min << ".." << s.max;
}

std::ostream& operator<< (std::ostream& os, const DisplayScaling& s)
{
    return os << s.type << " " << s.min << ".." << s.max << " d" << s.decimals << " " << s.units;
}

// The scaling kinds: 1 linear, 2 squared, 5 cuberoot, 6 enum, 7 logarithm.
std::pair<EngineScaling, DisplayScaling> expectedScalings (const juce::String& kind)
{
    // The text is split at its last space: "smoothing 0.004..0.00005" gives the word "smoothing"
    // and the figure "0.004..0.00005". Kinds whose word matches none of the three below fall
    // through to the whole-kind compares.
    const auto word = kind.upToLastOccurrenceOf (" ", false, false);
    const auto figure = kind.fromLastOccurrenceOf (" ", false, false);
    if (word == "choice")
    {
        // "choice 17" gives an enum from 0 to 17 on both sides, which is the 18 steps StepCounts
        // expects.
        const float n = figure.getFloatValue();
        return { { 6, 0, n }, { 6, 0, n, 0, "" } };
    }
    if (word == "random")
        return { { 2, 0, figure.getFloatValue() }, { 1, 0, 100, 0, "%" } };
    if (word == "smoothing")
        return { { 5, figure.upToFirstOccurrenceOf ("..", false, false).getFloatValue(),
                   figure.fromFirstOccurrenceOf ("..", false, false).getFloatValue() },
                 { 1, 0, 100, 0, "%" } };
    if (kind == "percent")
        return { { 1, 0, 1 }, { 1, 0, 100, 2, "%" } };
    if (kind == "bipolar")
        return { { 1, -1, 1 }, { 1, -100, 100, 2, "%" } };
    if (kind == "volume")
        return { { 1, -70, 6 }, { 1, -70, 6, 2, "dB" } };
    if (kind == "output volume")
        return { { 7, -70, 18 }, { 7, -70, 18, 2, "dB" } };
    if (kind == "feedback")
        return { { 1, 0, 0.99f }, { 1, 0, 100, 2, "%" } };
    if (kind == "delay smoothing")
        return { { 1, 250, 450 }, { 1, 0, 100, 0, "%" } };
    // An unknown kind records a non-fatal failure and returns zeroed scalings, so the caller's
    // compares fail as well.
    ADD_FAILURE() << "unknown scaling " << kind;
    return {};
}

// Keeps every scaling declared, and notes any declaration before the counts.
class RecordingManager : public ParameterManagerImpl
{
public:
    using ParameterManagerImpl::ParameterManagerImpl;

    // Marks that the counts are set before forwarding, so later declarations are not flagged.
    bool setCounts (int exposed, int internal) override
    {
        countsSet = true;
        return ParameterManagerImpl::setCounts (exposed, internal);
    }

    // Every name must be declared with number -1.
    void setName (int id, const juce::String& name, int number) override
    {
        // The flag is or-ed in, so a single early declaration stays flagged after setCounts runs.
        declaredBeforeCounts |= ! countsSet;
        EXPECT_EQ (number, -1);
        ParameterManagerImpl::setName (id, name, number);
    }

    void setEngineScaling (int id, int type, float min, float max) override
    {
        declaredBeforeCounts |= ! countsSet;
        // A repeated declaration for an id replaces the earlier record.
        engine[id] = { type, min, max };
        ParameterManagerImpl::setEngineScaling (id, type, min, max);
    }

    void setDisplayScaling (int id, int type, float min, float max, int decimals, const juce::String& units) override
    {
        declaredBeforeCounts |= ! countsSet;
        display[id] = { type, min, max, decimals, units };
        ParameterManagerImpl::setDisplayScaling (id, type, min, max, decimals, units);
    }

    void setInternalPrototype (int id, const InternalParameter& prototype) override
    {
        declaredBeforeCounts |= ! countsSet;
        // Records each call in order, duplicates included, so the test can check both order and
        // uniqueness.
        prototypeOrder.push_back (id);
        ParameterManagerImpl::setInternalPrototype (id, prototype);
    }

    bool countsSet = false;
    bool declaredBeforeCounts = false;
    std::map<int, EngineScaling> engine;
    std::map<int, DisplayScaling> display;
    // Ids of internal prototypes in the order they were declared.
    std::vector<int> prototypeOrder;
};

class ParameterTableTest : public ::testing::Test
{
protected:
    // Each test starts from a manager on which declareParameterTable has already run.
    ParameterTableTest()
    {
        manager = std::make_unique<RecordingManager> (&broadcaster, &core, &dirty);
        declareParameterTable (*manager);
    }

    SafeChangeBroadcaster broadcaster;
    DirtyState dirty;
    FakeCore core;
    // Declared last so it is destroyed first, while the broadcaster, dirty state and core it was
    // given still exist.
    std::unique_ptr<RecordingManager> manager;
};

// Builds the default an internal id should have: RoutingState for 133, ClosedMetaBuffer for 156,
// IntegerParameter(0) for 157, and closed buffers with the listed start values for 134..155. Any
// other id gives null.
std::unique_ptr<InternalParameter> expectedPrototype (int id)
{
    if (id == 133)
    {
        // Block 0 at (-100, 58), blocks 1 to 6 at (-100, 90), and one flow {7, 8, 0}.
        auto routing = std::make_unique<RoutingState>();
        routing->setPosition (0, { -100, 58 });
        for (int b = 1; b < 7; ++b)
            routing->setPosition (b, { -100, 90 });
        routing->setNumFlows (1);
        routing->setFlow (0, { 7, 8, 0 });
        return routing;
    }
    if (id == 156)
        return std::make_unique<ClosedMetaBuffer>();
    if (id == 157)
        return std::make_unique<IntegerParameter> (0);

    switch (id)
    {
        case 134: case 138: case 141: case 149: return std::make_unique<ClosedBoolBuffer>();
        case 135: return std::make_unique<ClosedIntegerBuffer> (1);
        case 136: return std::make_unique<ClosedIntegerBuffer> (9);
        case 137: return std::make_unique<ClosedIntegerBuffer> (0);
        case 139: case 140: case 143: case 152: return std::make_unique<ClosedFloatBuffer> (0.5f);
        case 142: return std::make_unique<ClosedFloatBuffer> (0.8f);
        case 144: case 146: case 153: return std::make_unique<ClosedFloatBuffer> (1.0f);
        case 145: case 147: return std::make_unique<ClosedFloatBuffer> (0.2f);
        case 148: case 150: return std::make_unique<ClosedFloatBuffer> (0.0f);
        case 151: return std::make_unique<ClosedFloatBuffer> (0.05f);
        case 154: return std::make_unique<ClosedFloatBuffer> (0.428571433f);
        case 155: return std::make_unique<ClosedFloatBuffer> (0.25f);
        default: return {};
    }
}

// Indexed by id - 133, so the 25 names cover the internal ids 133 to 157.
const char* const internalNames[] = { "Routing", "LoopTrigSeq", "LoopRptsSeq", "LoopLenSeq", "LoopOffstSeq",
                                      "LoopRvrsSeq", "LoopPtchSeq", "LoopPtchDcySeq", "LoopSyncSeq",
                                      "LoopLvlSeq", "LoopLvlDcySeq", "Fltr1CutoffSeq", "Fltr1ResSeq",
                                      "Fltr2CutoffSeq", "Fltr2ResSeq", "DistortDriveSeq", "GateTrigSeq",
                                      "GateDpthSeq", "GateSlewSeq", "PanPosSeq", "DlySndSeq", "DlyTmeSeq",
                                      "DlyFdbkSeq", "MasterOnSeq", "Cmpt131Smth" };
} // namespace

TEST_F (ParameterTableTest, ExposedParametersMatchTheTable)
{
    // 133 exposed and 25 internal parameters, so the internal ids start where the exposed ones
    // end.
    ASSERT_EQ (manager->getNumParameters(), 133);
    ASSERT_EQ (manager->getNumInternalParameters(), 25);
    EXPECT_FALSE (manager->declaredBeforeCounts);
    // Guards against a row missing from the table itself, which the per-row loop would not notice.
    ASSERT_EQ (std::size (exposedRows), 133u);

    std::set<int> ids;
    std::set<juce::String> names;
    for (const auto& row : exposedRows)
    {
        SCOPED_TRACE (row.name);
        ids.insert (row.id);
        names.insert (row.name);
        EXPECT_EQ (manager->getName (row.id), row.name);
        EXPECT_EQ (manager->getAltName (row.id), "");
        const auto [engine, display] = expectedScalings (row.scaling);
        // The at calls throw if no scaling was recorded for the id, and gtest reports that as a
        // failure.
        EXPECT_EQ (manager->engine.at (row.id), engine);
        EXPECT_EQ (manager->display.at (row.id), display);
        EXPECT_EQ (manager->getDefaultValue (row.id), row.defaultValue);
        EXPECT_EQ (manager->isMetaParameter (row.id), row.meta ? 1 : 0);
    }
    // With none of the ids negative, 133 distinct ids whose largest is 132 can only be 0 to 132,
    // each used once.
    EXPECT_EQ (ids.size(), 133u);
    EXPECT_EQ (*ids.rbegin(), 132);
    EXPECT_EQ (names.size(), 133u);
}

TEST_F (ParameterTableTest, InternalParametersMatchTheTable)
{
    // Each internal prototype is declared once, in ascending id order.
    EXPECT_EQ (manager->prototypeOrder, (std::vector<int> { 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144,
                                                             145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155,
                                                             156, 157 }));
    for (int id = 133; id <= 157; ++id)
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (manager->getName (id), internalNames[id - 133]);
        // Only Routing (133) and the last internal (157) are not meta parameters.
        EXPECT_EQ (manager->isMetaParameter (id), id >= 134 && id <= 156 ? 1 : 0);
        // Internal parameters get no engine scaling.
        EXPECT_EQ (manager->engine.count (id), 0u);

        const auto expected = expectedPrototype (id);
        const auto& declared = manager->getInternalDefault (id);
        // The dynamic types are compared first, so equals only ever compares parameters of the
        // same kind.
        ASSERT_EQ (typeid (declared), typeid (*expected));
        EXPECT_TRUE (declared.equals (*expected));
        // Right after declaration, the current value still equals the prototype.
        EXPECT_TRUE (manager->getInternalValue (id).equals (*expected));
    }
}

// A choice with n as its figure has n + 1 steps: choice 17 gives 18, choice 31 gives 32, choice 11
// gives 12 (id 93) and choice 2 gives 3 (id 82). Continuous kinds report 0.
TEST_F (ParameterTableTest, StepCounts)
{
    for (const int id : { 1, 28, 40, 52, 60, 71, 79, 120 })
        EXPECT_EQ (manager->getNumSteps (id), 18) << id;
    for (const int id : { 2, 29, 41, 53, 61, 72, 80, 121, 125, 126, 127, 128, 129, 130, 131, 132 })
        EXPECT_EQ (manager->getNumSteps (id), 32) << id;
    EXPECT_EQ (manager->getNumSteps (93), 12);
    EXPECT_EQ (manager->getNumSteps (82), 3);
    for (const int id : { 6, 8, 34, 35, 88, 90, 95, 96 })
        EXPECT_EQ (manager->getNumSteps (id), 0) << id;
}

TEST_F (ParameterTableTest, PlainValuesHandedToTheProcess)
{
    // (id, normalised value, plain value the process receives)
    struct Case
    {
        int id;
        float value;
        float plain;
    };
    // Worked values: -70 + 0.921051979 * 76 is about -0.00005; 0.647058845 * 17 is about 11, and
    // 0.999 * 17 = 16.98 lands on step 17; the cube root of 0.125 is 0.5, halfway from 0.004 to
    // 0.00005; 0.5 squared times 0.75 is 0.1875; 250 + 0.5 * 200 is 350.
    const Case cases[] = {
        { 6, 0.921051979f, -0.00005f },   // block volume default: 0 dB
        { 96, 0.795398951f, -0.0049f },   // output volume default
        { 96, 0.0f, -70.0f },
        { 88, 0.5f, 350.0f },             // DlyTimeSmth default
        { 90, 1.0f, 0.99f },              // DlyFdbk default
        { 1, 0.647058845f, 11.0f },       // LoopDiv default: step 11
        { 1, 0.999f, 17.0f },
        { 82, 0.5f, 1.0f },               // DlySync: three steps
        { 82, 1.0f, 2.0f },
        { 2, 1.0f, 31.0f },
        { 34, 0.0f, 0.004f },             // smoothing runs from its larger bound...
        { 34, 1.0f, 0.00005f },           // ...to its smaller one
        { 34, 0.125f, 0.004f + (0.00005f - 0.004f) * 0.5f },
        { 35, 0.5f, 0.1875f },            // random 0.75 on a square law
        { 17, 0.0f, -1.0f },              // bipolar
    };
    for (const auto& c : cases)
    {
        // Drops calls from earlier cases so that only this case's setValue is counted.
        core.calls.clear();
        manager->setValue (0, c.id, c.value);
        ASSERT_EQ (core.calls.size(), 1u) << c.id;
        // The tolerance scales with the size of the plain value: at -70 it is 7e-4, and below 1 in
        // size it is 1e-5.
        EXPECT_NEAR (core.calls[0].plain, c.plain, 1e-5f * std::max (1.0f, std::abs (c.plain))) << c.id << " at " << c.value;
        // Leaves the parameter at 0.37, so a later case on the same id starts from a value other
        // than its own.
        manager->setValue (0, c.id, 0.37f);
    }
}

TEST_F (ParameterTableTest, TextsOfContinuousParameters)
{
    // The display range can differ from the engine range. DlyTimeSmth at 0.5 is 350 in the engine
    // but shows as 50% with no decimals. A random parameter at 0.333 shows as 33% on the linear
    // display, not through the square law.
    const std::pair<int, float> settings[] = { { 96, 0.0f }, { 96, 1.0f }, { 17, 0.0f }, { 96, 0.795398951f },
                                               { 6, 0.921051979f }, { 88, 0.5f }, { 35, 0.333f } };
    const char* texts[] = { "-70.00dB", "18.00dB", "-100.00%", "0.00dB", "0.00dB", "50%", "33%" };
    // settings and texts are parallel arrays, so both are indexed by i.
    for (size_t i = 0; i < std::size (settings); ++i)
    {
        manager->setValue (0, settings[i].first, settings[i].second);
        EXPECT_EQ (manager->getValueText (settings[i].first), texts[i]) << i;
    }
}
