/*
 * Keeps callbacks in an id-ordered map. notify walks a copy, so callbacks may connect or
 * disconnect others during a pass.
 */
#include "core/services/ListenerTable.h"

#include <cassert>

int ListenerTable::connect (const Callback& callback)
{
    assert (callback != nullptr);
    const int id = nextId++;
    callbacks.emplace (id, callback);
    return id;
}

void ListenerTable::disconnect (int id)
{
    callbacks.erase (id);
}

void ListenerTable::notify()
{
    const auto snapshot = callbacks;

    for (const auto& [id, callback] : snapshot)
        if (callbacks.count (id) != 0)
            callback();
}
