// Parameter changes to engine events: one table of (parameter id, plain
// value) -> events and pattern word for every exposed id, the gains, the
// filter type map, the smoothing compatibility switch, and the effect
// process's changes, routing and texts through the plug-in core.

#include "core/services/EventFifo.h"
#include "core/model/ParameterManager.h"
#include "core/plugin/PluginCore.h"
#include "harness/EffectPlugin.h"
#include "processor/ParameterEvents.h"
#include "processor/ParameterTable.h"
#include "processor/Patterns.h"
#include "processor/PluginProcess.h"
#include "processor/RawPattern.h"
#include "processor/RoutingState.h"

#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

using namespace parameterevents;

namespace
{
// Checks how parameter changes become engine events. A table of expected events and pattern words
// is replayed through pushParameterEvents on a bare target made of a fifo, clock settings and
// patterns, then popped and compared field by field. Further tests cover stored clock settings,
// concurrent changes, a missing pattern store, unknown ids, allocation, the gain and filter-type
// helpers and the smoothing switch. The last group builds a whole plug-in core and checks that
// changes reach its queue and current pattern, and that stepped parameters show and read text.
// kPre is the chain every event must carry, kNone a disconnect's source chain, kOffset the push
// offset.
constexpr int kPre = -2, kNone = -999, kOffset = 21;

// One expected event. The fields are compared one to one with the Event getters in
// EveryExposedIdMapsAsTabled, with d1 to d4 matching getData1 to getData4; any field a helper
// leaves out must read zero.
struct Ev
{
    int type, module;
    int i = 0;
    float f = 0.0f;
    int d1 = 0, d2 = 0, d3 = 0, d4 = 0;
};

Ev F (int type, int module, float f) { return { type, module, 0, f }; }
Ev I (int type, int module, int i) { return { type, module, i, 0.0f }; }
Ev IF (int type, int module, int i, float f) { return { type, module, i, f }; }
// A connect event puts the source chain, source module and input into d1, d2 and d4 and leaves d3
// zero; the event type is 1.
Ev Connect (int module, int srcChain, int src, int input) { return { 1, module, 0, 0.0f, srcChain, src, 0, input }; }

// step counter, phasor, count, division numerator and denominator
std::vector<Ev> Clock (int step, int phasor, int count, int num, int den)
{
    // Four events: the count as an integer and as a float to the step module, then count times
    // numerator and the denominator to the phasor. Example: Clock (10, 9, 32, 3, 4) gives 32 and
    // 32.0 to module 10, then 96 and 4 to module 9.
    return { I (10002, step, count), F (10001, step, (float) count), I (16, phasor, count * num), I (17, phasor, den) };
}

std::vector<Ev> MasterLink (bool on)
{
    // Each row holds two modules to reconnect, the source used when the link is off and the source
    // used when it is on. Input 2 is the input connected.
    const int blocks[7][4] = { { 16, 17, 12, 116 }, { 31, 32, 23, 117 }, { 46, 47, 38, 118 }, { 72, 73, 67, 119 },
                               { 59, 60, 53, 120 }, { 85, 86, 79, 121 }, { 109, 110, 92, 122 } };
    std::vector<Ev> out;
    // Seven blocks with two connects each give 14 events in row order. With the link on, the last
    // event connects module 110 to source 122, which ProcessOnCore checks through setMasterLink.
    for (const auto& b : blocks)
        for (int side = 0; side < 2; ++side)
            out.push_back (Connect (b[side], kPre, on ? b[3] : b[2], 2));
    return out;
}

// Decibels to linear gain as 10^(x/20). For example, -3 dB gives about 0.708 and 18 dB about 7.94.
float dB (float x) { return (float) std::pow (10.0, x / 20.0); }

// One table case: pushing plain value for id must produce events in this exact order. When word is
// not -1, pattern word `word` must hold wordValue afterwards and every other word must stay
// untouched.
struct Row
{
    int id;
    float plain;
    std::vector<Ev> events;
    int word = -1; // pattern header word written, -1 none
    int wordValue = 0;
};

// Every clock starts at division row 1 (3/4) and step count 1, as in a new process.
const std::vector<Row>& table()
{
    // Some ids have several rows so that each branch is tried. Gains of -70 give 0 while -69.9
    // goes through dB, except id 55. Id 31 maps steps 0, 1, 2 to types 0, 2, 1, and step 3 pushes
    // nothing but still writes its word. Id 82 gives 1 for both 2 and 1. Id 123 connects or
    // disconnects modules 109 and 110. Steps rows store plain + 1 as the count, for example 31
    // becomes 32.
    static const std::vector<Row> rows = {
        // Loop
        { 0, 1.0f, { F (12, 12, 1.0f) }, 0, 1 },
        { 0, 0.0f, { F (12, 12, 0.0f) }, 0, 0 },
        { 1, 11.0f, Clock (10, 9, 1, 1, 16) },
        { 2, 31.0f, Clock (10, 9, 32, 3, 4), 22, 31 },
        { 3, 1.0f, { I (10007, 10, 1) }, 12, 1 },
        { 4, 1.0f, { I (10028, 15, 1) } },
        { 5, 2.0f, { I (10005, 15, 2) }, 8, 2 },
        { 6, -70.0f, { F (12, 11, 0.0f) } },
        { 6, -69.9f, { F (12, 11, dB (-69.9f)) } },
        { 6, 0.0f, { F (12, 11, 1.0f) } },
        { 7, 1.0f, { I (10018, 15, 1) } },
        { 8, 0.25f, { IF (10006, 15, 0, 0.25f) } },
        { 9, 0.5f, { F (10019, 15, 0.5f) } },
        { 10, 0.25f, { IF (10006, 15, 2, 0.25f) } },
        { 11, 0.5f, { F (10021, 15, 0.5f) } },
        { 12, 0.25f, { IF (10006, 15, 1, 0.25f) } },
        { 13, 0.5f, { F (10022, 15, 0.5f) } },
        { 14, 0.25f, { IF (10006, 15, 3, 0.25f) } },
        { 15, 1.0f, { I (10020, 15, 1) } },
        { 16, 0.25f, { IF (10006, 15, 4, 0.25f) } },
        { 17, -0.5f, { F (10023, 15, -0.5f) } },
        { 18, 0.25f, { IF (10006, 15, 5, 0.25f) } },
        { 19, 0.5f, { F (10024, 15, 0.5f) } },
        { 20, 0.25f, { IF (10006, 15, 6, 0.25f) } },
        { 21, 0.0f, { I (10025, 15, 0) } },
        { 22, 0.25f, { IF (10006, 15, 9, 0.25f) } },
        { 23, 0.5f, { F (10026, 15, 0.5f) } },
        { 24, 0.25f, { IF (10006, 15, 7, 0.25f) } },
        { 25, 0.5f, { F (10027, 15, 0.5f) } },
        { 26, 0.25f, { IF (10006, 15, 8, 0.25f) } },
        { 125, 5.0f, { I (10030, 10, 5) }, 30, 5 },
        // Fltr1
        { 27, 1.0f, { F (12, 23, 1.0f) }, 1, 1 },
        { 28, 0.0f, Clock (21, 20, 1, 1, 1) },
        { 29, 2.0f, Clock (21, 20, 3, 3, 4), 23, 2 },
        { 30, 1.0f, { I (10007, 21, 1) }, 13, 1 },
        { 31, 0.0f, { I (15, 30, 0) }, 9, 0 },
        { 31, 1.0f, { I (15, 30, 2) }, 9, 1 },
        { 31, 2.0f, { I (15, 30, 1) }, 9, 2 },
        { 31, 3.0f, {}, 9, 3 },
        { 32, -70.0f, { F (12, 22, 0.0f) } },
        { 33, 0.5f, { F (12, 24, 0.5f) } },
        { 34, 0.004f, { F (23, 26, 0.004f) } },
        { 35, 0.3f, { F (10009, 26, 0.3f) } },
        { 36, 0.5f, { F (12, 25, 0.5f) } },
        { 37, 0.004f, { F (23, 27, 0.004f) } },
        { 38, 0.3f, { F (10009, 27, 0.3f) } },
        { 126, 7.0f, { I (10030, 21, 7) }, 31, 7 },
        // Fltr2
        { 39, 0.0f, { F (12, 38, 0.0f) }, 2, 0 },
        { 40, 17.0f, Clock (36, 35, 1, 1, 64) },
        { 41, 15.0f, Clock (36, 35, 16, 3, 4), 24, 15 },
        { 42, 1.0f, { I (10007, 36, 1) }, 14, 1 },
        { 43, 1.0f, { I (15, 45, 2) }, 10, 1 },
        { 44, -3.0f, { F (12, 37, dB (-3.0f)) } },
        { 45, 0.5f, { F (12, 39, 0.5f) } },
        { 46, 0.004f, { F (23, 41, 0.004f) } },
        { 47, 0.3f, { F (10009, 41, 0.3f) } },
        { 48, 0.5f, { F (12, 40, 0.5f) } },
        { 49, 0.004f, { F (23, 42, 0.004f) } },
        { 50, 0.3f, { F (10009, 42, 0.3f) } },
        { 127, 31.0f, { I (10030, 36, 31) }, 32, 31 },
        // Dstrt
        { 51, 1.0f, { F (12, 67, 1.0f) }, 3, 1 },
        { 52, 4.0f, Clock (64, 63, 1, 1, 3) },
        { 53, 0.0f, Clock (64, 63, 1, 3, 4), 25, 0 },
        { 54, 1.0f, { I (10007, 64, 1) }, 15, 1 },
        { 55, -70.0f, { F (12, 66, dB (-70.0f)) } }, // no silence floor
        { 55, 6.0f, { F (12, 66, dB (6.0f)) } },
        { 56, 0.5f, { F (12, 65, 0.5f) } },
        { 57, 0.02f, { F (23, 68, 0.02f) } },
        { 58, 0.3f, { F (10009, 68, 0.3f) } },
        { 124, 1.0f, { I (10029, 71, 1) }, 20, 1 },
        { 128, 3.0f, { I (10030, 64, 3) }, 33, 3 },
        // Gate
        { 59, 1.0f, { F (12, 53, 1.0f) }, 4, 1 },
        { 60, 8.0f, Clock (51, 50, 1, 1, 8) },
        { 61, 7.0f, Clock (51, 50, 8, 3, 4), 26, 7 },
        { 62, 0.0f, { I (10007, 51, 0) }, 16, 0 },
        { 63, -70.0f, { F (12, 52, 0.0f) } },
        { 64, 1.0f, { I (10012, 54, 1) } },
        { 65, 0.4f, { F (10013, 54, 0.4f) } },
        { 66, 0.5f, { F (10014, 54, 0.5f) } },
        { 67, 0.6f, { F (10015, 54, 0.6f) } },
        { 68, 0.7f, { F (10016, 54, 0.7f) } },
        { 69, 0.1f, { F (10017, 54, 0.1f) } },
        { 129, 1.0f, { I (10030, 51, 1) }, 34, 1 },
        // Pan
        { 70, 1.0f, { F (12, 79, 1.0f) }, 5, 1 },
        { 71, 14.0f, Clock (77, 76, 1, 1, 32) },
        { 72, 3.0f, Clock (77, 76, 4, 3, 4), 27, 3 },
        { 73, 1.0f, { I (10007, 77, 1) }, 17, 1 },
        { 74, -70.0f, { F (12, 78, 0.0f) } },
        { 75, -1.0f, { F (12, 80, -1.0f) } },
        { 76, 0.004f, { F (23, 81, 0.004f) } },
        { 77, 1.5f, { F (10009, 81, 1.5f) } },
        { 130, 2.0f, { I (10030, 77, 2) }, 35, 2 },
        // Dly
        { 78, 1.0f, { F (12, 92, 1.0f) }, 6, 1 },
        { 79, 15.0f, Clock (90, 89, 1, 3, 128) },
        { 80, 1.0f, Clock (90, 89, 2, 3, 4), 28, 1 },
        { 81, 1.0f, { I (10007, 90, 1) }, 18, 1 },
        { 82, 2.0f, { I (10008, 97, 1) }, 11, 1 },
        { 82, 1.0f, { I (10008, 97, 1) }, 11, 1 },
        { 82, 0.0f, { I (10008, 97, 0) }, 11, 0 },
        { 83, -70.0f, { F (12, 91, 0.0f) } },
        { 84, 0.5f, { F (12, 93, 0.5f) } },
        { 85, 0.01f, { F (23, 96, 0.01f) } },
        { 86, 0.3f, { F (10009, 96, 0.3f) } },
        { 87, 0.5f, { F (12, 94, 0.5f) } },
        { 88, 350.0f, { F (23, 97, 350.0f) } },
        { 89, 0.3f, { F (10009, 97, 0.3f) } },
        { 90, 0.99f, { F (12, 95, 0.99f) } },
        { 91, 0.01f, { F (23, 98, 0.01f) } },
        { 92, 0.3f, { F (10009, 98, 0.3f) } },
        { 123, 1.0f, { Connect (109, kPre, 99, 0), Connect (110, kPre, 100, 0) } },
        { 123, 0.0f, { Connect (109, kNone, 0, 0), Connect (110, kNone, 0, 0) } },
        { 131, 4.0f, { I (10030, 90, 4) }, 36, 4 },
        // Output and master
        { 95, 0.75f, { F (12, 125, 0.75f) } },
        { 96, -70.0f, { F (12, 123, 0.0f) } },
        { 96, -69.9f, { F (12, 123, dB (-69.9f)) } },
        { 96, 18.0f, { F (12, 123, dB (18.0f)) } },
        { 119, 1.0f, MasterLink (true), 7, 1 },
        { 119, 0.0f, MasterLink (false), 7, 0 },
        { 120, 5.0f, Clock (114, 113, 1, 1, 4) },
        { 121, 31.0f, Clock (114, 113, 32, 3, 4), 29, 31 },
        { 122, 1.0f, { I (10007, 114, 1) }, 19, 1 },
        { 132, 6.0f, { I (10030, 114, 6) }, 37, 6 },
        // View and link state, and the pattern choice, push nothing here
        { 93, 3.0f, {} },
        { 94, 1.0f, {} },
        { 97, 4.0f, {} },
        { 98, 8.0f, {} },
        { 99, 1.0f, {} },  { 100, 1.0f, {} }, { 101, 1.0f, {} }, { 102, 1.0f, {} }, { 103, 1.0f, {} },
        { 104, 1.0f, {} }, { 105, 1.0f, {} }, { 106, 1.0f, {} }, { 107, 1.0f, {} }, { 108, 1.0f, {} },
        { 109, 1.0f, {} }, { 110, 1.0f, {} }, { 111, 1.0f, {} }, { 112, 1.0f, {} }, { 113, 1.0f, {} },
        { 114, 1.0f, {} }, { 115, 1.0f, {} }, { 116, 1.0f, {} }, { 117, 1.0f, {} }, { 118, 1.0f, {} },
    };
    // The table is built once, on the first call, and the same vector is shared by every test
    // below.
    return rows;
}

// A fixture without a plug-in core. The Target receives the fifo, the clock settings, the pattern
// store and the index 5. Index 5 is the same pattern the constructor marks and pattern() reads
// back.
struct Process
{
    // The fifo holds every event a change pushes until set() or the audio thread in the threaded
    // test pops them.
    EventFifo fifo { 4096 };
    // Value-initialised, so each section starts at the defaults the table assumes: division row 1
    // and step count 1.
    std::array<PluginProcess::BlockClockSettings, PluginProcess::numClockSections> clocks {};
    Patterns patterns;
    // Members are built in declaration order, so fifo, clocks and patterns already exist when
    // target is given them. Moving this line above them would hand the target members that are not
    // yet constructed.
    Target target { fifo, clocks, &patterns, 5 };

