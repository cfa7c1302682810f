#pragma once

// How a change of an exposed parameter reaches the engine: the events it
// pushes (type, module, converted value), the block clock it re-times and the
// header word of the current pattern it writes. Also the smoothing
// compatibility table that switches seven smoothing ranges.
//
// Threads: pushParameterEvents runs on whichever thread set the value (the
// audio thread included); it builds events on the stack, takes no lock and
// allocates nothing. The clock settings it stores are atomics, so other
// threads read them whole; pattern words go through Patterns, which publishes
// whole records.

#include "processor/EngineGraph.h"
#include "processor/PluginProcess.h"

#include <array>

#include <cstdint>

class Event;
class EventFifo;
class ParameterConfiguration;
class Patterns;

namespace parameterevents
{
constexpr int numExposedParameters = 133;
constexpr int currentPatternId = 93;
constexpr int smoothingCompatibilityId = 157;

// What a parameter change needs besides the value: the queue, the stored
// block clock settings and the patterns with the index of the current one,
// whose header words take the per-pattern settings (null: nothing is written).
struct Target
{
    EventFifo& fifo;
    std::array<PluginProcess::BlockClockSettings, PluginProcess::numClockSections>& clocks;
    Patterns* patterns;
    int patternIndex = 0;
};

// Pushes the events of one change at the sample offset, updates the block
// clock settings and the current pattern's header word. CurrentPattern (93),
// view and link parameters and ids outside 0-132 push nothing here.
void pushParameterEvents (Target& target, int sampleOffset, int id, float plainValue);
// Test hook (null in use): runs when a change of a block clock has read the
// fields it pushes, before it pushes them.
inline void (*beforeClockPushed)() = nullptr;

// True for an event that sets what a per-pattern parameter sets in the engine:
// an on level, a random order, a start, a mix mode, a filter type, the delay
// sync, the drive mode, a block clock (which carries its step count) or a
// dry/wet control's master link.
bool setsPerPatternSetting (const Event& e);

// The header word a per-pattern parameter is kept in; -1 for the others.
int patternWordOf (int id);
// The header word a per-pattern parameter's plain value is kept as.
std::int32_t patternWordValue (int id, float plainValue);
// Writes the header word of a per-pattern parameter's plain value into one
// pattern (nothing for other ids, or without patterns); no event.
void storePatternWord (Patterns* patterns, int patternIndex, int id, float plainValue);

// Gain of a block volume in dB: silence at the bottom of the range.
float blockGain (float dB);
// Gain of the output volume in dB: silence at -70 dB and below.
float outputGain (float dB);
// Engine filter type for the filter type step (lowpass, bandpass, highpass); -1 for any other step.
int engineFilterType (int step);

// The cube-root engine ranges of the seven smoothing parameters: (a, b) while
// the compatibility switch is 1, (c, d) otherwise.
struct SmoothingCompatibilityRow
{
    int parameterId;
    float a, b, c, d;
};

constexpr int numSmoothingRows = 7;
extern const SmoothingCompatibilityRow SmoothingCompatibilityTable[numSmoothingRows];

// Gives the seven parameters the ranges of the mode and pushes their current
// values through them again.
void applySmoothingCompatibility (ParameterConfiguration& parameters, int mode);
} // namespace parameterevents
