/*
 * Implements the parameter table as a vector of records, one per id, with the exposed ids first
 * and the internal ids carrying a slot for their shared value, default and version. Declaration
 * calls fill the records: setCounts first, then names, scalings, prototypes, link groups and
 * memberships. Queries read the records, optionally through a pattern source. setValue and
 * setInternalValue store a change, hand it to the core, mark the program dirty and trigger the
 * broadcaster. Linked groups copy a value set on one member to the others, and resendValues
 * re-sends unchanged values to the core without marking the program dirty.
 */
#include "core/model/ParameterManagerImpl.h"

#include "core/model/ProgramParameters.h"
#include "core/model/ServiceInterfaces.h"

#include "core/services/DirtyState.h"
#include "core/model/InternalParameter.h"
#include "core/services/NumericHelpers.h"
#include "core/model/ParameterScaling.h"
#include "core/services/SafeChangeBroadcaster.h"

#include <cmath>
#include <stdexcept>

std::unique_ptr<ParameterManagerImpl> createParameterManager (SafeChangeBroadcaster* parameterChangeBroadcaster,
                                                              ParameterManagerCallback* core,
                                                              DirtyState* dirtyState)
{
    return std::make_unique<ParameterManagerImpl> (parameterChangeBroadcaster, core, dirtyState);
}

juce::StringArray getExposedParameterNames (const ParameterManager& manager)
{
    juce::StringArray names;
    for (int id = 0; id < manager.getNumParameters(); ++id)
        names.add (manager.getName (id));
    return names;
}

ParameterManagerImpl::ParameterManagerImpl (SafeChangeBroadcaster* parameterChangeBroadcaster,
                                            ParameterManagerCallback* coreToUse, DirtyState* dirty)
    : broadcaster (parameterChangeBroadcaster), core (coreToUse), dirtyState (dirty)
{
}

ParameterManagerImpl::~ParameterManagerImpl() = default;

const ParameterManagerImpl::Parameter* ParameterManagerImpl::exposedRecord (int id) const
{
    // Returns null for any id outside 0..numExposed-1, internal ids included; this is how the
    // exposed-only getters and setters below ignore internal ids and fall back to 0 or an empty
    // text.
    return juce::isPositiveAndBelow (id, numExposed) ? parameters[(size_t) id].get() : nullptr;
}

ParameterManagerImpl::Parameter* ParameterManagerImpl::exposedRecord (int id)
{
    return juce::isPositiveAndBelow (id, numExposed) ? parameters[(size_t) id].get() : nullptr;
}

//==============================================================================
// Declaration

bool ParameterManagerImpl::setCounts (int exposed, int internal)
{
    // Records that already exist are kept, so calling this again keeps the declared data of the
    // ids that remain. A shrink destroys the records past the new total, and every empty slot gets
    // a fresh default record. The call always reports success.
    numExposed = exposed;
    numInternal = internal;
    numTotal = exposed + internal;
    parameters.resize ((size_t) numTotal);
    for (auto& p : parameters)
        if (p == nullptr)
            p = std::make_unique<Parameter>();
    return true;
}

void ParameterManagerImpl::setName (int id, const juce::String& name, int number)
{
    // A number is appended with no separator: the name "Gain" with number 2 becomes "Gain2".
    record (id).name = number >= 0 ? name + juce::String (number) : name;
}

void ParameterManagerImpl::setAltName (int id, const juce::String& name)
{
    record (id).altName = name;
}

void ParameterManagerImpl::setEngineScaling (int id, int type, float min, float max)
{
    if (auto* p = exposedRecord (id))
    {
        p->engineScaling = type;
        p->engineMin = min;
        p->engineMax = max;
    }
}

void ParameterManagerImpl::setDisplayScaling (int id, int type, float min, float max, int decimals,
                                              const juce::String& units)
{
    if (auto* p = exposedRecord (id))
    {
        p->displayScaling = type;
        p->displayMin = min;
        p->displayMax = max;
        p->decimals = decimals;
        p->units = units;
    }
}

void ParameterManagerImpl::setInternalPrototype (int id, const InternalParameter& prototype)
{
    auto slot = std::make_unique<InternalValueSlot>();
    // Default and current value are separate clones, so replacing the current value later leaves
    // the default intact; the new slot replaces any earlier one.
    slot->defaultValue.reset (prototype.clone());
    std::atomic_store (&slot->value, std::shared_ptr<const InternalParameter> (prototype.clone()));
    record (id).internal = std::move (slot);
}

