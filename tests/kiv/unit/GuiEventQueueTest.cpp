/*
 * Tests GuiEventQueue and GuiEventProcessor. The queue merges events of equal id and type, holds
 * events a processor asks to keep for the next drain, and must accept posts from another thread
 * while the main thread drains. The processor turns moves, show/hide, flashes and raise requests
 * into changes on widgets that WidgetFixture creates. Queue tests post, defer and drain directly,
 * then read the result back through pop. Processor tests post and then call drainGuiEvents once
 * per simulated tick.
 */
#include "kiv/GuiEventProcessor.h"
#include "kiv/GuiEventQueue.h"

#include "WidgetFixture.h"
#include "support/AllocationCounter.h"

#include <atomic>
#include <map>
#include <thread>

using namespace kivtest;

namespace
{
// Builds an event that sets only the four fields these tests compare; b, c and counter keep
// whatever a default GuiEvent holds.
GuiEvent event (int id, int type, int a = 0, bool visible = false)
{
    GuiEvent e;
    e.id = id;
    e.type = type;
    e.a = a;
    e.visible = visible;
    return e;
}

// Pops until pop returns false, so the queue is left empty and the vector keeps pop order.
std::vector<GuiEvent> popAll (GuiEventQueue& queue)
{
    std::vector<GuiEvent> out;
    GuiEvent e;
    while (queue.pop (e))
        out.push_back (e);
    return out;
}

// One coalescing scenario: the events posted in order and the tuples expected back.
struct CoalescingCase
{
    const char* name;
    std::vector<GuiEvent> posted;
    // (id, type, a, visible) of the queued events, in queue order.
    std::vector<std::tuple<int, int, int, bool>> queued;
};

TEST (GuiEventQueue, CoalescesByTypeAndIdKeepingThePlace)
{
    const std::vector<CoalescingCase> cases = {
        { "same id and type: one event, last fields",
          { event (7, 4, 0, false), event (7, 4, 0, true) },
          { { 7, 4, 0, true } } },
        { "same id, other type: two events", { event (7, 4), event (7, 7) }, { { 7, 4, 0, false }, { 7, 7, 0, false } } },
        { "same type, other id: two events", { event (7, 4), event (8, 4) }, { { 7, 4, 0, false }, { 8, 4, 0, false } } },
        { "replacement keeps the first place",
          { event (1, 3, 10), event (2, 3, 20), event (1, 3, 30) },
          { { 1, 3, 30, false }, { 2, 3, 20, false } } },
    };
    // Each case gets a fresh queue, so events cannot merge across cases.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GuiEventQueue queue;
        for (const auto& e : c.posted)
            queue.post (e);
        const auto popped = popAll (queue);
        // ASSERT ends the case on a size mismatch, before the index loop below could read past the
        // shorter vector.
        ASSERT_EQ (popped.size(), c.queued.size());
        for (std::size_t i = 0; i < popped.size(); ++i)
            EXPECT_EQ (std::make_tuple (popped[i].id, popped[i].type, popped[i].a, popped[i].visible), c.queued[i]);
    }
}

TEST (GuiEventQueue, ARestoredEventReplacesOnePostedMeanwhile)
{
    GuiEventQueue queue;
    // The deferred event (a = 1) is set aside, then one of the same id and type (a = 2) is posted;
    // restoreDeferred must put a = 1 in its place, ahead of id 9, leaving two events.
    queue.defer (event (1014, 5, 1));
    queue.post (event (1014, 5, 2));
    queue.post (event (9, 4));
    queue.restoreDeferred();
    const auto popped = popAll (queue);
    ASSERT_EQ (popped.size(), 2u);
    EXPECT_EQ (popped[0].a, 1);
    EXPECT_EQ (popped[1].id, 9);
}

TEST (GuiEventQueue, EventsPostedDuringADrainRunInItDeferredOnesNextTick)
{
    GuiEventQueue queue;
    queue.post (event (1, 4));
    std::vector<int> applied;
    // Returning true keeps the event for the next drain. Trace: drain 1 applies id 1, which posts
    // id 2 into the running drain, and id 2 returns true as counter goes from 0 to 1. Drain 2
    // applies the kept id 2 with counter 1, so it returns false. Drain 3 finds nothing.
    const auto process = [&] (GuiEvent& e) {
        applied.push_back (e.id);
        if (e.id == 1)
            queue.post (event (2, 4));
        return e.id == 2 && e.counter++ == 0; // 2 runs again once
    };
    queue.drain (process);
    EXPECT_EQ (applied, (std::vector<int> { 1, 2 }));
    queue.drain (process);
    EXPECT_EQ (applied, (std::vector<int> { 1, 2, 2 }));
    queue.drain (process);
    EXPECT_EQ (applied.size(), 3u);
}

