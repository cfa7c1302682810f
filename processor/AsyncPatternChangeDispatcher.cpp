/*
 * Hands posted pattern indices to the receiver on the message thread: postPatternChange stores the
 * index, then calls trigger, and changed passes the latest stored index on.
 */
#include "processor/AsyncPatternChangeDispatcher.h"

AsyncPatternChangeDispatcher::AsyncPatternChangeDispatcher (AsyncPatternChangeReceiver& r) : receiver (r) {}

AsyncPatternChangeDispatcher::~AsyncPatternChangeDispatcher()
{
    stopTimer();
}

void AsyncPatternChangeDispatcher::postPatternChange (int index)
{
    patternIndex.store (index);
    trigger();
}

void AsyncPatternChangeDispatcher::changed()
{
    receiver.patternChanged (patternIndex.load());
}
