/*
 * Checks Event's defaults, its chainable addressing and payload builders, and the type codes and
 * payloads of the event:: factories and eventreader accessors. It then tests the queue helpers:
 * sort::stablesort with DeltaSorter against std::stable_sort, and usedEvents consuming one block's
 * events. Queue tests tag each event's integer value with its insertion index, so order and
 * stability can be read back after sorting.
 */
#include "voice/Event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// Deltas of a queue in queue order, for comparison with expected lists.
std::vector<int> deltasOf (const std::vector<Event>& q)
{
    std::vector<int> d;
    for (const auto& e : q)
        d.push_back (e.getDelta());
    return d;
}

// Events of type 10000 at the given deltas, each tagged with its index: { 5, 0, 5 } gives tags 0,
// 1 and 2.
std::vector<Event> queueOf (std::initializer_list<int> deltas)
{
    std::vector<Event> q;
    int tag = 0;
    for (int d : deltas)
        q.push_back (Event (10000).setIntegerValue (tag++).at (d));
    return q;
}
} // namespace

// An event not yet addressed: chain -999 and the full range 0 to 9999 until a builder sets them.
TEST (Event, ConstructorDefaults)
{
    const Event e (10003);
    EXPECT_EQ (e.getType(), 10003);
    EXPECT_EQ (e.getDelta(), 0);
    EXPECT_EQ (e.getModuleId(), 0);
    EXPECT_EQ (e.getChainId(), -999);
    EXPECT_EQ (e.getRangeLow(), 0);
    EXPECT_EQ (e.getRangeHigh(), 9999);
    EXPECT_EQ (e.getIntegerValue(), 0);
    EXPECT_EQ (e.getFloatValue(), 0.0f);
}

TEST (Event, AddressingBuilders)
{
    // Expected chain, module, range and voice after a builder chain, with a name shown on failure.
    struct Case
    {
        const char* name;
        Event event;
        int chain, module, low, high, voice;
    };
    // toDynamicChain (3, 7) targets chain 0 with range 3 to 4, and toDynamicChainRange takes low
    // and high directly. toAllDynamicChains resets the range to 0 to 9999. Voice builders use
    // chain -100, and toVoice keeps a range set earlier. to replaces only the chain.
    const Case cases[] = {
        { "toPre", Event (12).toPre (4), -2, 4, 0, 9999, 0 },
        { "toPost", Event (12).toPost (5), -1, 5, 0, 9999, 0 },
        { "toDynamicChain", Event (12).toDynamicChain (3, 7), 0, 7, 3, 4, 0 },
        { "toAllDynamicChains", Event (12).toDynamicChain (3, 1).toAllDynamicChains (7), 0, 7, 0, 9999, 0 },
        { "toDynamicChainRange", Event (12).toDynamicChainRange (2, 6, 9), 0, 9, 2, 6, 0 },
        { "toVoice keeps range", Event (12).setVoiceRange (1, 3).toVoice (11, 8), -100, 8, 1, 3, 11 },
        { "toVoiceRange", Event (12).toVoiceRange (11, 2, 5, 8), -100, 8, 2, 5, 11 },
        { "to", Event (12).toPre (6).to (4), 4, 6, 0, 9999, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.event.getChainId(), c.chain);
        EXPECT_EQ (c.event.getModuleId(), c.module);
        EXPECT_EQ (c.event.getRangeLow(), c.low);
        EXPECT_EQ (c.event.getRangeHigh(), c.high);
        EXPECT_EQ (c.event.getVoiceId(), c.voice);
    }
}

TEST (Event, BuildersChainAndGettersReadBack)
{
    // Each builder returns the event, so one chain sets every field; the four data fields are
    // checked at once as digits, 1 x 1000 + 2 x 100 + 3 x 10 + 4 = 1234.
    const Event e = Event (10001).setFloatValue (0.25f).setIntegerValue (-3).setData1 (1).setData2 (2).setData3 (3)
                        .setData4 (4).setVoiceId (9).toPost (17).at (42);
    EXPECT_EQ (e.getDelta(), 42);
    EXPECT_EQ (e.getFloatValue(), 0.25f);
    EXPECT_EQ (e.getIntegerValue(), -3);
    // getBoolValue follows the integer value: -3 reads true and 0 reads false.
    EXPECT_TRUE (e.getBoolValue());
    EXPECT_EQ (e.getData1() * 1000 + e.getData2() * 100 + e.getData3() * 10 + e.getData4(), 1234);
    EXPECT_EQ (e.getVoiceId(), 9);
    EXPECT_EQ (e.getModuleId(), 17);
    EXPECT_FALSE (Event (1).setIntegerValue (0).getBoolValue());
    // operator< compares deltas only: -5 sorts before 3, while equal deltas with types 1 and 2 are
    // unordered, which the comparison against std::stable_sort below relies on.
    EXPECT_TRUE (Event (1).at (-5) < Event (1).at (3));
    EXPECT_FALSE (Event (1).at (3) < Event (2).at (3));
}