TEST (GuiEventQueue, PostingBelowTheReserveDoesNotAllocate)
{
    GuiEventQueue queue;
    // Counts allocations only from here on, so whatever the queue's constructor reserves is not
    // counted.
    testsupport::AllocationScope allocations;
    // The first loop fills the queue with reservedEvents distinct ids; second-loop events whose id
    // is already queued share its type 4, so they merge in place instead of adding storage.
    for (int i = 0; i < (int) GuiEventQueue::reservedEvents; ++i)
        queue.post (event (i, 4));
    for (int i = 0; i < 100; ++i)
        queue.post (event (i, 4, 1));
    EXPECT_EQ (allocations.count(), 0u);
}

TEST (GuiEventQueue, AnotherThreadPostingAcrossDrainsLosesNothingButCoalescedEvents)
{
    constexpr int ids = 40;
    constexpr int posts = 20000;
    GuiEventQueue queue;
    std::map<int, int> lastSeen;
    int appliedCount = 0;
    // Each id's values are posted in rising order (a = i), so a value not above the last one seen
    // for its id means an older event overtook a newer one or was applied twice; returning false
    // keeps nothing back.
    const auto process = [&] (GuiEvent& e) {
        EXPECT_GT (e.a, lastSeen[e.id]) << "an older value after a newer one for id " << e.id;
        lastSeen[e.id] = e.a;
        ++appliedCount;
        return false;
    };

    // Atomic because the poster thread writes it while the main thread polls it.
    std::atomic<bool> done { false };
    std::thread poster ([&] {
        for (int i = 1; i <= posts; ++i)
            queue.post (event (i % ids, 4, i));
        done = true;
    });
    // Drains run while the poster is still posting, so posts race with drains.
    while (! done)
        queue.drain (process);
    poster.join();
    // A final drain after join picks up whatever arrived after the loop's last drain.
    queue.drain (process);

    for (int id = 0; id < ids; ++id)
        EXPECT_EQ (lastSeen[id], posts - ((posts - id) % ids)) << "the last value posted for id " << id;
    // Coalescing can merge posts but never add events, so there is at most one apply per post.
    EXPECT_LE (appliedCount, posts);
}

//==============================================================================
class GuiEventProcessing : public WidgetFixture
{
protected:
    // The 3×3 and 5×5 images stored under 10003 and 10004 let the flash tests tell which one is
    // shown by its width alone.
    GuiEventProcessing() : processor (*manager, &forwarder, root.get())
    {
        images.setImage (juce::Image (juce::Image::ARGB, 3, 3, true), 10003);
        images.setImage (juce::Image (juce::Image::ARGB, 5, 5, true), 10004);
    }

    // One simulated tick: a single drain through the processor.
    void tick() { processor.drainGuiEvents (queue); }
    // True when nothing is queued; it pops an event if one is there, so use it only as a final
    // check.
    bool idle()
    {
        GuiEvent e;
        return ! queue.pop (e);
    }

    // A type 5 event with a = 10003 (the 3-wide image, shown first), b = 10004 (the 5-wide image)
    // and c the tick count.
    GuiEvent flash (int id, int ticks)
    {
        GuiEvent e = event (id, 5, 10003);
        e.b = 10004;
        e.c = ticks;
        return e;
    }

    GuiEventQueue queue;
    GuiEventProcessor processor;
};

TEST_F (GuiEventProcessing, AMoveTakesSixteenTicksWithTruncatedSteps)
{
    // The widget starts at (10, 10); the move below asks for (40, 25) through a and b.
    Widget* widget = make (buttonLikeClass, 7, 1000, 10, 10);
    GuiEvent move = event (7, 3, 40);
    move.b = 25;
    queue.post (move);

    std::vector<int> xs, ys;
    // Trace: tick k sets x to 10 + trunc ((k − 1) / 15 × 30), so tick 1 leaves 10, tick 2 gives 12
    // and tick 16 reaches 40; y gains 15 / 15 = 1 per tick.
    for (int t = 0; t < 16; ++t)
    {
        tick();
        xs.push_back (widget->getX());
        ys.push_back (widget->getY());
    }
    EXPECT_EQ (xs, (std::vector<int> { 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40 }));
    EXPECT_EQ (ys, (std::vector<int> { 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25 }));
    // After the sixteenth tick the move has finished and is no longer kept.
    EXPECT_TRUE (idle());
}

