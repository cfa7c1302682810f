/*
 * Turns a change of one exposed parameter into engine events, block clock updates and a pattern
 * header word, all driven by one table built at compile time. makeMappingTable fills one row per
 * parameter id with a conversion, an event type, a target module, an argument and an optional
 * pattern word. pushParameterEvents looks up the row, converts the plain value, pushes the events
 * to pre-chain modules at the sample offset and then stores the pattern word.
 * makePerPatternSettings derives from the same rows the list of engine settings that
 * setsPerPatternSetting matches events against.
 */
#include "processor/ParameterEvents.h"

#include "core/services/EventFifo.h"
#include "core/model/ParameterManager.h"
#include "processor/OwnModuleTypes.h"
#include "processor/ParameterTable.h"
#include "processor/Patterns.h"

#include <array>
#include <cmath>

namespace parameterevents
{
namespace
{
using namespace enginegraph;
using namespace ownmodule;

constexpr int loopClock = PluginProcess::loopClock, fltr1Clock = PluginProcess::fltr1Clock,
              fltr2Clock = PluginProcess::fltr2Clock, gateClock = PluginProcess::gateClock,
              dstrtClock = PluginProcess::dstrtClock, panClock = PluginProcess::panClock,
              dlyClock = PluginProcess::dlyClock, masterClock = PluginProcess::masterClock;
// pushParameterEvents indexes both the plugin's clock settings and the graph's clockModules with
// the same section number, so the two counts must match.
static_assert (PluginProcess::numClockSections == enginegraph::numClockSections);

// The integer forms truncate toward zero first, so 2.9 acts as 2 and 0.9 as 0 (off). Rows marked
// ignored push nothing and store no pattern word.
enum class Conversion : uint8_t
{
    ignored,
    floatValue,   // the plain value as the float
    floatOnOff,   // 1.0 / 0.0 as the float
    integer,      // truncated as the int
    integerOnOff, // 1 / 0 as the int
    looperRandom, // slot as the int, plain value as the float
    blockGain,    // gain with a silence floor
    plainGain,    // gain without a floor
    outputGain,   // gain, silence at -70 dB and below
    filterType,   // filter type map
    division,     // stores the division row, re-times the clock
    stepCount,    // stores the step count, re-times the clock
    masterLink,   // re-links every block's dry/wet control
    delayThru     // connects or disconnects the delay's dry inputs
};

// Rows with none have no header word, so patternWordOf gives -1 for them.
enum class PatternWord : uint8_t
{
    none,
    onOff,  // 1 when the integer is not 0
    integer // the integer
};

// A row left at its defaults is ignored and has no pattern word. argument holds a looper random
// slot for looperRandom rows and a clock section for division and stepCount rows; other
// conversions leave it 0.
struct Mapping
{
    Conversion conversion = Conversion::ignored;
    int eventType = 0;
    int moduleId = 0;
    int argument = 0; // looper random slot or clock section
    PatternWord patternStore = PatternWord::none;
    int patternWord = 0;
};

struct MappingTable
{
    std::array<Mapping, numExposedParameters> rows {};

