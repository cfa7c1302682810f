/*
 * Tests the parts that carry parameter changes to widgets. ParameterChangeForwarder keeps the
 * widgets that UsesParameters::connectParameters registers per id and calls them for a change,
 * skipping widgets destroyed or made during the same pass. ParameterHandlerTable and
 * ParameterTextRegistry map ids to callbacks. ParameterChangePoller reads the manager through a
 * GetParameterValue adapter, compares the values with its own cache on each poll and reports only
 * those that differ. Finally, stepOfValue maps a normalised value to a step of a stepped
 * parameter.
 */
#include "core/services/DirtyState.h"
#include "core/model/InternalParameter.h"
#include "core/model/ParameterChangeForwarder.h"
#include "core/model/ParameterChangePoller.h"
#include "core/model/ParameterHandlerTable.h"
#include "core/model/ParameterManagerImpl.h"
#include "core/services/SafeChangeBroadcaster.h"
#include "core/model/ServiceInterfaces.h"
#include "core/model/UsesParameters.h"
#include "FakeParameterCore.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace
{
// One notification a widget received; the widget's address tells which widget it reached.
struct Call
{
    UsesParameters* widget;
    int id;
    float value;
    bool operator== (const Call& o) const { return widget == o.widget && id == o.id && value == o.value; }
};

class Widget : public UsesParameters
{
public:
    explicit Widget (std::vector<Call>& log) : calls (log) {}

    // Logs before running onChange, so a test can change the set of widgets from inside a
    // notification.
    void exposedParameterChanged (int id, float value) override
    {
        calls.push_back ({ this, id, value });
        if (onChange)
            onChange();
    }

    // Assumes every internal value in these tests is a FloatParameter.
    void internalParameterChanged (int id, const InternalParameter& value) override
    {
        calls.push_back ({ this, id, static_cast<const FloatParameter&> (value).getValue() });
    }

    std::function<void()> onChange;

private:
    std::vector<Call>& calls;
};

// Collects every (id, widget) pair the forwarder visits, one per registration.
struct PairCollector : parameter::ListenerIteratorFunc
{
    std::vector<std::pair<int, UsesParameters*>> pairs;
    void operator() (int id, UsesParameters* w) override { pairs.emplace_back (id, w); }
};
} // namespace

TEST (ParameterChangeForwarder, ConnectsPrimaryAndSecondaryIds)
{
    std::vector<Call> calls;
    ParameterChangeForwarder forwarder;
    Widget widget (calls);
    // The list names 12 twice. The first id is primary, and later ids are secondary with
    // duplicates of the primary dropped. Yet the forwarder holds three registrations, so a change
    // to 12 reaches the widget twice.
    widget.connectParameters (&forwarder, ParameterIdList (12).add (30).add (12), nullptr, nullptr);

    EXPECT_EQ (widget.getPrimaryId(), 12);
    EXPECT_EQ (widget.getSecondaryIds(), std::vector<int> { 30 });

    PairCollector pairs;
    forwarder.forEachListener (pairs);
    EXPECT_EQ (pairs.pairs.size(), 3u);

    forwarder.forwardExposedChange (12, 0.5f);
    EXPECT_EQ (calls, (std::vector<Call> { { &widget, 12, 0.5f }, { &widget, 12, 0.5f } }));

    calls.clear();
    // Internal changes reach the widget through the same registrations; 30 is registered once, so
    // there is one call.
    forwarder.forwardInternalChange (30, FloatParameter (0.25f));
    EXPECT_EQ (calls, (std::vector<Call> { { &widget, 30, 0.25f } }));
}

TEST (ParameterChangeForwarder, EmptyListAndEmptyForwarder)
{
    std::vector<Call> calls;
    ParameterChangeForwarder forwarder;
    Widget widget (calls);
    widget.connectParameters (&forwarder, ParameterIdList::none(), nullptr, nullptr);
    // With no ids, the primary id is -1 and nothing is registered.
    EXPECT_EQ (widget.getPrimaryId(), -1);

    PairCollector pairs;
    forwarder.forEachListener (pairs);
    EXPECT_TRUE (pairs.pairs.empty());
    forwarder.forwardExposedChange (0, 1.0f);
    EXPECT_TRUE (calls.empty());
}

TEST (ParameterChangeForwarder, WidgetDestroyedDuringForwardingIsNotCalled)
{
    std::vector<Call> calls;
    ParameterChangeForwarder forwarder;
    Widget first (calls);
    auto second = std::make_unique<Widget> (calls);
    Widget third (calls);
    first.connectParameters (&forwarder, ParameterIdList (5), nullptr, nullptr);
    second->connectParameters (&forwarder, ParameterIdList (5), nullptr, nullptr);
    third.connectParameters (&forwarder, ParameterIdList (5), nullptr, nullptr);

    std::unique_ptr<Widget> added;
    // During the pass, first destroys second and makes added; second must not be called, and added
    // only hears later changes.
    first.onChange = [&]
    {
        second.reset();
        added = std::make_unique<Widget> (calls);
        added->connectParameters (&forwarder, ParameterIdList (5), nullptr, nullptr);
    };

    forwarder.forwardExposedChange (5, 0.75f);
    EXPECT_EQ (calls, (std::vector<Call> { { &first, 5, 0.75f }, { &third, 5, 0.75f } }));

    // The destroyed widget unregistered itself; the added one hears the next change.
    first.onChange = nullptr;
    calls.clear();
    forwarder.forwardExposedChange (5, 0.5f);
    // The order follows registration, and added joined last.
    EXPECT_EQ (calls, (std::vector<Call> { { &first, 5, 0.5f }, { &third, 5, 0.5f }, { added.get(), 5, 0.5f } }));
}