TEST (Event, FactoriesGiveTypeAndPayload)
{
    struct Case
    {
        const char* name;
        Event event;
        int type;
        int intValue;
        float floatValue;
    };
    // Factories set type codes 2 to 33 and put their argument in the integer or float value. A
    // true bool reads 1, an enum argument reads its number (filtertype::BandPass as 2), and
    // setFloatValue and setIntegerValue share type 12.
    const Case cases[] = {
        { "enableChain", event::enableChain (true), 2, 1, 0 },
        { "forceChainsRebuild", event::forceChainsRebuild(), 3, 0, 0 },
        { "setUnison", event::setUnison (3), 4, 3, 0 },
        { "allocateVoice", event::allocateVoice (60, 5), 5, 60, 0 },
        { "controlVoice", event::controlVoice (false), 6, 0, 0 },
        { "setGate", event::setGate (true), 7, 1, 0 },
        { "setAttack", event::setAttack (1.5f), 8, 0, 1.5f },
        { "setDecay", event::setDecay (2.5f), 9, 0, 2.5f },
        { "setSustain", event::setSustain (0.5f), 10, 0, 0.5f },
        { "setRelease", event::setRelease (3.5f), 11, 0, 3.5f },
        { "setFloatValue", event::setFloatValue (0.5), 12, 0, 0.5f },
        { "setIntegerValue", event::setIntegerValue (5), 12, 5, 0 },
        { "setSlewUpTime", event::setSlewUpTime (10.0f), 13, 0, 10.0f },
        { "setSlewDownTime", event::setSlewDownTime (20.0f), 14, 0, 20.0f },
        { "setFilterType", event::setFilterType (filtertype::BandPass), 15, 2, 0 },
        { "setNumerator", event::setNumerator (7), 16, 7, 0 },
        { "setDenominator", event::setDenominator (8), 17, 8, 0 },
        { "setTuner", event::setTuner (1), 18, 1, 0 },
        { "setUsedPolyphony", event::setUsedPolyphony (6), 19, 6, 0 },
        { "setUpperBound", event::setUpperBound (0.9f), 20, 0, 0.9f },
        { "setLowerBound", event::setLowerBound (-0.9f), 21, 0, -0.9f },
        { "setComparisonOperator", event::setComparisonOperator (comparisonoperator::GreaterOrEqual), 22, 5, 0 },
        { "setLag", event::setLag (0.1f), 23, 0, 0.1f },
        { "setInertiaMode", event::setInertiaMode (inertiamode::Quadratic), 24, 1, 0 },
        { "setSyncMode", event::setSyncMode (syncmode::ResyncEveryBlock), 25, 1, 0 },
        { "setStartAtTarget", event::setStartAtTarget (true), 26, 1, 0 },
        { "clearOutputBuffers", event::clearOutputBuffers(), 27, 0, 0 },
        { "setNullBufferCheck", event::setNullBufferCheck (true), 28, 1, 0 },
        { "setVolatility", event::setVolatility (true), 29, 1, 0 },
        { "setOscillatorShape", event::setOscillatorShape (oscillatorshape::Triangle), 30, 3, 0 },
        { "setStartAtZero", event::setStartAtZero (true), 31, 1, 0 },
        { "setLegato", event::setLegato (true), 32, 1, 0 },
        { "setDebugDumpMode", event::setDebugDumpMode (debugdumpmode::VoiceCount), 33, 3, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.event.getType(), c.type);
        EXPECT_EQ (c.event.getIntegerValue(), c.intValue);
        EXPECT_EQ (c.event.getFloatValue(), c.floatValue);
        // No factory addresses its event: chain -999 and delta 0 stay.
        EXPECT_EQ (c.event.getChainId(), -999);
        EXPECT_EQ (c.event.getDelta(), 0);
    }
}

