/*
 * Keeps one shared snapshot per watched id, holding the value at the edit's start and the latest
 * value. commit copies latest into start, and createUndoStep emits a change for each id whose two
 * values differ.
 */
#include "core/model/UndoStepCreator.h"

#include "core/model/InternalParameter.h"
#include "core/model/ParameterScaling.h"
#include "core/model/ServiceInterfaces.h"
#include "core/services/NumericHelpers.h"

void UndoStepCreator::addExposedParameter (int id)
{
    // Adding an id again keeps its snapshot and both values.
    if (exposed.count (id) == 0)
        exposed.emplace (id, std::make_shared<undostepcreator::ExposedParameter>());
}

void UndoStepCreator::addObjectParameter (int id)
{
    if (objects.count (id) == 0)
        objects.emplace (id, std::make_shared<undostepcreator::ObjectParameter>());
}

void UndoStepCreator::setExposedValue (int id, float value)
{
    if (const auto it = exposed.find (id); it != exposed.end())
        it->second->currentValue = value;
}

void UndoStepCreator::setObjectValue (int id, const InternalParameter& object)
{
    const auto it = objects.find (id);
    if (it == objects.end())
        return;

    auto& current = it->second->currentValue;
    // An equal object keeps the clone already held. A differing one replaces it with a fresh
    // clone, so steps already made keep the old object.
    if (current != nullptr && object.isEqual (*current))
        return;
    current.reset (object.clone());
}

void UndoStepCreator::commit()
{
    for (auto& [id, snapshot] : exposed)
        snapshot->oldValue = snapshot->currentValue;
    for (auto& [id, snapshot] : objects)
        snapshot->oldValue = snapshot->currentValue;
}

void UndoStepCreator::takeReference (GetParameterValue& model, const EditOrigin& editOrigin)
{
    for (auto& [id, snapshot] : exposed)
        snapshot->currentValue = referenceValue (model, id);
    for (const auto& entry : objects)
        setObjectValue (entry.first, model.getInternalValue (entry.first));
    origin = editOrigin;
    closed = false;
    // Old equals current after this, so a step created now holds no change until new values are
    // set.
    commit();
}

float UndoStepCreator::referenceValue (GetParameterValue& model, int id)
{
    const float value = model.getParameterValue (id);
    const int last = model.getParameterNumSteps (id) - 1;
    // last > 0 needs at least two steps. A parameter with 0 or 1 steps keeps its raw value.
    return last > 0 ? (float) scaling::stepOf (value, (float) last) / (float) last : value;
}

UndoStep UndoStepCreator::createUndoStep() const
{
    UndoStep step;
    step.setPattern (origin.pattern);
    for (const auto& [id, snapshot] : exposed)
        if (! isNearlyEqual (snapshot->oldValue, snapshot->currentValue))
            step.addExposedChange ({ id, snapshot->oldValue, snapshot->currentValue });

    for (const auto& [id, snapshot] : objects)
    {
        const auto& before = snapshot->oldValue;
        const auto& now = snapshot->currentValue;
        // Presence counts: an empty value on one side only is a change, two empty values are not.
        const bool differs = (before == nullptr) != (now == nullptr)
                             || (before != nullptr && now != nullptr && ! now->isEqual (*before));
        if (differs)
            step.addInternalChange ({ id, before, now });
    }
    return step;
}
