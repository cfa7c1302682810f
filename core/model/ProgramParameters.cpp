/*
 * Holds one snapshot of every parameter. Exposed ids 0..numExposed-1 index a float vector
 * directly, and internal ids index a shared-pointer vector after the exposed count is subtracted.
 * An id outside its range is ignored on set and reads as 0 or null.
 */
#include "core/model/ProgramParameters.h"

#include "core/model/InternalParameter.h"

#include <algorithm>

ProgramParameters::ProgramParameters (int numExposed, int numInternal)
    : exposed ((size_t) std::max (0, numExposed), 0.0f), internal ((size_t) std::max (0, numInternal))
{
}

float ProgramParameters::getValue (int id) const { return isExposed (id) ? exposed[(size_t) id] : 0.0f; }

void ProgramParameters::setValue (int id, float normalised)
{
    if (isExposed (id))
        exposed[(size_t) id] = normalised;
}

const InternalParameter* ProgramParameters::getInternalValue (int id) const
{
    return isInternal (id) ? internal[(size_t) (id - getNumExposed())].get() : nullptr;
}

std::shared_ptr<const InternalParameter> ProgramParameters::getSharedInternalValue (int id) const
{
    return isInternal (id) ? internal[(size_t) (id - getNumExposed())] : nullptr;
}

void ProgramParameters::setInternalValue (int id, std::shared_ptr<const InternalParameter> value)
{
    if (isInternal (id))
        internal[(size_t) (id - getNumExposed())] = std::move (value);
}