int ParameterManagerImpl::isMetaParameter (int id) const
{
    return juce::isPositiveAndBelow (id, numTotal) ? record (id).meta : 0;
}

void ParameterManagerImpl::setMetaParameter (int id, int flag)
{
    if (juce::isPositiveAndBelow (id, numTotal))
        record (id).meta = flag;
}

void ParameterManagerImpl::setDescription (int id, const juce::String& description)
{
    record (id).description = description;
}

void ParameterManagerImpl::addLinkGroup (bool copyOnEnable, const std::vector<int>& members)
{
    // A group's index is its position in linkGroups, which is the number enableLinkGroup and
    // disableLinkGroup take; a member added to a later group has its linkGroup overwritten by that
    // group.
    const int index = (int) linkGroups.size();
    linkGroups.push_back ({ copyOnEnable, members });
    for (const int id : members)
        record (id).linkGroup = index;
}

void ParameterManagerImpl::setDefaultValue (int id, float normalised)
{
    if (auto* p = exposedRecord (id))
        p->defaultValue = normalised;
}

void ParameterManagerImpl::setDefaultStep (int id, int step)
{
    // The step is divided by engineMax, so with engineMax 4, step 1 gives a default of 0.25.
    if (auto* p = exposedRecord (id))
        p->defaultValue = (float) step / p->engineMax;
}

void ParameterManagerImpl::addMembership (int id, const Membership& membership)
{
    // emplace keeps the first id mapped to a membership; a repeated membership is ignored.
    memberships.emplace (membership, id);
}

//==============================================================================
// Queries

juce::String ParameterManagerImpl::getName (int id) const { return record (id).name; }
juce::String ParameterManagerImpl::getAltName (int id) const { return record (id).altName; }

juce::String ParameterManagerImpl::getUnits (int id) const
{
    const auto* p = exposedRecord (id);
    return p != nullptr ? p->units : juce::String();
}

float ParameterManagerImpl::getValue (int id) const
{
    const auto* p = exposedRecord (id);
    if (p == nullptr)
        return 0.0f;
    const float value = p->value.load (std::memory_order_relaxed);
    // While readsPattern holds, the pattern source decides the value for readPattern and is given
    // the stored value to fall back on.
    return readsPattern() ? patternSource->recordValue (readPattern, id, value) : value;
}

float ParameterManagerImpl::getDefaultValue (int id) const
{
    const auto* p = exposedRecord (id);
    return p != nullptr ? p->defaultValue : 0.0f;
}

float ParameterManagerImpl::getDisplayMin (int id) const
{
    const auto* p = exposedRecord (id);
    return p != nullptr ? p->displayMin : 0.0f;
}

float ParameterManagerImpl::getDisplayMax (int id) const
{
    const auto* p = exposedRecord (id);
    return p != nullptr ? p->displayMax : 0.0f;
}

bool ParameterManagerImpl::isAtDefault (int id) const
{
    // Compares normalised values with isNearlyEqual, so a value within its tolerance of the
    // default counts as default.
    return isNearlyEqual (getValue (id), getDefaultValue (id));
}

const InternalParameter& ParameterManagerImpl::getInternalDefault (int id) const
{
    return *record (id).internal->defaultValue;
}

const InternalParameter& ParameterManagerImpl::getInternalValue (int id) const
{
    // The slot keeps the object alive after the shared pointer here is gone.
    return *getSharedInternalValue (id);
}

std::shared_ptr<const InternalParameter> ParameterManagerImpl::getSharedInternalValue (int id) const
{
    if (readsPattern())
    {
        if (auto value = patternSource->recordInternalValue (readPattern, id))
        {
            // Keeping the record value here holds it alive until the next beginPatternRead clears
            // the map, which is what lets getInternalValue hand out a reference to it.
            recordValuesRead[id] = value;
            return value;
        }
    }
    // Without a pattern record, the live slot is read with atomic_load, so a concurrent
    // setInternalValue cannot free the value while it is being copied.
    return std::atomic_load (&record (id).internal->value);
}

void ParameterManagerImpl::beginPatternRead (const PerPatternValues& source, int pattern)
{
    // The values kept from the previous read are released here, which ends the validity of
    // references taken from them.
    recordValuesRead.clear();
    patternSource = &source;
    readPattern = pattern;
    patternReader.store (std::this_thread::get_id());
}

void ParameterManagerImpl::endPatternRead()
{
    patternReader.store (std::thread::id());
}

int ParameterManagerImpl::getInternalVersion (int id) const
{
    return record (id).internal->version.load();
}

