/*
 * Tests the effect plugin's process object built by the harness: its declarations, the events that
 * reset and channel configuration push, note-on pattern selection with the host notices it causes,
 * and delivery of a stored pattern to the internal parameters. The fixture builds the plugin core,
 * casts its process and drains the event FIFO, so each test sees only the events it causes. drain
 * turns popped events into Pushed records, which are compared as whole ordered vectors. Host
 * notices are caught by HostLog and looked for only after the message loop has run, because the
 * note-on itself must not notify the host.
 */
#include "processor/PluginProcess.h"

#include "core/services/AppSettings.h"
#include "core/services/EventFifo.h"
#include "core/model/IOChannelManager.h"
#include "core/model/InternalParameter.h"
#include "core/model/ParameterManagerImpl.h"
#include "core/plugin/PluginCore.h"
#include "harness/EffectPlugin.h"
#include "core/model/SectionRegistry.h"
#include "processor/ClosedMetaBuffer.h"
#include "processor/ParameterTable.h"
#include "processor/Patterns.h"
#include "support/MessageLoop.h"
#include "voice/Renderer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// What a pushed event does, in the terms the tests compare.
struct Pushed
{
    // Filled by drain from each Event's getters in this order, so an expected value lists type,
    // chain, module, the four data words and the delta.
    int type, chain, module, data1, data2, data3, data4, delta;

    // Compares all eight fields, so an equality check on a vector of events fails on any field as
    // well as on any difference in order or count.
    bool operator== (const Pushed& o) const
    {
        return type == o.type && chain == o.chain && module == o.module && data1 == o.data1 && data2 == o.data2
               && data3 == o.data3 && data4 == o.data4 && delta == o.delta;
    }
};

// gtest prints mismatching events through this, so a failing vector check shows every field of
// each event.
std::ostream& operator<< (std::ostream& os, const Pushed& p)
{
    return os << "{type " << p.type << " to " << p.chain << "/" << p.module << " data " << p.data1 << ","
              << p.data2 << "," << p.data3 << "," << p.data4 << " at " << p.delta << "}";
}

// The event that reset pushes for one module: type 27 sent to chain -2, with all data and the
// delta zero.
Pushed clear (int module) { return { 27, -2, module, 0, 0, 0, 0, 0 }; }
// A connection is type 1, with the source chain and source module carried in data1 and data2.
Pushed connect (int chain, int module, int sourceChain, int sourceModule)
{
    return { 1, chain, module, sourceChain, sourceModule, 0, 0, 0 };
}
// An unconnection is a connect whose source chain is -999 and whose source module is 0.
Pushed unconnect (int chain, int module) { return connect (chain, module, -999, 0); }

// The eight clears in the exact order that reset pushes them; the vector comparison makes that
// order part of every check that uses this list.
const std::vector<Pushed> resetEvents { clear (103), clear (107), clear (99),  clear (100),
                                        clear (104), clear (108), clear (101), clear (105) };

// Tells which host notifications reached the host for a parameter.
class HostLog : public juce::AudioProcessorListener
{
public:
    // Rounding the value to four decimals lets a float be checked as text, for example 7/11 as
    // "0.6364".
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        calls.add ("set " + juce::String (index) + " " + juce::String (value, 4));
    }
    // Changes other than parameter values are not recorded.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        calls.add ("begin " + juce::String (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        calls.add ("end " + juce::String (index));
    }

    // Calls are kept in arrival order and joined with ", " when checked.
    juce::StringArray calls;
};

class PluginProcessTest : public ::testing::Test
{
protected:
    PluginProcessTest()
    {
        core = effecttest::makeEffectPlugin();
        // dynamic_cast gives nullptr if the core holds another process class; the first test
        // asserts against that.
        process = dynamic_cast<PluginProcess*> (core->getPluginProcess());
        // Discards the events pushed while the plugin was built, so tests compare only their own.
        drain();
    }

