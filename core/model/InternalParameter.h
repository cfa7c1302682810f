#pragma once

// Values of internal parameters: objects rather than numbers. Every kind can
// be cloned, compared and written to / read from a memory block, so that the
// parameter manager, the undo history, the widgets and the preset files treat
// them alike.

#include <juce_core/juce_core.h>

#include <cstdint>

class InternalParameter
{
public:
    virtual ~InternalParameter() = default;

    // A new object of the same class and value, owned by the caller.
    virtual InternalParameter* clone() const = 0;
    // Replaces the block's whole content with the value's bytes.
    virtual void writeTo (juce::MemoryBlock& block) const = 0;
    // Sets the value from the block's bytes; short data gives the zero value.
    virtual void readFrom (const juce::MemoryBlock& block) = 0;
    // The argument is an object of the same class.
    virtual bool equals (const InternalParameter& other) const = 0;

    void serialise (juce::MemoryBlock& block) const { writeTo (block); }
    void deserialise (const juce::MemoryBlock& block) { readFrom (block); }
    bool isEqual (const InternalParameter& other) const { return equals (other); }

protected:
    InternalParameter() = default;
    InternalParameter (const InternalParameter&) = default;
    InternalParameter& operator= (const InternalParameter&) = default;
};

// A single-precision value: 4 bytes, IEEE 754, least significant byte first.
class FloatParameter : public InternalParameter
{
public:
    explicit FloatParameter (float v = 0.0f) : value (v) {}
    FloatParameter (const FloatParameter&) = default;

    float getValue() const { return value; }
    void setValue (float v) { value = v; }

    InternalParameter* clone() const override { return new FloatParameter (*this); }
    void writeTo (juce::MemoryBlock& block) const override;
    void readFrom (const juce::MemoryBlock& block) override;
    bool equals (const InternalParameter& other) const override;

private:
    float value;
};

// A 32-bit two's complement value, least significant byte first.
class IntegerParameter : public InternalParameter
{
public:
    explicit IntegerParameter (int32_t v = 0) : value (v) {}
    IntegerParameter (const IntegerParameter&) = default;

    int32_t getValue() const { return value; }
    void setValue (int32_t v) { value = v; }
    void increment() { ++value; }
    void decrement() { --value; }

    InternalParameter* clone() const override { return new IntegerParameter (*this); }
    void writeTo (juce::MemoryBlock& block) const override;
    void readFrom (const juce::MemoryBlock& block) override;
    bool equals (const InternalParameter& other) const override;

private:
    int32_t value;
};

// A text: UTF-8 followed by one zero byte.
class StringParameter : public InternalParameter
{
public:
    explicit StringParameter (const juce::String& v = {}) : value (v) {}
    StringParameter (const StringParameter&) = default;

    const juce::String& getValue() const { return value; }
    void setValue (const juce::String& v) { value = v; }

    InternalParameter* clone() const override { return new StringParameter (*this); }
    void writeTo (juce::MemoryBlock& block) const override;
    void readFrom (const juce::MemoryBlock& block) override;
    bool equals (const InternalParameter& other) const override;

private:
    juce::String value;
};
