#pragma once

// Builds the undo step of one widget edit from snapshots of the widget's
// parameters: take the values and commit when the edit starts (or take the
// reference from the model), set the new values when it ends and create the
// step. Changes come out in ascending id order, exposed ones first.

#include "core/model/ServiceInterfaces.h"
#include "core/model/UndoStep.h"

#include <map>
#include <memory>

class GetParameterValue;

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
    // The start of an edit: every watched value as the model holds it now
    // (not a widget's copy from its last tick) becomes the reference, and the
    // steps made from it carry the pattern the edit is made in.
    void takeReference (GetParameterValue& model, const EditOrigin& editOrigin);
    // Where the edit of the last reference taken started (set after the
    // reference was read).
    void setOrigin (const EditOrigin& editOrigin) { origin = editOrigin; }
    const EditOrigin& getOrigin() const { return origin; }
    // The pattern of the last reference taken (-1: none).
    int getPattern() const { return origin.pattern; }
    // An edit ended before its release (its pattern left, its program
    // replaced): nothing more is recorded until the next reference.
    void closeEdit() { closed = true; }
    bool isEditClosed() const { return closed; }
    UndoStep createUndoStep() const;

    // An exposed value as a reference holds it: a stepped value at its step,
    // as the widgets set it, so that a click that keeps the step of a value
    // the host left between two steps records nothing.
    static float referenceValue (GetParameterValue& model, int id);

private:
    std::map<int, std::shared_ptr<undostepcreator::ExposedParameter>> exposed;
    std::map<int, std::shared_ptr<undostepcreator::ObjectParameter>> objects;
    EditOrigin origin;
    bool closed = false;
};
