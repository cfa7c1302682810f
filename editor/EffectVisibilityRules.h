#pragma once

// The effect editor's visibility rules as one table: each group binds its
// widgets to one predicate of the editor, the parameters whose changes can
// alter the predicate's result, and the result that means visible.

#include "editor/UIEditor.h"

#include <vector>

namespace effectvisibility
{
struct RuleGroup
{
    WidgetVisibilityController<UIEditor>::Predicate predicate;
    std::vector<int> watchedParameters;
    bool expected;
    std::vector<int> widgets;
};

const std::vector<RuleGroup>& rules();
} // namespace effectvisibility