    // Overwrites the row of id, so a later call for the same id replaces an earlier one; id must
    // lie in 0 .. numExposedParameters - 1.
    constexpr void set (int id, Conversion c, int type, int moduleId, int argument = 0,
                        PatternWord store = PatternWord::none, int word = 0)
    {
        rows[(std::size_t) id] = Mapping { c, type, moduleId, argument, store, word };
    }
    constexpr void value (int id, int type, int moduleId) { set (id, Conversion::floatValue, type, moduleId); }
    constexpr void integer (int id, int type, int moduleId) { set (id, Conversion::integer, type, moduleId); }
    constexpr void on (int id, int moduleId, int word)
    {
        set (id, Conversion::floatOnOff, eventtype::SetValue, moduleId, 0, PatternWord::onOff, word);
    }
    // Sets a block clock's three parameters in one call. The division row only re-times the
    // section's clock. The step count row also keeps its integer in stepsWord. The random
    // direction row sends randomOrderEvent to the section's step module and keeps its on/off state
    // in rndDirWord.
    constexpr void clock (int div, int steps, int rndDir, int section, int stepsWord, int rndDirWord)
    {
        set (div, Conversion::division, 0, 0, section);
        set (steps, Conversion::stepCount, 0, 0, section, PatternWord::integer, stepsWord);
        set (rndDir, Conversion::integer, randomOrderEvent, clockModules[section].step, 0, PatternWord::onOff, rndDirWord);
    }
    constexpr void start (int id, int section, int word)
    {
        set (id, Conversion::integer, startOffsetEvent, clockModules[section].step, 0, PatternWord::integer, word);
    }
    // The slot goes in the event's integer and the amount in its float, so one event type serves
    // all ten slots used below (0 to 9).
    constexpr void looperRandom (int id, int slot)
    {
        set (id, Conversion::looperRandom, loopRandomAmountEvent, moduleid::looper, slot);
    }
    // Fills the twelve consecutive ids from first (on, division, steps, random direction, type,
    // volume, then scale, lag and random amount for cutoff and for resonance), plus the separate
    // start id. It relies on a filter block's parameter ids being laid out in exactly that order.
    // Lag and random amount go to the lookup modules, the scales to the scale modules.
    constexpr void filterBlock (int first, int section, Block block, int onWord, int stepsWord, int rndDirWord,
                                int typeWord, int cutoffScale, int resonanceScale, int cutoffLookup, int resonanceLookup,
                                int filter, int startId, int startWord)
    {
        on (first, blockModules[block].on, onWord);
        clock (first + 1, first + 2, first + 3, section, stepsWord, rndDirWord);
        set (first + 4, Conversion::filterType, eventtype::SetFilterType, filter, 0, PatternWord::integer, typeWord);
        set (first + 5, Conversion::blockGain, eventtype::SetValue, blockModules[block].volume);
        value (first + 6, eventtype::SetValue, cutoffScale);
        value (first + 7, eventtype::SetLag, cutoffLookup);
        value (first + 8, randomAmountEvent, cutoffLookup);
        value (first + 9, eventtype::SetValue, resonanceScale);
        value (first + 10, eventtype::SetLag, resonanceLookup);
        value (first + 11, randomAmountEvent, resonanceLookup);
        start (startId, section, startWord);
    }
};

// Ids not set here stay ignored. The trailing numbers passed to on, clock, start and set are
// pattern header words; each is used once, covering 0 to 37 except 21.
constexpr MappingTable makeMappingTable()
{
    namespace id = moduleid;
    namespace p = parameterid;
    MappingTable t;
    const int looper = id::looper;

    // Loop
    t.on (p::LoopOn, blockModules[loopBlock].on, 0);
    t.clock (p::LoopDiv, p::LoopSteps, p::LoopRndDir, loopClock, 22, 12);
    t.integer (p::LoopFade, loopFadeEvent, looper);
    t.set (p::LoopMixMode, Conversion::integer, loopMixModeEvent, looper, 0, PatternWord::integer, 8);
    t.set (p::LoopVol, Conversion::blockGain, eventtype::SetValue, blockModules[loopBlock].volume);
    t.integer (p::LoopTrigOn, loopTriggerOnEvent, looper);
    t.looperRandom (p::LoopTrigRnd, 0);
    t.value (p::LoopRptsScl, loopRepeatsScaleEvent, looper);
    t.looperRandom (p::LoopRptsRnd, 2);
    t.value (p::LoopLenScl, loopLengthScaleEvent, looper);
    t.looperRandom (p::LoopLenRnd, 1);
    t.value (p::LoopOffstScl, loopOffsetScaleEvent, looper);
    t.looperRandom (p::LoopOffstRnd, 3);
    t.integer (p::LoopRvrsOn, loopReverseOnEvent, looper);
    t.looperRandom (p::LoopRvrsRnd, 4);
    t.value (p::LoopPtchScl, loopPitchScaleEvent, looper);
    t.looperRandom (p::LoopPtchRnd, 5);
    t.value (p::LoopPtchDcyScl, loopPitchDecayScaleEvent, looper);
    t.looperRandom (p::LoopPtchDcyRnd, 6);
    t.integer (p::LoopSyncOn, loopSyncOnEvent, looper);
    t.looperRandom (p::LoopSyncRnd, 9);
    t.value (p::LoopLvlScl, loopLevelScaleEvent, looper);
    t.looperRandom (p::LoopLvlRnd, 7);
    t.value (p::LoopLvlDcyScl, loopLevelDecayScaleEvent, looper);
    t.looperRandom (p::LoopLvlDcyRnd, 8);
    t.start (p::LoopStart, loopClock, 30);

    // Filters
    t.filterBlock (p::Fltr1On, fltr1Clock, fltr1Block, 1, 23, 13, 9, id::fltr1CutoffScale, id::fltr1ResonanceScale,
                   id::fltr1CutoffLookup, id::fltr1ResonanceLookup, id::fltr1Filter, p::Fltr1Start, 31);
    t.filterBlock (p::Fltr2On, fltr2Clock, fltr2Block, 2, 24, 14, 10, id::fltr2CutoffScale, id::fltr2ResonanceScale,
                   id::fltr2CutoffLookup, id::fltr2ResonanceLookup, id::fltr2Filter, p::Fltr2Start, 32);

    // Distortion
    t.on (p::DstrtOn, blockModules[dstrtBlock].on, 3);
    t.clock (p::DstrtDiv, p::DstrtSteps, p::DstrtRndDir, dstrtClock, 25, 15);
    t.set (p::DstrtVol, Conversion::plainGain, eventtype::SetValue, blockModules[dstrtBlock].volume);
    t.value (p::DstrtDriveScl, eventtype::SetValue, id::driveScale);
    t.value (p::DstrtDriveSmth, eventtype::SetLag, id::driveLookup);
    t.value (p::DstrtDriveRnd, randomAmountEvent, id::driveLookup);
    t.set (p::DstrtMode, Conversion::integer, driveModeEvent, id::drive, 0, PatternWord::onOff, 20);
    t.start (p::DstrtStart, dstrtClock, 33);

    // Gate
    t.on (p::GateOn, blockModules[gateBlock].on, 4);
    t.clock (p::GateDiv, p::GateSteps, p::GateRndDir, gateClock, 26, 16);
    t.set (p::GateVol, Conversion::blockGain, eventtype::SetValue, blockModules[gateBlock].volume);
    t.integer (p::GateTrigOn, gateTriggerOnEvent, id::gateEnvelope);
    t.value (p::GateTrigRnd, gateTriggerRandomEvent, id::gateEnvelope);
    t.value (p::GateDpthScl, gateDepthScaleEvent, id::gateEnvelope);
    t.value (p::GateDpthRnd, gateDepthRandomEvent, id::gateEnvelope);
    t.value (p::GateSlewScl, gateSlewScaleEvent, id::gateEnvelope);
    t.value (p::GateSlewRnd, gateSlewRandomEvent, id::gateEnvelope);
    t.start (p::GateStart, gateClock, 34);

    // Pan
    t.on (p::PanOn, blockModules[panBlock].on, 5);
    t.clock (p::PanDiv, p::PanSteps, p::PanRndDir, panClock, 27, 17);
    t.set (p::PanVol, Conversion::blockGain, eventtype::SetValue, blockModules[panBlock].volume);
    t.value (p::PanPosScl, eventtype::SetValue, id::panPositionScale);
    t.value (p::PanPosSmth, eventtype::SetLag, id::panLookup);
    t.value (p::PanPosRnd, randomAmountEvent, id::panLookup);
    t.start (p::PanStart, panClock, 35);

    // Delay
    t.on (p::DlyOn, blockModules[dlyBlock].on, 6);
    t.clock (p::DlyDiv, p::DlySteps, p::DlyRndDir, dlyClock, 28, 18);
    t.set (p::DlySync, Conversion::integerOnOff, delaySyncEvent, id::delayTimeLookup, 0, PatternWord::onOff, 11);
    t.set (p::DlyVol, Conversion::blockGain, eventtype::SetValue, blockModules[dlyBlock].volume);
    t.value (p::DlySendScl, eventtype::SetValue, id::delaySendScale);
    t.value (p::DlySendSmth, eventtype::SetLag, id::delaySendLookup);
    t.value (p::DlySendRnd, randomAmountEvent, id::delaySendLookup);
    t.value (p::DlyTimeScl, eventtype::SetValue, id::delayTimeScale);
    t.value (p::DlyTimeSmth, eventtype::SetLag, id::delayTimeLookup);
    t.value (p::DlyTimeRnd, randomAmountEvent, id::delayTimeLookup);
    t.value (p::DlyFdbk, eventtype::SetValue, id::delayFeedbackScale);
    t.value (p::DlyFdbkSmth, eventtype::SetLag, id::delayFeedbackLookup);
    t.value (p::DlyFdbkRnd, randomAmountEvent, id::delayFeedbackLookup);
    t.set (p::DelayThru, Conversion::delayThru, eventtype::Connect, 0);
    t.start (p::DlyStart, dlyClock, 36);

    // Output and master
    t.value (p::OutputCrossfade, eventtype::SetValue, id::busCrossfadePosition);
    t.set (p::OutputVolume, Conversion::outputGain, eventtype::SetValue, id::outputVolume);
    // The master clock's rows are set one by one rather than through clock(); its random order
    // goes to id::masterStep.
    t.set (p::MasterOn, Conversion::masterLink, 0, 0, 0, PatternWord::integer, 7);
    t.set (p::MasterDiv, Conversion::division, 0, 0, masterClock);
    t.set (p::MasterSteps, Conversion::stepCount, 0, 0, masterClock, PatternWord::integer, 29);
    t.set (p::MasterRndDir, Conversion::integer, randomOrderEvent, id::masterStep, 0, PatternWord::onOff, 19);
    t.start (p::MasterStart, masterClock, 37);
    return t;
}

constexpr MappingTable mappingTable = makeMappingTable();

// One engine setting: the events of one type to one pre-chain module (for
// connections, to one of its inputs).
struct SettingKey
{
    int moduleId = 0;
    int eventType = 0;
    int connectInput = -1;
};

// The engine settings of the per-pattern parameters, from their table rows.
struct PerPatternSettings
{
    // count must stay within capacity as keys are added.
    static constexpr int capacity = 96;
    std::array<SettingKey, capacity> keys {};
    int count = 0;

