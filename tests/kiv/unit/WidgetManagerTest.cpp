/*
 * Tests WidgetManager through WidgetFixture: how createWidget sizes, parents and registers
 * widgets, automatic ids, class registration, and the injection of services and parameter ids by
 * mixin. It also checks that destroying widgets keeps the manager's id lookup and UI-tick set
 * consistent. Most widgets go under the root with id 1000; tests that need another parent, or
 * none, call createWidget directly.
 */
#include "WidgetFixture.h"

#include "core/model/ServiceInterfaces.h"

using namespace kivtest;

namespace
{
using WidgetManagerTest = WidgetFixture;

TEST_F (WidgetManagerTest, OnlyZeroByZeroAsksForTheDefaultSize)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> bounds;
    };
    // Only a 0×0 request takes ButtonLikeWidget's default 29×19; a zero in just one dimension is
    // kept as given.
    for (const Case& c : { Case { 0, 0, { 5, 6, 29, 19 } }, Case { 0, 20, { 5, 6, 0, 20 } },
                           Case { 40, 0, { 5, 6, 40, 0 } }, Case { 40, 20, { 5, 6, 40, 20 } } })
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        // nextAutoId gives each case its own id, so the widgets do not collide.
        Widget* widget = make (buttonLikeClass, manager->nextAutoId(), 1000, 5, 6, c.w, c.h);
        ASSERT_NE (widget, nullptr);
        EXPECT_EQ (widget->getBounds(), c.bounds);
        EXPECT_EQ (widget->getParentComponent(), root.get());
    }
}

TEST_F (WidgetManagerTest, ParentLookupPlacesTheWidgetAndSetsItsVisibility)
{
    Widget* panel = make (blockColourClass, 20001, 1000, 10, 10, 100, 100);
    // Both requests use the same position and zero size; only the final visibility argument
    // differs.
    Widget* shown = manager->createWidget (20001, buttonLikeClass, 20002, {}, 3, 4, 0, 0, true);
    Widget* hidden = manager->createWidget (20001, buttonLikeClass, 20003, {}, 3, 4, 0, 0, false);
    EXPECT_EQ (shown->getParentComponent(), panel);
    EXPECT_TRUE (shown->isVisible());
    EXPECT_FALSE (hidden->isVisible());
    // Added at the top of the z-order.
    EXPECT_EQ (panel->getIndexOfChildComponent (hidden), 1);
    EXPECT_EQ (manager->findWidget (20003), hidden);

    // Parent 0: registered, sized and initialised, but without parent and hidden.
    std::unique_ptr<Widget> loose (manager->createWidget (0, tickingClass, 20004, {}, 1, 2, 0, 0, true));
    // The test owns this widget through unique_ptr because no parent component deletes it; it
    // still gets TickingWidget's default size at (1, 2) and one postInitialise call.
    EXPECT_EQ (loose->getParentComponent(), nullptr);
    EXPECT_FALSE (loose->isVisible());
    EXPECT_EQ (loose->getBounds(), juce::Rectangle<int> (1, 2, 29, 19));
    EXPECT_EQ (dynamic_cast<TickingWidget&> (*loose).postInitialised, 1);
    EXPECT_EQ (manager->findWidget (20004), loose.get());
}

TEST_F (WidgetManagerTest, AutomaticIdsStartAt30001)
{
    EXPECT_EQ (manager->nextAutoId(), 30001);
    EXPECT_EQ (manager->nextAutoId(), 30002);
    // Calling initialise again restarts the counter, so the next id is 30001 again.
    manager->initialise (nullptr, &classes, &forwarder, &images, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr);
    EXPECT_EQ (manager->nextAutoId(), 30001);
}

TEST_F (WidgetManagerTest, TheFirstCreatorRegisteredForAClassIdStays)
{
    // This second registration for buttonLikeClass is ignored, so the widget below is still a
    // ButtonLikeWidget.
    registerWidgetClass (classes, buttonLikeClass, &createWidgetInstance<ImagePanel>);
    Widget* widget = make (buttonLikeClass, 20001);
    EXPECT_NE (dynamic_cast<ButtonLikeWidget*> (widget), nullptr);
    EXPECT_EQ (createWidgetOfClass (classes, unregisteredClass), nullptr);
    // An unregistered class gives nullptr from both the registry and make, and no widget is
    // recorded under its id.
    EXPECT_EQ (make (unregisteredClass, 20002), nullptr);
    EXPECT_EQ (manager->findWidget (20002), nullptr);
}

