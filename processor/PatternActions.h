#pragma once

// The undoable pattern rewrites of the pattern commands: paste the clipboard
// into the current pattern, paste it into all twelve, initialise the current
// pattern. Each keeps the copies taken when it was made, so later edits,
// copies and pastes do not change what its undo and redo restore. Perform and
// undo rewrite the stored patterns and then re-apply the pattern that is
// current at that moment, which may be another one than the action's.
// Message thread.

#include "core/model/AbstractAction.h"
#include "processor/RawPattern.h"

#include <array>

class Patterns;
class PluginProcess;

class PastePatternAction : public AbstractAction
{
public:
    PastePatternAction (Patterns& patterns, const RawPattern& oldContent, const RawPattern& newContent,
                        int patternIndex, PluginProcess& process);

    bool perform() override;
    bool undo() override;

private:
    Patterns& patterns;
    const RawPattern oldContent;
    const RawPattern newContent;
    const int patternIndex;
    PluginProcess& process;
};

class PasteAllPatternAction : public AbstractAction
{
public:
    static constexpr int numPatterns = 12;

    PasteAllPatternAction (Patterns& patterns, const std::array<RawPattern, numPatterns>& oldContents,
                           const RawPattern& newContent, PluginProcess& process);

    bool perform() override;
    bool undo() override;

private:
    Patterns& patterns;
    const std::array<RawPattern, numPatterns> oldContents;
    const RawPattern newContent;
    PluginProcess& process;
};

class InitPatternAction : public AbstractAction
{
public:
    InitPatternAction (Patterns& patterns, const RawPattern& oldContent, int patternIndex, PluginProcess& process);

    bool perform() override;
    bool undo() override;

private:
    Patterns& patterns;
    const RawPattern oldContent;
    const int patternIndex;
    PluginProcess& process;
};