void ParameterManagerImpl::serialiseInternal (int id, juce::MemoryBlock& block) const
{
    getSharedInternalValue (id)->serialise (block);
}

std::unique_ptr<InternalParameter> ParameterManagerImpl::createInternalFromBlock (int id,
                                                                                 const juce::MemoryBlock& block) const
{
    // Starts from a clone of the id's default and lets it read the block; the stored current value
    // is left untouched.
    std::unique_ptr<InternalParameter> value (getInternalDefault (id).clone());
    value->deserialise (block);
    return value;
}

bool ParameterManagerImpl::isInternalAtDefault (int id) const
{
    return getSharedInternalValue (id)->isEqual (getInternalDefault (id));
}

int ParameterManagerImpl::findParameterByMembership (const Membership& membership) const
{
    const auto it = memberships.find (membership);
    return it != memberships.end() ? it->second : -1;
}

Membership ParameterManagerImpl::getMembership (int id) const
{
    // This is a linear search in map order, so when one id has several memberships the first in
    // that order is returned.
    for (const auto& [membership, mappedId] : memberships)
        if (mappedId == id)
            return membership;
    throw std::runtime_error ("No parameter found with that membership");
}

//==============================================================================
// Scalings and texts

int ParameterManagerImpl::getNumSteps (int id) const
{
    const auto* p = exposedRecord (id);
    if (p == nullptr || p->displayScaling != scaling::enumerated)
        return 0;
    // An enumerated parameter with displayMin 0 and displayMax 3 has 4 steps; any other display
    // scaling reports 0.
    return (int) (p->displayMax - p->displayMin) + 1;
}

juce::String ParameterManagerImpl::getScalingName (int id) const
{
    const auto* p = exposedRecord (id);
    return p != nullptr ? scaling::getName (p->displayScaling) : juce::String();
}

float ParameterManagerImpl::getPlainValue (int id) const
{
    const auto* p = exposedRecord (id);
    return p != nullptr ? scaling::toPlain (p->displayScaling, getValue (id), p->displayMin, p->displayMax) : 0.0f;
}

float ParameterManagerImpl::getEnginePlainValue (int id, float normalised) const
{
    const auto* p = exposedRecord (id);
    // The normalised value is clamped to 0..1 before it is converted.
    return p != nullptr ? scaling::toPlain (p->engineScaling, juce::jlimit (0.0f, 1.0f, normalised), p->engineMin, p->engineMax)
                        : 0.0f;
}

float ParameterManagerImpl::getDefaultPlainValue (int id) const
{
    const auto* p = exposedRecord (id);
    return p != nullptr ? scaling::toPlain (p->displayScaling, p->defaultValue, p->displayMin, p->displayMax) : 0.0f;
}

juce::String ParameterManagerImpl::getValueText (int id) const
{
    const auto* p = exposedRecord (id);
    if (p == nullptr)
        return {};

    const float value = getValue (id);
    // Curve scalings show the plain value with the declared decimals and units; the other scalings
    // ask the core for a text.
    if (scaling::isCurve (p->displayScaling))
    {
        const float plain = scaling::toPlain (p->displayScaling, value, p->displayMin, p->displayMax);
        return scaling::formatNumber (plain, p->decimals) + p->units;
    }

    switch (p->displayScaling)
    {
        case scaling::enumerated:
            return core->getDiscreteValueText (id, scaling::stepOf (value, p->displayMax));
        case scaling::describedDiscrete:
            // The plain value is truncated toward zero to pick the described step.
            return core->getDiscreteValueText (
                id, (int) scaling::toPlain (scaling::linear, value, p->displayMin, p->displayMax));
        case scaling::describedContinuous:
            return core->getContinuousValueText (
                id, scaling::toPlain (scaling::linear, value, p->displayMin, p->displayMax));
        default:
            return {};
    }
}

int ParameterManagerImpl::matchStep (int id, const juce::String& text) const
{
    // The description is passed as the text to ignore when preparing both the typed text and each
    // step's text.
    const auto& ignored = record (id).description;
    const auto typed = scaling::prepareStepText (text, ignored);
    const int n = getNumSteps (id);
    if (n <= 0)
        return -1;

    juce::StringArray steps;
    for (int i = 0; i < n; ++i)
        steps.add (scaling::prepareStepText (core->getDiscreteValueText (id, i), ignored));

    // An exact match is searched over all steps first, so it wins over an earlier step whose text
    // only starts with the typed one. Otherwise the first step that starts with the typed text is
    // taken, and no match gives -1.
    for (int i = 0; i < n; ++i)
        if (steps[i] == typed)
            return i;
    for (int i = 0; i < n; ++i)
        if (steps[i].startsWith (typed))
            return i;
    return -1;
}