    std::vector<Pushed> drain()
    {
        std::vector<Event> events;
        // popAll empties the FIFO, so each drain returns only the events pushed since the previous
        // one.
        core->getEventFifo()->popAll (events);
        std::vector<Pushed> pushed;
        for (const auto& e : events)
            pushed.push_back ({ e.getType(), e.getChainId(), e.getModuleId(), e.getData1(), e.getData2(),
                                e.getData3(), e.getData4(), e.getDelta() });
        return pushed;
    }

    std::unique_ptr<PluginCore> core;
    PluginProcess* process = nullptr;
};
} // namespace

TEST_F (PluginProcessTest, ConstructionAndDeclarations)
{
    ASSERT_NE (process, nullptr);
    EXPECT_NE (process->getRenderer(), nullptr);
    EXPECT_EQ (process->getNumInputChannels(), 2);
    EXPECT_EQ (process->getNumOutputChannels(), 2);
    EXPECT_FALSE (process->getAccumulateOutputs());
    EXPECT_EQ (process->getCurrentPatternIndex(), 0);

    EXPECT_EQ (core->getParameterManager()->getNumParameters(), 133);
    EXPECT_EQ (core->getParameterManager()->getNumInternalParameters(), 25);
    // The registry must find this very Patterns object by name, or program reads and writes would
    // miss the patterns the process uses.
    EXPECT_EQ (core->getSectionRegistry()->findSection ("Patterns"), process->getPatterns());

    IOChannelManager inputs, outputs;
    process->declareChannels (inputs, outputs);
    for (const auto* list : { &inputs, &outputs })
    {
        ASSERT_EQ (list->getNumChannels(), 2);
        EXPECT_EQ (list->getChannelName (0), "1");
        EXPECT_EQ (list->getChannelName (1), "2");
        EXPECT_TRUE (list->isStereoPair (0));
        EXPECT_TRUE (list->isStereoPair (1));
    }
}

TEST_F (PluginProcessTest, ResetClearsTheDelayPathAndPresetLoadsReset)
{
    process->reset();
    EXPECT_EQ (drain(), resetEvents);
    process->handlePresetLoaded();
    EXPECT_EQ (drain(), resetEvents);
}

TEST_F (PluginProcessTest, ChannelConfigurationConnectsInputsAndOutputs)
{
    struct Case
    {
        int inputs, outputs;
        std::vector<Pushed> connections; // after the reset's events
    };
    const Case cases[] = {
        { 0, 0, { unconnect (-2, 7), unconnect (-2, 8), unconnect (-1, 5), unconnect (-1, 6) } },
        // A mono input feeds both sides.
        { 1, 2, { connect (-2, 7, -2, 3), connect (-2, 8, -2, 3), connect (-1, 5, -1, 132), connect (-1, 6, -1, 133) } },
        // A mono output carries the left side through the mono crossfade.
        { 2, 1, { connect (-2, 7, -2, 3), connect (-2, 8, -2, 4), connect (-1, 5, -1, 124), unconnect (-1, 6) } },
        { 2, 2, { connect (-2, 7, -2, 3), connect (-2, 8, -2, 4), connect (-1, 5, -1, 132), connect (-1, 6, -1, 133) } },
        // Other output counts leave the outputs as they were.
        { 6, 8, { connect (-2, 7, -2, 3), connect (-2, 8, -2, 4) } },
    };
    // Every case runs on the same process; each drain empties the FIFO, so no case sees another's
    // events.
    for (const auto& c : cases)
    {
        // Each configuration first pushes the full reset list and then the connections, which is
        // how the expected vector is built.
        process->setChannelConfiguration (c.inputs, c.outputs);
        auto expected = resetEvents;
        expected.insert (expected.end(), c.connections.begin(), c.connections.end());
        EXPECT_EQ (drain(), expected) << c.inputs << " in, " << c.outputs << " out";
    }
}