    constexpr void add (int moduleId, int eventType, int connectInput = -1)
    {
        keys[(std::size_t) count++] = SettingKey { moduleId, eventType, connectInput };
    }
};

// Walks the rows in id order and adds one key for each row that has a pattern word. Step count
// rows and the master link row stand for several settings each. Division rows have no pattern word
// and so add nothing, though they re-time the same clock as the step count row.
constexpr PerPatternSettings makePerPatternSettings()
{
    PerPatternSettings s;
    for (const Mapping& m : mappingTable.rows)
    {
        if (m.patternStore == PatternWord::none)
            continue;
        switch (m.conversion)
        {
            // A step count row stands for four settings: the step count and steps per cycle on the
            // section's step module, and the numerator and denominator on its phasor.
            case Conversion::stepCount:
            {
                const auto& clock = clockModules[m.argument];
                s.add (clock.step, stepCountEvent);
                s.add (clock.step, stepsPerCycleEvent);
                s.add (clock.phasor, eventtype::SetNumerator);
                s.add (clock.phasor, eventtype::SetDenominator);
                break;
            }
            // The master link row stands for connections into input 2 of every block's left and
            // right crossfade modules, so only Connect events into that input match.
            case Conversion::masterLink:
                for (const auto& b : blockModules)
                {
                    s.add (b.crossfadeLeft, eventtype::Connect, 2);
                    s.add (b.crossfadeRight, eventtype::Connect, 2);
                }
                break;
            case Conversion::filterType:
                s.add (m.moduleId, eventtype::SetFilterType);
                break;
            default:
                s.add (m.moduleId, m.eventType);
                break;
        }
    }
    return s;
}

constexpr PerPatternSettings perPatternSettings = makePerPatternSettings();

void push (EventFifo& fifo, Event e, int sampleOffset, int moduleId)
{
    fifo.push (e.at (sampleOffset).toPre (moduleId));
}
} // namespace

// The bottom of the range, -70 dB within 0.00004, gives silence. Any other value converts as
// 10^(dB/20), so -6 dB gives about 0.501.
float blockGain (float dB)
{
    if (std::fabs (dB + 70.0f) <= 0.00004f)
        return 0.0f;
    return (float) std::pow (10.0, dB / 20.0);
}

// Everything at or below -70 dB is silent; just above that, -69 dB gives about 0.000355.
float outputGain (float dB)
{
    return dB <= -70.0f ? 0.0f : (float) std::pow (10.0, dB / 20.0);
}

int engineFilterType (int step)
{
    switch (step)
    {
        case 0: return filtertype::LowPass;
        case 1: return filtertype::BandPass;
        case 2: return filtertype::HighPass;
        default: return -1;
    }
}

// Ids outside the table are dropped before any lookup. Every conversion except ignored ends by
// storing the pattern word, even a filter type step that pushes nothing.
void pushParameterEvents (Target& target, int sampleOffset, int id, float plainValue)
{
    if (id < 0 || id >= numExposedParameters)
        return;

    const Mapping& m = mappingTable.rows[(std::size_t) id];
    // Every integer form uses this truncation: 1.9 gives 1 and -0.9 gives 0, so onOff is off for
    // any value strictly between -1 and 1.
    const int integer = (int) plainValue; // truncates toward zero
    const bool onOff = integer != 0;
    EventFifo& fifo = target.fifo;
    auto& clocks = target.clocks;

    switch (m.conversion)
    {
        case Conversion::ignored:
            return;
        case Conversion::floatValue:
            push (fifo, Event (m.eventType).setFloatValue (plainValue), sampleOffset, m.moduleId);
            break;
        case Conversion::floatOnOff:
            push (fifo, Event (m.eventType).setFloatValue (onOff ? 1.0f : 0.0f), sampleOffset, m.moduleId);
            break;
        case Conversion::integer:
            push (fifo, Event (m.eventType).setIntegerValue (integer), sampleOffset, m.moduleId);
            break;
        case Conversion::integerOnOff:
            push (fifo, Event (m.eventType).setIntegerValue (onOff ? 1 : 0), sampleOffset, m.moduleId);
            break;
        case Conversion::looperRandom:
            push (fifo, Event (m.eventType).setIntegerValue (m.argument).setFloatValue (plainValue), sampleOffset, m.moduleId);
            break;
        case Conversion::blockGain:
            push (fifo, Event (m.eventType).setFloatValue (blockGain (plainValue)), sampleOffset, m.moduleId);
            break;
        case Conversion::plainGain:
            // The distortion volume has no silence floor: -70 dB gives about 0.000316.
            push (fifo, Event (m.eventType).setFloatValue ((float) std::pow (10.0, plainValue / 20.0)), sampleOffset, m.moduleId);
            break;
        case Conversion::outputGain:
            push (fifo, Event (m.eventType).setFloatValue (outputGain (plainValue)), sampleOffset, m.moduleId);
            break;
        case Conversion::filterType:
        {
            const int type = engineFilterType (integer);
            if (type >= 0)
                push (fifo, event::setFilterType ((filtertype::Type) type), sampleOffset, m.moduleId);
            break;
        }
        case Conversion::division:
        case Conversion::stepCount:
        {
            auto& clock = clocks[(std::size_t) m.argument];
            // The setter stores one field and returns both fields packed together. The step count
            // parameter counts from 0, so a plain value of 15 sets 16 steps.
            auto fields = m.conversion == Conversion::division ? clock.setDivisionIndex (integer)
                                                               : clock.setStepCount (integer + 1);
            const auto& modules = clockModules[m.argument];
            // Pushed, then checked: a change of the other field on another
            // thread since this one's store is pushed here again, so the last
            // events pushed hold both fields as they stand.
            for (;;)
            {
                // The hook runs before every push, retries included, so a test can change the
                // other field in between.
                if (beforeClockPushed != nullptr)
                    beforeClockPushed();
                pushBlockClock (fifo, sampleOffset, modules.step, modules.phasor,
                                PluginProcess::BlockClockSettings::stepsOf (fields),
                                PluginProcess::BlockClockSettings::divisionOf (fields));
                const auto now = clock.fields.load();
                if (now == fields)
                    break;
                fields = now;
            }
            break;
        }
        case Conversion::masterLink:
            // Any value above 0 links; a negative value counts as off here, unlike the onOff
            // forms, and patternWordValue stores it the same way.
            pushMasterLink (fifo, sampleOffset, integer > 0);
            break;
        case Conversion::delayThru:
        {
            const auto& dly = blockModules[dlyBlock];
            // When on, the delay's left and right crossfades are connected to the delay's adders
            // on the pre chain. When off, they are connected to no chain with module 0.
            const int sourceChain = onOff ? preChain : noChain;
            push (fifo, event::connect (sourceChain, onOff ? dly.adderLeft : 0, 0, 0), sampleOffset, dly.crossfadeLeft);
            push (fifo, event::connect (sourceChain, onOff ? dly.adderRight : 0, 0, 0), sampleOffset, dly.crossfadeRight);
            break;
        }
    }

    // Runs after the events are pushed; it writes nothing for a row without a pattern word or when
    // patterns is null.
    storePatternWord (target.patterns, target.patternIndex, id, plainValue);
}

// Only pre-chain events can match, the chain every push here targets. A key whose connectInput is
// -1 matches any event of its module and type; a key with an input matches only Connect events
// into that destination buffer.
bool setsPerPatternSetting (const Event& e)
{
    if (e.getChainId() != preChain)
        return false;
    for (int i = 0; i < perPatternSettings.count; ++i)
    {
        const SettingKey& key = perPatternSettings.keys[(std::size_t) i];
        if (key.moduleId == e.getModuleId() && key.eventType == e.getType()
            && (key.connectInput < 0 || key.connectInput == eventreader::getConnectDestBuffer (e)))
            return true;
    }
    return false;
}

int patternWordOf (int id)
{
    if (id < 0 || id >= numExposedParameters)
        return -1;
    const Mapping& m = mappingTable.rows[(std::size_t) id];
    return m.patternStore != PatternWord::none ? m.patternWord : -1;
}

void storePatternWord (Patterns* patterns, int patternIndex, int id, float plainValue)
{
    const int word = patternWordOf (id);
    if (patterns == nullptr || word < 0)
        return;
    patterns->setWord (patternIndex, word, patternWordValue (id, plainValue));
}

// Out-of-range ids fall back to the truncated integer. The master link test comes first because
// MasterOn's row keeps an integer word; without it, -1 would be stored as -1 rather than the 0
// that pushMasterLink's integer > 0 reads. With it, -1 stores 0 and 3 stores 1.
std::int32_t patternWordValue (int id, float plainValue)
{
    const int integer = (int) plainValue; // truncates toward zero
    if (id < 0 || id >= numExposedParameters)
        return integer;
    const Mapping& m = mappingTable.rows[(std::size_t) id];
    if (m.conversion == Conversion::masterLink)
        return integer > 0 ? 1 : 0;
    if (m.patternStore == PatternWord::onOff)
        return integer != 0 ? 1 : 0;
    return integer;
}

const SmoothingCompatibilityRow SmoothingCompatibilityTable[numSmoothingRows] = {
    { 34, 0.004f, 0.00005f, 0.25f, 0.00005f }, // Fltr1CutoffSmth
    { 37, 0.004f, 0.00005f, 0.25f, 0.00005f }, // Fltr1ResSmth
    { 46, 0.004f, 0.00005f, 0.25f, 0.00005f }, // Fltr2CutoffSmth
    { 49, 0.004f, 0.00005f, 0.25f, 0.00005f }, // Fltr2ResSmth
    { 57, 0.02f, 0.0001f, 0.25f, 0.0001f },    // DstrtDriveSmth
    { 76, 0.004f, 0.00005f, 0.01f, 0.00005f }, // PanPosSmth
    { 85, 0.01f, 0.0001f, 0.05f, 0.0001f },    // DlySendSmth
};

void applySmoothingCompatibility (ParameterConfiguration& parameters, int mode)
{
    constexpr int cubeRootScaling = 5;
    for (const auto& row : SmoothingCompatibilityTable)
    {
        // Mode 1 takes (a, b); every other mode, 0 included, takes (c, d). Each row gets scaling 5
        // with the chosen range, in table order.
        if (mode == 1)
            parameters.setEngineScalingAndPush (row.parameterId, cubeRootScaling, row.a, row.b);
        else
            parameters.setEngineScalingAndPush (row.parameterId, cubeRootScaling, row.c, row.d);
    }
}
} // namespace parameterevents
