#pragma once

// The effect's fixed engine graph: module ids, the blocks' module sets, the
// division table of the block clocks, and the operations that build the graph
// and re-time or re-link its blocks through engine events.
//
// Every module has a fixed id (2-133) in the pre chain (-2) or the post chain
// (-1); the editor, the routing and the parameter mapping address modules by
// these ids.

#include <cstdint>

class Renderer;
class EventFifo;
class MetaModule;
class CModule_Looper;
class CModule_ArrayLookup;
class CModule_LinearArrayLookup;
class CModule_GateEnvelope;

namespace enginegraph
{
constexpr int preChain = -2;
constexpr int postChain = -1;
constexpr int noChain = -999;

// Engine unit generator type ids used by the graph.
namespace ugtype
{
constexpr int inertiaV = 1;
constexpr int copy = 5;
constexpr int buffer = 6;
constexpr int multiply2 = 7;
constexpr int add2 = 11;
constexpr int add4 = 12;
constexpr int linearCrossfade = 15;
constexpr int phasorTempo = 18;
constexpr int delay = 19;
constexpr int state = 29;
} // namespace ugtype

// Shared and output-stage modules.
namespace moduleid
{
constexpr int tempoState = 2;
constexpr int hostInputLeft = 3;
constexpr int hostInputRight = 4;
constexpr int outputLeftCopy = 5;  // post
constexpr int outputRightCopy = 6; // post
constexpr int inputLeft = 7;
constexpr int inputRight = 8;
constexpr int masterPhasor = 113;
constexpr int masterStep = 114;
constexpr int masterGrid = 115;
constexpr int firstMasterProduct = 116; // 116 + block index
constexpr int outputVolume = 123;
constexpr int monoCrossfade = 124; // post
constexpr int busCrossfadePosition = 125;
constexpr int bus0Left = 126;  // post
constexpr int bus0Right = 127; // post
constexpr int bus1Left = 128;  // post
constexpr int bus1Right = 129; // post
constexpr int busMixLeft = 130;  // post
constexpr int busMixRight = 131; // post
constexpr int finalLeft = 132;   // post
constexpr int finalRight = 133;  // post

// Modules of single blocks that the parameter mapping and the reset address.
constexpr int looper = 15;
constexpr int fltr1CutoffScale = 24, fltr1ResonanceScale = 25, fltr1CutoffLookup = 26, fltr1ResonanceLookup = 27, fltr1Filter = 30;
constexpr int fltr2CutoffScale = 39, fltr2ResonanceScale = 40, fltr2CutoffLookup = 41, fltr2ResonanceLookup = 42, fltr2Filter = 45;
constexpr int gateEnvelope = 54;
constexpr int driveScale = 65, driveLookup = 68, drive = 71;
constexpr int panPositionScale = 80, panLookup = 81;
constexpr int delaySendScale = 93, delayTimeScale = 94, delayFeedbackScale = 95;
constexpr int delaySendLookup = 96, delayTimeLookup = 97, delayFeedbackLookup = 98;
// The delay's two lines: send multiplier, input adder, delay line, feedback multiplier.
constexpr int delaySendLeft = 101, delaySumLeft = 102, delayLineLeft = 103, delayFeedbackLeft = 104;
constexpr int delaySendRight = 105, delaySumRight = 106, delayLineRight = 107, delayFeedbackRight = 108;
} // namespace moduleid

// Block indexes as the routing, the master grid and the patterns use them.
enum Block : int
{
    loopBlock = 0,
    fltr1Block,
    fltr2Block,
    dstrtBlock,
    gateBlock,
    panBlock,
    dlyBlock,
    numBlocks
};

// The modules of one effect block that the clocks, the master link and the
// routing address.
struct BlockModules
{
    int phasor;
    int step;
    int volume;
    int on;
    int crossfadeLeft;
    int crossfadeRight;
    int masterProduct;
    int outputLeft; // routing source
    int outputRight;
    int adderLeft; // routing destination
    int adderRight;
};

// Indexed by Block.
inline constexpr BlockModules blockModules[numBlocks] = {
    // phasor step vol on  xfL  xfR  master outL outR addL addR
    { 9, 10, 11, 12, 16, 17, 116, 18, 19, 13, 14 },         // Loop
    { 20, 21, 22, 23, 31, 32, 117, 33, 34, 28, 29 },        // Fltr1
    { 35, 36, 37, 38, 46, 47, 118, 48, 49, 43, 44 },        // Fltr2
    { 63, 64, 66, 67, 72, 73, 119, 74, 75, 69, 70 },        // Dstrt
    { 50, 51, 52, 53, 59, 60, 120, 61, 62, 55, 56 },        // Gate
    { 76, 77, 78, 79, 85, 86, 121, 87, 88, 82, 83 },        // Pan
    { 89, 90, 91, 92, 109, 110, 122, 111, 112, 99, 100 },   // Dly
};

// The eight clocked sections in the order of PluginProcess::ClockSection:
// Loop, Fltr1, Fltr2, Gate, Dstrt, Pan, Dly, Master.
constexpr int numClockSections = 8;

struct ClockModules
{
    int phasor;
    int step;
};

// Indexed by PluginProcess::ClockSection.
inline constexpr ClockModules clockModules[numClockSections] = {
    { blockModules[loopBlock].phasor, blockModules[loopBlock].step },
    { blockModules[fltr1Block].phasor, blockModules[fltr1Block].step },
    { blockModules[fltr2Block].phasor, blockModules[fltr2Block].step },
    { blockModules[gateBlock].phasor, blockModules[gateBlock].step },
    { blockModules[dstrtBlock].phasor, blockModules[dstrtBlock].step },
    { blockModules[panBlock].phasor, blockModules[panBlock].step },
    { blockModules[dlyBlock].phasor, blockModules[dlyBlock].step },
    { moduleid::masterPhasor, moduleid::masterStep },
};

// One row of the division table: a step lasts numerator / denominator whole notes.
struct DivisionRow
{
    int32_t numerator;
    int32_t denominator;
    float stepsPerWholeNote;
    const char* label;
};

constexpr int numDivisions = 18;
inline constexpr DivisionRow DivisionTable[numDivisions] = {
    { 1, 1, 1.0f, "1/1" },         { 3, 4, 1.3333334f, "1/2." },  { 1, 2, 2.0f, "1/2" },
    { 3, 8, 2.6666667f, "1/4." },  { 1, 3, 3.0f, "1/2t" },        { 1, 4, 4.0f, "1/4" },
    { 3, 16, 5.3333335f, "1/8." }, { 1, 6, 6.0f, "1/4t" },        { 1, 8, 8.0f, "1/8" },
    { 3, 32, 10.666667f, "1/16." }, { 1, 12, 12.0f, "1/8t" },      { 1, 16, 16.0f, "1/16" },
    { 3, 64, 21.333334f, "1/32." }, { 1, 24, 24.0f, "1/16t" },     { 1, 32, 32.0f, "1/32" },
    { 3, 128, 42.666668f, "1/64." }, { 1, 48, 48.0f, "1/32t" },    { 1, 64, 64.0f, "1/64" },
};

// The own modules whose step tables the process writes; null when the module
// found under the id is not of the expected class.
struct ModuleReferences
{
    MetaModule* masterGrid = nullptr;                      // 115
    CModule_Looper* looper = nullptr;                      // 15
    CModule_ArrayLookup* fltr1Cutoff = nullptr;            // 26
    CModule_ArrayLookup* fltr1Resonance = nullptr;         // 27
    CModule_ArrayLookup* fltr2Cutoff = nullptr;            // 41
    CModule_ArrayLookup* fltr2Resonance = nullptr;         // 42
    CModule_ArrayLookup* drive = nullptr;                  // 68
    CModule_ArrayLookup* panPosition = nullptr;            // 81
    CModule_GateEnvelope* gateEnvelope = nullptr;          // 54
    CModule_ArrayLookup* delaySend = nullptr;              // 96
    CModule_LinearArrayLookup* delayTime = nullptr;        // 97
    CModule_ArrayLookup* delayFeedback = nullptr;          // 98
};

// Registers the own module types, creates every module and fixed connection,
// binds the engine's two inputs and outputs, pushes the initial settings into
// the queue and switches processing on. Called once, before any block is
// rendered.
ModuleReferences buildEngineGraph (Renderer& renderer, EventFifo& fifo);

// Sets one section's clock: step count and steps per cycle to the step
// counter, numerator and denominator to the phasor, at the sample offset.
void pushBlockClock (EventFifo& fifo, int sampleOffset, int stepModule, int phasorModule, int stepCount, int divisionIndex);

// Feeds every block's dry/wet control from its master product (master on) or
// from its on level (master off): 14 connect events.
void pushMasterLink (EventFifo& fifo, int sampleOffset, bool masterOn);
} // namespace enginegraph
