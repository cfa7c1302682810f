/*
 * Forwards each change the ChangeDetector reports to the listener table.
 */
#include "core/services/SafeChangeBroadcaster.h"

void SafeChangeBroadcaster::changed()
{
    listeners.notify();
}
