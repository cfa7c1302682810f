/*
 * Keeps a linear list of undo steps with a position cursor: steps before position can be undone,
 * and steps from it on can be redone. Recording a new step erases any redo tail. A recorded step
 * may instead be folded into the last one when it repeats that step's parameter within 500 ms, or
 * when the actions meld. Undo and redo replay a step's changes, sending per-pattern values into
 * the step's own pattern through PerPatternValues and all others through the ParameterChanger. A
 * program generation counter, bumped by clear, compare moves, truncation and backup restore, lets
 * checkEdit end edits that began under an earlier program.
 */
#include "core/model/UndoHistory.h"

#include "core/model/AbstractAction.h"
#include "core/services/DirtyState.h"
#include "core/model/InternalParameter.h"
#include "core/model/ParameterManager.h"
#include "core/model/ServiceInterfaces.h"


UndoHistory::UndoHistory (DirtyState* dirty, ParameterChanger* parameterChanger, ParameterManager* parameterManager,
                          Clock clockToUse)
    : dirtyState (dirty), changer (parameterChanger), manager (parameterManager), clock (std::move (clockToUse))
{
    // Without a given clock the toolkit's millisecond counter times the merge window.
    if (! clock)
        clock = [] { return juce::Time::getMillisecondCounter(); };
    steps.reserve (1024);
}

namespace
{
// The change that stands for a whole merged run: the run's first index and old
// value with the latest new value.
template <typename Change>
Change continueRun (Change latest, const std::optional<Change>& runStart)
{
    // Example: changes 0.2→0.3 then 0.3→0.4 in one run give the first change's index, old value
    // 0.2 and new value 0.4. Without a run start the latest change is returned unchanged.
    if (runStart.has_value())
    {
        latest.index = runStart->index;
        latest.oldValue = runStart->oldValue;
    }
    return latest;
}
} // namespace

int UndoHistory::parameterOf (const UndoStep& step)
{
    // Exposed changes are tried first: a step with one exposed change yields that id whatever
    // internal changes it has. A step with neither kind of single change gives -1 and cannot merge
    // by parameter.
    if (step.getNumExposedChanges() == 1)
        return step.getExposedChange (0).index;
    if (step.getNumInternalChanges() == 1)
        return step.getInternalChange (0).index;
    return -1;
}

int UndoHistory::getEditPattern() const
{
    return perPattern != nullptr ? perPattern->getEditPattern() : -1;
}

EditOrigin UndoHistory::startEdit (int id, const std::function<void()>& readReference)
{
    EditOrigin origin;
    origin.program = programGeneration;
    // Without a per-pattern service or a manager, the reference is read once and the origin keeps
    // pattern -1.
    if (perPattern == nullptr || manager == nullptr)
    {
        if (readReference)
            readReference();
        return origin;
    }

    // What the edit starts from is what the pattern's record holds, not
    // what the parameters hold, which follow a selection under way only with
    // its delivery. A selection during the reading makes the edit start in
    // the newly selected pattern, read from that pattern's record.
    struct PatternRead
    {
        // The guard ends the pattern read when its scope closes, even if readReference throws.
        ParameterManager& manager;
        ~PatternRead() { manager.endPatternRead(); }
    };
    for (;;)
    {
        // The widgets show the current pattern's values from here on.
        perPattern->deliverPendingChanges();
        // Counted before the pattern is read: a selection from then on ends the edit.
        origin.selections = perPattern->getPatternSelections();
        const int pattern = perPattern->getEditPattern();
        // A negative id, or a per-pattern one, takes the pattern. Any other parameter gets -1, so
        // checkEdit never ends its edit for a selection.
        origin.pattern = id < 0 || isPerPattern (id) ? pattern : -1;
        if (! readReference)
            break;
        {
            const PatternRead reading { *manager };
            manager->beginPatternRead (*perPattern, pattern);
            readReference();
        }
        // An unchanged count means the reference was read from the pattern stored in origin;
        // otherwise the loop repeats for the newly selected pattern.
        if (perPattern->getPatternSelections() == origin.selections)
            break;
    }
    return origin;
}

