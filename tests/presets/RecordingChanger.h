#pragma once

// A parameter changer for the preset tests: sets values in the parameter
// manager as the core does and records the order of the ids set.
#include "core/model/InternalParameter.h"
#include "core/model/ParameterManager.h"
#include "core/model/ServiceInterfaces.h"

#include <vector>

namespace presettest
{
class RecordingChanger : public ParameterChanger
{
public:
    void setParameterNotifyingHost (int id, float value) override { setParameterValue (id, 0, value); }
    void beginParameterChangeGesture (int) override {}
    void endParameterChangeGesture (int) override {}
    void setParameterValue (int id, int sampleOffset, float value) override
    {
        order.push_back (id);
        manager->setValue (sampleOffset, id, value);
    }
    void setParameterValueNotifyingHostLater (int id, int sampleOffset, float value) override
    {
        setParameterValue (id, sampleOffset, value);
    }
    void setInternalParameterValue (int id, const InternalParameter& value) override
    {
        order.push_back (id);
        manager->setInternalValue (id, value);
    }

    ParameterManager* manager = nullptr;
    std::vector<int> order;
};
} // namespace presettest
