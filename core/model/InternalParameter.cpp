/*
 * Stores and restores the three value kinds in JUCE memory blocks. Floats and integers take 4
 * bytes, and strings take their text plus a terminator.
 */
#include "core/model/InternalParameter.h"

namespace
{
// Writing starts at position 0 and the block is cut to what was written.
template <typename WriteFn>
void rewriteBlock (juce::MemoryBlock& block, WriteFn&& write)
{
    block.reset();
    // Passing false means not appending, so old bytes are overwritten from the start.
    juce::MemoryOutputStream out (block, false);
    write (out);
    // The flush cuts the block to the bytes written. A float block thus ends at 4 bytes, even if
    // it held a longer string before.
    out.flush();
}
} // namespace

void FloatParameter::writeTo (juce::MemoryBlock& block) const
{
    rewriteBlock (block, [this] (juce::MemoryOutputStream& out) { out.writeFloat (value); });
}

void FloatParameter::readFrom (const juce::MemoryBlock& block)
{
    juce::MemoryInputStream in (block, false);
    // A block shorter than 4 bytes, an empty one included, yields 0.0f rather than a partial read.
    value = block.getSize() >= 4 ? in.readFloat() : 0.0f;
}

bool FloatParameter::equals (const InternalParameter& other) const
{
    // The cast assumes other is a FloatParameter, as the base class demands. Values compare
    // exactly, so 0.5f and 0.5000001f differ.
    return value == static_cast<const FloatParameter&> (other).value;
}

void IntegerParameter::writeTo (juce::MemoryBlock& block) const
{
    rewriteBlock (block, [this] (juce::MemoryOutputStream& out) { out.writeInt (value); });
}

void IntegerParameter::readFrom (const juce::MemoryBlock& block)
{
    juce::MemoryInputStream in (block, false);
    // Same rule as for floats: fewer than 4 bytes gives 0.
    value = block.getSize() >= 4 ? in.readInt() : 0;
}

bool IntegerParameter::equals (const InternalParameter& other) const
{
    return value == static_cast<const IntegerParameter&> (other).value;
}

void StringParameter::writeTo (juce::MemoryBlock& block) const
{
    rewriteBlock (block, [this] (juce::MemoryOutputStream& out) { out.writeString (value); });
}

void StringParameter::readFrom (const juce::MemoryBlock& block)
{
    juce::MemoryInputStream in (block, false);
    // readString stops at the first zero byte or at the end of the block, so a block without a
    // terminator still yields its text.
    value = in.readString();
}

bool StringParameter::equals (const InternalParameter& other) const
{
    return value == static_cast<const StringParameter&> (other).value;
}
