// PluginProcess: the current pattern and the hand-over of sequences to the
// module tables, the pattern's header to the parameters and the delivered
// pattern to the internal parameters.

#include "processor/PluginProcess.h"

#include "core/model/InternalParameter.h"
#include "core/model/ParameterManager.h"
#include "core/model/ProgramParameters.h"
#include "processor/AsyncPatternChangeDispatcher.h"
#include "processor/CModule_GateEnvelope.h"
#include "processor/CModule_LinearArrayLookup.h"
#include "processor/CModule_Looper.h"
#include "processor/CModule_ArrayLookup.h"
#include "processor/ClosedBoolBuffer.h"
#include "processor/ClosedFloatBuffer.h"
#include "processor/ClosedIntegerBuffer.h"
#include "processor/ClosedMetaBuffer.h"
#include "processor/MetaModule.h"
#include "processor/ParameterEvents.h"
#include "processor/ParameterTable.h"
#include "processor/Patterns.h"
#include "processor/SequenceTable.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace
{
constexpr int numSteps = RawPattern::numSteps;
constexpr int numGridCells = RawPattern::numGridRows * numSteps;

// From the normalised step value that the pattern keeps to the module's value.
enum class Conversion
{
    none,
    pitch,      // 24x - 12 semitones
    pitchDecay, // 6x - 3
    level,      // a gain from -24 dB to +6 dB
    bipolar     // 2x - 1
};

float convert (Conversion c, float x)
{
    switch (c)
    {
        case Conversion::pitch: return 24.0f * x - 12.0f;
        case Conversion::pitchDecay: return 6.0f * x - 3.0f;
        case Conversion::level: return std::pow (10.0f, (30.0f * x - 24.0f) / 20.0f);
        case Conversion::bipolar: return 2.0f * x - 1.0f;
        case Conversion::none: break;
    }
    return x;
}

float floatOfWord (std::int32_t word)
{
    float f;
    std::memcpy (&f, &word, sizeof (f));
    return f;
}

std::int32_t wordOfFloat (float f)
{
    std::int32_t word;
    std::memcpy (&word, &f, sizeof (word));
    return word;
}

template <typename Table>
void publishWords (Table* table, const std::int32_t* words, std::uint64_t stamp)
{
    if (table != nullptr)
        table->publish (words, stamp);
}

template <typename Table>
void publishConverted (Table* table, const std::int32_t* words, Conversion c, std::uint64_t stamp)
{
    if (table == nullptr)
        return;
    std::array<float, numSteps> values;
    for (int s = 0; s < numSteps; ++s)
        values[(size_t) s] = convert (c, floatOfWord (words[s]));
    table->publish (values, stamp);
}

template <typename Module, typename Get>
auto tableOf (Module* module, Get get) -> std::remove_reference_t<decltype ((module->*get)())>*
{
    return module != nullptr ? &(module->*get)() : nullptr;
}

// The per-pattern exposed parameters in the order applyPattern sets them,
// with the header word each comes from.
enum class HeaderValue
{
    onOff, // 1 when the word is not 0
    half,  // word / 2
    step31 // word / 31
};

struct HeaderSetting
{
    int parameter;
    int word;
    HeaderValue value;
};

namespace p = parameterid;

constexpr HeaderSetting headerSettings[] = {
    { p::LoopOn, 0, HeaderValue::onOff },       { p::Fltr1On, 1, HeaderValue::onOff },
    { p::Fltr2On, 2, HeaderValue::onOff },      { p::DstrtOn, 3, HeaderValue::onOff },
    { p::GateOn, 4, HeaderValue::onOff },       { p::PanOn, 5, HeaderValue::onOff },
    { p::DlyOn, 6, HeaderValue::onOff },        { p::MasterOn, 7, HeaderValue::onOff },
    { p::LoopMixMode, 8, HeaderValue::half },   { p::Fltr1Type, 9, HeaderValue::half },
    { p::Fltr2Type, 10, HeaderValue::half },
    { p::DlySync, 11, HeaderValue::onOff }, // the top of its three steps
    { p::LoopRndDir, 12, HeaderValue::onOff },  { p::Fltr1RndDir, 13, HeaderValue::onOff },
    { p::Fltr2RndDir, 14, HeaderValue::onOff }, { p::DstrtRndDir, 15, HeaderValue::onOff },
    { p::DstrtMode, 20, HeaderValue::onOff },   { p::GateRndDir, 16, HeaderValue::onOff },
    { p::PanRndDir, 17, HeaderValue::onOff },   { p::DlyRndDir, 18, HeaderValue::onOff },
    { p::MasterRndDir, 19, HeaderValue::onOff },
    { p::LoopSteps, 22, HeaderValue::step31 },  { p::Fltr1Steps, 23, HeaderValue::step31 },
    { p::Fltr2Steps, 24, HeaderValue::step31 }, { p::GateSteps, 26, HeaderValue::step31 },
    { p::DstrtSteps, 25, HeaderValue::step31 }, { p::PanSteps, 27, HeaderValue::step31 },
    { p::DlySteps, 28, HeaderValue::step31 },   { p::MasterSteps, 29, HeaderValue::step31 },
    { p::LoopStart, 30, HeaderValue::step31 },  { p::Fltr1Start, 31, HeaderValue::step31 },
    { p::Fltr2Start, 32, HeaderValue::step31 }, { p::GateStart, 34, HeaderValue::step31 },
    { p::DstrtStart, 33, HeaderValue::step31 }, { p::PanStart, 35, HeaderValue::step31 },
    { p::DlyStart, 36, HeaderValue::step31 },   { p::MasterStart, 37, HeaderValue::step31 },
};

float normalisedHeaderValue (HeaderValue kind, std::int32_t word)
{
    switch (kind)
    {
        case HeaderValue::onOff: return word != 0 ? 1.0f : 0.0f;
        case HeaderValue::half: return (float) word / 2.0f;
        case HeaderValue::step31: return (float) word / 31.0f;
    }
    return 0.0f;
}

// A header setting's normalised value as the record holds it: the value given
// when it stands for the same word (an unchanged program keeps its text, a
// three-step switch its middle step), else the record's.
float headerValue (const ParameterManager& manager, std::int32_t word, const HeaderSetting& h, float value)
{
    const auto wordOf = [&] (float v) {
        return parameterevents::patternWordValue (h.parameter, manager.getEnginePlainValue (h.parameter, v));
    };
    if (wordOf (value) == word)
        return value;
    const float recorded = juce::jlimit (0.0f, 1.0f, normalisedHeaderValue (h.value, word));
    // A word beyond the parameter's range stands for the end it is clamped to.
    return wordOf (recorded) == wordOf (value) ? value : recorded;
}

// The order in which applyPattern hands the sequences over: the looper's
// trigger, reverse, length, offset, repeats, level, level decay, pitch, pitch
// decay and sync tables, then the filters, the drive, the gate envelope's
// three tables, the pan position and the delay's three tables.
constexpr int applyOrder[RawPattern::numSequences] = { 0, 4, 2, 3, 1, 8, 9, 5, 6, 7, 10,
                                                       11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21 };
} // namespace

