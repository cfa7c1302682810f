/*
 * Exercises the parameter manager against a fake core that records every value handed to it, a
 * change broadcaster and a dirty state. Each test starts from the fixture's six exposed and two
 * internal ids, drives the manager's setters and checks three outcomes: what the manager stores,
 * what reached the fake core, and whether the change was announced. settle() wipes all three
 * between steps, so each check sees only the call just made. The tests cover counts and names,
 * clamping and change thresholds, engine and display curves, defaults, memberships, versioned
 * internal values, link groups and conversion between values and text.
 */
#include "core/services/DirtyState.h"
#include "core/model/InternalParameter.h"
#include "core/services/MemoryBlockText.h"
#include "core/model/ParameterManagerImpl.h"
#include "core/services/SafeChangeBroadcaster.h"
#include "FakeParameterCore.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
class ParameterManagerTest : public ::testing::Test
{
protected:
    // Exposed ids 0..5, internal ids 6 and 7.
    void SetUp() override
    {
        // The manager keeps pointers to the broadcaster, the fake core and the dirty state. It is
        // declared after them, so it is destroyed first and never outlives what it points to.
        manager = createParameterManager (&broadcaster, &core, &dirty);
        manager->setCounts (6, 2);
        for (int id = 0; id < 8; ++id)
            manager->setName (id, "p", id);
        // Linear engine scaling over 0..100 for id 0, so a stored 0.25 reaches the core as plain
        // 25.
        manager->setEngineScaling (0, 1, 0.0f, 100.0f);
        // Linear display scaling with two decimals and a "%" unit, which makes 0.5 read "50.00%".
        manager->setDisplayScaling (0, 1, 0.0f, 100.0f, 2, "%");
        // The prototypes are the internal ids' defaults and starting values, and their versions
        // start at 1 from here.
        manager->setInternalPrototype (6, FloatParameter (0.5f));
        manager->setInternalPrototype (7, StringParameter ("abc"));
    }

    // Forgets the dirty mark, the raised flag and the recorded calls.
    void settle()
    {
        // Clearing the dirty mark and running the broadcaster's timer callback drop anything
        // raised earlier. After that, announced() and isPending() reflect only the next call.
        dirty.setClean();
        broadcaster.timerCallback();
        dirty.timerCallback();
        core.calls.clear();
        core.internalCalls.clear();
    }

    // A change counts as announced only when the broadcaster has one pending and the dirty state
    // is also marked. A silent store raises neither.
    bool announced() const { return broadcaster.isPending() && dirty.isDirty(); }

    // Re-exposes the protected timer callback so settle() can flush a pending change without a
    // message loop.
    class Broadcaster : public SafeChangeBroadcaster
    {
    public:
        using SafeChangeBroadcaster::timerCallback;
    };

    Broadcaster broadcaster;
    DirtyState dirty;
    FakeCore core;
    std::unique_ptr<ParameterManagerImpl> manager;
};
} // namespace

// Ids below 6 are exposed, 6 and 7 are internal, and 8 is unknown to every query.
TEST_F (ParameterManagerTest, CountsNamesAndRanges)
{
    EXPECT_EQ (manager->getNumParameters(), 6);
    EXPECT_EQ (manager->getNumInternalParameters(), 2);
    EXPECT_TRUE (manager->isExposed (5));
    EXPECT_FALSE (manager->isExposed (6));
    EXPECT_TRUE (manager->hasParameter (7));
    EXPECT_FALSE (manager->hasParameter (8));

    manager->setName (1, "Gain", -1);
    manager->setName (2, "Step", 12);
    EXPECT_EQ (manager->getName (1), "Gain");
    EXPECT_EQ (manager->getName (2), "Step12");
    EXPECT_EQ (manager->getName (0), "p0");
    EXPECT_EQ (getExposedParameterNames (*manager), juce::StringArray ({ "p0", "Gain", "Step12", "p3", "p4", "p5" }));

    // Exposed-only declarations are ignored for internal ids.
    manager->setDisplayScaling (6, 1, 0.0f, 10.0f, 1, "x");
    // Display scaling and defaults apply only to exposed ids. For internal id 6 the units
    // therefore stay empty and the default and value stay 0.
    manager->setDefaultValue (6, 0.5f);
    EXPECT_EQ (manager->getUnits (6), "");
    EXPECT_EQ (manager->getDefaultValue (6), 0.0f);
    EXPECT_EQ (manager->getValue (6), 0.0f);

    manager->setMetaParameter (7, 1);
    // Id 8 is out of range, so its meta flag is dropped and the query reads 0, while internal id 7
    // keeps its flag.
    manager->setMetaParameter (8, 1);
    EXPECT_EQ (manager->isMetaParameter (7), 1);
    EXPECT_EQ (manager->isMetaParameter (8), 0);
}

