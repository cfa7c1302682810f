/*
 * Tests the stepped box that shows one of a parameter's steps as text and lists every step in a
 * popup menu. Each box is bound to parameter 5, with four steps unless a test says otherwise. The
 * tests read the current step, the text last painted and the parameters log. A plain press opens
 * the menu inside a gesture that a chosen item, a dismissal or deletion of the box closes. Ctrl or
 * Alt clicks and wheel turns each leave the gestures balanced on their own. The destructor
 * dismisses any menu still open so that none outlives its test.
 */
#include "kiv/MetroBox.h"

#include "WidgetGuiFixture.h"

using namespace widgettest;

namespace
{
constexpr int boundId = 5;

// A box that remembers the value text it last painted.
class ObservedBox : public MetroBox
{
public:
    // Stores the text before painting it, so painted() can return what a paint call chose to show.
    void paintValueText (juce::Graphics& g, const juce::String& text) override
    {
        shown = text;
        MetroBox::paintValueText (g, text);
    }

    // Paints into a blank offscreen image only to run paint and capture the text.
    juce::String painted()
    {
        juce::Image picture (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g (picture);
        paint (g);
        return shown;
    }

    juce::String shown;
};

class BoxTest : public WidgetGuiTest
{
protected:
    // Sets the value and the step count before the box is made, so the box reads them when it is
    // created.
    ObservedBox& makeBox (float value, int steps = 4)
    {
        parameters.values[boundId] = value;
        parameters.steps[boundId] = steps;
        box = make<ObservedBox> (20500, { boundId });
        return *box;
    }

    ~BoxTest() override { juce::PopupMenu::dismissAllActiveMenus(); }

    ObservedBox* box = nullptr;
};
} // namespace

TEST_F (BoxTest, ShowsTheStepOfItsValue)
{
    struct Case
    {
        float value;
        int step;
    };
    // With four steps, values of 0.5 and 0.74 both show step 2 and 1.0 shows step 3. The painted
    // text is that step's menu text with "~" in front of it.
    for (const auto& c : { Case { 0.0f, 0 }, Case { 0.5f, 2 }, Case { 0.74f, 2 }, Case { 1.0f, 3 } })
    {
        auto& b = makeBox (c.value);
        EXPECT_EQ (b.getCurrentStep(), c.step) << c.value;
        EXPECT_EQ (b.painted(), "~v5." + juce::String (c.step));
        delete box;
    }
    auto& b = makeBox (0.0f);
    EXPECT_EQ (b.getBounds().getWidth(), 120);
    EXPECT_EQ (b.getBounds().getHeight(), 16);
    EXPECT_EQ (b.getLabel(), "Parameter:");
    // A host change through the forwarder moves the box to a new step without any click.
    forwarder.forwardExposedChange (boundId, 0.9f);
    EXPECT_EQ (b.getCurrentStep(), 3);
}

TEST_F (BoxTest, TheMenuListsEveryValue)
{
    auto& b = makeBox (0.0f);
    const auto menu = b.createMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE (items.next());
        // Item ids are the step index plus one; result 0 stands for a dismissed menu, as a case
        // below shows.
        EXPECT_EQ (items.getItem().itemID, i + 1);
        EXPECT_EQ (items.getItem().text, "v5." + juce::String (i));
        EXPECT_TRUE (items.getItem().isEnabled);
        EXPECT_FALSE (items.getItem().isTicked);
    }
    EXPECT_FALSE (items.next());
}

TEST_F (BoxTest, AChosenItemIsOneEditInsideTheMenusGesture)
{
    struct Case
    {
        int result;
        std::vector<juce::String> log;
        int undoSteps;
        int step;
    };
    // Id 1 sets step 0 (0.0) and id 4 sets step 3 (1.0). Id 3 sets 2/3 again, logged as 0.6667,
    // and records no undo step because the value did not change; result 0 logs only begin and end.
    const Case cases[] = {
        { 1, { "begin 5", "set 5 0.0000", "end 5" }, 1, 0 },
        { 4, { "begin 5", "set 5 1.0000", "end 5" }, 1, 3 },
        { 3, { "begin 5", "set 5 0.6667", "end 5" }, 0, 2 }, // the current value again
        { 0, { "begin 5", "end 5" }, 0, 2 },                 // dismissed
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.result);
        parameters.log.clear();
        undo.steps.clear();
        auto& b = makeBox (2.0f / 3.0f);
        b.mouseDown (mouseAt (b, { 80, 8 }));
        EXPECT_TRUE (b.isMenuOpen());
        // Called directly in place of the menu's own result. The menu is dismissed and the loop
        // run afterwards, so nothing is left for the next case.
        b.menuItemChosen (c.result);
        EXPECT_FALSE (b.isMenuOpen());
        EXPECT_EQ (parameters.log, c.log);
        EXPECT_EQ ((int) undo.steps.size(), c.undoSteps);
        EXPECT_EQ (b.getCurrentStep(), c.step);
        juce::PopupMenu::dismissAllActiveMenus();
        runFor (20);
        delete box;
    }
}