    Process()
    {
        // Every word gets the sentinel -12345, so any word a change writes shows up as a value
        // other than -12345.
        RawPattern marked;
        for (int word = 0; word < RawPattern::numWords; ++word)
            marked.setWord (word, -12345);
        patterns.setPattern (5, marked);
    }

    RawPattern pattern() const { return patterns.getPattern (5); }

    // Pushes one change at the given sample offset and then drains the whole fifo. The result is
    // exactly that change's events, as long as nothing else pushes in between.
    std::vector<Event> set (int id, float plain, int offset = kOffset)
    {
        pushParameterEvents (target, offset, id, plain);
        std::vector<Event> out;
        fifo.popAll (out);
        return out;
    }
};
} // namespace

// Replays every row against the expected events and pattern words, then checks that every id below
// numExposedParameters has at least one row.
TEST (ParameterEvents, EveryExposedIdMapsAsTabled)
{
    std::set<int> covered;
    for (const auto& row : table())
    {
        // The set collapses ids that have several rows, so the final loop only asks whether each
        // id occurs at all.
        covered.insert (row.id);
        // A fresh Process for each row, because a clock row's expected count and division assume
        // that no earlier row changed the stored settings.
        Process p;
        const auto events = p.set (row.id, row.plain);
        SCOPED_TRACE ("parameter " + std::to_string (row.id) + " = " + std::to_string (row.plain));
        // ASSERT rather than EXPECT, so the loop below never indexes past either vector when the
        // counts differ.
        ASSERT_EQ (events.size(), row.events.size());
        for (std::size_t k = 0; k < events.size(); ++k)
        {
            const auto& e = events[k];
            const auto& w = row.events[k];
            SCOPED_TRACE ("event " + std::to_string (k));
            EXPECT_EQ (e.getDelta(), kOffset);
            EXPECT_EQ (e.getChainId(), kPre);
            EXPECT_EQ (e.getType(), w.type);
            EXPECT_EQ (e.getModuleId(), w.module);
            EXPECT_EQ (e.getIntegerValue(), w.i);
            EXPECT_FLOAT_EQ (e.getFloatValue(), w.f);
            EXPECT_EQ (e.getData1(), w.d1);
            EXPECT_EQ (e.getData2(), w.d2);
            EXPECT_EQ (e.getData3(), w.d3);
            EXPECT_EQ (e.getData4(), w.d4);
        }
        // Only the row's own word may have left the sentinel. Rows with word -1 must leave all
        // words at -12345.
        for (int word = 0; word < RawPattern::numWords; ++word)
            EXPECT_EQ (p.pattern().getWord (word), word == row.word ? row.wordValue : -12345) << "pattern word " << word;
    }
    for (int id = 0; id < numExposedParameters; ++id)
        EXPECT_EQ (covered.count (id), 1u) << "no row for parameter " << id;
}

