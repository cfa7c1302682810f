#pragma once

// The document's undo history: a list of steps and the position up to which
// they are applied. Mergeable steps of one parameter (or of a meldable action)
// that follow each other within 500 ms fold into one step. Undo and redo set
// ordinary parameters before meta parameters. A per-pattern value goes back
// into the pattern its step was made in (steps recorded without one are given
// the current pattern), and steps of such a parameter made in two patterns
// never fold. Message thread only (or the host's thread during a state
// restore): no lock, one thread at a time.

#include "core/model/ServiceInterfaces.h"
#include "core/model/UndoStep.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <cstdint>
#include <optional>
#include <vector>

class DirtyState;
class ParameterChanger;
class ParameterManager;
class PerPatternValues;

class UndoHistory
{
public:
    // Milliseconds of a monotonic 32-bit counter that may wrap.
    using Clock = std::function<juce::uint32()>;

    // The clock defaults to the toolkit's millisecond counter.
    UndoHistory (DirtyState* dirtyState, ParameterChanger* changer, ParameterManager* manager, Clock clock = {});

    // The process's per-pattern values (null: the document keeps no patterns).
    void setPerPatternValues (PerPatternValues* values) { perPattern = values; }
    PerPatternValues* getPerPatternValues() const { return perPattern; }
    // The pattern an edit starting now is made in; -1 without patterns.
    int getEditPattern() const;
    // The start of an edit of a parameter (-1: of any) in the current
    // pattern: pending pattern changes handed over, then readReference, which
    // reads the values kept per pattern from that pattern's record; again
    // from the newly current pattern's record when one is selected meanwhile.
    EditOrigin startEdit (int id, const std::function<void()>& readReference);
    // Whether an edit started at the origin may go on.
    EditStanding checkEdit (const EditOrigin& origin) const;
    // A per-pattern value of an edit into the pattern it started in; false
    // (nothing done) for any other value.
    bool setEditValue (const EditOrigin& origin, int id, float value);
    bool setEditInternalValue (const EditOrigin& origin, int id, const InternalParameter& value);
    // Raised whenever the history starts over on another program or another
    // version of it (a load, a new program, a save, the compare, a browser
    // cancelled): an edit begun before belongs to the program before.
    std::uint64_t getProgramGeneration() const { return programGeneration; }

    void addUndoStep (const UndoStep& step, bool mergeable);
    void undo();
    void redo();
    bool canUndo() const { return undoPossible; }
    bool canRedo() const { return redoPossible; }

    void clear();
    // 0: the compare shows the saved program (position parked in the mark);
    // 1: back to the edited program. No step is applied.
    void moveForCompare (int mode);
    void setMark() { mark = position; }
    void truncateToMark();
    void makeBackup();
    void restoreBackup();

    int getNumSteps() const { return (int) steps.size(); }
    int getPosition() const { return position; }
    const UndoStep& getStep (int index) const { return steps[(size_t) index]; }

private:
    struct StepList
    {
        std::vector<UndoStep> steps;
        int position = 0;
        int mark = 0;
    };

    static int parameterOf (const UndoStep& step);
    bool tryMerge (const UndoStep& step, int stepParameter);
    bool isPerPattern (int id) const;
    void apply (const UndoStep& step, bool forwards);
    void updateFlags();

    DirtyState* dirtyState;
    ParameterChanger* changer;
    ParameterManager* manager;
    PerPatternValues* perPattern = nullptr;
    Clock clock;

    bool undoPossible = false, redoPossible = false;
    std::vector<UndoStep> steps;
    int position = 0;
    int mark = 0;
    StepList backup;
    int lastParameter = -1;
    juce::uint32 lastTime = 0;
    std::uint64_t programGeneration = 0;

    // The first change of the run the last step stands for, so that a merge
    // into a step that an earlier merge emptied still restores the value from
    // before the run.
    std::optional<undostep::ExposedParameterChange> runStartExposed;
    std::optional<undostep::InternalParameterChange> runStartInternal;
};