// A widget made during a pass in the storage of one destroyed in it (an
// editor rebuilding a panel does that whenever the allocator reuses the
// block) is a new widget: it is not told by that pass.
TEST (ParameterChangeForwarder, WidgetMadeWhereADestroyedOneWasIsNotCalledByThatPass)
{
    std::vector<Call> calls;
    ParameterChangeForwarder forwarder;
    Widget first (calls);
    std::optional<Widget> second;
    second.emplace (calls);
    first.connectParameters (&forwarder, ParameterIdList (5), nullptr, nullptr);
    second->connectParameters (&forwarder, ParameterIdList (5), nullptr, nullptr);
    // Kept so the assertion below can prove the new widget really reuses the old storage; the test
    // only means something then.
    const UsesParameters* const secondAddress = &*second;

    first.onChange = [&]
    {
        second.reset();
        second.emplace (calls);
        second->connectParameters (&forwarder, ParameterIdList (5), nullptr, nullptr);
    };

    forwarder.forwardExposedChange (5, 0.75f);
    ASSERT_EQ (&*second, secondAddress);
    // Although the new widget sits at the same address and registered for id 5, this pass calls
    // only first.
    EXPECT_EQ (calls, (std::vector<Call> { { &first, 5, 0.75f } }));

    first.onChange = nullptr;
    calls.clear();
    forwarder.forwardExposedChange (5, 0.5f);
    EXPECT_EQ (calls, (std::vector<Call> { { &first, 5, 0.5f }, { &*second, 5, 0.5f } }));
}

TEST (ParameterHandlerTable, FirstHandlerStaysAndEmptyOnesThrow)
{
    ParameterHandlerTable table;
    std::vector<int> seen;
    table.addExposedHandler (3, [&] (int id, int a, float v) { seen = { id, a, (int) v }; });
    // A second handler for the same id is ignored, and the first one stays.
    table.addExposedHandler (3, [&] (int, int, float) { seen = { -1 }; });
    table.callExposedHandler (3, 7, 2.0f);
    EXPECT_EQ (seen, (std::vector<int> { 3, 7, 2 }));
    table.callExposedHandler (4, 7, 2.0f); // no handler: nothing

    EXPECT_FALSE (table.hasInternalHandler (9));
    // An empty handler still counts as present, and calling it throws std::bad_function_call; once
    // it is removed, calling the id does nothing.
    table.addInternalHandler (9, nullptr);
    EXPECT_TRUE (table.hasInternalHandler (9));
    EXPECT_THROW (table.callInternalHandler (9, IntegerParameter (1)), std::bad_function_call);
    table.removeInternalHandler (9);
    EXPECT_NO_THROW (table.callInternalHandler (9, IntegerParameter (1)));
}

TEST (ParameterTextRegistry, TextsPerId)
{
    ParameterTextRegistry registry;
    // One discrete function serves ids 1 and 2, and the later one for id 2 does not replace it, so
    // id 2 step 3 gives 203. Ids without a function give empty text.
    registry.addDiscreteText ({ 1, 2 }, [] (int id, int step) { return juce::String (id * 100 + step); });
    registry.addDiscreteText ({ 2 }, [] (int, int) { return juce::String ("late"); });
    registry.addContinuousText ({ 1 }, [] (int, float v) { return juce::String (v, 1); });

    EXPECT_EQ (registry.getDiscreteText (2, 3), "203");
    EXPECT_EQ (registry.getDiscreteText (5, 3), "");
    EXPECT_EQ (registry.getContinuousText (1, 0.5f), "0.5");
    EXPECT_EQ (registry.getContinuousText (2, 0.5f), "");
}