// A pattern switch recognises the events of the settings a pattern holds by
// their module and type: every event of a per-pattern parameter, and the block
// clocks a division change sends (they carry the step count too); no event of
// any other parameter.
TEST (ParameterEvents, EventsOfPerPatternSettingsAreRecognised)
{
    namespace p = parameterid;
    // Division rows write no pattern word (word is -1), yet their clock events carry the step
    // count that a pattern stores, so they still count as per-pattern.
    const std::set<int> divisions = { p::LoopDiv, p::Fltr1Div, p::Fltr2Div, p::DstrtDiv,
                                      p::GateDiv, p::PanDiv,  p::DlyDiv,   p::MasterDiv };
    for (const auto& row : table())
    {
        Process process;
        // For example, id 2 (word 22) and id 1 (a division) are per-pattern, while a gain such as
        // id 6 is not. Rows with no events check nothing.
        const bool perPattern = row.word >= 0 || divisions.count (row.id) == 1;
        for (const auto& e : process.set (row.id, row.plain))
            EXPECT_EQ (setsPerPatternSetting (e), perPattern)
                << "parameter " << row.id << ", event type " << e.getType() << " to module " << e.getModuleId();
    }
}

// A division change must resend the step count stored by an earlier steps change, rather than the
// default count of 1.
TEST (ParameterEvents, BlockClockKeepsTheOtherStoredSetting)
{
    Process p;
    p.set (2, 31.0f); // LoopSteps: 32 steps
    // With count 32 and 1/16 (numerator 1, denominator 16), the four events carry 32, 32.0, 32 × 1
    // = 32 and 16.
    const auto events = p.set (1, 11.0f); // LoopDiv 1/16 re-sends the stored count
    ASSERT_EQ (events.size(), 4u);
    EXPECT_EQ (events[0].getIntegerValue(), 32);
    EXPECT_EQ (events[2].getIntegerValue(), 32);
    EXPECT_EQ (events[3].getIntegerValue(), 16);
    // The settings store the count 32 (plain 31 + 1) and the division index 11.
    EXPECT_EQ (p.clocks[PluginProcess::loopClock].stepCount(), 32);
    EXPECT_EQ (p.clocks[PluginProcess::loopClock].divisionIndex(), 11);
    // other sections keep their settings
    EXPECT_EQ (p.clocks[PluginProcess::masterClock].stepCount(), 1);
    EXPECT_EQ (p.clocks[PluginProcess::masterClock].divisionIndex(), 1);
}