void PluginProcess::writeSequenceTable (int sequence, const std::int32_t* words, std::uint64_t stamp)
{
    auto* loop = looper;
    switch (sequence)
    {
        case 0: publishWords (tableOf (loop, &CModule_Looper::triggerSequence), words, stamp); break;
        case 1: publishWords (tableOf (loop, &CModule_Looper::repeatsSequence), words, stamp); break;
        case 2: publishWords (tableOf (loop, &CModule_Looper::lengthSequence), words, stamp); break;
        case 3: publishWords (tableOf (loop, &CModule_Looper::offsetSequence), words, stamp); break;
        case 4: publishWords (tableOf (loop, &CModule_Looper::reverseSequence), words, stamp); break;
        case 5: publishConverted (tableOf (loop, &CModule_Looper::pitchSequence), words, Conversion::pitch, stamp); break;
        case 6: publishConverted (tableOf (loop, &CModule_Looper::pitchDecaySequence), words, Conversion::pitchDecay, stamp); break;
        case 7: publishWords (tableOf (loop, &CModule_Looper::syncSequence), words, stamp); break;
        case 8: publishConverted (tableOf (loop, &CModule_Looper::levelSequence), words, Conversion::level, stamp); break;
        case 9: publishConverted (tableOf (loop, &CModule_Looper::levelDecaySequence), words, Conversion::bipolar, stamp); break;
        case 10: publishConverted (tableOf (fltr1CutoffLookup, &CModule_ArrayLookup::sequence), words, Conversion::none, stamp); break;
        case 11: publishConverted (tableOf (fltr1ResonanceLookup, &CModule_ArrayLookup::sequence), words, Conversion::none, stamp); break;
        case 12: publishConverted (tableOf (fltr2CutoffLookup, &CModule_ArrayLookup::sequence), words, Conversion::none, stamp); break;
        case 13: publishConverted (tableOf (fltr2ResonanceLookup, &CModule_ArrayLookup::sequence), words, Conversion::none, stamp); break;
        case 14: publishConverted (tableOf (driveLookup, &CModule_ArrayLookup::sequence), words, Conversion::none, stamp); break;
        case 15: publishWords (tableOf (gateEnvelope, &CModule_GateEnvelope::triggerSequence), words, stamp); break;
        case 16: publishConverted (tableOf (gateEnvelope, &CModule_GateEnvelope::depthSequence), words, Conversion::none, stamp); break;
        case 17: publishConverted (tableOf (gateEnvelope, &CModule_GateEnvelope::slewSequence), words, Conversion::none, stamp); break;
        case 18: publishConverted (tableOf (panLookup, &CModule_ArrayLookup::sequence), words, Conversion::bipolar, stamp); break;
        case 19: publishConverted (tableOf (delaySendLookup, &CModule_ArrayLookup::sequence), words, Conversion::none, stamp); break;
        case 20: publishConverted (tableOf (delayTimeLookup, &CModule_LinearArrayLookup::sequence), words, Conversion::none, stamp); break;
        case 21: publishConverted (tableOf (delayFeedbackLookup, &CModule_ArrayLookup::sequence), words, Conversion::none, stamp); break;
        default: break;
    }
}

