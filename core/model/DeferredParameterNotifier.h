#pragma once

// Tells the host about parameter changes made where the host must not be
// called (the audio thread): any thread marks a parameter, and a 30 ms timer
// on the message thread calls the notice once for every marked parameter.
// Several marks of one parameter within a period give one notice; the notice
// reads the parameter's value itself, so the newest value wins.

#include "core/services/ChangeDetector.h"

#include <atomic>
#include <functional>
#include <memory>

class DeferredParameterNotifier : public ChangeDetector
{
public:
    // Message thread, with the parameter id.
    using Notice = std::function<void (int id)>;

    explicit DeferredParameterNotifier (Notice notice);
    ~DeferredParameterNotifier() override;

    // Room for ids 0 .. count - 1. Allocates: call it before any mark.
    void setNumParameters (int count);

    // Any thread; no lock, no allocation. Ids outside the range are ignored.
    void mark (int id);

protected:
    void changed() override;

private:
    Notice notice;
    int numParameters = 0;
    std::unique_ptr<std::atomic<bool>[]> marked;
};
