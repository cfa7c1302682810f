#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

// Carries "something changed" from any thread to the message thread. Any thread
// raises the flag with trigger() (one atomic operation, no lock, no allocation);
// a 30 ms timer on the message thread lowers it and only then calls changed(),
// so any number of triggers within one period give one call.
class ChangeDetector : public juce::Timer
{
public:
    static constexpr int periodMs = 30;

    ChangeDetector();
    ~ChangeDetector() override;

    // Any thread. Raising an already raised flag changes nothing.
    void trigger();

    // Message thread: lowers a raised flag and then calls changed(). The editor's
    // own tick may call it too, to be told sooner than the next period.
    void timerCallback() override;

    // True while a trigger waits for the message thread.
    bool isPending() const;

protected:
    // The work to do on the message thread after a trigger.
    virtual void changed() = 0;

private:
    std::atomic<int> flag { 0 };

    JUCE_DECLARE_NON_COPYABLE (ChangeDetector)
};
