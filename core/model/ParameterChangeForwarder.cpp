/*
 * Keeps a flat list of (id, widget, serial) registrations and delivers each exposed or internal
 * change by wrapping it in a functor and calling that on every registration for the id.
 * Registrations stay in insertion order, so widgets are told in the order they registered.
 */
#include "core/model/ParameterChangeForwarder.h"

#include "core/model/UsesParameters.h"

#include <algorithm>

void ParameterChangeForwarder::ExposedParameterChangeFunctor::operator() (UsesParameters* widget) const
{
    widget->exposedParameterChanged (id, value);
}

void ParameterChangeForwarder::InternalParameterChangeFunctor::operator() (UsesParameters* widget) const
{
    widget->internalParameterChanged (id, value);
}

void ParameterChangeForwarder::registerListener (int id, UsesParameters* widget)
{
    entries.push_back ({ id, widget, nextSerial++ });
}

void ParameterChangeForwarder::unregisterListener (UsesParameters* widget)
{
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [widget] (const Entry& e) { return e.widget == widget; }),
                   entries.end());
}

void ParameterChangeForwarder::forwardExposedChange (int id, float value)
{
    forward (id, ExposedParameterChangeFunctor (id, value));
}

void ParameterChangeForwarder::forwardInternalChange (int id, const InternalParameter& value)
{
    forward (id, InternalParameterChangeFunctor (id, value));
}

bool ParameterChangeForwarder::isRegistered (const Entry& entry) const
{
    return std::any_of (entries.begin(), entries.end(),
                        [&entry] (const Entry& e) { return e.serial == entry.serial; });
}

void ParameterChangeForwarder::forward (int id, const ChangeFunctor& functor)
{
    // The copy lets a widget register or unregister listeners from inside its callback without
    // invalidating this loop.
    const auto snapshot = entries;
    for (const auto& entry : snapshot)
        if (entry.id == id && isRegistered (entry))
            functor (entry.widget);
}

void ParameterChangeForwarder::forEachListener (parameter::ListenerIteratorFunc& func)
{
    // entries.size is read again on each step, so pairs appended during the walk are visited as
    // well.
    for (size_t i = 0; i < entries.size(); ++i)
        func (entries[i].id, entries[i].widget);
}
