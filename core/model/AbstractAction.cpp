#include "core/model/AbstractAction.h"

void CompoundAction::add (std::shared_ptr<AbstractAction> action)
{
    actions.push_back (std::move (action));
}

bool CompoundAction::perform()
{
    const int n = getNumActions();
    for (int k = 0; k < n; ++k)
    {
        if (actions[(size_t) k]->perform())
            continue;

        // The failed member is reversed too, then every earlier one.
        for (int j = k; j >= 0; --j)
            actions[(size_t) j]->undo();
        return false;
    }
    return true;
}

bool CompoundAction::undo()
{
    const int n = getNumActions();
    for (int k = n - 1; k >= 0; --k)
    {
        if (actions[(size_t) k]->undo())
            continue;

        // The failed member is performed again, then every later one.
        for (int j = k; j < n; ++j)
            actions[(size_t) j]->perform();
        return false;
    }
    return true;
}
