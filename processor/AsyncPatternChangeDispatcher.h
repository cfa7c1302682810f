#pragma once

// Carries the index of a newly applied pattern from whichever thread applied
// it (the audio thread included) to the message thread, without locks: the
// poster stores the index, then raises the flag; the 30 ms timer lowers the
// flag, then reads the index. Several posts within one period give one
// delivery, of the last index posted.

#include "core/services/ChangeDetector.h"

#include <atomic>

class AsyncPatternChangeReceiver
{
public:
    virtual ~AsyncPatternChangeReceiver() = default;
    // Message thread.
    virtual void patternChanged (int patternIndex) = 0;
};

class AsyncPatternChangeDispatcher : public ChangeDetector
{
public:
    explicit AsyncPatternChangeDispatcher (AsyncPatternChangeReceiver& receiver);
    ~AsyncPatternChangeDispatcher() override;

    // Any thread; no lock, no allocation.
    void postPatternChange (int patternIndex);

protected:
    void changed() override;

private:
    std::atomic<int> patternIndex { 0 };
    AsyncPatternChangeReceiver& receiver;
};
