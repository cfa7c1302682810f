/*
 * Tests WidgetVisibilityController against a fake editor. A rule ties a list of parameter ids to a
 * widget id, an editor predicate with its argument, and a flag, and each id in the list becomes
 * one entry. Evaluating entries posts show/hide events to a GuiEventQueue, where later requests
 * for the same widget coalesce. Each fixture calls setEditor first, which supplies both the editor
 * the predicates run on and the queue that receives the results.
 */
#include "kiv/WidgetVisibilityController.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Stands in for the effect editor: predicates over a table of values.
class FakeEditor
{
public:
    // Predicates take one int, the argument stored with the rule.
    bool valueIs (int expected) const { return value == expected; }
    // Ignores its argument and answers from value alone.
    bool isOdd (int) const { return value % 2 != 0; }

    int value = 0;
};

using Controller = WidgetVisibilityController<FakeEditor>;

struct Ids
{
    // A fixed array of maxParameterIds slots, in the form addRule reads.
    int values[Controller::maxParameterIds];
};

Ids ids (std::initializer_list<int> list)
{
    // Unused slots hold 99, not −1, so a list without −1 shows whether the controller stops after
    // the last slot on its own.
    Ids out {};
    for (auto& v : out.values)
        v = 99;
    int i = 0;
    for (int id : list)
        out.values[i++] = id;
    return out;
}

// What the queue holds: widget id -> visibility, and the number of requests.
std::map<int, bool> requests (GuiEventQueue& queue, int* count = nullptr)
{
    std::map<int, bool> out;
    GuiEvent e;
    int n = 0;
    // Pops everything; a later request for a widget overwrites an earlier one in the map, while
    // count records every event queued.
    while (queue.pop (e))
    {
        EXPECT_EQ (e.type, GuiEvent::showOrHide);
        out[e.id] = e.visible;
        ++n;
    }
    if (count != nullptr)
        *count = n;
    return out;
}

class VisibilityTest : public ::testing::Test
{
protected:
    VisibilityTest() { controller.setEditor (&editor, &queue); }

    FakeEditor editor;
    GuiEventQueue queue;
    Controller controller;
};

TEST_F (VisibilityTest, RulesAreNumberedFromTwo)
{
    // Each added rule gets the next number from 2 upward, whatever its list holds, even one that
    // starts with −1.
    EXPECT_EQ (controller.addRule (ids ({ 5, -1 }).values, 1, &FakeEditor::valueIs, 1, true), 2);
    EXPECT_EQ (controller.addRule (ids ({ -1 }).values, 2, &FakeEditor::valueIs, 1, true), 3);
    EXPECT_EQ (controller.addRule (ids ({ 6, -1 }).values, 3, &FakeEditor::valueIs, 1, true), 4);
}

TEST_F (VisibilityTest, AListEndsAtTheFirstMinusOneOrAfterTwelveIds)
{
    struct Case
    {
        const char* name;
        Ids list;
        std::size_t entries;
    };
    const std::vector<Case> cases = {
        { "two ids", ids ({ 5, 9, -1, 4 }), 2 },
        { "starts with -1", ids ({ -1, 5 }), 0 },
        { "twelve ids without -1", ids ({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }), 12 },
        { "eleven then -1", ids ({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1 }), 11 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh controller for each case, so entries do not accumulate across cases.
        Controller fresh;
        fresh.setEditor (&editor, &queue);
        fresh.addRule (c.list.values, 7, &FakeEditor::valueIs, 0, true);
        EXPECT_EQ (fresh.getEntries().size(), c.entries);
    }
}

TEST_F (VisibilityTest, ParameterChangedEvaluatesOnlyTheEntriesOfThatParameter)
{
    controller.addRule (ids ({ 5, 9, -1 }).values, 100, &FakeEditor::valueIs, 1, true);
    controller.addRule (ids ({ 5, -1 }).values, 101, &FakeEditor::valueIs, 1, false);
    editor.value = 1;

    int count = 0;
    // Only rule 100 lists 9, so one event is queued; 5 appears in both rules and queues both
    // widgets; 77 matches no entry.
    controller.parameterChanged (9);
    EXPECT_EQ (requests (queue, &count), (std::map<int, bool> { { 100, true } }));
    EXPECT_EQ (count, 1);

    controller.parameterChanged (5);
    EXPECT_EQ (requests (queue), (std::map<int, bool> { { 100, true }, { 101, false } }));

    controller.parameterChanged (77);
    EXPECT_TRUE (requests (queue).empty());
}

TEST_F (VisibilityTest, TheEntryEvaluatedLastWinsByCoalescing)
{
    // Two rules for one widget with opposite results: the later rule decides.
    controller.addRule (ids ({ 1, -1 }).values, 200, &FakeEditor::isOdd, 0, true);
    controller.addRule (ids ({ 2, -1 }).values, 200, &FakeEditor::isOdd, 0, false);
    // Both entries see isOdd true for 3; the queue keeps the last one evaluated, the rule with
    // flag false.
    editor.value = 3;
    int count = 0;
    controller.updateAll();
    EXPECT_EQ (requests (queue, &count), (std::map<int, bool> { { 200, false } }));
    EXPECT_EQ (count, 1);

    // isWidgetVisible answers with the first entry naming the widget.
    EXPECT_TRUE (controller.isWidgetVisible (200));
    // A widget that no entry names reports visible.
    EXPECT_TRUE (controller.isWidgetVisible (12345));
}

TEST_F (VisibilityTest, RemoveRuleRemovesEveryEntryAndUpdateRuleOnlyItsOwn)
{
    const int removed = controller.addRule (ids ({ 1, 2, 3, -1 }).values, 300, &FakeEditor::valueIs, 0, true);
    const int kept = controller.addRule (ids ({ 1, -1 }).values, 301, &FakeEditor::valueIs, 0, true);
    // Removing takes all three entries of the first rule, leaving the kept rule's single entry;
    // updating a removed rule queues nothing.
    controller.removeRule (removed);
    EXPECT_EQ (controller.getEntries().size(), 1u);
    controller.updateRule (removed);
    EXPECT_TRUE (requests (queue).empty());
    controller.updateRule (kept);
    EXPECT_EQ (requests (queue), (std::map<int, bool> { { 301, true } }));
    // No entry names 300 any more, so it reports visible, like an unknown widget.
    EXPECT_TRUE (controller.isWidgetVisible (300));
}
} // namespace
