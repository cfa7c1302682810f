#pragma once

// Finds parameter changes on the message thread: each poll compares every
// exposed value and every internal version with the ones seen last and tells
// the listener of each difference. Values changed and changed back between two
// polls are not reported; an internal value set twice is reported once.

#include <map>
#include <vector>

class GetParameterValue;
class InternalParameter;

class ParameterChangeListener
{
public:
    virtual ~ParameterChangeListener() = default;
    virtual void exposedParameterChanged (int id, float value) = 0;
    virtual void internalParameterChanged (int id, const InternalParameter& value) = 0;
};

class ParameterChangePoller
{
public:
    // Caches the current state, so that a poll right away reports nothing.
    ParameterChangePoller (ParameterChangeListener* listener, GetParameterValue* getter);

    void poll();

private:
    ParameterChangeListener* listener;
    GetParameterValue* getter;
    int numExposed, numInternal, firstInternal;
    std::vector<float> exposedValues;
    std::map<int, int> internalVersions;
};
