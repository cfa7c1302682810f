/*
 * Defines the event factories, the typed payload readers and the block-end trim of an event queue.
 * Each factory starts from Event(type) and fills one payload field: the integer value (bools as 1
 * or 0) or the float value. Chain id, module and delta keep their defaults until the caller
 * applies the addressing builders and at(). Each reader returns the same field its matching
 * factory wrote, so a reader gives meaningful data only for events of that type. usedEvents runs
 * after each rendered block, so queued deltas always count from the start of the next block.
 */
#include "voice/Event.h"

#include <algorithm>

namespace
{
Event withInt (int type, int value) { return Event (type).setIntegerValue (value); }
// Stored as exactly 1 or 0. getBoolValue treats any non-zero value as true, so a raw integer such
// as 2 also reads back as true.
Event withBool (int type, bool value) { return Event (type).setIntegerValue (value ? 1 : 0); }
Event withFloat (int type, float value) { return Event (type).setFloatValue (value); }
} // namespace

namespace event
{
// Packs the route into data1 to data4 in the order that the getConnect* readers expect. The chain
// id stays at -999 until the event is addressed.
Event connect (int srcChain, int srcModule, int srcOutput, int dstInput)
{
    return Event (eventtype::Connect)
        .setData1 (srcChain)
        .setData2 (srcModule)
        .setData3 (srcOutput)
        .setData4 (dstInput)
        .setVoiceId (0)
        .setFloatValue (0.0f)
        .setIntegerValue (0);
}

Event enableChain (bool enable) { return withBool (eventtype::EnableChain, enable); }
Event forceChainsRebuild() { return Event (eventtype::ForceChainsRebuild); }
Event setUnison (int unison) { return withInt (eventtype::SetUnison, unison); }
// The note goes in the integer value. The voice range keeps its default of 0 to 9999.
Event allocateVoice (int note, int voiceId) { return withInt (eventtype::AllocateVoice, note).setVoiceId (voiceId); }
Event allocateVoiceRange (int note, int voiceId, int low, int high)
{
    // Builds on allocateVoice so that the note and voice id are set the same way. It then narrows
    // the range to low and high.
    return allocateVoice (note, voiceId).setVoiceRange (low, high);
}
Event controlVoice (bool controls) { return withBool (eventtype::ControlVoice, controls); }
Event setGate (bool gate) { return withBool (eventtype::SetGate, gate); }
Event setAttack (float attack) { return withFloat (eventtype::SetAttack, attack); }
Event setDecay (float decay) { return withFloat (eventtype::SetDecay, decay); }
Event setSustain (float sustain) { return withFloat (eventtype::SetSustain, sustain); }
Event setRelease (float release) { return withFloat (eventtype::SetRelease, release); }
// Shares the SetValue type with setIntegerValue, which leaves this event's integer field at 0. A
// receiver therefore has to know which of the two fields to read.
Event setFloatValue (float value) { return withFloat (eventtype::SetValue, value); }
Event setIntegerValue (int value) { return withInt (eventtype::SetValue, value); }
Event setSlewUpTime (float ms) { return withFloat (eventtype::SetSlewUpTime, ms); }
Event setSlewDownTime (float ms) { return withFloat (eventtype::SetSlewDownTime, ms); }
// Enums travel as plain ints. The readers cast them back without any range check.
Event setFilterType (filtertype::Type type) { return withInt (eventtype::SetFilterType, type); }
Event setNumerator (int numerator) { return withInt (eventtype::SetNumerator, numerator); }
Event setDenominator (int denominator) { return withInt (eventtype::SetDenominator, denominator); }
Event setTuner (int tunerType) { return withInt (eventtype::SetTuner, tunerType); }
Event setUsedPolyphony (int polyphony) { return withInt (eventtype::SetUsedPolyphony, polyphony); }
Event setUpperBound (float bound) { return withFloat (eventtype::SetUpperBound, bound); }
Event setLowerBound (float bound) { return withFloat (eventtype::SetLowerBound, bound); }
Event setComparisonOperator (comparisonoperator::Type op) { return withInt (eventtype::SetComparisonOperator, op); }
Event setLag (float lag) { return withFloat (eventtype::SetLag, lag); }
Event setInertiaMode (inertiamode::Type mode) { return withInt (eventtype::SetInertiaMode, mode); }
// Takes an int instead of a syncmode::Type. getSyncMode casts the value on the way back.
Event setSyncMode (int mode) { return withInt (eventtype::SetSyncMode, mode); }
Event setStartAtTarget (bool startAtTarget) { return withBool (eventtype::SetStartAtTarget, startAtTarget); }
Event clearOutputBuffers() { return Event (eventtype::ClearOutputBuffers); }
Event setNullBufferCheck (bool check) { return withBool (eventtype::SetNullBufferCheck, check); }
Event setVolatility (bool isVolatile) { return withBool (eventtype::SetVolatility, isVolatile); }
Event setOscillatorShape (oscillatorshape::Type shape) { return withInt (eventtype::SetOscillatorShape, shape); }
Event setStartAtZero (bool startAtZero) { return withBool (eventtype::SetStartAtZero, startAtZero); }
Event setLegato (bool legato) { return withBool (eventtype::SetLegato, legato); }
Event setDebugDumpMode (debugdumpmode::Type mode) { return withInt (eventtype::SetDebugDumpMode, mode); }
} // namespace event

