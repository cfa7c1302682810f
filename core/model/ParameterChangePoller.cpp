/*
 * Keeps the last reported exposed values in a vector indexed by id, and the last seen internal
 * versions in a map keyed by id. The constructor fills both, and each poll compares against them.
 * The counts are read once, at construction.
 */
#include "core/model/ParameterChangePoller.h"

#include "core/services/NumericHelpers.h"
#include "core/model/ServiceInterfaces.h"

ParameterChangePoller::ParameterChangePoller (ParameterChangeListener* listenerToTell, GetParameterValue* getterToUse)
    : listener (listenerToTell),
      getter (getterToUse),
      numExposed (getter->getNumParameters()),
      numInternal (getter->getNumInternalParameters()),
      firstInternal (numExposed)
{
    for (int id = 0; id < numExposed; ++id)
        exposedValues.push_back (getter->getParameterValue (id));
    for (int id = firstInternal; id < firstInternal + numInternal; ++id)
        internalVersions[id] = getter->getInternalVersion (id);
}

void ParameterChangePoller::poll()
{
    for (int id = 0; id < numExposed; ++id)
    {
        const float value = getter->getParameterValue (id);
        // The cache moves only when a change is reported, so a value drifting in steps that each
        // stay within the tolerance is reported once its total drift exceeds it.
        if (isNearlyEqual (value, exposedValues[(size_t) id]))
            continue;
        exposedValues[(size_t) id] = value;
        listener->exposedParameterChanged (id, value);
    }

    for (int id = firstInternal; id < firstInternal + numInternal; ++id)
    {
        const int version = getter->getInternalVersion (id);
        int& cached = internalVersions[id];
        if (version == cached)
            continue;
        cached = version;
        listener->internalParameterChanged (id, getter->getInternalValue (id));
    }
}