void PluginProcess::writeGridTable (const std::int32_t* words, std::uint64_t stamp)
{
    if (masterGrid != nullptr)
        masterGrid->grid().publish (words, stamp);
}

// Marks the pattern this thread works on for as long as it lives; a nested
// scope on the same thread takes over and hands the slot back afterwards.
// When every slot is taken (more threads at once than slots), it waits for
// one: unmarked, the thread's changes would go into whichever pattern is
// current. The block callback's thread has a slot of its own and never waits.
class PluginProcess::ThreadPatternScope
{
public:
    ThreadPatternScope (PluginProcess& p, int pattern) : process (p)
    {
        if (process.onBlockThread())
        {
            slot = &process.blockSlot;
            previous = slot->pattern.exchange (pattern);
            return;
        }
        const auto self = std::this_thread::get_id();
        for (auto& s : process.threadPatterns)
        {
            if (s.thread.load() == self)
            {
                slot = &s;
                previous = s.pattern.exchange (pattern);
                return;
            }
        }
        for (;;)
        {
            for (auto& s : process.threadPatterns)
            {
                std::thread::id none;
                if (s.thread.compare_exchange_strong (none, self))
                {
                    slot = &s;
                    owner = true;
                    s.pattern.store (pattern);
                    return;
                }
            }
            if (noFreeSlot != nullptr)
                noFreeSlot();
            std::this_thread::yield();
        }
    }

    ~ThreadPatternScope()
    {
        slot->pattern.store (previous);
        if (owner)
            slot->thread.store (std::thread::id());
    }