// Values are normalised to 0..1 and out-of-range input is clamped before it is stored. The core
// receives the plain value produced by id 0's linear 0..100 engine scaling.
TEST_F (ParameterManagerTest, SetValueClampsCommitsAndAnnounces)
{
    // The first set always commits, even to the initial 0.
    manager->setValue (3, 0, 0.0f);
    ASSERT_EQ (core.calls.size(), 1u);
    EXPECT_EQ (core.calls[0].sampleOffset, 3);
    EXPECT_EQ (core.calls[0].plain, 0.0f);
    EXPECT_TRUE (announced());

    struct Case
    {
        float in;
        float stored;
    };
    // 1.5 clamps to 1 and reaches the core as 100, and -0.2 clamps to 0. 0.25 is stored as is and
    // reaches the core as 25.
    for (const auto c : { Case { 1.5f, 1.0f }, Case { -0.2f, 0.0f }, Case { 0.25f, 0.25f } })
    {
        // settle() runs first in each pass, so the core holds exactly the one call this set makes.
        settle();
        manager->setValue (0, 0, c.in);
        EXPECT_EQ (manager->getValue (0), c.stored);
        ASSERT_EQ (core.calls.size(), 1u);
        EXPECT_FLOAT_EQ (core.calls[0].plain, c.stored * 100.0f);
        EXPECT_TRUE (announced());
    }

    // Within 1e-6 of the stored value, and NaN: no effect at all.
    for (const float ignored : { 0.2500005f, std::numeric_limits<float>::quiet_NaN() })
    {
        settle();
        // 0.2500005 differs from the stored 0.25 by 5e-7, under the 1e-6 threshold. Like NaN, it
        // changes nothing and raises nothing.
        manager->setValue (0, 0, ignored);
        EXPECT_EQ (manager->getValue (0), 0.25f);
        EXPECT_TRUE (core.calls.empty());
        EXPECT_FALSE (broadcaster.isPending());
        EXPECT_FALSE (dirty.isDirty());
    }
}