EditStanding UndoHistory::checkEdit (const EditOrigin& origin) const
{
    // The program check comes first, so a replaced program is reported even when a pattern was
    // also left.
    if (origin.program != programGeneration)
        return EditStanding::programReplaced;
    if (origin.pattern >= 0 && perPattern != nullptr && perPattern->getPatternSelections() != origin.selections)
        return EditStanding::patternLeft;
    return EditStanding::current;
}

bool UndoHistory::setEditValue (const EditOrigin& origin, int id, float value)
{
    // False tells the caller to set the value through the ParameterChanger itself.
    if (origin.pattern < 0 || ! isPerPattern (id))
        return false;
    perPattern->restoreExposedValue (origin.pattern, id, value);
    return true;
}

bool UndoHistory::setEditInternalValue (const EditOrigin& origin, int id, const InternalParameter& value)
{
    if (origin.pattern < 0 || ! isPerPattern (id))
        return false;
    perPattern->restoreInternalValue (origin.pattern, id, value);
    return true;
}

bool UndoHistory::isPerPattern (int id) const
{
    return perPattern != nullptr && perPattern->isPerPatternParameter (id);
}

bool UndoHistory::tryMerge (const UndoStep& step, int stepParameter)
{
    auto& last = steps.back();
    // Wheel steps of one per-pattern parameter in two patterns are two edits.
    const bool samePattern = step.getPattern() == last.getPattern() || ! isPerPattern (stepParameter);
    // lastParameter is -1 after undo, redo, clear and the other resets, so no parameter merge can
    // follow them.
    const bool sameParameter = lastParameter != -1 && lastParameter == stepParameter && samePattern;
    bool meldable = false;
    if (! sameParameter && step.hasAction() && last.hasAction())
        if (auto* meld = dynamic_cast<MeldableAction*> (last.getAction().get()))
            meldable = meld->canMeldWith (step.getAction().get());

    if (! sameParameter && ! meldable)
        return false;

    if (step.getNumExposedChanges() > 0)
    {
        UndoStep merged;
        merged.setPattern (last.getPattern());
        merged.addExposedChange (continueRun (step.getExposedChange (0), runStartExposed));
        last = merged;
    }
    else if (step.getNumInternalChanges() > 0)
    {
        UndoStep merged;
        merged.setPattern (last.getPattern());
        merged.addInternalChange (continueRun (step.getInternalChange (0), runStartInternal));
        last = merged;
    }
    else
    {
        // Reached only through meldable: sameParameter needs a one-change step, so it cannot hold
        // here, and the dynamic_cast above already succeeded.
        static_cast<MeldableAction*> (last.getAction().get())->meldWith (step.getAction().get());
    }
    return true;
}

void UndoHistory::addUndoStep (const UndoStep& givenStep, bool mergeable)
{
    if (givenStep.isEmpty())
        return;

    // A step recorded without its pattern (a partset applied, a command) was
    // made in the current one.
    UndoStep step = givenStep;
    // Filled in before merging, so tryMerge compares the pattern the step was actually made in.
    if (step.getPattern() < 0)
        step.setPattern (getEditPattern());

    const juce::uint32 now = clock();
    const int stepParameter = parameterOf (step);

    bool merged = false;
    // With a redo tail the tail is erased and no merge is tried, so an edit after undo always
    // starts a new step.
    if (position < (int) steps.size())
        steps.erase (steps.begin() + position, steps.end());
    else if (mergeable && now <= (juce::uint32) (lastTime + 500u) && ! steps.empty())
        merged = tryMerge (step, stepParameter);

    if (! merged)
    {
        steps.push_back (step);
        // A fresh run starts from the new step's first changes; a merged step keeps the earlier
        // run start, so continueRun keeps the run's original old value.
        runStartExposed.reset();
        runStartInternal.reset();
        if (step.getNumExposedChanges() > 0)
            runStartExposed = step.getExposedChange (0);
        if (step.getNumInternalChanges() > 0)
            runStartInternal = step.getInternalChange (0);
    }

    lastParameter = stepParameter;
    // Recording any step drops the compare mark.
    mark = 0;
    lastTime = now;
    position = (int) steps.size();
    updateFlags();
}

