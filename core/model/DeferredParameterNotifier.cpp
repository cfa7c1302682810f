#include "core/model/DeferredParameterNotifier.h"

DeferredParameterNotifier::DeferredParameterNotifier (Notice n) : notice (std::move (n)) {}

DeferredParameterNotifier::~DeferredParameterNotifier()
{
    stopTimer();
}

void DeferredParameterNotifier::setNumParameters (int count)
{
    marked = std::make_unique<std::atomic<bool>[]> ((std::size_t) count);
    for (int i = 0; i < count; ++i)
        marked[(std::size_t) i].store (false);
    numParameters = count;
}

void DeferredParameterNotifier::mark (int id)
{
    if (id < 0 || id >= numParameters)
        return;
    // The mark is set before the flag is raised, so the timer that lowers the
    // flag finds it.
    marked[(std::size_t) id].store (true);
    trigger();
}

void DeferredParameterNotifier::changed()
{
    for (int id = 0; id < numParameters; ++id)
        if (marked[(std::size_t) id].exchange (false))
            notice (id);
}
