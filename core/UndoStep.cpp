/*
 * Records the parameter changes of one undo step and drops the ones that change nothing.
 */
#include "core/UndoStep.h"

#include "core/InternalParameter.h"
#include "core/NumericHelpers.h"

void UndoStep::addExposedChange (const undostep::ExposedParameterChange& change)
{
    // Compares with a tolerance, so changes only float noise apart are not recorded.
    if (! isNearlyEqual (change.oldValue, change.newValue))
        exposedChanges.push_back (change);
}

void UndoStep::addInternalChange (const undostep::InternalParameterChange& change)
{
    // Only when both values exist and are equal is the change dropped; a change with a missing
    // side is always kept.
    if (change.oldValue != nullptr && change.newValue != nullptr && change.oldValue->isEqual (*change.newValue))
        return;
    internalChanges.push_back (change);
}