    ThreadPatternScope (const ThreadPatternScope&) = delete;
    ThreadPatternScope& operator= (const ThreadPatternScope&) = delete;

private:
    PluginProcess& process;
    ThreadPatternSlot* slot = nullptr;
    int previous = -1;
    bool owner = false;
};

int PluginProcess::threadPattern() const
{
    if (onBlockThread())
        return blockSlot.pattern.load();
    const auto self = std::this_thread::get_id();
    for (const auto& s : threadPatterns)
        if (s.thread.load() == self)
            return s.pattern.load();
    return -1;
}

int PluginProcess::patternForChange() const
{
    const int marked = threadPattern();
    return marked >= 0 || marked == noRecord ? marked : getCurrentPatternIndex();
}

void PluginProcess::setPatternInternal (int pattern, int id, const InternalParameter& value)
{
    if (id == parameterid::MasterOnSeq)
        setGridParameter (pattern, value);
    else
        setSequenceParameter (pattern, id - parameterid::firstSequence, value);
}

namespace
{
// The pattern words of a value of sequence k.
std::array<std::int32_t, numSteps> sequenceWords (int sequence, const InternalParameter& value)
{
    std::array<std::int32_t, numSteps> words;
    if (RawPattern::getSequenceKind (sequence) == RawPattern::SequenceKind::real)
    {
        const auto& steps = static_cast<const ClosedFloatBuffer&> (value).getValues();
        for (int s = 0; s < numSteps; ++s)
            words[(size_t) s] = wordOfFloat (steps[(size_t) s]);
    }
    else
    {
        // ClosedBoolBuffer and ClosedIntegerBuffer hold the words as they are stored.
        const auto& steps = RawPattern::getSequenceKind (sequence) == RawPattern::SequenceKind::onOff
                                ? static_cast<const ClosedBoolBuffer&> (value).getValues()
                                : static_cast<const ClosedIntegerBuffer&> (value).getValues();
        words = steps;
    }
    return words;
}
} // namespace

void PluginProcess::setSequenceParameter (int pattern, int sequence, const InternalParameter& value)
{
    const auto words = sequenceWords (sequence, value);
    const int firstWord = RawPattern::sequenceWord (sequence, 0);
    handOverWords (pattern, firstWord, words.data(), numSteps,
                   [this, sequence] (const std::int32_t* w, std::uint64_t stamp) { writeSequenceTable (sequence, w, stamp); });
}

// Writes an edit into the pattern it is for and, while that pattern is the
// current one, into the engine (noRecord: into the engine alone). The table's
// stamp is taken after the record holds the edit: a note selecting another
// pattern from then on stamps that pattern's tables later, so they win over
// this one whatever order the two threads publish in.
template <typename Publish>
void PluginProcess::handOverWords (int pattern, int firstWord, const std::int32_t* words, int count, Publish publish)
{
    if (patterns != nullptr && pattern >= 0)
        patterns->setWords (pattern, firstWord, words, count);
    const auto stamp = nextSequenceTableStamp();
    if (pattern == noRecord || pattern == getCurrentPatternIndex())
        publish (words, stamp);
}

void PluginProcess::setGridParameter (int pattern, const InternalParameter& value)
{
    const auto& cells = static_cast<const ClosedMetaBuffer&> (value).getValues();
    static_assert (ClosedMetaBuffer::numValues == numGridCells);
    handOverWords (pattern, RawPattern::firstGridWord, cells.data(), numGridCells,
                   [this] (const std::int32_t* w, std::uint64_t stamp) { writeGridTable (w, stamp); });
}

int PluginProcess::patternNamedBy (const ProgramParameters& values) const
{
    const float plain = parameterManager->getEnginePlainValue (parameterid::CurrentPattern,
                                                               values.getValue (parameterid::CurrentPattern));
    return juce::jlimit (0, Patterns::numPatterns - 1, (int) plain);
}

