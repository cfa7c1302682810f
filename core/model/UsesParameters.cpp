/*
 * Binds a widget to its parameter ids through the forwarder and maps normalised values to steps.
 * The destructor unregisters what connectParameters registered.
 */
#include "core/model/UsesParameters.h"

#include "core/model/ParameterChangeForwarder.h"
#include "core/model/ServiceInterfaces.h"

#include <algorithm>

UsesParameters::~UsesParameters()
{
    // A widget never connected has no forwarder and skips unregistering.
    if (forwarder != nullptr)
        forwarder->unregisterListener (this);
}

void UsesParameters::exposedParameterChanged (int, float) {}

void UsesParameters::internalParameterChanged (int, const InternalParameter&) {}

void UsesParameters::connectParameters (ParameterChangeForwarder* forwarderToUse, const ParameterIdList& ids,
                                        ParameterChanger* changer, GetParameterValue* getter)
{
    forwarder = forwarderToUse;
    parameterChanger = changer;
    parameterGetter = getter;

    const auto& list = ids.getIds();
    for (const int id : list)
    {
        forwarder->registerListener (id, this);
        // Compares values, not positions: a later entry equal to the first id becomes primary
        // again rather than secondary.
        if (id == list.front())
            primaryId = id;
        else
            secondaryIds.push_back (id);
    }
}

int UsesParameters::stepOfValue (int id, float value) const
{
    if (parameterGetter == nullptr)
        return 0;
    const int n = parameterGetter->getParameterNumSteps (id);
    // Written as ! (value > 0) so that NaN also maps to step 0.
    if (n < 2 || ! (value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return n - 1;
    // Example: 3 steps and 0.5 give int(1.5) = 1. min keeps a product rounded up to n at step n -
    // 1.
    return std::min (n - 1, (int) ((float) n * value));
}
