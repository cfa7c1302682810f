#pragma once

// Builds the undo step of one widget edit from snapshots of the widget's
// parameters: take the values and commit when the edit starts, set the new
// values when it ends and create the step. Changes come out in ascending id
// order, exposed ones first.

#include "core/model/UndoStep.h"

#include <map>
#include <memory>

namespace undostepcreator
{
struct ExposedParameter
{
    float oldValue = 0.0f;
    float currentValue = 0.0f;
};

struct ObjectParameter
{
    std::shared_ptr<InternalParameter> oldValue;
    std::shared_ptr<InternalParameter> currentValue;
};
} // namespace undostepcreator

class UndoStepCreator
{
public:
    // Start watching an id; nothing when it is already watched.
    void addExposedParameter (int id);
    void addObjectParameter (int id);
    // Ids that are not watched are ignored.
    void setExposedValue (int id, float value);
    void setObjectValue (int id, const InternalParameter& object);
    // Old value := current value in every snapshot.
    void commit();
    UndoStep createUndoStep() const;

private:
    std::map<int, std::shared_ptr<undostepcreator::ExposedParameter>> exposed;
    std::map<int, std::shared_ptr<undostepcreator::ObjectParameter>> objects;
};