void UndoHistory::undo()
{
    if (position == 0)
        return;
    // Without this reset, the next edit of the same parameter could merge into a step that was
    // just undone.
    lastParameter = -1;
    --position;
    // Undo applies the step at the new position backwards; redo applies the step it just passed
    // forwards.
    apply (steps[(size_t) position], false);
}

void UndoHistory::redo()
{
    if (position == (int) steps.size())
        return;
    lastParameter = -1;
    ++position;
    apply (steps[(size_t) position - 1], true);
}

void UndoHistory::apply (const UndoStep& originalStep, bool forwards)
{
    // The step is copied: an action or a parameter change may reach back into
    // the history (a new step recorded while this one is applied).
    const UndoStep step = originalStep;

    // When the action fails, no parameter changes are applied, but position has already moved.
    if (step.hasAction() && ! (forwards ? step.getAction()->perform() : step.getAction()->undo()))
    {
        updateFlags();
        return;
    }

    // Per-pattern values go back into the pattern the step was made in.
    const int pattern = step.getPattern();
    const auto inPattern = [this, pattern] (int id) { return pattern >= 0 && isPerPattern (id); };
    // Pass 0 applies the changes of parameters that are not meta parameters, and pass 1 applies
    // the meta ones, so meta parameters always change last.
    for (int pass = 0; pass <= 1; ++pass)
    {
        for (int i = 0; i < step.getNumExposedChanges(); ++i)
        {
            const auto& change = step.getExposedChange (i);
            if (manager->isMetaParameter (change.index) != pass)
                continue;
            const float value = forwards ? change.newValue : change.oldValue;
            if (inPattern (change.index))
                perPattern->restoreExposedValue (pattern, change.index, value);
            else
                changer->setParameterNotifyingHost (change.index, value);
        }
        for (int i = 0; i < step.getNumInternalChanges(); ++i)
        {
            const auto& change = step.getInternalChange (i);
            const auto& value = forwards ? change.newValue : change.oldValue;
            // Unknown ids and null values are skipped, and so is a change whose kind does not
            // match the pass.
            if (! manager->hasParameter (change.index) || manager->isMetaParameter (change.index) != pass
                || value == nullptr)
                continue;
            if (inPattern (change.index))
                perPattern->restoreInternalValue (pattern, change.index, *value);
            else
                changer->setInternalParameterValue (change.index, *value);
        }
    }

    // Returning to position 0 marks the document clean; any other position marks it dirty unless
    // it already is.
    if (position == 0)
        dirtyState->setClean();
    else if (! dirtyState->isDirty())
        dirtyState->setDirty();
    updateFlags();
}

void UndoHistory::clear()
{
    // Bumping the generation makes every open edit see programReplaced at its next checkEdit.
    ++programGeneration;
    steps.clear();
    position = 0;
    mark = 0;
    lastParameter = -1;
    updateFlags();
}

void UndoHistory::moveForCompare (int mode)
{
    ++programGeneration;
    // Mode 0 stores position in mark and rewinds to 0; mode 1 returns to the mark. Any other mode
    // only bumps the generation and stops merging.
    if (mode == 0)
    {
        mark = position;
        position = 0;
    }
    else if (mode == 1)
    {
        position = mark;
        mark = 0;
    }
    lastParameter = -1;
    updateFlags();
}

void UndoHistory::truncateToMark()
{
    ++programGeneration;
    // The mark is clamped so the erase stays inside the vector.
    mark = juce::jlimit (0, (int) steps.size(), mark);
    steps.erase (steps.begin() + mark, steps.end());
    position = mark;
    // The flags are set directly; they equal what updateFlags gives, since position now equals the
    // step count.
    redoPossible = false;
    undoPossible = mark > 0;
}

void UndoHistory::makeBackup()
{
    lastParameter = -1;
    backup.steps = steps;
    backup.position = position;
    backup.mark = mark;
}

void UndoHistory::restoreBackup()
{
    ++programGeneration;
    lastParameter = -1;
    // The backup's steps are moved out and then cleared, so a restore uses up the backup.
    steps = std::move (backup.steps);
    position = backup.position;
    mark = backup.mark;
    backup.steps.clear();
    updateFlags();
}

void UndoHistory::updateFlags()
{
    // Recomputed from position after every change to the cursor or the list.
    undoPossible = position > 0;
    redoPossible = position < (int) steps.size();
}
