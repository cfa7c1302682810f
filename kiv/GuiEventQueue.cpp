/*
 * Keeps two locked vectors. post coalesces into the main queue, and drain pops that queue empty on
 * each tick. Events that must run again go to the separate deferred list, so the same tick cannot
 * pop them again and loop forever; afterwards they are posted back.
 */
#include "kiv/GuiEventQueue.h"

GuiEventQueue::GuiEventQueue()
{
    queue.reserve (reservedEvents);
    deferred.reserve (reservedEvents);
}

void GuiEventQueue::post (const GuiEvent& event)
{
    const juce::ScopedLock lock (queueLock);
    for (auto& queued : queue)
    {
        if (queued.type == event.type && queued.id == event.id)
        {
            queued.flag = event.flag;
            queued.counter = event.counter;
            queued.a = event.a;
            queued.b = event.b;
            queued.c = event.c;
            queued.d = event.d;
            queued.visible = event.visible;
            return;
        }
    }
    queue.push_back (event);
}

bool GuiEventQueue::pop (GuiEvent& out)
{
    const juce::ScopedLock lock (queueLock);
    if (queue.empty())
        return false;
    out = queue.front();
    queue.erase (queue.begin());
    return true;
}

void GuiEventQueue::defer (const GuiEvent& event)
{
    const juce::ScopedLock lock (deferredLock);
    deferred.push_back (event);
}

void GuiEventQueue::restoreDeferred()
{
    const juce::ScopedLock lock (queueLock);
    // Locks are taken queue first, then deferred. post then takes queueLock again on the same
    // thread, which JUCE's CriticalSection allows because it is re-entrant.
    const juce::ScopedLock deferredListLock (deferredLock);
    for (const auto& event : deferred)
        post (event);
    deferred.clear();
}

void GuiEventQueue::drain (const std::function<bool (GuiEvent&)>& process)
{
    GuiEvent event;
    while (pop (event))
        if (process (event))
            defer (event);
    restoreDeferred();
}
