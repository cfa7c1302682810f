#pragma once

#include <functional>
#include <map>

// Numbered callbacks told of a change. Ids grow from 0 and are never reused,
// so a stale id can never remove somebody else's callback.
// Message thread only: there is no lock.
class ListenerTable
{
public:
    using Callback = std::function<void()>;

    // Stores a copy of the callback (which must not be empty) and returns its id.
    int connect (const Callback& callback);

    // Removes the callback with that id; an unknown id is ignored.
    void disconnect (int id);

    // Calls every callback once, in id order. A callback disconnected by an
    // earlier one in the same pass is skipped; one connected during the pass
    // is first called by the next pass.
    void notify();

    bool isEmpty() const { return callbacks.empty(); }
    int size() const { return (int) callbacks.size(); }

private:
    std::map<int, Callback> callbacks;
    int nextId = 0;
};