TEST_F (PluginProcessTest, NoteOnSelectsThePatternOfItsNoteName)
{
    HostLog host;
    core->addListener (&host);

    struct Case
    {
        int note, velocity, channel;
        float value;
    };
    // The value is the note's name within its octave over 11, whatever the velocity and channel:
    // note 127 is 127 mod 12 = 7, giving 7/11, and notes 0, 12, 60 and 120 all give 0.
    const Case cases[] = {
        { 11, 100, 1, 1.0f },  { 0, 1, 16, 0.0f },     { 71, 127, 3, 1.0f }, { 12, 64, 1, 0.0f },
        { 127, 5, 2, 7.0f / 11.0f }, { 60, 90, 10, 0.0f }, { 5, 90, 10, 5.0f / 11.0f }, { 120, 1, 1, 0.0f },
    };
    for (const auto& c : cases)
    {
        host.calls.clear();
        process->handleNoteOn (0, c.note, (juce::uint8) c.velocity, c.channel);
        // EXPECT_FLOAT_EQ allows for the rounding in 7/11 and 5/11.
        EXPECT_FLOAT_EQ (core->getParameterValue (parameterid::CurrentPattern), c.value) << c.note;
        // The note-on runs on the audio thread: the host is told afterwards,
        // from the message thread.
        EXPECT_TRUE (host.calls.isEmpty()) << c.note;
        // Index 93 is where the host knows the CurrentPattern parameter; the notice comes as a
        // begin, set and end triple.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return host.calls.size() >= 3; }, 1000));
        EXPECT_EQ (host.calls.joinIntoString (", "),
                   "begin 93, set 93 " + juce::String (c.value, 4) + ", end 93")
            << c.note;
    }

    // Notes between two notices give one notice, of the newest value.
    host.calls.clear();
    // Two notes in a row: note 3 gives 3/11, and only that newest value may reach the host.
    process->handleNoteOn (0, 2, (juce::uint8) 100, 1);
    process->handleNoteOn (0, 3, (juce::uint8) 100, 1);
    // The notice (a timer's, late on a busy machine), then time for a second one.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return host.calls.size() >= 3; }, 1000));
    // Runs the loop further so that a second, unwanted notice would have time to arrive.
    testsupport::runMessageLoop (100);
    EXPECT_EQ (host.calls.joinIntoString (", "), "begin 93, set 93 " + juce::String (3.0f / 11.0f, 4) + ", end 93");
    // The listener is removed before it goes out of scope.
    core->removeListener (&host);
}

TEST_F (PluginProcessTest, DeliveredPatternReachesTheInternalParameters)
{
    RawPattern pattern;
    pattern.setFloatWord (RawPattern::sequenceWord (20, 7), 0.9f);  // DlyTmeSeq
    pattern.setWord (RawPattern::sequenceWord (1, 0), 6);          // LoopRptsSeq
    pattern.setWord (RawPattern::sequenceWord (15, 31), 1);        // GateTrigSeq
    pattern.setWord (RawPattern::gridWord (3, 2), 1);              // MasterOnSeq
    process->getPatterns()->setPattern (4, pattern);
    // Pattern 0 is put back to the default, so the second half compares against the internal
    // defaults.
    process->getPatterns()->setPattern (0, RawPattern());

    // 4/11 selects pattern 4, the same mapping the note-on test uses.
    core->setParameterValue (parameterid::CurrentPattern, 0, 4.0f / 11.0f);
    process->patternChanged (4);
    // Internal ids 134 to 155 hold the 22 sequences in order, and 156 holds the grid.
    for (int k = 0; k < RawPattern::numSequences; ++k)
        EXPECT_TRUE (core->getInternalValue (134 + k).equals (*makeSequenceValue (pattern, k))) << k;
    EXPECT_TRUE (core->getInternalValue (156).equals (makeGridValue (pattern)));

    // Selecting the default pattern must leave every internal value at its default, so the
    // defaults and the default pattern agree.
    core->setParameterValue (parameterid::CurrentPattern, 0, 0.0f);
    process->patternChanged (0);
    for (int id = 134; id <= 156; ++id)
        EXPECT_TRUE (core->getInternalValue (id).equals (core->getInternalDefault (id))) << id;
}
