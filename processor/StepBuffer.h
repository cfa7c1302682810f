#pragma once

// Common part of the step-row values of internal parameters: a fixed array of
// values, one per step (or per grid cell), with cloning and comparison. The
// derived class gives the binary form. Indexes outside the array read as 0 and
// are ignored when written.

#include "core/model/InternalParameter.h"

#include <array>

template <typename Derived, typename Element, int Count>
class StepBuffer : public InternalParameter
{
public:
    static constexpr int numValues = Count;

    Element getValue (int index) const
    {
        return juce::isPositiveAndBelow (index, Count) ? values[(size_t) index] : Element {};
    }

    void setValue (int index, Element v)
    {
        if (juce::isPositiveAndBelow (index, Count))
            values[(size_t) index] = v;
    }

    void fill (Element v) { values.fill (v); }

    const std::array<Element, Count>& getValues() const { return values; }

    InternalParameter* clone() const override { return new Derived (static_cast<const Derived&> (*this)); }

    // Element by element with ==: for floats 0.0 equals -0.0 and a NaN equals nothing.
    bool equals (const InternalParameter& other) const override
    {
        const auto& o = static_cast<const StepBuffer&> (other).values;
        for (size_t i = 0; i < (size_t) Count; ++i)
            if (! (values[i] == o[i]))
                return false;
        return true;
    }

protected:
    explicit StepBuffer (Element initial = Element {}) { values.fill (initial); }
    StepBuffer (const StepBuffer&) = default;
    StepBuffer& operator= (const StepBuffer&) = default;

    std::array<Element, Count> values;
};