float ParameterManagerImpl::getValueForText (int id, const juce::String& text) const
{
    const auto* p = exposedRecord (id);
    if (p == nullptr)
        return 0.0f;

    const float current = getValue (id);
    // Starts from the current value, so text that matches no step leaves the value unchanged.
    float result = current;
    if (scaling::isCurve (p->displayScaling))
    {
        // The leading number of the text; a unit after it is ignored.
        const float x = text.getFloatValue();
        // Example: with displayMin 20 and displayMax 20000, typing "10010 Hz" gives the ratio 0.5,
        // which fromRatio turns into a normalised value for the curve.
        result = scaling::fromRatio (p->displayScaling, (x - p->displayMin) / (p->displayMax - p->displayMin));
    }
    else if (p->displayScaling == scaling::enumerated)
    {
        const int step = matchStep (id, text);
        if (step >= 0)
            result = stepToNormalised (step, getNumSteps (id) - 1);
    }

    // A NaN, for example from a zero display range, falls back to the current value before the
    // final clamp.
    if (std::isnan (result))
        result = current;
    return juce::jlimit (0.0f, 1.0f, result);
}

void ParameterManagerImpl::setPlainValue (int sampleOffset, int id, float plainValue)
{
    const auto* p = exposedRecord (id);
    if (p == nullptr || std::isnan (plainValue))
        return;

    // Example: with displayMin 0 and displayMax 10, a plainValue of 15 gives a ratio clamped to 1,
    // which fromRatio maps back to a normalised value before setValue stores it.
    const float r = juce::jlimit (0.0f, 1.0f, (plainValue - p->displayMin) / (p->displayMax - p->displayMin));
    setValue (sampleOffset, id, scaling::fromRatio (p->displayScaling, r));
}

//==============================================================================
// Value setting

void ParameterManagerImpl::commit (int sampleOffset, int id)
{
    const auto& p = record (id);
    // Only engine scalings from linear to logarithm are handed to the effect process as plain
    // values; every commit still marks the program dirty and triggers the broadcaster.
    if (p.engineScaling >= scaling::linear && p.engineScaling <= scaling::logarithm)
        core->setProcessParameter (
            id, sampleOffset,
            scaling::toPlain (p.engineScaling, p.value.load (std::memory_order_relaxed), p.engineMin, p.engineMax));

    markDirty();
    broadcaster->trigger();
}

void ParameterManagerImpl::markDirty()
{
    // A thread inside resendValues does not mark the program dirty; isDirty is checked first so
    // that an already dirty state is not set again.
    if (resender.load (std::memory_order_relaxed) != std::this_thread::get_id() && ! dirtyState->isDirty())
        dirtyState->setDirty();
}

void ParameterManagerImpl::setValue (int sampleOffset, int id, float x)
{
    // A NaN from automation would pass the clamp and reach the engine and the presets.
    if (std::isnan (x))
        return;

    auto& p = record (id);
    const float v = juce::jlimit (0.0f, 1.0f, x);
    // While the current pattern's apply is owed, its per-pattern values are
    // not what the parameters hold: a value equal to the held one is set all
    // the same, so that it reaches the pattern.
    const bool heldIsStale = perPattern != nullptr && perPattern->awaitsApply() && perPattern->isPerPatternParameter (id);

    // The first value ever set, or one owed to a pattern, skips both shortcuts below and is always
    // committed.
    if (p.hasValue.load (std::memory_order_relaxed) && ! heldIsStale)
    {
        const float stored = p.value.load (std::memory_order_relaxed);
        if (isNearlyEqual (stored, v))
            return;

        // A new value inside the same enumerated step is stored without a commit, so the engine
        // and listeners see no change for it.
        if (p.engineScaling == scaling::enumerated
            && scaling::stepOf (stored, p.engineMax) == scaling::stepOf (v, p.engineMax))
        {
            p.value.store (v, std::memory_order_relaxed);
            return;
        }
    }
    else
    {
        p.hasValue.store (true, std::memory_order_relaxed);
    }

    p.value.store (v, std::memory_order_relaxed);
    // The hook runs after the value is stored and before the commit, so it sees the new value
    // before the core and the broadcaster do.
    if (afterValueStored != nullptr)
        afterValueStored (id);
    commit (sampleOffset, id);

    // The group is updated after this id is committed. Members are set through applyToGroup, not
    // setValue, so the copy does not spread any further.
    if (p.linked)
        applyToGroup (p.linkGroup, v, sampleOffset);
}

