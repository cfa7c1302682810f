#pragma once

// JUCE's message loop for tests, without a display: the test thread becomes the
// message thread for the whole test process, and the loop runs only while a
// test asks for it. Include this header in every test file that needs timers or
// asynchronous messages; the environment below is registered once per process.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace testsupport
{
class MessageLoopEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    void TearDown() override
    {
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
};

inline ::testing::Environment* const messageLoopEnvironment =
    ::testing::AddGlobalTestEnvironment (new MessageLoopEnvironment());

// Dispatches messages (timers included) on this thread for the given time.
inline void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Dispatches messages until the condition holds or the time is up; returns the
// condition's last value.
inline bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        runMessageLoop (5);
    }
    return true;
}
} // namespace testsupport
