#pragma once

// The value of every parameter as one whole-program copy or load holds it:
// exposed parameters as normalised values, internal ones as value objects
// (ids from the number of exposed parameters on). The values are taken or
// given all at once, so that the parts of the program that stand for one
// pattern can be made to agree with it before they are written or applied.
//
// Threads: one copy, load or resend owns it on its own thread; the value
// objects it shares are never changed.

#include <memory>
#include <vector>

class InternalParameter;

class ProgramParameters
{
public:
    ProgramParameters (int numExposed, int numInternal);

    int getNumExposed() const { return (int) exposed.size(); }
    int getNumInternal() const { return (int) internal.size(); }
    bool isExposed (int id) const { return id >= 0 && id < getNumExposed(); }
    bool isInternal (int id) const { return id >= getNumExposed() && id < getNumExposed() + getNumInternal(); }

    // 0 for an id that is not an exposed parameter.
    float getValue (int id) const;
    void setValue (int id, float normalised);
    // Null for an id that is not an internal parameter, or while none is set.
    const InternalParameter* getInternalValue (int id) const;
    std::shared_ptr<const InternalParameter> getSharedInternalValue (int id) const;
    void setInternalValue (int id, std::shared_ptr<const InternalParameter> value);

private:
    std::vector<float> exposed;
    std::vector<std::shared_ptr<const InternalParameter>> internal;
};