// Two writer threads each send 3000 pairs of changes while a third thread drains the queue and
// serialises the current pattern. The stored values are checked at the end.
TEST (ParameterEvents, ChangesFromSeveralThreadsKeepEveryStoredValue)
{
    // Automation on one thread, the editor on another, the audio thread
    // draining the queue and a state save reading the pattern meanwhile: each
    // stored clock setting and pattern word ends at the value its last change
    // wrote. (Run under ThreadSanitizer this also shows that no access races.)
    Process p;
    constexpr int changes = 3000;
    std::atomic<bool> done { false };
    // Stands in for the audio side. It keeps draining and reading while the writers run, so reads
    // overlap with writes.
    std::thread audio ([&] {
        std::vector<Event> events;
        // Reserved up front, so popAll is unlikely to grow the vector inside the loop.
        events.reserve (8192);
        while (! done.load())
        {
            events.clear();
            p.fifo.popAll (events);
            const auto clock = p.clocks[PluginProcess::loopClock]; // a copy reads each setting once
            // The stored count is plain + 1 and the plain values used are 0 to 31, so it must
            // never drop below 1, even between writes.
            EXPECT_GE (clock.stepCount(), 1);
            RawPattern saved = p.pattern();
            juce::MemoryBlock bytes;
            saved.toBytes (bytes);
        }
    });
    std::thread automation ([&] {
        for (int i = 0; i < changes; ++i)
        {
            // LoopDiv and LoopSteps both change the loop clock, from different threads. The final
            // check shows that neither thread's write wipes out the other's stored field.
            pushParameterEvents (p.target, 0, parameterid::LoopDiv, (float) (i % enginegraph::numDivisions));
            pushParameterEvents (p.target, 0, parameterid::LoopOn, (float) (i % 2));
        }
    });
    std::thread editor ([&] {
        for (int i = 0; i < changes; ++i)
        {
            pushParameterEvents (p.target, 0, parameterid::LoopSteps, (float) (i % 32));
            pushParameterEvents (p.target, 0, parameterid::LoopMixMode, (float) (i % 3));
        }
    });
    // Both writers finish before done is set, so the audio thread runs for the whole write phase.
    // Events still queued at the end are never checked; only the stored values are.
    automation.join();
    editor.join();
    done.store (true);
    audio.join();

    // last is 2999. Expected: division 2999 % numDivisions, step count 2999 % 32 + 1 = 24, on
    // switch 1, step word 23, mix mode 2999 % 3 = 2.
    constexpr int last = changes - 1;
    EXPECT_EQ (p.clocks[PluginProcess::loopClock].divisionIndex(), last % enginegraph::numDivisions);
    EXPECT_EQ (p.clocks[PluginProcess::loopClock].stepCount(), last % 32 + 1);
    EXPECT_EQ (p.pattern().getWord (RawPattern::onSwitchWord), last % 2);
    EXPECT_EQ (p.pattern().getWord (RawPattern::stepCountWord), last % 32);
    EXPECT_EQ (p.pattern().getWord (RawPattern::loopMixModeWord), last % 3);
}

