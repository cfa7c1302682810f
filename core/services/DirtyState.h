#pragma once

#include "core/services/SafeChangeBroadcaster.h"

#include <atomic>

// The document's unsaved-changes flag. Listeners are told (on the message
// thread, within one timer period) only when the flag flips; they read
// isDirty() for the current value. Any thread may read and set the flag.
class DirtyState : public SafeChangeBroadcaster
{
public:
    DirtyState() = default;

    bool isDirty() const { return dirty.load(); }
    void setDirty();
    void setClean();

private:
    std::atomic<bool> dirty { false };
};