void PluginProcess::alignCopy (ProgramParameters& values) const
{
    if (patterns == nullptr)
        return;

    // The record is what the pattern holds; the parameters follow it only
    // after a selection was applied and delivered. So a copy taken while
    // another thread selects a pattern takes the values of the pattern it
    // names from that pattern's record, never from the parameters, which may
    // still hold the pattern before. Values that agree with the record stay
    // as they are, so an unchanged program gives the same text.
    const int named = patternNamedBy (values);
    const RawPattern record = patterns->getPattern (named);
    for (const auto& h : headerSettings)
        values.setValue (h.parameter, headerValue (*parameterManager, record.getWord (h.word), h, values.getValue (h.parameter)));
    for (int k = 0; k < RawPattern::numSequences; ++k)
    {
        const int id = parameterid::firstSequence + k;
        std::shared_ptr<const InternalParameter> own = makeSequenceValue (record, k);
        const auto* held = values.getInternalValue (id);
        if (held == nullptr || ! held->isEqual (*own))
            values.setInternalValue (id, std::move (own));
    }
    auto grid = std::make_shared<const ClosedMetaBuffer> (makeGridValue (record));
    const auto* heldGrid = values.getInternalValue (parameterid::MasterOnSeq);
    if (heldGrid == nullptr || ! heldGrid->isEqual (*grid))
        values.setInternalValue (parameterid::MasterOnSeq, std::move (grid));
}

float PluginProcess::recordValue (int pattern, int id, float liveValue) const
{
    if (patterns != nullptr)
        for (const auto& h : headerSettings)
            if (h.parameter == id)
                return headerValue (*parameterManager, patterns->getWord (pattern, h.word), h, liveValue);
    return liveValue;
}

void PluginProcess::parameterFollowsRecord (int sampleOffset, int pattern, int id)
{
    if (patterns == nullptr)
        return;
    bool set = false;
    for (;;)
    {
        const auto selections = patternSelections.load();
        if (pattern != getCurrentPatternIndex())
            break;
        const float live = parameterManager->getValue (id);
        const float recorded = recordValue (pattern, id, live);
        if (recorded == live)
            return;
        {
            // The record holds the value already: the parameter's change goes to the engine alone.
            const ThreadPatternScope scope (*this, noRecord);
            parameterChanger->setParameterValue (id, sampleOffset, recorded);
        }
        set = true;
        // A writer of the record or a selection that ran whole between the
        // look and the set left this older value in the parameter: look
        // again then (only then, so the loop ends with the other writers).
        if (patternSelections.load() == selections && recordValue (pattern, id, recorded) == recorded)
            return;
    }
    // The parameter now stands for the pattern selected meanwhile, which may
    // have been applied before the set: it is applied again, keeping what
    // was set since that selection (a delay sync's middle step).
    if (set)
        applyPattern (true);
}

std::shared_ptr<const InternalParameter> PluginProcess::recordInternalValue (int pattern, int id) const
{
    if (patterns == nullptr || id < parameterid::firstSequence || id > parameterid::MasterOnSeq)
        return nullptr;
    const RawPattern record = patterns->getPattern (pattern);
    if (id == parameterid::MasterOnSeq)
        return std::make_shared<const ClosedMetaBuffer> (makeGridValue (record));
    return makeSequenceValue (record, id - parameterid::firstSequence);
}

