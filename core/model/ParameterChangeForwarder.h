#pragma once

// Hands each parameter change found by the poller to exactly the widgets
// registered for that parameter id. Message thread only.

#include <cstdint>
#include <vector>

class InternalParameter;
class UsesParameters;

namespace parameter
{
// Visits (id, widget) pairs of a forwarder.
class ListenerIteratorFunc
{
public:
    virtual ~ListenerIteratorFunc() = default;
    virtual void operator() (int id, UsesParameters* widget) = 0;
};
} // namespace parameter

class ParameterChangeForwarder
{
public:
    class ChangeFunctor
    {
    public:
        virtual ~ChangeFunctor() = default;
        virtual void operator() (UsesParameters* widget) const = 0;
    };

    class ExposedParameterChangeFunctor : public ChangeFunctor
    {
    public:
        ExposedParameterChangeFunctor (int parameterId, float newValue) : id (parameterId), value (newValue) {}
        void operator() (UsesParameters* widget) const override;

    private:
        int id;
        float value;
    };

    class InternalParameterChangeFunctor : public ChangeFunctor
    {
    public:
        InternalParameterChangeFunctor (int parameterId, const InternalParameter& newValue)
            : id (parameterId), value (newValue)
        {
        }
        void operator() (UsesParameters* widget) const override;

    private:
        int id;
        const InternalParameter& value;
    };

    // Duplicates are allowed: a widget registered twice for an id is told twice.
    void registerListener (int id, UsesParameters* widget);
    // Removes every pair of the widget; the others keep their order.
    void unregisterListener (UsesParameters* widget);
    void forwardExposedChange (int id, float value);
    void forwardInternalChange (int id, const InternalParameter& value);
    // Calls func with every registered pair in order, on the live list.
    void forEachListener (parameter::ListenerIteratorFunc& func);

private:
    // Every registration has its own serial number, so that a widget created
    // during a pass at the address of one destroyed in it is not taken for the
    // destroyed one.
    struct Entry
    {
        int id;
        UsesParameters* widget;
        std::uint64_t serial;
    };

    // Walks a copy of the entries; a pair is told only while it is still
    // registered, so a widget removed during the pass is not called, and one
    // added during the pass is not called by it.
    void forward (int id, const ChangeFunctor& functor);
    bool isRegistered (const Entry& entry) const;

    std::vector<Entry> entries;
    std::uint64_t nextSerial = 0;
};