// With no pattern store the events are still pushed: one for LoopOn and 14 for the master link.
// Ids -1, 133 (one past the highest tabled id, 132) and 1000 push nothing.
TEST (ParameterEvents, NoPatternIsWrittenWithoutOneAndUnknownIdsAreIgnored)
{
    Process p;
    p.target.patterns = nullptr;
    EXPECT_EQ (p.set (0, 1.0f).size(), 1u);
    EXPECT_EQ (p.set (119, 1.0f).size(), 14u);
    EXPECT_TRUE (p.set (-1, 1.0f).empty());
    EXPECT_TRUE (p.set (133, 1.0f).empty());
    EXPECT_TRUE (p.set (1000, 1.0f).empty());
}

// The table reference is taken before the scope opens. Building the static table on its first call
// therefore falls outside the count, and only the pushes are measured.
TEST (ParameterEvents, ChangesAllocateNothing)
{
    Process p;
    const auto& rows = table();
    testsupport::AllocationScope scope;
    // Nothing is popped in this loop, so the fifo keeps the events of every row.
    for (const auto& row : rows)
        pushParameterEvents (p.target, 0, row.id, row.plain);
    EXPECT_EQ (scope.count(), 0u);
}

// blockGain and outputGain both give exactly 0 at -70. blockGain also gives 0 at -69.99996 and
// starts above 0 by -69.9999, so its floor lies between those inputs. Otherwise the gain is
// 10^(dB/20); for example -69.9 gives 10^-3.495.
TEST (ParameterEvents, Gains)
{
    EXPECT_EQ (blockGain (-70.0f), 0.0f);
    EXPECT_EQ (blockGain (-69.99996f), 0.0f);
    EXPECT_GT (blockGain (-69.9999f), 0.0f);
    EXPECT_FLOAT_EQ (blockGain (-69.9f), (float) std::pow (10.0, -3.495));
    EXPECT_FLOAT_EQ (blockGain (-0.00005f), (float) std::pow (10.0, -0.00005 / 20.0));
    EXPECT_EQ (outputGain (-70.0f), 0.0f);
    EXPECT_FLOAT_EQ (outputGain (-69.9f), (float) std::pow (10.0, -3.495));
    EXPECT_FLOAT_EQ (outputGain (0.0f), 1.0f);
    // Step 1 maps to type 2 and step 2 to type 1. Any step outside 0 to 2, such as 3 or -1, gives
    // -1. This matches the table row for id 31 at step 3, which pushes no event.
    const std::pair<int, int> filterTypes[] = { { 0, 0 }, { 1, 2 }, { 2, 1 }, { 3, -1 }, { -1, -1 } };
    for (const auto& [step, type] : filterTypes)
        EXPECT_EQ (engineFilterType (step), type) << step;
}