void PluginProcess::handOverProgram (const ProgramParameters& values, Section::HandOver why,
                                     const std::function<void()>& apply)
{
    if (patterns == nullptr)
    {
        apply();
        return;
    }

    const int named = patternNamedBy (values);
    const bool load = why == Section::HandOver::load;
    // A load applies the whole program: an apply owed of the pattern before
    // it would only set that pattern's record over the program's values.
    if (load)
        applyOwed.store (false);
    {
        // A load's per-pattern values are the named pattern's: they go into
        // its record, whatever another thread (automation of the current
        // pattern) selects meanwhile. A resend's go to the engine alone: lost
        // events never touched a record, and its copy may be older than a
        // value another thread wrote into the record since.
        const ThreadPatternScope scope (*this, load ? named : noRecord);
        apply();
    }
    if (load)
    {
        storeInPattern (named, values);
        // A value another writer set while the load handed its own over
        // reached the parameter, but the record holds the program's now.
        for (const auto& h : headerSettings)
            parameterFollowsRecord (0, named, h.parameter);
    }
    // The tables may hold steps of the record the load replaced (applied when
    // the load selected the pattern), or a resend's copy of steps edited
    // since. Stamped before the check: a pattern selected after it stamps its
    // own tables later, as does an edit written into the record after the
    // read below.
    const auto stamp = nextSequenceTableStamp();
    if (getCurrentPatternIndex() == named)
        writePatternTables (patterns->getPattern (named), stamp);
    // A pattern selected meanwhile on another thread goes to the engine and
    // the parameters from its record; the internal parameters follow with
    // the delivery. (The named pattern's parameters keep the values as the
    // program gives them.)
    if (getCurrentPatternIndex() != named)
        applyPattern();
}

void PluginProcess::writeSequenceTables (const RawPattern& pattern, std::uint64_t stamp)
{
    std::array<std::int32_t, numSteps> words;
    for (const int k : applyOrder)
    {
        for (int s = 0; s < numSteps; ++s)
            words[(size_t) s] = pattern.getWord (RawPattern::sequenceWord (k, s));
        writeSequenceTable (k, words.data(), stamp);
    }
}

void PluginProcess::writePatternTables (const RawPattern& pattern, std::uint64_t stamp)
{
    writeSequenceTables (pattern, stamp);
    std::array<std::int32_t, numGridCells> cells;
    for (int c = 0; c < numGridCells; ++c)
        cells[(size_t) c] = pattern.getWord (RawPattern::firstGridWord + c);
    writeGridTable (cells.data(), stamp);
}

void PluginProcess::storeInPattern (int pattern, const ProgramParameters& values)
{
    // A program's parameters win over its record of the pattern it names:
    // the load set a parameter only when its value changed, so a record at
    // odds with them (a damaged program) would otherwise keep either,
    // depending on what the instance held before.
    for (const auto& h : headerSettings)
        parameterevents::storePatternWord (patterns.get(), pattern, h.parameter,
                                           parameterManager->getEnginePlainValue (h.parameter, values.getValue (h.parameter)));
    for (int k = 0; k < RawPattern::numSequences; ++k)
    {
        if (const auto* value = values.getInternalValue (parameterid::firstSequence + k))
        {
            const auto words = sequenceWords (k, *value);
            patterns->setWords (pattern, RawPattern::sequenceWord (k, 0), words.data(), numSteps);
        }
    }
    if (const auto* grid = values.getInternalValue (parameterid::MasterOnSeq))
    {
        const auto& cells = static_cast<const ClosedMetaBuffer&> (*grid).getValues();
        patterns->setWords (pattern, RawPattern::firstGridWord, cells.data(), numGridCells);
    }
}

int PluginProcess::patternSelectedByParameter() const
{
    const float plain = parameterManager->getEnginePlainValue (parameterid::CurrentPattern,
                                                               parameterManager->getValue (parameterid::CurrentPattern));
    return juce::jlimit (0, Patterns::numPatterns - 1, (int) plain);
}

bool PluginProcess::onBlockThread() const
{
    return patterns != nullptr && patterns->onBlockThread();
}

bool PluginProcess::takeApplyPass()
{
    if (! onBlockThread())
        return true;
    if (blockAppliesLeft <= 0)
        return false;
    --blockAppliesLeft;
    return true;
}

