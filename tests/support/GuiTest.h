#pragma once

// JUCE's GUI for tests that open windows (label gui, run on a virtual display):
// the test thread is the message thread; DeletedAtShutdown objects and the
// message manager go when the process ends. Also the folder for screenshots.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace testsupport
{
// Reports X protocol errors instead of ending the process (in the driver library).
void installXErrorHandler();

class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        installXErrorHandler();
        juce::initialiseJuce_GUI();
    }
    void TearDown() override { juce::shutdownJuce_GUI(); }
};

inline ::testing::Environment* const guiEnvironment = ::testing::AddGlobalTestEnvironment (new GuiEnvironment());

// Dispatches messages until the condition holds or the time is up; returns the
// condition's last value.
inline bool runUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

// Dispatches messages for the given time.
inline void runFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The build tree's screenshots folder.
inline juce::File screenshotFolder()
{
#ifdef VELMORA_SCREENSHOTS_DIR
    return juce::File (VELMORA_SCREENSHOTS_DIR);
#else
    return juce::File::getCurrentWorkingDirectory().getChildFile ("screenshots");
#endif
}
} // namespace testsupport