namespace
{
// Records each setEngineScalingAndPush call as an (id, type, min, max) tuple in call order and
// ignores link group changes, so the test can compare the whole call sequence.
struct RecordingConfiguration : ParameterConfiguration
{
    std::vector<std::tuple<int, int, float, float>> calls;
    void enableLinkGroup (int) override {}
    void disableLinkGroup (int) override {}
    void setEngineScalingAndPush (int id, int type, float min, float max) override { calls.emplace_back (id, type, min, max); }
};
} // namespace

// Only mode 1 selects the compatible values; modes 0, 2 and -1 all give the current ones. Type 5
// and the last value stay the same in both lists. Only the third value changes; for example, id 57
// gets 0.02 or 0.25.
TEST (SmoothingCompatibility, SwitchesTheSevenRangesInTableOrder)
{
    using C = std::tuple<int, int, float, float>;
    const std::vector<C> compatible = { C { 34, 5, 0.004f, 0.00005f }, C { 37, 5, 0.004f, 0.00005f },
                                        C { 46, 5, 0.004f, 0.00005f }, C { 49, 5, 0.004f, 0.00005f },
                                        C { 57, 5, 0.02f, 0.0001f },   C { 76, 5, 0.004f, 0.00005f },
                                        C { 85, 5, 0.01f, 0.0001f } };
    const std::vector<C> current = { C { 34, 5, 0.25f, 0.00005f }, C { 37, 5, 0.25f, 0.00005f },
                                     C { 46, 5, 0.25f, 0.00005f }, C { 49, 5, 0.25f, 0.00005f },
                                     C { 57, 5, 0.25f, 0.0001f },  C { 76, 5, 0.01f, 0.00005f },
                                     C { 85, 5, 0.05f, 0.0001f } };
    for (const auto& [mode, expected] : { std::pair { 1, compatible }, std::pair { 0, current }, std::pair { 2, current },
                                          std::pair { -1, current } })
    {
        RecordingConfiguration config;
        applySmoothingCompatibility (config, mode);
        // Vector equality compares element by element, so the seven calls must come in this exact
        // order, not just as the same set.
        EXPECT_EQ (config.calls, expected) << "mode " << mode;
    }
}

