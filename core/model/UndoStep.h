#pragma once

// One step of the undo history: changes of exposed parameters (old and new
// normalised value), changes of internal parameters (old and new value
// object) and at most one undoable action. Copies share the value objects and
// the action. A step also carries the pattern its edit was made in (-1: not
// given), so that undo and redo put per-pattern values back there.

#include <memory>
#include <vector>

class InternalParameter;
class AbstractAction;

namespace undostep
{
struct ExposedParameterChange
{
    int index = 0;
    float oldValue = 0.0f;
    float newValue = 0.0f;
};

struct InternalParameterChange
{
    int index = 0;
    std::shared_ptr<InternalParameter> oldValue; // may be empty
    std::shared_ptr<InternalParameter> newValue; // may be empty
};
} // namespace undostep

class UndoStep
{
public:
    // Appends the change unless its two values are nearly equal.
    void addExposedChange (const undostep::ExposedParameterChange& change);
    // Appends the change unless both values exist and are equal.
    void addInternalChange (const undostep::InternalParameterChange& change);
    void setAction (std::shared_ptr<AbstractAction> newAction) { action = std::move (newAction); }
    void setPattern (int newPattern) { pattern = newPattern; }
    int getPattern() const { return pattern; }

    bool hasAction() const { return action != nullptr; }
    const std::shared_ptr<AbstractAction>& getAction() const { return action; }
    int getNumExposedChanges() const { return (int) exposedChanges.size(); }
    const undostep::ExposedParameterChange& getExposedChange (int i) const { return exposedChanges[(size_t) i]; }
    int getNumInternalChanges() const { return (int) internalChanges.size(); }
    const undostep::InternalParameterChange& getInternalChange (int i) const { return internalChanges[(size_t) i]; }
    bool isEmpty() const { return exposedChanges.empty() && internalChanges.empty() && action == nullptr; }

private:
    std::vector<undostep::ExposedParameterChange> exposedChanges;
    std::vector<undostep::InternalParameterChange> internalChanges;
    std::shared_ptr<AbstractAction> action;
    int pattern = -1;
};