namespace
{
// The core's GetParameterValue as far as the poller reads it.
class Getter : public GetParameterValue
{
public:
    // Forwards each query to the real manager; the three value-text queries answer empty.
    explicit Getter (ParameterManager& m) : manager (m) {}
    int getNumParameters() override { return manager.getNumParameters(); }
    int getNumInternalParameters() override { return manager.getNumInternalParameters(); }
    juce::String getParameterName (int id) override { return manager.getName (id); }
    float getValueForText (int id, const juce::String& text) override { return manager.getValueForText (id, text); }
    int findParameterByMembership (const Membership& m) override { return manager.findParameterByMembership (m); }
    Membership getMembership (int id) override { return manager.getMembership (id); }
    float getParameterValue (int id) override { return manager.getValue (id); }
    float getParameterDefaultValue (int id) override { return manager.getDefaultValue (id); }
    juce::String getParameterText (int id) override { return manager.getValueText (id); }
    const InternalParameter& getInternalValue (int id) override { return manager.getInternalValue (id); }
    std::shared_ptr<const InternalParameter> getSharedInternalValue (int id) override
    {
        return manager.getSharedInternalValue (id);
    }
    const InternalParameter& getInternalDefault (int id) override { return manager.getInternalDefault (id); }
    int getInternalVersion (int id) override { return manager.getInternalVersion (id); }
    int getParameterNumSteps (int id) override { return manager.getNumSteps (id); }
    juce::String getDiscreteValueText (int, int) override { return {}; }
    juce::String getContinuousValueText (int, float) override { return {}; }
    juce::String getFilteredDiscreteValueText (int, int) override { return {}; }

private:
    ParameterManager& manager;
};

// Logs each reported change as (id, value); internal values are read as FloatParameter.
struct Reports : ParameterChangeListener
{
    std::vector<std::pair<int, float>> changes;
    void exposedParameterChanged (int id, float value) override { changes.emplace_back (id, value); }
    void internalParameterChanged (int id, const InternalParameter& value) override
    {
        changes.emplace_back (id, static_cast<const FloatParameter&> (value).getValue());
    }
};
} // namespace

TEST (ParameterChangePoller, ReportsEachChangeOnceWithItsLatestValue)
{
    SafeChangeBroadcaster broadcaster;
    DirtyState dirty;
    FakeCore core;
    auto manager = createParameterManager (&broadcaster, &core, &dirty);
    // Three exposed and two internal parameters; the internal ids follow the exposed ones, here 3
    // and 4.
    manager->setCounts (3, 2);
    manager->setInternalPrototype (3, FloatParameter (0.0f));
    manager->setInternalPrototype (4, FloatParameter (0.0f));
    // Set before the first poll, which only fills the cache and reports nothing.
    manager->setValue (0, 1, 0.2f);

    Getter getter (*manager);
    Reports reports;
    ParameterChangePoller poller (&reports, &getter);
    poller.poll();
    EXPECT_TRUE (reports.changes.empty());

    manager->setValue (0, 1, 0.3f);
    manager->setValue (0, 1, 0.4f);
    manager->setValue (0, 0, 0.5f);
    manager->setValue (0, 2, 0.0000005f); // below the tolerance of the cache
    manager->setInternalValue (4, FloatParameter (1.0f));
    manager->setInternalValue (4, FloatParameter (2.0f));
    // Two writes to id 1 and two to id 4 each give one report with the last value, listed in id
    // order rather than write order.
    poller.poll();
    EXPECT_EQ (reports.changes, (std::vector<std::pair<int, float>> { { 0, 0.5f }, { 1, 0.4f }, { 4, 2.0f } }));

    // A change and its reversal between polls, and an equal internal value: nothing.
    reports.changes.clear();
    manager->setValue (0, 0, 0.9f);
    manager->setValue (0, 0, 0.5f);
    manager->setInternalValue (4, FloatParameter (2.0f));
    // The poller compares values, not counts of writes, so 0.9 followed by a return to 0.5, and an
    // equal internal value, report nothing.
    poller.poll();
    EXPECT_TRUE (reports.changes.empty());
}

TEST (UsesParameters, StepOnFollowsTheStepOfTheValue)
{
    SafeChangeBroadcaster broadcaster;
    DirtyState dirty;
    FakeCore core;
    auto manager = createParameterManager (&broadcaster, &core, &dirty);

    // Parameter 0 has two steps (a switch), 1 has 32, 2 is continuous.
    struct StepsGetter : Getter
    {
        using Getter::Getter;
        int getParameterNumSteps (int id) override { return id == 0 ? 2 : id == 1 ? 32 : 0; }
    } getter (*manager);
    ParameterChangeForwarder forwarder;
    std::vector<Call> calls;
    Widget widget (calls);
    // The getter is how the widget learns each id's step count.
    widget.connectParameters (&forwarder, ParameterIdList (0), nullptr, &getter);

    // The cases fit value times steps, truncated and clamped to 0 to steps minus 1: for 32 steps,
    // 0.04 × 32 = 1.28 gives 1 and 1.0 × 32 = 32 gives 31. For 2 steps, 0.5 and above is step 1.
    // NaN gives 0, and a continuous parameter is always step 0. isStepOn is true for any step but
    // 0.
    const struct
    {
        int id;
        float value;
        int step;
    } cases[] = {
        { 0, 0.0f, 0 },     { 0, 0.4999f, 0 }, { 0, 0.5f, 1 },  { 0, 1.0f, 1 },        { 0, 7.0f, 1 },
        { 0, -1.0f, 0 },    { 1, 0.03f, 0 },   { 1, 0.04f, 1 }, { 1, 1.0f, 31 },       { 2, 1.0f, 0 },
        { 0, std::nanf (""), 0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (widget.stepOfValue (c.id, c.value), c.step) << c.id << " " << c.value;
        EXPECT_EQ (widget.isStepOn (c.id, c.value), c.step != 0) << c.id << " " << c.value;
    }
}