namespace
{
// Builds a whole plug-in through makeEffectPlugin. dynamic_cast yields null if the core's process
// is not a PluginProcess, which the first test asserts against.
class ProcessOnCore : public ::testing::Test
{
protected:
    ProcessOnCore()
    {
        core = effecttest::makeEffectPlugin();
        process = dynamic_cast<PluginProcess*> (core->getPluginProcess());
        // Drains whatever construction pushed, so each test sees only the events its own calls
        // cause.
        drain();
    }

    std::vector<Event> drain()
    {
        std::vector<Event> events;
        core->getEventFifo()->popAll (events);
        return events;
    }

    std::unique_ptr<PluginCore> core;
    PluginProcess* process = nullptr;
};
} // namespace

TEST_F (ProcessOnCore, ChangesReachTheQueueAndTheCurrentPattern)
{
    ASSERT_NE (process, nullptr);
    // The second argument becomes the event delta: 7 here. Pattern 0 is the current pattern at
    // this point, so its word 0 takes the new value 0, as in the table row for id 0.
    core->setParameterValue (0, 7, 0.0f); // LoopOn off at sample 7
    auto events = drain();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].getType(), 12);
    EXPECT_EQ (events[0].getModuleId(), 12);
    EXPECT_EQ (events[0].getDelta(), 7);
    EXPECT_EQ (events[0].getFloatValue(), 0.0f);
    EXPECT_EQ (process->getPatterns()->getPattern (0).getWord (0), 0);

    // The value 3/11 selects pattern index 3, and later writes go to that pattern.
    core->setParameterValue (93, 0, 3.0f / 11.0f); // CurrentPattern: pattern 3
    EXPECT_EQ (process->getCurrentPatternIndex(), 3);
    // 15/31 gives plain 15. Pattern 3 stores 15 and the clock count becomes 16. Pattern 0 keeps
    // its word 23 at 31, so the write went only to the current pattern.
    core->setParameterValue (29, 0, 15.0f / 31.0f); // Fltr1Steps 16
    EXPECT_EQ (process->getPatterns()->getPattern (3).getWord (23), 15);
    EXPECT_EQ (process->getPatterns()->getPattern (0).getWord (23), 31);
    EXPECT_EQ (process->getBlockClockSettings (PluginProcess::fltr1Clock).stepCount(), 16);
    EXPECT_EQ (process->getBlockClockSettings (PluginProcess::fltr1Clock).divisionIndex(), 11);
}