TEST_F (BoxTest, CtrlOrAltClickSetsTheDefaultWithoutAMenu)
{
    for (const auto& mods : { ctrl, alt })
    {
        parameters.log.clear();
        undo.steps.clear();
        auto& b = makeBox (1.0f);
        // The default 1/3 is step 1; the click sets it at once in its own gesture and opens no
        // menu.
        parameters.defaults[boundId] = 1.0f / 3.0f;
        b.mouseDown (mouseAt (b, { 80, 8 }, mods));
        EXPECT_FALSE (b.isMenuOpen());
        EXPECT_EQ (b.getCurrentStep(), 1);
        EXPECT_EQ (parameters.log, (std::vector<juce::String> { "begin 5", "set 5 0.3333", "end 5" }));
        EXPECT_EQ (undo.steps.size(), 1u);
        delete box;
    }
}

TEST_F (BoxTest, TheWheelStepsOncePerEventWithinTheRange)
{
    struct Case
    {
        const char* name;
        float value;
        juce::ModifierKeys mods;
        float deltaY, deltaX;
        int step;
        int undoSteps;
    };
    // A negative deltaY raises the step by one and a positive one lowers it, clamped to 0 to 3; at
    // either end nothing changes and no undo step is made. With Shift, deltaX is used instead of
    // deltaY. Without Shift the horizontal delta counts as 0, which moves like an upward turn (3
    // to 2).
    const Case cases[] = {
        { "down", 0.0f, {}, -1.0f, 0.0f, 1, 1 },
        { "down at the last step", 1.0f, {}, -1.0f, 0.0f, 3, 0 },
        { "up", 1.0f, {}, 1.0f, 0.0f, 2, 1 },
        { "up at step 0", 0.0f, {}, 1.0f, 0.0f, 0, 0 },
        { "Shift with a horizontal delta", 0.0f, shift, 0.0f, -1.0f, 1, 1 },
        { "horizontal without Shift counts as 0", 1.0f, {}, 0.0f, -1.0f, 2, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        parameters.log.clear();
        undo.steps.clear();
        learn.learned.clear();
        auto& b = makeBox (c.value);
        b.mouseWheelMove (mouseAt (b, { 80, 8 }, c.mods), wheel (c.deltaY, c.deltaX));
        EXPECT_EQ (b.getCurrentStep(), c.step);
        EXPECT_EQ ((int) undo.steps.size(), c.undoSteps);
        EXPECT_TRUE (parameters.gesturesBalanced());
        // The wheel names the box's boundId for learning, learning or not.
        EXPECT_EQ (learn.learned, std::vector<int> { boundId });
        delete box;
    }
}

TEST_F (BoxTest, WhileLearningShowsTheController)
{
    auto& b = makeBox (0.0f);
    // While learning, the box paints "-" when no controller is assigned and "cc" plus the number
    // once one is; a press opens no menu and logs nothing.
    learn.learning = true;
    EXPECT_EQ (b.painted(), "-");
    learn.controllers[boundId] = 7;
    EXPECT_EQ (b.painted(), "cc7");
    b.mouseDown (mouseAt (b, { 80, 8 }));
    EXPECT_FALSE (b.isMenuOpen());
    EXPECT_TRUE (parameters.log.empty());
}

TEST_F (BoxTest, DestroyedWithItsMenuOpenItClosesTheGesture)
{
    auto& b = makeBox (0.0f);
    b.mouseDown (mouseAt (b, { 80, 8 }));
    ASSERT_TRUE (b.isMenuOpen());
    // Deleted while its menu is open, the box still logs "end 5" and records no undo step.
    delete box;
    juce::PopupMenu::dismissAllActiveMenus();
    runFor (50);
    EXPECT_EQ (parameters.log, (std::vector<juce::String> { "begin 5", "end 5" }));
    EXPECT_TRUE (undo.steps.empty());
}