namespace eventreader
{
int getConnectSourceChain (const Event& e) { return e.getData1(); }
int getConnectSourceModule (const Event& e) { return e.getData2(); }
int getConnectSourceBuffer (const Event& e) { return e.getData3(); }
int getConnectDestBuffer (const Event& e) { return e.getData4(); }

// Every bool reader returns integerValue != 0. For example, an event built with setIntegerValue(5)
// reads as true here.
bool getEnableChain (const Event& e) { return e.getBoolValue(); }
bool getControlsVoice (const Event& e) { return e.getBoolValue(); }
bool getGate (const Event& e) { return e.getBoolValue(); }
bool getStartAtTarget (const Event& e) { return e.getBoolValue(); }
bool getNullBufferCheck (const Event& e) { return e.getBoolValue(); }
bool getVolatility (const Event& e) { return e.getBoolValue(); }
bool getStartAtZero (const Event& e) { return e.getBoolValue(); }
bool getLegato (const Event& e) { return e.getBoolValue(); }

int getUnison (const Event& e) { return e.getIntegerValue(); }
int getNote (const Event& e) { return e.getIntegerValue(); }
int getNumerator (const Event& e) { return e.getIntegerValue(); }
int getDenominator (const Event& e) { return e.getIntegerValue(); }
int getTuner (const Event& e) { return e.getIntegerValue(); }
int getUsedPolyphony (const Event& e) { return e.getIntegerValue(); }
filtertype::Type getFilterType (const Event& e) { return static_cast<filtertype::Type> (e.getIntegerValue()); }
comparisonoperator::Type getComparisonOp (const Event& e)
{
    return static_cast<comparisonoperator::Type> (e.getIntegerValue());
}
inertiamode::Type getInertiaMode (const Event& e) { return static_cast<inertiamode::Type> (e.getIntegerValue()); }
syncmode::Type getSyncMode (const Event& e) { return static_cast<syncmode::Type> (e.getIntegerValue()); }
oscillatorshape::Type getOscillatorShape (const Event& e)
{
    return static_cast<oscillatorshape::Type> (e.getIntegerValue());
}
debugdumpmode::Type getDebugDumpMode (const Event& e)
{
    return static_cast<debugdumpmode::Type> (e.getIntegerValue());
}

float getAttack (const Event& e) { return e.getFloatValue(); }
float getDecay (const Event& e) { return e.getFloatValue(); }
float getSustain (const Event& e) { return e.getFloatValue(); }
float getRelease (const Event& e) { return e.getFloatValue(); }
// Serves both SetSlewUpTime and SetSlewDownTime, and the event type decides which one it is.
float getSlew (const Event& e) { return e.getFloatValue(); }
float getUpperBound (const Event& e) { return e.getFloatValue(); }
float getLowerBound (const Event& e) { return e.getFloatValue(); }
float getLag (const Event& e) { return e.getFloatValue(); }
} // namespace eventreader

// std::remove_if keeps the relative order of the events that survive, and erase only shrinks the
// vector. For example, with deltas [3, 70, 64, 130] and n = 64, the event at 3 is dropped and the
// rest become [6, 0, 66]. The event at exactly 64 moves to the first sample of the next block. Any
// negative delta is dropped too.
void usedEvents (std::vector<Event>& queue, int n)
{
    queue.erase (std::remove_if (queue.begin(), queue.end(), [n] (const Event& e) { return e.getDelta() < n; }),
                 queue.end());
    // The shift runs after the removal, so only the remaining events are rewritten. Every
    // remaining event had a delta of at least n, so each new delta is 0 or more.
    for (auto& e : queue)
        e.at (e.getDelta() - n);
}
