#pragma once

// The random pattern generators behind the rows' generator buttons: each
// seqgen command fills its sequence with random values of the row's kind
// (on/off, integer, float, master grid) and records the change as one undo
// step. The draws come from a generator of the editor's own, seeded at
// construction: the process-wide one is shared with other threads and is not
// safe to draw from concurrently. Message thread only.

#include <juce_core/juce_core.h>

class ClosedBoolBuffer;
class ClosedFloatBuffer;
class ClosedIntegerBuffer;
class ClosedMetaBuffer;
class GetParameterValue;
class ParameterChanger;
class UndoHandler;

namespace patterngenerators
{
// The fills themselves, in their fixed draw orders.
void fillBool (ClosedBoolBuffer& buffer, juce::Random& random);
void fillInt (ClosedIntegerBuffer& buffer, juce::Random& random, int offset, int range);
void fillFloat (ClosedFloatBuffer& buffer, juce::Random& random);
void fillMeta (ClosedMetaBuffer& buffer, juce::Random& random);
} // namespace patterngenerators

class PatternGenerator
{
public:
    PatternGenerator (GetParameterValue* getter, ParameterChanger* changer, UndoHandler* undo);

    // Runs the generator of a seqgen command (20062 .. 20246); false for any
    // other command, which changes nothing.
    bool handleCommand (int command);

    // Each fills the sequence parameter and records one undo step; 1.
    int generateBoolPattern (int parameter);
    int generateIntPattern (int parameter, int offset, int range);
    int generateFloatPattern (int parameter);
    int generateMetaPattern (int parameter);

    // For tests: a fixed seed makes the draws repeatable.
    void setSeed (juce::int64 seed) { random.setSeed (seed); }

private:
    template <typename Buffer, typename Fill>
    int generate (int parameter, Fill&& fill);

    GetParameterValue* getter;
    ParameterChanger* changer;
    UndoHandler* undo;
    juce::Random random;
};