TEST_F (ProcessOnCore, BlockClockAndMasterLinkEntriesPushTheirEvents)
{
    // The expected values match the table's division row 4 (numerator 1, denominator 3 in the id
    // 52 row): count 3 × 1 = 3 to the phasor, then denominator 3, all at delta 9.
    process->setBlockClock (9, 36, 35, 3, 4);
    auto events = drain();
    ASSERT_EQ (events.size(), 4u);
    EXPECT_EQ (events[0].getModuleId(), 36);
    EXPECT_EQ (events[2].getModuleId(), 35);
    EXPECT_EQ (events[2].getIntegerValue(), 3);
    EXPECT_EQ (events[3].getIntegerValue(), 3);
    EXPECT_EQ (events[3].getDelta(), 9);

    // As in MasterLink (true): 14 events, the last one connecting from source 122, all at delta 4.
    process->setMasterLink (4, true);
    events = drain();
    ASSERT_EQ (events.size(), 14u);
    EXPECT_EQ (eventreader::getConnectSourceModule (events[13]), 122);
    EXPECT_EQ (events[13].getDelta(), 4);
}

TEST_F (ProcessOnCore, RoutingAndSmoothingSwitchReachTheEngine)
{
    RoutingState routing = RoutingState::createDefault();
    // Two flows give 72 events. The first event connects module 99 from source 7.
    routing.setFlow (0, { 7, 6, 0 });
    routing.setFlow (1, { 6, 8, 1 });
    routing.setNumFlows (2);
    core->setInternalParameterValue (parameterid::Routing, routing);
    auto events = drain();
    ASSERT_EQ (events.size(), 72u);
    EXPECT_EQ (events[0].getModuleId(), 99); // the input into the delay's adders first
    EXPECT_EQ (eventreader::getConnectSourceModule (events[0]), 7);

    // Setting the switch to 1 sends seven SetLag events, one each to modules 26, 27, 41, 42, 68,
    // 81 and 96, in that order. The values are the compatible minima in the order of
    // SwitchesTheSevenRangesInTableOrder: 0.004 four times, then 0.02, 0.004 and 0.01.
    core->setInternalParameterValue (parameterid::Cmpt131Smth, IntegerParameter (1));
    events = drain();
    const std::pair<int, float> lags[] = { { 26, 0.004f }, { 27, 0.004f }, { 41, 0.004f }, { 42, 0.004f },
                                           { 68, 0.02f },  { 81, 0.004f }, { 96, 0.01f } };
    ASSERT_EQ (events.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ (events[i].getType(), eventtype::SetLag);
        EXPECT_EQ (events[i].getModuleId(), lags[i].first);
        EXPECT_FLOAT_EQ (events[i].getFloatValue(), lags[i].second);
    }
    // Switching back to 0 sends the current values, for example 0.25 for module 26 and 0.01 for
    // module 81.
    core->setInternalParameterValue (parameterid::Cmpt131Smth, IntegerParameter (0));
    events = drain();
    ASSERT_EQ (events.size(), 7u);
    EXPECT_FLOAT_EQ (events[0].getFloatValue(), 0.25f);
    EXPECT_FLOAT_EQ (events[5].getFloatValue(), 0.01f);
}

TEST_F (ProcessOnCore, SteppedParametersShowTheirTexts)
{
    // getParameterText is called through the GetParameterValue base of the core. The expected
    // texts are those of the values the plug-in starts with.
    EXPECT_EQ (static_cast<GetParameterValue&> (*core).getParameterText (1), "1/16");     // LoopDiv default
    EXPECT_EQ (static_cast<GetParameterValue&> (*core).getParameterText (2), "32");       // LoopSteps default
    EXPECT_EQ (static_cast<GetParameterValue&> (*core).getParameterText (97), "Looper");  // SelectedEffect default
    EXPECT_EQ (static_cast<GetParameterValue&> (*core).getParameterText (82), "");        // DlySync default, step 2
    EXPECT_EQ (static_cast<GetParameterValue&> (*core).getParameterText (131), "step 1"); // DlyStart
    EXPECT_EQ (static_cast<GetParameterValue&> (*core).getParameterText (6), "0.00dB");   // LoopVol, formatted by the core
    // typed text is read back by comparison with the step texts
    for (const char* typed : { "bandpass", "BandPass", "band" })
        EXPECT_FLOAT_EQ (core->getValueForText (31, typed), 0.5f) << typed;
    EXPECT_FLOAT_EQ (core->getValueForText (1, "1/64"), 1.0f);
}