void PluginProcess::followSelection()
{
    for (;;)
    {
        auto stored = currentPattern.load();
        const int selected = patternSelectedByParameter();
        if (beforeIndexStored != nullptr)
            beforeIndexStored();
        const bool changes = indexOf (stored) != selected;
        if (changes)
        {
            // Only when the switch is applied in this block: an owed apply
            // sounds from the next block, where the earlier settings stand.
            if (! onBlockThread() || blockAppliesLeft > 0)
                yieldEarlierPatternSettingsToSwitch();
            // Counted before the store and again once the pattern is applied
            // (or its apply owed) and its hand-over posted (see getPatternSelections).
            patternSelections.fetch_add (1);
        }
        // Stored (and counted, when it keeps the index) only over the index
        // this selection read: another one stored since read the parameter
        // later.
        if (! currentPattern.compare_exchange_strong (stored, ((stored >> 32) + 1) << 32 | (std::uint32_t) selected))
            continue;
        applyPattern();
        if (changes)
            patternSelections.fetch_add (1);

        // Another thread may have set the parameter since this one read it,
        // and not stored its index yet: whoever reads the parameter last
        // stores what it names.
        if (patternSelectedByParameter() == getCurrentPatternIndex())
            return;
    }
}

void PluginProcess::applyPattern (bool keepsValuesSetSince)
{
    if (patterns == nullptr)
        return;

    for (;;)
    {
        if (! takeApplyPass())
        {
            // The next block's start or the message thread's delivery,
            // whichever comes first, applies what is current then.
            applyOwed.store (true);
            patternChangeDispatcher->postPatternChange (getCurrentPatternIndex());
            return;
        }
        // This pass applies what is current from here on: whatever was owed before.
        const bool keepsStanding = applyOwed.exchange (false) || keepsValuesSetSince;
        const int index = getCurrentPatternIndex();
        // Stamped before the record is read: an edit written into it after
        // this copy stamps its own table later and wins.
        const auto stamp = nextSequenceTableStamp();
        // A whole copy: a pattern being replaced meanwhile is read before or after, never half.
        std::uint64_t publication = 0;
        const RawPattern pattern = patterns->getPattern (index, publication);
        {
            // The header values come from the record: they go to the
            // parameters and the engine, never back into a record, where they
            // would undo what another thread wrote since the copy (a paste,
            // an undone value).
            const ThreadPatternScope scope (*this, noRecord);
            for (const auto& h : headerSettings)
            {
                const auto word = pattern.getWord (h.word);
                // An owed apply (or one asked to keep them) comes after
                // values set since its selection, which its record holds: a
                // parameter that stands for the record's word keeps its step
                // (the delay sync's middle step, which the record keeps as "on").
                const float value = keepsStanding
                                        ? headerValue (*parameterManager, word, h, parameterManager->getValue (h.parameter))
                                        : normalisedHeaderValue (h.value, word);
                parameterChanger->setParameterValue (h.parameter, 0, value);
            }
        }

        writeSequenceTables (pattern, stamp);
        // Posted before the check below: a selection that posts its own
        // pattern in between is seen by it, so the last index posted is the
        // current one.
        if (beforePatternPosted != nullptr)
            beforePatternPosted();
        patternChangeDispatcher->postPatternChange (index);

        // Another thread selected a pattern meanwhile and may have applied it
        // before these tables, or rewrote this pattern after the copy: apply
        // again, so that the last values set are those of the current record.
        if (getCurrentPatternIndex() == index && patterns->getPublication (index) == publication)
            return;
    }
}

void PluginProcess::beginBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    if (patterns == nullptr)
        return;
    patterns->beginBlock();
    blockAppliesLeft = appliesPerBlock;
    if (applyOwed.load())
        applyPattern();
}

void PluginProcess::endBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    if (patterns != nullptr)
        patterns->endBlock();
}

bool PluginProcess::isPerPatternParameter (int id) const
{
    return parameterevents::patternWordOf (id) >= 0
           || (id >= parameterid::firstSequence && id <= parameterid::MasterOnSeq);
}

