#pragma once

#include "core/services/ChangeDetector.h"
#include "core/services/ListenerTable.h"

// A ChangeDetector that tells every callback of its ListenerTable on the
// message thread. trigger() may be called from any thread; listeners connect
// and disconnect on the message thread.
class SafeChangeBroadcaster : public ChangeDetector
{
public:
    SafeChangeBroadcaster() = default;
    ~SafeChangeBroadcaster() override = default;

    ListenerTable& getListenerTable() { return listeners; }

protected:
    void changed() override;

private:
    ListenerTable listeners;
};
