/*
 * Implements the three pattern undo actions. Each holds the pattern store, its own content copies
 * and the process; every perform or undo writes through Patterns::setPattern and then calls
 * applyPattern once.
 */
#include "processor/PatternActions.h"

#include "processor/Patterns.h"
#include "processor/PluginProcess.h"

// Keeps the action's array of saved patterns the same size as the store it restores.
static_assert (PasteAllPatternAction::numPatterns == Patterns::numPatterns);

PastePatternAction::PastePatternAction (Patterns& p, const RawPattern& oldC, const RawPattern& newC, int index,
                                        PluginProcess& proc)
    : patterns (p), oldContent (oldC), newContent (newC), patternIndex (index), process (proc)
{
}

bool PastePatternAction::perform()
{
    patterns.setPattern (patternIndex, newContent);
    process.applyPattern();
    return true;
}

bool PastePatternAction::undo()
{
    patterns.setPattern (patternIndex, oldContent);
    process.applyPattern();
    return true;
}

PasteAllPatternAction::PasteAllPatternAction (Patterns& p, const std::array<RawPattern, numPatterns>& oldC,
                                              const RawPattern& newC, PluginProcess& proc)
    : patterns (p), oldContents (oldC), newContent (newC), process (proc)
{
}

bool PasteAllPatternAction::perform()
{
    // Writes the same clipboard content into every slot, then re-applies once rather than once per
    // pattern.
    for (int n = 0; n < numPatterns; ++n)
        patterns.setPattern (n, newContent);
    process.applyPattern();
    return true;
}

bool PasteAllPatternAction::undo()
{
    for (int n = 0; n < numPatterns; ++n)
        patterns.setPattern (n, oldContents[(size_t) n]);
    process.applyPattern();
    return true;
}

InitPatternAction::InitPatternAction (Patterns& p, const RawPattern& oldC, int index, PluginProcess& proc)
    : patterns (p), oldContent (oldC), patternIndex (index), process (proc)
{
}

bool InitPatternAction::perform()
{
    // A default-constructed RawPattern is what initialising writes.
    patterns.setPattern (patternIndex, RawPattern());
    process.applyPattern();
    return true;
}

bool InitPatternAction::undo()
{
    patterns.setPattern (patternIndex, oldContent);
    process.applyPattern();
    return true;
}