void PluginProcess::restoreExposedValue (int pattern, int id, float normalisedValue)
{
    if (patterns == nullptr || ! isPerPatternParameter (id))
        return;
    const int target = juce::jlimit (0, Patterns::numPatterns - 1, pattern);
    const float plainValue = parameterManager->getEnginePlainValue (id, normalisedValue);
    bool parameterSet = false;
    for (;;)
    {
        // A selection counted after the first read below (its store of the
        // index, or its apply, still to come) has the work done again.
        const auto selections = patternSelections.load();
        const int selected = getCurrentPatternIndex();
        // The record first, whichever pattern is current: an apply of it that
        // copied the record before sees it rewritten and applies it again.
        parameterevents::storePatternWord (patterns.get(), target, id, plainValue);
        if (target == selected)
        {
            if (afterRestoreCheck != nullptr)
                afterRestoreCheck();
            // The record holds the value already: the parameter's change must
            // not write into a record, where it would put whatever value
            // another thread set between its store and its hand-over.
            const ThreadPatternScope scope (*this, noRecord);
            parameterChanger->setParameterNotifyingHost (id, normalisedValue);
            parameterSet = true;
        }
        else if (parameterSet)
        {
            // Another pattern was selected while the value went to the
            // parameter, which may hold it now for that pattern.
            applyPattern();
        }
        if (patternSelections.load() == selections && getCurrentPatternIndex() == selected)
            return;
    }
}

void PluginProcess::restoreInternalValue (int pattern, int id, const InternalParameter& value)
{
    if (patterns == nullptr || ! isPerPatternParameter (id))
        return;
    const int target = juce::jlimit (0, Patterns::numPatterns - 1, pattern);
    bool parameterSet = false;
    for (;;)
    {
        // A selection counted after the first read below (its store of the
        // index, or its apply, still to come) has the work done again.
        const auto selections = patternSelections.load();
        const int selected = getCurrentPatternIndex();
        if (target == selected)
        {
            if (afterRestoreCheck != nullptr)
                afterRestoreCheck();
            // The parameter compares the value with what it holds: that must be
            // this pattern's steps, not those of the pattern selected before it.
            // The record takes the value first, so that a hand-over still to
            // come of a selection under way brings it to the parameter too.
            setPatternInternal (target, id, value);
            deliverPendingChanges();
            const ThreadPatternScope scope (*this, target);
            parameterChanger->setInternalParameterValue (id, value);
            parameterSet = true;
        }
        else
        {
            // Into the record; into the engine only if the pattern became current meanwhile.
            setPatternInternal (target, id, value);
            // Another pattern was selected while the value went to the
            // parameter, and its delivery may have been taken before: the
            // parameters get its sequences again.
            if (parameterSet)
                patternChanged (getCurrentPatternIndex());
        }
        if (patternSelections.load() == selections && getCurrentPatternIndex() == selected)
            return;
    }
}

void PluginProcess::deliverPendingChanges()
{
    // A pattern switched on another thread: its sequences' values still hold
    // the steps of the pattern before until this delivery.
    if (patternChangeDispatcher->isPending())
        patternChangeDispatcher->timerCallback();
}

void PluginProcess::patternChanged (int patternIndex)
{
    // An apply the block callback owes is not left to wait for a block that
    // may not come; it posts its own delivery.
    if (applyOwed.load())
        applyPattern();

    // A pattern selected since the post has its own delivery coming: this one
    // must not write its sequences into that pattern or its tables.
    const auto stillCurrent = [this, patternIndex] { return getCurrentPatternIndex() == patternIndex; };
    if (! stillCurrent() || patterns == nullptr)
        return;

    const RawPattern pattern = patterns->getPattern (patternIndex);
    const ThreadPatternScope scope (*this, patternIndex);
    for (int k = 0; k < RawPattern::numSequences; ++k)
    {
        if (! stillCurrent())
            return;
        parameterChanger->setInternalParameterValue (parameterid::firstSequence + k, *makeSequenceValue (pattern, k));
    }
    if (stillCurrent())
        parameterChanger->setInternalParameterValue (parameterid::MasterOnSeq, makeGridValue (pattern));
}
