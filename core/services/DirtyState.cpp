/*
 * Triggers listeners only when an exchange shows the flag actually flipped.
 */
#include "core/services/DirtyState.h"

void DirtyState::setDirty()
{
    if (! dirty.exchange (true))
        trigger();
}

void DirtyState::setClean()
{
    if (dirty.exchange (false))
        trigger();
}
