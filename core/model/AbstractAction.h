#pragma once

// Undoable actions: edits that carry themselves out and reverse themselves.
// Always held through shared pointers, so that an undo step, a compound
// action and the creating code can hold one together.

#include <memory>
#include <vector>

class AbstractAction
{
public:
    AbstractAction() = default;
    AbstractAction (const AbstractAction&) = delete;
    AbstractAction& operator= (const AbstractAction&) = delete;
    virtual ~AbstractAction() = default;

    // Carries the action out; true on success.
    virtual bool perform() = 0;
    // Reverses a performed action; true on success.
    virtual bool undo() = 0;
};

// An action whose repeated application the undo history can fold into one step.
class MeldableAction : public AbstractAction
{
public:
    // Whether this action can absorb the other, just performed action.
    virtual bool canMeldWith (AbstractAction* other) = 0;
    // Absorbs the other action: from then on undo reverses both and perform repeats both.
    virtual void meldWith (AbstractAction* other) = 0;
};

// Several actions run as one, all or nothing: a member that fails is reversed
// together with every member that ran before it.
class CompoundAction : public AbstractAction
{
public:
    void add (std::shared_ptr<AbstractAction> action);
    int getNumActions() const { return (int) actions.size(); }

    bool perform() override;
    bool undo() override;

private:
    std::vector<std::shared_ptr<AbstractAction>> actions;
};
