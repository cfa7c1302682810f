#pragma once

#include <vector>

#include "voice/StableSort.h"

// Enumerations carried in the integer value of events. Any int is a valid
// value of these types: modules treat unknown values as documented per module.
namespace filtertype
{
enum Type : int
{
    LowPass = 0,
    HighPass = 1,
    BandPass = 2,
    Notch = 3
};
} // namespace filtertype

namespace oscillatorshape
{
enum Type : int
{
    Saw = 0,
    Sine = 1,
    Pulse = 2,
    Triangle = 3,
    Square = 4
};
} // namespace oscillatorshape

namespace inertiamode
{
enum Type : int
{
    Linear = 0,
    Quadratic = 1
};
} // namespace inertiamode

namespace syncmode
{
enum Type : int
{
    FollowOnStart = 0,
    ResyncEveryBlock = 1
};
} // namespace syncmode

namespace comparisonoperator
{
enum Type : int
{
    Equal = 0,
    NotEqual = 1,
    Less = 2,
    Greater = 3,
    LessOrEqual = 4,
    GreaterOrEqual = 5
};
} // namespace comparisonoperator

namespace debugdumpmode
{
enum Type : int
{
    Input = 0,
    ProcessMarks = 1,
    SubBlockMarks = 2,
    VoiceCount = 3
};
} // namespace debugdumpmode

// The engine's event types (1-33). Types of the embedding program's own
// modules start at 10000.
namespace eventtype
{
enum : int
{
    Connect = 1,
    EnableChain = 2,
    ForceChainsRebuild = 3,
    SetUnison = 4,
    AllocateVoice = 5,
    ControlVoice = 6,
    SetGate = 7,
    SetAttack = 8,
    SetDecay = 9,
    SetSustain = 10,
    SetRelease = 11,
    SetValue = 12,
    SetSlewUpTime = 13,
    SetSlewDownTime = 14,
    SetFilterType = 15,
    SetNumerator = 16,
    SetDenominator = 17,
    SetTuner = 18,
    SetUsedPolyphony = 19,
    SetUpperBound = 20,
    SetLowerBound = 21,
    SetComparisonOperator = 22,
    SetLag = 23,
    SetInertiaMode = 24,
    SetSyncMode = 25,
    SetStartAtTarget = 26,
    ClearOutputBuffers = 27,
    SetNullBufferCheck = 28,
    SetVolatility = 29,
    SetOscillatorShape = 30,
    SetStartAtZero = 31,
    SetLegato = 32,
    SetDebugDumpMode = 33,
    FirstUserType = 10000
};
} // namespace eventtype

// Chain ids with a special meaning in an event's chain id.
namespace eventchain
{
enum : int
{
    NoChain = -999, // dropped unless the stream handles the type itself
    Voice = -100,   // every chain playing the event's voice id, within the range
    Pre = -2,
    Post = -1,
    Dynamic = 0 // every dynamic chain in [range low, range high)
};
} // namespace eventchain

// The one control record of the engine: a plain value of thirteen 32-bit
// fields, copied by value everywhere (it owns nothing and holds no pointers).
// Built as Event(type), then a value setter, an addressing builder and at().
class Event
{
public:
    explicit Event (int type = 0) noexcept : type (type) {}

    // Addressing and timing builders; each returns the event itself.
    Event& toPre (int module) noexcept { chainId = eventchain::Pre; moduleId = module; return *this; }
    Event& toPost (int module) noexcept { chainId = eventchain::Post; moduleId = module; return *this; }
    Event& toDynamicChain (int chain, int module) noexcept { return toDynamicChainRange (chain, chain + 1, module); }
    Event& toAllDynamicChains (int module) noexcept { return toDynamicChainRange (0, 9999, module); }
    Event& toDynamicChainRange (int low, int high, int module) noexcept
    {
        chainId = eventchain::Dynamic;
        moduleId = module;
        rangeLow = low;
        rangeHigh = high;
        return *this;
    }
    Event& toVoice (int voice, int module) noexcept
    {
        chainId = eventchain::Voice;
        moduleId = module;
        voiceId = voice;
        return *this;
    }
    Event& toVoiceRange (int voice, int low, int high, int module) noexcept
    {
        toVoice (voice, module);
        rangeLow = low;
        rangeHigh = high;
        return *this;
    }
    Event& to (int chain) noexcept { chainId = chain; return *this; }
    Event& at (int sampleOffset) noexcept { delta = sampleOffset; return *this; }

    // Payload builders.
    Event& setFloatValue (float v) noexcept { floatValue = v; return *this; }
    Event& setIntegerValue (int v) noexcept { integerValue = v; return *this; }
    Event& setData1 (int v) noexcept { data1 = v; return *this; }
    Event& setData2 (int v) noexcept { data2 = v; return *this; }
    Event& setData3 (int v) noexcept { data3 = v; return *this; }
    Event& setData4 (int v) noexcept { data4 = v; return *this; }
    Event& setVoiceId (int v) noexcept { voiceId = v; return *this; }
    Event& setVoiceRange (int low, int high) noexcept { rangeLow = low; rangeHigh = high; return *this; }