void ParameterManagerImpl::applyToGroup (int group, float v, int sampleOffset)
{
    // The member that started the change already holds the value and is skipped by the equality
    // check.
    for (const int member : linkGroups[(size_t) group].members)
    {
        auto& m = record (member);
        const float stored = m.value.load (std::memory_order_relaxed);
        if (m.hasValue.load (std::memory_order_relaxed) && isNearlyEqual (stored, v))
            continue;
        if (m.engineScaling == scaling::enumerated
            && scaling::stepOf (stored, m.engineMax) == scaling::stepOf (v, m.engineMax))
            continue;

        m.hasValue.store (true, std::memory_order_relaxed);
        m.value.store (v, std::memory_order_relaxed);
        // Each changed member is committed on its own, at the same sample offset; afterValueStored
        // is not called for members.
        commit (sampleOffset, member);
    }
}

void ParameterManagerImpl::enableLinkGroup (int group)
{
    const auto& g = linkGroups[(size_t) group];
    for (const int member : g.members)
        record (member).linked = true;

    // With copyOnEnable, the first member's current value is copied to the rest at sample offset
    // 0.
    if (g.copyOnEnable && ! g.members.empty())
    {
        const int first = g.members.front();
        applyToGroup (record (first).linkGroup, getValue (first), 0);
    }
}

void ParameterManagerImpl::disableLinkGroup (int group)
{
    for (const int member : linkGroups[(size_t) group].members)
        record (member).linked = false;
}

void ParameterManagerImpl::setEngineScalingAndPush (int id, int type, float min, float max)
{
    setEngineScaling (id, type, min, max);
    // The commit sends the current value through the new scaling at once, and also marks the
    // program dirty and triggers the broadcaster.
    commit (0, id);
}

void ParameterManagerImpl::setInternalValue (int id, const InternalParameter& v)
{
    auto& p = record (id);
    auto& slot = *p.internal;
    const auto current = std::atomic_load (&slot.value);
    // The first set always goes through, even when it equals the prototype; a later set equal to
    // the current value does nothing.
    if (p.hasValue.load() && current->isEqual (v))
        return;

    std::shared_ptr<const InternalParameter> next (v.clone());
    // The replaced value moves to retired, so a reference taken to it before this call stays valid
    // until the next replacement pushes it out.
    std::atomic_store (&slot.retired, std::atomic_exchange (&slot.value, std::move (next)));
    // The version bump lets anything that compares getInternalVersion see the change.
    slot.version.fetch_add (1);
    p.hasValue.store (true);

    core->setProcessInternalParameter (id, v);
    markDirty();
    broadcaster->trigger();
}

void ParameterManagerImpl::resendValues (const ProgramParameters& values)
{
    // What the resend hands over again, and what that re-pushes through the
    // manager (a scaling switch), is no edit of the program; a change another
    // thread makes meanwhile still marks it.
    struct Resending
    {
        // The previous resender is restored on exit, so nested resends and exceptions leave the
        // marker as it was.
        explicit Resending (std::atomic<std::thread::id>& r) : resender (r), previous (r.exchange (std::this_thread::get_id())) {}
        ~Resending() { resender.store (previous); }
        std::atomic<std::thread::id>& resender;
        const std::thread::id previous;
    } resending (resender);
    // The loop stops at the first id that the program does not hold as exposed.
    for (int id = 0; id < numExposed && values.isExposed (id); ++id)
    {
        const auto& p = record (id);
        const float value = values.getValue (id);
        // Only values the manager already holds unchanged are re-sent; a value that differs from
        // the stored one is not sent here.
        if (p.hasValue.load() && p.engineScaling >= scaling::linear && p.engineScaling <= scaling::logarithm
            && isNearlyEqual (p.value.load (std::memory_order_relaxed), value))
            core->setProcessParameter (id, 0, scaling::toPlain (p.engineScaling, value, p.engineMin, p.engineMax));
    }
    for (int id = numExposed; id < numTotal; ++id)
    {
        const auto* value = values.getInternalValue (id);
        // Internal values are likewise re-sent only when the program's value equals the current
        // one.
        if (record (id).internal != nullptr && value != nullptr && getSharedInternalValue (id)->isEqual (*value))
            core->setProcessInternalParameter (id, *value);
    }
}
