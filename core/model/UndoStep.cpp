/*
 * Appends changes to a step, dropping any whose old and new values do not differ.
 */
#include "core/model/UndoStep.h"

#include "core/model/InternalParameter.h"
#include "core/services/NumericHelpers.h"

void UndoStep::addExposedChange (const undostep::ExposedParameterChange& change)
{
    if (! isNearlyEqual (change.oldValue, change.newValue))
        exposedChanges.push_back (change);
}

void UndoStep::addInternalChange (const undostep::InternalParameterChange& change)
{
    // A change with either value empty is always kept.
    if (change.oldValue != nullptr && change.newValue != nullptr && change.oldValue->isEqual (*change.newValue))
        return;
    internalChanges.push_back (change);
}
