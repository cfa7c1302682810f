/*
 * Checks that AsyncPatternChangeDispatcher folds pattern posts from any thread into one delivery
 * of the last index per timer tick, that a tick with nothing posted delivers nothing, and that its
 * timer fires by itself on the message loop.
 */
#include "processor/AsyncPatternChangeDispatcher.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
struct Receiver : AsyncPatternChangeReceiver
{
    void patternChanged (int index) override { delivered.push_back (index); }
    std::vector<int> delivered;
};

struct Dispatcher : AsyncPatternChangeDispatcher
{
    using AsyncPatternChangeDispatcher::AsyncPatternChangeDispatcher;
    using AsyncPatternChangeDispatcher::timerCallback;
};
} // namespace

TEST (AsyncPatternChangeDispatcher, PostsWithinOnePeriodGiveOneDeliveryOfTheLastIndex)
{
    Receiver receiver;
    Dispatcher dispatcher (receiver);
    dispatcher.timerCallback();
    EXPECT_TRUE (receiver.delivered.empty());

    // Index 4, posted from another thread, is overwritten by 9 before the tick, and the second
    // tick has nothing left to deliver.
    std::thread other ([&] { dispatcher.postPatternChange (4); });
    other.join();
    dispatcher.postPatternChange (9);
    dispatcher.timerCallback();
    dispatcher.timerCallback();
    EXPECT_EQ (receiver.delivered, std::vector<int> { 9 });

    // The timer delivers by itself on the message thread.
    dispatcher.postPatternChange (2);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return receiver.delivered.size() == 2; }, 2000));
    EXPECT_EQ (receiver.delivered.back(), 2);
}
