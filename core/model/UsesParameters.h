#pragma once

// Mixin of every widget that shows or edits parameters: bound to one primary
// and any number of secondary parameter ids, told of their changes through
// the editor's ParameterChangeForwarder. Message thread only.

#include "core/model/ParameterIdList.h"

#include <vector>

class GetParameterValue;
class InternalParameter;
class ParameterChangeForwarder;
class ParameterChanger;

class UsesParameters
{
public:
    UsesParameters() = default;
    UsesParameters (const UsesParameters&) = delete;
    UsesParameters& operator= (const UsesParameters&) = delete;
    // Unregisters from the forwarder (all pairs of this widget).
    virtual ~UsesParameters();

    virtual void exposedParameterChanged (int id, float value);
    virtual void internalParameterChanged (int id, const InternalParameter& value);

    // Registers every id of the list; the list's first id becomes the primary
    // id, the others secondary ids. Called once when the widget is created.
    void connectParameters (ParameterChangeForwarder* forwarder, const ParameterIdList& ids,
                            ParameterChanger* changer, GetParameterValue* getter);
    void setPrimaryId (int id) { primaryId = id; }

    // The step of a normalised value of a stepped parameter:
    // min(n - 1, int(n v)) with n its number of steps, the product in single
    // precision and truncated. A value off 0..1 counts as its nearest end.
    int stepOfValue (int id, float value) const;
    // Whether that step is not the first (a switch is on from 0.5 upward).
    bool isStepOn (int id, float value) const { return stepOfValue (id, value) != 0; }

    int getPrimaryId() const { return primaryId; }
    const std::vector<int>& getSecondaryIds() const { return secondaryIds; }
    ParameterChanger* getParameterChanger() const { return parameterChanger; }
    GetParameterValue* getParameterGetter() const { return parameterGetter; }

private:
    ParameterChangeForwarder* forwarder = nullptr;
    ParameterChanger* parameterChanger = nullptr;
    GetParameterValue* parameterGetter = nullptr;
    int primaryId = -1;
    std::vector<int> secondaryIds;
};