TEST_F (GuiEventProcessing, AMoveBackwardsTruncatesTowardZero)
{
    Widget* widget = make (buttonLikeClass, 7, 1000, 10, 10);
    GuiEvent move = event (7, 3, 0);
    move.b = 0;
    queue.post (move);
    tick();
    tick();
    // 10 + trunc (1/15 x -10) = 10 + trunc (-0.67) = 10
    EXPECT_EQ (widget->getPosition(), juce::Point<int> (10, 10));
    // Tick 3: 10 + trunc (2/15 × −10) = 10 + trunc (−1.33) = 9.
    tick();
    EXPECT_EQ (widget->getPosition(), juce::Point<int> (9, 9));
}

TEST_F (GuiEventProcessing, AFlashShowsTheFirstImageAtOnceAndTheSecondOnTickC)
{
    auto* panel = dynamic_cast<ImagePanel*> (make (imagePanelClass, 1014));
    ASSERT_NE (panel, nullptr);

    struct Case
    {
        int ticks;
        std::vector<int> widths; // paint image width after each tick
    };
    // With 5 ticks the 3-wide image lasts through tick 4 and the 5-wide one appears on tick 5;
    // with 1 or 0 the second image already shows after the first tick.
    for (const Case& c : { Case { 5, { 3, 3, 3, 3, 5, 5 } }, Case { 1, { 5, 5 } }, Case { 0, { 5, 5 } } })
    {
        SCOPED_TRACE (c.ticks);
        // Resets the panel's image so each case starts from the same state.
        panel->setImage (0);
        queue.post (flash (1014, c.ticks));
        std::vector<int> widths;
        for (std::size_t t = 0; t < c.widths.size(); ++t)
        {
            tick();
            widths.push_back (panel->getPaintImage().getWidth());
        }
        EXPECT_EQ (widths, c.widths);
        EXPECT_TRUE (idle());
    }
}

TEST_F (GuiEventProcessing, ASecondFlashWhileOneRunsStartsItAgain)
{
    auto* panel = dynamic_cast<ImagePanel*> (make (imagePanelClass, 1014));
    queue.post (flash (1014, 3));
    tick();
    tick();
    // The second flash restarts the count: two ticks later the 3-wide image still shows, and the
    // 5-wide one appears on the third.
    queue.post (flash (1014, 3));
    tick();
    tick();
    EXPECT_EQ (panel->getPaintImage().getWidth(), 3);
    tick();
    EXPECT_EQ (panel->getPaintImage().getWidth(), 5);
}

TEST_F (GuiEventProcessing, UnknownTargetsAndUnknownTypesAreDropped)
{
    Widget* widget = make (buttonLikeClass, 7, 1000, 10, 10);
    auto* panel = dynamic_cast<ImagePanel*> (make (imagePanelClass, 8));
    panel->setImage (0);
    GuiEvent move = event (7, 3, 40);

    struct Case
    {
        const char* name;
        GuiEvent e;
    };
    const std::vector<Case> cases = {
        { "show for an unknown id", event (999, 4, 0, false) },
        { "flash at a widget that is not an image panel", flash (7, 5) },
        { "move of an unknown id", event (999, 3, 40) },
        { "type 2", [&] { auto e = move; e.type = 2; return e; }() },
        { "type 6", [&] { auto e = move; e.type = 6; return e; }() },
        { "type 0", [&] { auto e = move; e.type = 0; return e; }() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // processGuiEvent takes the event by non-const reference, hence the copy; each dropped
        // case must return false, as for an event not kept.
        GuiEvent copy = c.e;
        EXPECT_FALSE (processor.processGuiEvent (copy));
        queue.post (c.e);
        // The same event through the queue must leave the queue empty, the widget at (10, 10) and
        // visible, and the panel without a paint image.
        tick();
        EXPECT_TRUE (idle());
        EXPECT_EQ (widget->getPosition(), juce::Point<int> (10, 10));
        EXPECT_TRUE (widget->isVisible());
        EXPECT_FALSE (panel->getPaintImage().isValid());
    }
}

TEST_F (GuiEventProcessing, VisibilityAndZOrderRequests)
{
    Widget* first = make (buttonLikeClass, 7);
    Widget* second = make (buttonLikeClass, 8);
    // Both show events for id 7 merge, so only the later, visible one applies; the type 7 event
    // for id 7 moves the first widget to the last child index, the top of the z-order.
    queue.post (event (7, 4, 0, false));
    queue.post (event (7, 4, 0, true));
    queue.post (event (8, 4, 0, false));
    queue.post (event (7, 7));
    tick();
    EXPECT_TRUE (first->isVisible());
    EXPECT_FALSE (second->isVisible());
    EXPECT_EQ (root->getIndexOfChildComponent (first), root->getNumChildComponents() - 1);
    EXPECT_TRUE (idle());
}
} // namespace
