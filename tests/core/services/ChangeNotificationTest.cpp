/*
 * Checks the change-notification services. ListenerTable hands out listener ids and calls
 * listeners in id order. ChangeDetector turns any number of trigger calls, from any thread, into
 * one changed call on the message loop. SafeChangeBroadcaster and DirtyState pair that trigger
 * with a ListenerTable. Asynchronous cases run the loop until a condition holds or timeoutMs
 * passes, then keep it running for settleMs so that any extra call would be counted.
 */
#include "core/services/ChangeDetector.h"
#include "core/services/DirtyState.h"
#include "core/services/ListenerTable.h"
#include "core/services/SafeChangeBroadcaster.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using testsupport::runMessageLoop;
using testsupport::runMessageLoopUntil;

namespace
{
// Long enough for several timer periods even on a loaded machine.
constexpr int settleMs = 200;
constexpr int timeoutMs = 5000;

class CountingDetector : public ChangeDetector
{
public:
    std::function<void()> onChanged;
    int calls = 0;

protected:
    void changed() override
    {
        ++calls;
        if (onChanged)
            onChanged();
    }
};
} // namespace

TEST (ListenerTable, IdsIncreaseAndAreNeverReused)
{
    ListenerTable table;
    EXPECT_EQ (table.connect ([] {}), 0);
    EXPECT_EQ (table.connect ([] {}), 1);
    EXPECT_EQ (table.connect ([] {}), 2);
    // Ids count up from 0 and a disconnected id is not handed out again. Disconnecting an unknown
    // id is ignored, which leaves 3 listeners.
    table.disconnect (1);
    EXPECT_EQ (table.connect ([] {}), 3);
    table.disconnect (42); // unknown: nothing happens
    EXPECT_EQ (table.size(), 3);
}

TEST (ListenerTable, NotifyCallsInIdOrder)
{
    ListenerTable table;
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
        table.connect ([&order, i] { order.push_back (i); });
    table.notify();
    EXPECT_EQ (order, (std::vector<int> { 0, 1, 2 }));
}

TEST (ListenerTable, DisconnectDuringPassSkipsLaterListener)
{
    ListenerTable table;
    std::vector<int> order;
    table.connect ([&] { order.push_back (0); table.disconnect (1); });
    table.connect ([&] { order.push_back (1); });
    table.connect ([&] { order.push_back (2); });
    table.notify();
    EXPECT_EQ (order, (std::vector<int> { 0, 2 }));
}

TEST (ListenerTable, ConnectDuringPassTakesEffectNextPass)
{
    ListenerTable table;
    std::vector<int> order;
    bool connected = false;
    // A listener connected during a pass is first called in the next pass, after listener 0, in id
    // order.
    table.connect ([&] {
        order.push_back (0);
        if (! connected)
        {
            connected = true;
            table.connect ([&] { order.push_back (1); });
        }
    });
    table.notify();
    EXPECT_EQ (order, (std::vector<int> { 0 }));
    table.notify();
    EXPECT_EQ (order, (std::vector<int> { 0, 0, 1 }));
}

TEST (ListenerTable, CallbackMayDisconnectItself)
{
    ListenerTable table;
    int calls = 0;
    int id = -1;
    // id is captured by reference, so the callback sees the value connect returned. After its
    // single call the table is empty.
    id = table.connect ([&] { ++calls; table.disconnect (id); });
    table.notify();
    table.notify();
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (table.isEmpty());
}

TEST (ChangeDetector, NoTriggerNoCall)
{
    CountingDetector detector;
    runMessageLoop (settleMs);
    EXPECT_EQ (detector.calls, 0);
}

TEST (ChangeDetector, ManyTriggersFromAnotherThreadGiveOneCall)
{
    CountingDetector detector;
    std::thread producer ([&] {
        for (int i = 0; i < 10; ++i)
            detector.trigger();
    });
    producer.join();
    // Ten triggers made before the loop runs leave one pending change and give exactly one changed
    // call.
    EXPECT_TRUE (detector.isPending());

    ASSERT_TRUE (runMessageLoopUntil ([&] { return detector.calls > 0; }, timeoutMs));
    runMessageLoop (settleMs);
    EXPECT_EQ (detector.calls, 1);
    EXPECT_FALSE (detector.isPending());
}

TEST (ChangeDetector, TriggerInsideChangedGivesOneMoreCall)
{
    CountingDetector detector;
    // A trigger from inside changed schedules exactly one more call. The hook triggers only on the
    // first call, so the count stops at two.
    detector.onChanged = [&] {
        if (detector.calls == 1)
            detector.trigger();
    };
    detector.trigger();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return detector.calls >= 2; }, timeoutMs));
    runMessageLoop (settleMs);
    EXPECT_EQ (detector.calls, 2);
}

TEST (ChangeDetector, DirectTimerCallbackRunsOnlyWhenRaised)
{
    CountingDetector detector;
    // Called directly, the timer callback does nothing while no trigger is pending, and it clears
    // the pending state when it calls changed.
    detector.timerCallback();
    EXPECT_EQ (detector.calls, 0);
    detector.trigger();
    detector.timerCallback();
    detector.timerCallback();
    EXPECT_EQ (detector.calls, 1);
}

TEST (SafeChangeBroadcaster, TellsEveryListenerOncePerPeriod)
{
    SafeChangeBroadcaster broadcaster;
    int first = 0, second = 0;
    const int a = broadcaster.getListenerTable().connect ([&] { ++first; });
    broadcaster.getListenerTable().connect ([&] { ++second; });

    broadcaster.trigger();
    broadcaster.trigger();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return first > 0 && second > 0; }, timeoutMs));
    runMessageLoop (settleMs);
    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 1);

    broadcaster.getListenerTable().disconnect (a);
    broadcaster.trigger();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return second == 2; }, timeoutMs));
    EXPECT_EQ (first, 1);
}

TEST (DirtyState, NotifiesOnlyWhenTheFlagFlips)
{
    struct Case
    {
        const char* name;
        std::vector<bool> sets; // true: setDirty, false: setClean
        bool startDirty;
        int notifications;
        bool dirtyAfter;
    };
    // A notification follows any change of the flag within a period, even one that ends where it
    // began, and listeners read the state as it is then. Setting the flag to its current value
    // sends nothing.
    const Case cases[] = {
        { "setDirty twice", { true, true }, false, 1, true },
        { "setClean on clean", { false }, false, 0, false },
        { "dirty then clean in one period", { true, false }, false, 1, false },
        { "setClean on dirty", { false, false }, true, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DirtyState state;
        EXPECT_FALSE (state.isDirty());
        if (c.startDirty)
        {
            state.setDirty();
            // Lets the start-up change be delivered before the counting listener is connected, so
            // it is not counted.
            ASSERT_TRUE (runMessageLoopUntil ([&] { return ! state.isPending(); }, timeoutMs));
        }

        int notifications = 0;
        // seen starts opposite to the expected state, so the later check passes only if the
        // listener ran and read the right state.
        bool seen = ! c.dirtyAfter;
        state.getListenerTable().connect ([&] { ++notifications; seen = state.isDirty(); });
        for (bool set : c.sets)
            set ? state.setDirty() : state.setClean();

        runMessageLoop (settleMs);
        EXPECT_EQ (notifications, c.notifications);
        EXPECT_EQ (state.isDirty(), c.dirtyAfter);
        if (c.notifications > 0)
        {
            EXPECT_EQ (seen, c.dirtyAfter);
        }
    }
}
