/*
 * Forwards each change to the listener list.
 */
#include "core/SafeChangeBroadcaster.h"

void SafeChangeBroadcaster::changed()
{
    listeners.notify();
}