TEST (Event, ConnectReadsBackItsSource)
{
    // connect has type 1 and carries source chain, module, buffer and destination buffer, read
    // back through eventreader; voice, float and integer values stay 0.
    const Event e = event::connect (-999, 0, 0, 2);
    EXPECT_EQ (e.getType(), 1);
    EXPECT_EQ (eventreader::getConnectSourceChain (e), -999);
    EXPECT_EQ (eventreader::getConnectSourceModule (e), 0);
    EXPECT_EQ (eventreader::getConnectSourceBuffer (e), 0);
    EXPECT_EQ (eventreader::getConnectDestBuffer (e), 2);
    EXPECT_EQ (e.getVoiceId(), 0);
    EXPECT_EQ (e.getFloatValue(), 0.0f);
    EXPECT_EQ (e.getIntegerValue(), 0);

    const Event f = event::connect (-2, 12, 1, 3);
    EXPECT_EQ (eventreader::getConnectSourceChain (f), -2);
    EXPECT_EQ (eventreader::getConnectSourceModule (f), 12);
    EXPECT_EQ (eventreader::getConnectSourceBuffer (f), 1);
    EXPECT_EQ (eventreader::getConnectDestBuffer (f), 3);
}

TEST (Event, AllocateVoiceRangeCarriesNoteVoiceAndRange)
{
    // Note 64 reads back through getNote, voice 3 and range 2 to 6 as given, and the chain is left
    // at -999.
    const Event e = event::allocateVoiceRange (64, 3, 2, 6);
    EXPECT_EQ (e.getType(), 5);
    EXPECT_EQ (eventreader::getNote (e), 64);
    EXPECT_EQ (e.getVoiceId(), 3);
    EXPECT_EQ (e.getRangeLow(), 2);
    EXPECT_EQ (e.getRangeHigh(), 6);
    EXPECT_EQ (e.getChainId(), -999);
}

TEST (Event, ReadersReturnTheirPayload)
{
    // One event with integer 7 and float 0.75: integer and enum readers read 7, bool readers read
    // true, and float readers read 0.75; an integer of 0 makes every bool reader false.
    const Event i = Event (10000).setIntegerValue (7).setFloatValue (0.75f);
    for (auto reader : { eventreader::getUnison, eventreader::getNote, eventreader::getNumerator,
                         eventreader::getDenominator, eventreader::getTuner, eventreader::getUsedPolyphony })
        EXPECT_EQ (reader (i), 7);
    EXPECT_EQ (eventreader::getFilterType (i), 7);
    EXPECT_EQ (eventreader::getComparisonOp (i), 7);
    EXPECT_EQ (eventreader::getInertiaMode (i), 7);
    EXPECT_EQ (eventreader::getSyncMode (i), 7);
    EXPECT_EQ (eventreader::getOscillatorShape (i), 7);
    EXPECT_EQ (eventreader::getDebugDumpMode (i), 7);

    for (auto reader : { eventreader::getEnableChain, eventreader::getControlsVoice, eventreader::getGate,
                         eventreader::getStartAtTarget, eventreader::getNullBufferCheck, eventreader::getVolatility,
                         eventreader::getStartAtZero, eventreader::getLegato })
    {
        EXPECT_TRUE (reader (i));
        EXPECT_FALSE (reader (Event (10000).setIntegerValue (0)));
    }

    for (auto reader : { eventreader::getAttack, eventreader::getDecay, eventreader::getSustain,
                         eventreader::getRelease, eventreader::getSlew, eventreader::getUpperBound,
                         eventreader::getLowerBound, eventreader::getLag })
        EXPECT_EQ (reader (i), 0.75f);
}

TEST (EventQueue, StableSortKeepsQueueOrderOfEqualDeltas)
{
    // Tags 0, 1, 2 at deltas 5, 0, 5 sort to tags 1, 0, 2: the two events at 5 keep their queue
    // order.
    auto q = queueOf ({ 5, 0, 5 });
    std::vector<Event> scratch;
    event::DeltaSorter sorter;
    sort::stablesort<Event, event::DeltaSorter> (q, scratch, sorter);
    EXPECT_EQ (deltasOf (q), (std::vector<int> { 0, 5, 5 }));
    EXPECT_EQ (q[1].getIntegerValue(), 0);
    EXPECT_EQ (q[2].getIntegerValue(), 2);
}

