#include "core/services/ChangeDetector.h"

ChangeDetector::ChangeDetector()
{
    startTimer (periodMs);
}

ChangeDetector::~ChangeDetector()
{
    stopTimer();
}

void ChangeDetector::trigger()
{
    flag.exchange (1);
}

bool ChangeDetector::isPending() const
{
    return flag.load() != 0;
}

void ChangeDetector::timerCallback()
{
    int expected = 1;
    // Lowered before changed() runs: a trigger made meanwhile waits for the next period.
    if (flag.compare_exchange_strong (expected, 0))
        changed();
}