TEST_F (WidgetManagerTest, ServicesAndParametersAreInjectedByMixin)
{
    struct NoUndo : UndoHandler
    {
        void addUndoStep (const UndoStep&, bool) override {}
        bool canUndo() override { return false; }
        bool canRedo() override { return false; }
        void undo() override {}
        void redo() override {}
    } noUndo;
    // The undo handler goes in as initialise's ninth argument; the other services stay null.
    UndoHandler* undo = &noUndo;
    manager->initialise (nullptr, &classes, &forwarder, &images, nullptr, nullptr, nullptr, nullptr, undo, nullptr,
                         nullptr, nullptr);
    auto* widget = dynamic_cast<TickingWidget*> (
        manager->createWidget (1000, tickingClass, 20001, { 12, 30, 31 }, 0, 0, 0, 0, true));
    // The first parameter id becomes the primary id and the rest become the secondary ids.
    ASSERT_NE (widget, nullptr);
    EXPECT_EQ (widget->getPrimaryId(), 12);
    EXPECT_EQ (widget->getSecondaryIds(), (std::vector<int> { 30, 31 }));
    EXPECT_EQ (widget->getUndoHandler(), undo);
    EXPECT_EQ (widget->getImageTable(), &images);
    EXPECT_EQ (widget->getWidgetManager(), manager.get());
}

TEST_F (WidgetManagerTest, ADestroyedTickWidgetIsNoLongerTicked)
{
    auto* kept = dynamic_cast<TickingWidget*> (make (tickingClass, 20001));
    Widget* gone = make (tickingClass, 20002);
    // The first tickAll ticks both widgets; after gone is deleted only kept is ticked, so kept has
    // two ticks and the set holds one.
    manager->tickAll();
    delete gone;
    manager->tickAll();
    EXPECT_EQ (kept->ticks, 2);
    EXPECT_EQ (manager->getUITickSet()->size(), 1u);
    EXPECT_EQ (manager->findWidget (20002), nullptr);
}

TEST_F (WidgetManagerTest, AWidgetWithIdZeroLeavesTheSetWhenDestroyed)
{
    // Id 0 is registered and looked up like any other id.
    Widget* zero = make (tickingClass, 0);
    ASSERT_NE (zero, nullptr);
    EXPECT_EQ (manager->findWidget (0), zero);
    delete zero;
    // Walking the set must not meet the freed widget (AddressSanitizer would
    // report the read of its id).
    EXPECT_EQ (manager->findWidget (0), nullptr);
    // Creating another widget and ticking walk the sets again after the deletion.
    EXPECT_NE (make (buttonLikeClass, 20001, 1000), nullptr);
    manager->tickAll();
}

TEST_F (WidgetManagerTest, AWidgetWhoseParentIdNoWidgetHasIsDeletedAndNotReturned)
{
    // No widget has id 4242, so createWidget deletes the widget it built and returns nullptr;
    // neither the id lookup nor the tick set keeps it.
    EXPECT_EQ (manager->createWidget (4242, tickingClass, 20001, { 7 }, 0, 0, 0, 0, true), nullptr);
    EXPECT_EQ (manager->findWidget (20001), nullptr);
    EXPECT_TRUE (manager->getUITickSet()->empty());
    // Its parameter binding went with it: forwarding reaches nobody.
    forwarder.forwardExposedChange (7, 0.5f);
}

TEST_F (WidgetManagerTest, DeletingTheRootDeletesTheTreeAndEmptiesTheSets)
{
    make (blockColourClass, 20001, 1000, 0, 0, 50, 50);
    manager->createWidget (20001, tickingClass, 20002, { 3 }, 0, 0, 0, 0, true);
    // Resetting the root deletes its whole tree; the fixture's destructor then resets an already
    // empty pointer.
    root.reset();
    EXPECT_EQ (manager->findWidget (20002), nullptr);
    EXPECT_EQ (manager->findWidget (1000), nullptr);
    EXPECT_TRUE (manager->getUITickSet()->empty());
}
} // namespace