TEST (EventQueue, EmptyQueueLeavesScratchUntouched)
{
    std::vector<Event> q;
    // Sorting an empty queue leaves the scratch's one event, its size and its content alone.
    std::vector<Event> scratch { Event (77).at (3) };
    event::DeltaSorter sorter;
    sort::stablesort<Event, event::DeltaSorter> (q, scratch, sorter);
    EXPECT_TRUE (q.empty());
    ASSERT_EQ (scratch.size(), 1u);
    EXPECT_EQ (scratch[0].getType(), 77);
    EXPECT_EQ (scratch[0].getDelta(), 3);
}

TEST (EventQueue, ScratchGrowsByLengthNotCapacity)
{
    // A scratch with reserved room but no elements must still be grown.
    auto q = queueOf ({ 3, 2, 1, 0 });
    std::vector<Event> scratch;
    // reserve gives capacity but size 0; after the sort the scratch holds at least the queue's 4
    // elements, each reading type 0 rather than the queue's 10000.
    scratch.reserve (64);
    event::DeltaSorter sorter;
    sort::stablesort<Event, event::DeltaSorter> (q, scratch, sorter);
    EXPECT_EQ (deltasOf (q), (std::vector<int> { 0, 1, 2, 3 }));
    ASSERT_GE (scratch.size(), 4u);
    for (const auto& e : scratch)
        EXPECT_EQ (e.getType(), 0);
}

TEST (EventQueue, StableSortMatchesStdStableSort)
{
    // A fixed seed makes failures repeat. Lengths run from 1 through odd sizes to 4097; deltas
    // come from -range / 2 to range, so range 1 gives only 0 and 1 with many ties, and range 1000
    // spans -500 to 1000.
    std::mt19937 rng (1234);
    event::DeltaSorter sorter;
    // One scratch is shared across all cases, so it often starts longer than the queue being
    // sorted.
    std::vector<Event> scratch;
    for (int length : { 1, 2, 3, 7, 16, 33, 100, 257, 1000, 4097 })
    {
        for (int range : { 1, 3, 16, 1000 })
        {
            SCOPED_TRACE (testing::Message() << "length " << length << " range " << range);
            std::uniform_int_distribution<int> delta (-range / 2, range);
            std::vector<Event> q;
            for (int i = 0; i < length; ++i)
                q.push_back (Event (10000).setIntegerValue (i).at (delta (rng)));
            auto expected = q;
            // Reference order through Event's operator<, by delta alone; tags are compared too, so
            // any tie out of queue order fails.
            std::stable_sort (expected.begin(), expected.end());

            sort::stablesort<Event, event::DeltaSorter> (q, scratch, sorter);
            ASSERT_EQ (q.size(), expected.size());
            for (std::size_t k = 0; k < q.size(); ++k)
            {
                ASSERT_EQ (q[k].getDelta(), expected[k].getDelta()) << "at " << k;
                ASSERT_EQ (q[k].getIntegerValue(), expected[k].getIntegerValue()) << "at " << k;
            }
        }
    }
}

TEST (EventQueue, UsedEvents)
{
    // Deltas of the queue, samples used, then the deltas and tags expected afterwards.
    struct Case
    {
        const char* name;
        std::vector<int> deltas;
        int n;
        std::vector<int> remaining;
        std::vector<int> tags;
    };
    // usedEvents drops each event with delta below n and shifts the rest down by n: with n = 64,
    // -3 and 10 go, 64 becomes 0 and 300 becomes 236. With n = 0 only negative deltas go,
    // survivors keep their queue order unsorted, and a queue with every delta below n, or an empty
    // one, ends empty.
    const Case cases[] = {
        { "block of 64", { -3, 10, 64, 300 }, 64, { 0, 236 }, { 2, 3 } },
        { "zero samples drop only negative deltas", { -1, 0, 5, -7, 2 }, 0, { 0, 5, 2 }, { 1, 2, 4 } },
        { "order of survivors kept", { 300, 10, 70, 64 }, 64, { 236, 6, 0 }, { 0, 2, 3 } },
        { "all used", { 1, 2, 3 }, 256, {}, {} },
        { "empty", {}, 64, {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<Event> q;
        int tag = 0;
        for (int d : c.deltas)
            q.push_back (Event (10000).setIntegerValue (tag++).at (d));
        usedEvents (q, c.n);
        EXPECT_EQ (deltasOf (q), c.remaining);
        std::vector<int> tags;
        for (const auto& e : q)
            tags.push_back (e.getIntegerValue());
        EXPECT_EQ (tags, c.tags);
    }
}
