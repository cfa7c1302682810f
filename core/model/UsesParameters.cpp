#include "core/model/UsesParameters.h"

#include "core/model/ParameterChangeForwarder.h"

UsesParameters::~UsesParameters()
{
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
        if (id == list.front())
            primaryId = id;
        else
            secondaryIds.push_back (id);
    }
}
