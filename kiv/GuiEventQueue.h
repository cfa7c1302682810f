#pragma once

// The editor's mailbox of small GUI requests (repaint, move, show or hide,
// image flash, bring to front, repaint all). Any thread may post; the editor
// applies the requests on the message thread on every tick. A request for the
// same target and kind as a queued one replaces that one's fields in place; a
// request that takes several ticks is deferred and put back after each step.
//
// Threads: post from any thread; everything else on the message thread only.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

struct GuiEvent
{
    // Kinds of request; other values do nothing.
    enum Type : std::int32_t
    {
        repaint = 1,
        animatedMove = 3,
        showOrHide = 4,
        imageFlash = 5,
        bringToFront = 7,
        repaintEditor = 8
    };

    std::int32_t id = 0;      // widget id; parameter id for a repaint with flag set
    std::int32_t type = 0;
    std::int32_t flag = 0;    // repaint: 0 the widget, else every widget of parameter id
    std::int32_t counter = 0; // ticks spent; 0 when posted
    std::int32_t a = 0;       // move: target x; flash: image shown first
    std::int32_t b = 0;       // move: target y; flash: image shown at the end
    std::int32_t c = 0;       // move: start x (first tick); flash: ticks of the flash
    std::int32_t d = 0;       // move: start y (first tick)
    bool visible = false;     // show or hide: the visibility to set
};

class GuiEventQueue
{
public:
    // Room for this many events in each list without allocating.
    static constexpr std::size_t reservedEvents = 512;

    GuiEventQueue();

    // Any thread. Replaces the fields of a queued event of the same type and
    // id (it keeps its place), else appends.
    void post (const GuiEvent& event);
    // Takes the first queued event; false when the queue is empty.
    bool pop (GuiEvent& out);
    // Keeps the event for the next tick, without coalescing.
    void defer (const GuiEvent& event);
    // Posts the deferred events, first to last, and empties the deferred list.
    void restoreDeferred();

    // One tick's application: pops every event (also those posted meanwhile),
    // applies it with no lock held, defers it when the step says it must run
    // again, and finally puts the deferred events back.
    void drain (const std::function<bool (GuiEvent&)>& process);

private:
    juce::CriticalSection queueLock, deferredLock;
    std::vector<GuiEvent> queue, deferred;
};