// Both the normalised and the plain setter refuse NaN before storing. The value stays at its
// initial 0 and the core is never called.
TEST_F (ParameterManagerTest, NanIsNeverStored)
{
    manager->setValue (0, 1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (manager->getValue (1), 0.0f);
    EXPECT_TRUE (core.calls.empty());

    manager->setPlainValue (0, 0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (manager->getValue (0), 0.0f);
    EXPECT_TRUE (core.calls.empty());
}

TEST_F (ParameterManagerTest, EnumStoresSameStepSilently)
{
    // Enum engine scaling over 0..7 gives eight steps. The expected steps fit eight equal bands of
    // width 1/8: 0.10 and 0.12 both lie in step 0 and 0.13 in step 1.
    manager->setEngineScaling (1, 6, 0.0f, 7.0f);
    manager->setValue (0, 1, 0.10f);
    settle();

    manager->setValue (0, 1, 0.12f); // still step 0
    // The new normalised value is kept even though the step, and so the plain value the core would
    // get, is unchanged.
    EXPECT_EQ (manager->getValue (1), 0.12f);
    EXPECT_TRUE (core.calls.empty());
    EXPECT_FALSE (broadcaster.isPending());
    EXPECT_FALSE (dirty.isDirty());

    manager->setValue (0, 1, 0.13f); // step 1
    ASSERT_EQ (core.calls.size(), 1u);
    // The core receives the step number as the plain value.
    EXPECT_EQ (core.calls[0].plain, 1.0f);
    EXPECT_TRUE (announced());
}

TEST_F (ParameterManagerTest, NullEngineScalingHandsNothingOver)
{
    // Type 0 has no plain mapping. The value is stored and announced, but the core is never
    // called.
    manager->setEngineScaling (2, 0, 0.0f, 1.0f);
    manager->setValue (0, 2, 0.5f);
    EXPECT_EQ (manager->getValue (2), 0.5f);
    EXPECT_TRUE (core.calls.empty());
    EXPECT_TRUE (announced());
}

TEST_F (ParameterManagerTest, EngineCurvesReachTheProcess)
{
    // Squared over 10..110: 0.5 squares to 0.25, and 10 + 0.25 × 100 gives the 35 checked below.
    manager->setEngineScaling (1, 2, 10.0f, 110.0f); // squared
    manager->setEngineScaling (2, 5, 0.0f, 1.0f);    // cuberoot
    // Unlike setEngineScaling, this pushes id 3's current value to the core at once. That value is
    // 0, which maps to the bottom of the -1..1 range.
    manager->setEngineScalingAndPush (3, 7, -1.0f, 1.0f);
    ASSERT_EQ (core.calls.size(), 1u);
    EXPECT_EQ (core.calls[0].id, 3);
    EXPECT_FLOAT_EQ (core.calls[0].plain, -1.0f);

    manager->setValue (7, 1, 0.5f);
    manager->setValue (7, 2, 0.125f);
    ASSERT_EQ (core.calls.size(), 3u);
    EXPECT_FLOAT_EQ (core.calls[1].plain, 35.0f);
    EXPECT_NEAR (core.calls[2].plain, 0.5f, 1e-6f);
}

TEST_F (ParameterManagerTest, SetValueDoesNotAllocate)
{
    manager->setValue (0, 0, 0.1f);
    // Growing the fake's record would count as an allocation, so room is made before the scope
    // opens.
    core.calls.reserve (200); // the fake's own record
    // Counts heap allocations while the scope is alive. Each of the 100 sets differs from the one
    // before it, so every set stores and commits.
    testsupport::AllocationScope scope;
    for (int i = 0; i < 100; ++i)
        manager->setValue (i, 0, (float) i / 100.0f);
    EXPECT_EQ (scope.count(), 0u);
}

TEST_F (ParameterManagerTest, Defaults)
{
    manager->setEngineScaling (1, 6, 0.0f, 7.0f);
    // Default step 3 of the enum over 0..7 gives the normalised default 3/7, which divides by the
    // top step rather than the step count.
    manager->setDefaultStep (1, 3);
    EXPECT_FLOAT_EQ (manager->getDefaultValue (1), 3.0f / 7.0f);
    EXPECT_EQ (manager->getHostDefaultValue (1), manager->getDefaultValue (1));

    // Linear 0..100 engine scaling turns the normalised default 0.5 into the plain default 50.
    manager->setDefaultValue (0, 0.5f);
    EXPECT_FLOAT_EQ (manager->getDefaultPlainValue (0), 50.0f);
    // 0.5000004 lies within 1e-6 of the default, so it still counts as at default. 0.6 does not.
    manager->setValue (0, 0, 0.5000004f);
    EXPECT_TRUE (manager->isAtDefault (0));
    manager->setValue (0, 0, 0.6f);
    EXPECT_FALSE (manager->isAtDefault (0));
}

TEST_F (ParameterManagerTest, Memberships)
{
    // An unmapped membership finds no parameter and returns -1. Asking for the membership of a
    // parameter that has none throws with the message checked below.
    EXPECT_EQ (manager->findParameterByMembership ({ 1, 2 }), -1);
    EXPECT_THROW (
        {
            try
            {
                manager->getMembership (4);
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_STREQ (e.what(), "No parameter found with that membership");
                throw;
            }
        },
        std::runtime_error);

    manager->addMembership (4, { 2, 1 });
    manager->addMembership (4, { 1, 9 });
    // A membership maps to only one parameter. The later add for id 5 is ignored and the mapping
    // to 4 stays.
    manager->addMembership (5, { 1, 9 }); // already mapped: keeps 4
    EXPECT_EQ (manager->findParameterByMembership ({ 1, 9 }), 4);
    // Id 4 holds {2, 1} and {1, 9}. The lookup returns the one ordered first, {1, 9}, not the one
    // added first.
    EXPECT_EQ (manager->getMembership (4), (Membership { 1, 9 })); // first in map order
}

TEST_F (ParameterManagerTest, InternalValues)
{
    // An internal id starts at version 1 holding its prototype, which is also its default.
    EXPECT_EQ (manager->getInternalVersion (6), 1);
    EXPECT_TRUE (manager->isInternalAtDefault (6));

    // The first set stores even a value equal to the prototype.
    manager->setInternalValue (6, FloatParameter (0.5f));
    // The first set bumps the version to 2 and reaches the core, even though the value equals the
    // prototype.
    EXPECT_EQ (manager->getInternalVersion (6), 2);
    EXPECT_EQ (core.internalCalls, std::vector<int> { 6 });
    EXPECT_TRUE (announced());

    settle();
    // A second equal value is dropped: the version stays the same, the core is not called and
    // nothing is announced.
    manager->setInternalValue (6, FloatParameter (0.5f));
    EXPECT_EQ (manager->getInternalVersion (6), 2);
    EXPECT_TRUE (core.internalCalls.empty());
    EXPECT_FALSE (broadcaster.isPending());

    const FloatParameter changed (0.75f);
    manager->setInternalValue (6, changed);
    EXPECT_EQ (manager->getInternalVersion (6), 3);
    // The core is handed the caller's object, while the manager keeps its own copy. The two
    // addresses therefore differ, but the values compare equal.
    EXPECT_EQ (core.lastInternal, &changed); // the caller's object, not the stored clone
    EXPECT_NE (&manager->getInternalValue (6), &changed);
    EXPECT_TRUE (manager->getInternalValue (6).isEqual (changed));
    EXPECT_FALSE (manager->isInternalAtDefault (6));
    // Setting a value leaves the default at the prototype.
    EXPECT_TRUE (manager->getInternalDefault (6).isEqual (FloatParameter (0.5f)));
}

// A reader on another thread (a host saving its state) keeps the value it took
// alive however often the editor replaces it meanwhile; the replaced values go
// once nobody holds them.
TEST_F (ParameterManagerTest, ASharedInternalValueOutlivesItsReplacements)
{
    manager->setInternalValue (6, FloatParameter (0.125f));
    const auto held = manager->getSharedInternalValue (6);
    const std::weak_ptr<const InternalParameter> watched = held;
    for (const float v : { 0.25f, 0.375f, 0.625f })
        manager->setInternalValue (6, FloatParameter (v));
    EXPECT_TRUE (held->isEqual (FloatParameter (0.125f)));
    EXPECT_TRUE (manager->getSharedInternalValue (6)->isEqual (FloatParameter (0.625f)));

    // A weak pointer alone does not keep the value alive. The expectation is checked only after a
    // second replacement.
    const std::weak_ptr<const InternalParameter> current = manager->getSharedInternalValue (6);
    manager->setInternalValue (6, FloatParameter (0.75f));
    manager->setInternalValue (6, FloatParameter (0.875f));
    EXPECT_TRUE (current.expired()) << "freed after two replacements with no holder";
    // The value read before the loop survives every replacement because held still owns it.
    EXPECT_FALSE (watched.expired());
}

TEST_F (ParameterManagerTest, InternalValuesThroughBlocksAndTexts)
{
    manager->setInternalValue (7, StringParameter ("AB"));
    juce::MemoryBlock block;
    // The block written for id 7 is turned into text and compared with a fixed string. That text
    // is then parsed back, and the manager rebuilds an equal value from it.
    manager->serialiseInternal (7, block);
    EXPECT_EQ (memoryBlockToText (block), "3.AID.");

    juce::MemoryBlock read;
    ASSERT_TRUE (memoryBlockFromText ("3.AID.", read));
    const auto value = manager->createInternalFromBlock (7, read);
    EXPECT_TRUE (value->isEqual (StringParameter ("AB")));
}

TEST_F (ParameterManagerTest, LinkGroups)
{
    for (int id = 1; id <= 3; ++id)
    {
        // Linear engine scaling over 0..1 makes each member's plain value equal its normalised
        // value, so the core calls can be read directly.
        manager->setEngineScaling (id, 1, 0.0f, 1.0f);
        manager->setValue (0, id, 0.1f * (float) id);
    }
    manager->addLinkGroup (true, { 1, 2, 3 });
    settle();

    // Enabling group 0, the first group added, copies the first member's 0.1 to the others. Only
    // those two reach the core.
    manager->enableLinkGroup (0);
    for (int id = 1; id <= 3; ++id)
        EXPECT_FLOAT_EQ (manager->getValue (id), 0.1f) << id;
    ASSERT_EQ (core.calls.size(), 2u); // the first member keeps its value
    EXPECT_EQ (core.calls[0].id, 2);
    EXPECT_EQ (core.calls[1].id, 3);

    core.calls.clear();
    // A set on any member spreads to the whole group. The core sees the set member first, then the
    // others, all with sample offset 5.
    manager->setValue (5, 3, 0.6f);
    for (int id = 1; id <= 3; ++id)
        EXPECT_FLOAT_EQ (manager->getValue (id), 0.6f) << id;
    ASSERT_EQ (core.calls.size(), 3u);
    EXPECT_EQ (core.calls[0].id, 3);
    EXPECT_EQ (core.calls[1].sampleOffset, 5);

    manager->disableLinkGroup (0);
    // Once the group is disabled, a set reaches only its own id, so id 2 keeps 0.6.
    manager->setValue (0, 1, 0.9f);
    EXPECT_FLOAT_EQ (manager->getValue (2), 0.6f);
}

TEST_F (ParameterManagerTest, ValueTextsByDisplayType)
{
    manager->setValue (0, 0, 0.5f);
    EXPECT_EQ (manager->getValueText (0), "50.00%");
    // Internal ids have no display scaling, so their text is empty.
    EXPECT_EQ (manager->getValueText (6), "");

    // Squared display over 0..100 shows 0.5 as 25, with no decimals and no unit.
    manager->setDisplayScaling (1, 2, 0.0f, 100.0f, 0, "");
    manager->setValue (0, 1, 0.5f);
    EXPECT_EQ (manager->getValueText (1), "25");
    EXPECT_FLOAT_EQ (manager->getPlainValue (1), 25.0f);

    // Enum display over 0..7 takes its text from the core's step texts. 0.5 falls in step 4 of 8,
    // and 1.0 falls in the last step, 7.
    manager->setDisplayScaling (2, 6, 0.0f, 7.0f, 0, "");
    core.stepTexts[2] = { "s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7" };
    manager->setValue (0, 2, 0.5f);
    EXPECT_EQ (manager->getValueText (2), "s4");
    EXPECT_EQ (manager->getNumSteps (2), 8);
    // Only the enumerated display type reports steps here; linear reports 0.
    EXPECT_EQ (manager->getNumSteps (1), 0);
    manager->setValue (0, 2, 1.0f);
    EXPECT_EQ (manager->getValueText (2), "s7");

    // Type 8 over 0..7 maps 0.5 to plain 3.5 and shows the text of step 3, not of the nearest
    // step.
    manager->setDisplayScaling (3, 8, 0.0f, 7.0f, 0, "");
    core.stepTexts[3] = core.stepTexts[2];
    manager->setValue (0, 3, 0.5f); // plain 3.5
    EXPECT_EQ (manager->getValueText (3), "s3");

    // Type 9 maps 0.25 over 0..10 to plain 2.5 and takes its text from the core. Its scaling name
    // is "described".
    manager->setDisplayScaling (4, 9, 0.0f, 10.0f, 0, "");
    manager->setValue (0, 4, 0.25f);
    EXPECT_EQ (manager->getValueText (4), "c4:2.5");
    EXPECT_EQ (manager->getScalingName (4), "described");

    // Type 0 gives neither text nor a plain value.
    manager->setDisplayScaling (5, 0, 0.0f, 10.0f, 0, "");
    EXPECT_EQ (manager->getValueText (5), "");
    EXPECT_EQ (manager->getPlainValue (5), 0.0f);
}

TEST_F (ParameterManagerTest, TypedTextsToValues)
{
    struct Case
    {
        int type;
        float min, max;
        const char* text;
        float expected; // the current value is 0.3
    };
    // Each text is read through the display curve and then clamped. Under squared, "25" of 100 is
    // the ratio 0.25 and so 0.5; under cubed, "1" of 8 is 1/8 and so 0.5. A reading the curve
    // cannot invert, such as -10 under squared, or a type without a mapping keeps the current 0.3.
    // Unparsable text under linear yields 0.
    const Case cases[] = {
        { 1, 0, 100, "50", 0.5f },   { 1, 0, 100, "50 %", 0.5f }, { 1, 0, 100, " 50", 0.5f },
        { 1, 0, 100, "150", 1.0f },  { 1, 0, 100, "-20", 0.0f },  { 1, 0, 100, "abc", 0.0f },
        { 7, 0, 100, "25", 0.25f },  { 2, 0, 100, "25", 0.5f },   { 2, 0, 100, "-10", 0.3f },
        { 3, 0, 100, "-50", 0.25f }, { 4, 0, 8, "1", 0.5f },       { 5, 0, 1, "0.5", 0.125f },
        { 0, 0, 1, "0.5", 0.3f },    { 8, 0, 1, "0.5", 0.3f },    { 9, 0, 1, "0.5", 0.3f },
        { 1, 5, 5, "5", 0.3f }, // an empty range gives 0 / 0
    };

    for (const auto& c : cases)
    {
        manager->setDisplayScaling (1, c.type, c.min, c.max, 2, "");
        manager->setValue (0, 1, 0.3f);
        EXPECT_NEAR (manager->getValueForText (1, c.text), c.expected, 1e-6f) << c.type << " " << c.text;
    }
}

TEST_F (ParameterManagerTest, StepMatching)
{
    // An enum over 0..1 has two steps, so "on" is normalised 1 and "off" is 0.
    manager->setDisplayScaling (1, 6, 0.0f, 1.0f, 0, "");
    core.stepTexts[1] = { "off", "on" };
    manager->setValue (0, 1, 0.0f);

    // Matching ignores case and leading spaces. A prefix or an empty text matches the first step,
    // and a text matching nothing keeps the current value.
    EXPECT_EQ (manager->getValueForText (1, "ON"), 1.0f);
    EXPECT_EQ (manager->getValueForText (1, "  On"), 1.0f);
    EXPECT_EQ (manager->getValueForText (1, "o"), 0.0f); // prefix of the first step
    EXPECT_EQ (manager->getValueForText (1, ""), 0.0f);
    manager->setValue (0, 1, 1.0f);
    EXPECT_EQ (manager->getValueForText (1, "maybe"), 1.0f); // no match: current value

    // Exact matches win over prefixes; description characters are ignored.
    manager->setDisplayScaling (2, 6, 0.0f, 2.0f, 0, "");
    // With description "db" the steps prepare to "12", "1" and "12". "1" exactly matches step 1,
    // which is 0.5 of the 0..2 range, rather than prefixing step 0; "12" matches step 0 first.
    manager->setDescription (2, "db");
    core.stepTexts[2] = { "+12 dB", "1", "12" };
    manager->setValue (0, 2, 0.5f);
    EXPECT_EQ (manager->getValueForText (2, "1"), 0.5f);
    EXPECT_EQ (manager->getValueForText (2, "12"), 0.0f);

    // A one-step enum keeps the current value for every text.
    manager->setDisplayScaling (3, 6, 0.0f, 0.0f, 0, "");
    core.stepTexts[3] = { "only" };
    manager->setValue (0, 3, 0.4f);
    EXPECT_FLOAT_EQ (manager->getValueForText (3, "only"), 0.4f);
}

TEST_F (ParameterManagerTest, PlainValuesToNormalised)
{
    struct Case
    {
        int type;
        float plain;
        float expected;
    };
    const Case cases[] = {
        { 1, 50.0f, 0.5f }, { 2, 25.0f, 0.5f }, { 3, 50.0f, 0.25f }, { 4, 12.5f, 0.5f },
        { 5, 50.0f, 0.125f }, { 1, 150.0f, 1.0f }, { 2, -10.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        manager->setDisplayScaling (1, c.type, 0.0f, 100.0f, 2, "");
        manager->setPlainValue (0, 1, c.plain);
        EXPECT_NEAR (manager->getValue (1), c.expected, 1e-6f) << c.type << " " << c.plain;
    }
}