    int getDelta() const noexcept { return delta; }
    int getModuleId() const noexcept { return moduleId; }
    int getChainId() const noexcept { return chainId; }
    int getType() const noexcept { return type; }
    int getVoiceId() const noexcept { return voiceId; }
    int getRangeLow() const noexcept { return rangeLow; }
    int getRangeHigh() const noexcept { return rangeHigh; }
    float getFloatValue() const noexcept { return floatValue; }
    int getIntegerValue() const noexcept { return integerValue; }
    bool getBoolValue() const noexcept { return integerValue != 0; }
    int getData1() const noexcept { return data1; }
    int getData2() const noexcept { return data2; }
    int getData3() const noexcept { return data3; }
    int getData4() const noexcept { return data4; }

    // Orders by delta only.
    bool operator< (const Event& other) const noexcept { return delta < other.delta; }

private:
    int delta = 0;
    int moduleId = 0;
    int chainId = eventchain::NoChain;
    int type = 0;
    int voiceId = 0;
    int rangeLow = 0;
    int rangeHigh = 9999;
    float floatValue = 0.0f;
    int integerValue = 0;
    int data1 = 0;
    int data2 = 0;
    int data3 = 0;
    int data4 = 0;
};

// Factories: each returns a new event of one engine type with its payload,
// chain id -999 and delta 0, to be addressed and timed by the builders.
namespace event
{
// Comparator of the queue sort: by delta only.
struct DeltaSorter
{
    bool lt (const Event& a, const Event& b) const noexcept { return a.getDelta() < b.getDelta(); }
    bool eq (const Event& a, const Event& b) const noexcept { return a.getDelta() == b.getDelta(); }
};

Event connect (int srcChain, int srcModule, int srcOutput, int dstInput);
Event enableChain (bool enable);
Event forceChainsRebuild();
Event setUnison (int unison);
Event allocateVoice (int note, int voiceId);
Event allocateVoiceRange (int note, int voiceId, int low, int high);
Event controlVoice (bool controls);
Event setGate (bool gate);
Event setAttack (float attack);
Event setDecay (float decay);
Event setSustain (float sustain);
Event setRelease (float release);
Event setFloatValue (float value);
Event setIntegerValue (int value);
Event setSlewUpTime (float ms);
Event setSlewDownTime (float ms);
Event setFilterType (filtertype::Type type);
Event setNumerator (int numerator);
Event setDenominator (int denominator);
Event setTuner (int tunerType);
Event setUsedPolyphony (int polyphony);
Event setUpperBound (float bound);
Event setLowerBound (float bound);
Event setComparisonOperator (comparisonoperator::Type op);
Event setLag (float lag);
Event setInertiaMode (inertiamode::Type mode);
Event setSyncMode (int mode); // a syncmode::Type
Event setStartAtTarget (bool startAtTarget);
Event clearOutputBuffers();
Event setNullBufferCheck (bool check);
Event setVolatility (bool isVolatile);
Event setOscillatorShape (oscillatorshape::Type shape);
Event setStartAtZero (bool startAtZero);
Event setLegato (bool legato);
Event setDebugDumpMode (debugdumpmode::Type mode);
} // namespace event

// Typed readers of an event's payload.
namespace eventreader
{
int getConnectSourceChain (const Event& e);
int getConnectSourceModule (const Event& e);
int getConnectSourceBuffer (const Event& e);
int getConnectDestBuffer (const Event& e);

bool getEnableChain (const Event& e);
bool getControlsVoice (const Event& e);
bool getGate (const Event& e);
bool getStartAtTarget (const Event& e);
bool getNullBufferCheck (const Event& e);
bool getVolatility (const Event& e);
bool getStartAtZero (const Event& e);
bool getLegato (const Event& e);

int getUnison (const Event& e);
int getNote (const Event& e);
int getNumerator (const Event& e);
int getDenominator (const Event& e);
int getTuner (const Event& e);
int getUsedPolyphony (const Event& e);
filtertype::Type getFilterType (const Event& e);
comparisonoperator::Type getComparisonOp (const Event& e);
inertiamode::Type getInertiaMode (const Event& e);
syncmode::Type getSyncMode (const Event& e);
oscillatorshape::Type getOscillatorShape (const Event& e);
debugdumpmode::Type getDebugDumpMode (const Event& e);

float getAttack (const Event& e);
float getDecay (const Event& e);
float getSustain (const Event& e);
float getRelease (const Event& e);
float getSlew (const Event& e);
float getUpperBound (const Event& e);
float getLowerBound (const Event& e);
float getLag (const Event& e);
} // namespace eventreader

// Drops the events of a rendered block of n samples (delta < n), keeping the
// order of the rest, and makes the remaining deltas relative to the next
// block. Allocates nothing.
void usedEvents (std::vector<Event>& queue, int n);
