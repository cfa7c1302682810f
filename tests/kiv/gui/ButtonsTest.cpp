/*
 * Tests the two-state button and the radio buttons bound to one parameter, using the widget
 * fixture. The fixture records parameter calls as strings in parameters.log, undo steps in
 * undo.steps, and learn requests in learn. Each test sets the parameter value first, builds
 * widgets with make, and then calls the components' mouse handlers directly. A gesture appears in
 * the log as begin, an optional set, and end, each tagged with the parameter index. Only gestures
 * that change the value add an undo step. The radio tests share one parameter with a step count
 * across a row of buttons.
 */
#include "kiv/KivButtonBase.h"
#include "kiv/KivRadioButton.h"

#include "WidgetGuiFixture.h"

using namespace widgettest;

namespace
{
// Every widget in this file is bound to this parameter index, which is why the log lines name
// parameter 3.
constexpr int boundId = 3;

class ButtonTest : public WidgetGuiTest
{
protected:
    // The value is set before construction so that the button picks up its initial state from it.
    // The caller deletes the button afterwards.
    KivButton& makeButton (float value)
    {
        parameters.values[boundId] = value;
        button = make<KivButton> (20100, { boundId });
        return *button;
    }

    // Presses at (5, 5) and releases at release, with the press point (5, 5) also passed to the
    // release event.
    void click (juce::Component& target, juce::ModifierKeys mods = {}, juce::Point<int> release = { 5, 5 })
    {
        target.mouseDown (mouseAt (target, { 5, 5 }, mods));
        target.mouseUp (mouseAt (target, release, mods, juce::Point<int> (5, 5)));
    }

    KivButton* button = nullptr;
};
} // namespace

TEST_F (ButtonTest, IsOnFromHalfWay)
{
    struct Case
    {
        float value;
        bool on;
    };
    // The threshold is 0.5: 0.49 reads as off and 0.5 as on.
    for (const auto& c : { Case { 0.0f, false }, Case { 0.49f, false }, Case { 0.5f, true }, Case { 1.0f, true } })
    {
        EXPECT_EQ (KivButtonBase::isOnValue (c.value), c.on) << c.value;
        auto& b = makeButton (c.value);
        EXPECT_EQ (b.getState(), c.on);
        // The button takes a 29 by 19 size whatever its value.
        EXPECT_EQ (b.getBounds().getWidth(), 29);
        EXPECT_EQ (b.getBounds().getHeight(), 19);
        delete button;
    }
}

TEST_F (ButtonTest, ClicksToggleOnThePressAndRecordOneStep)
{
    struct Case
    {
        const char* name;
        juce::ModifierKeys mods;
        bool onRelease;
        juce::Point<int> release;
        std::vector<juce::String> log;
        bool toggled;
        int undoSteps;
    };
    // Ctrl and Alt clicks open and close a gesture without a set and without an undo step. With
    // toggle on release, the state is decided at the release. The test expects (29, 19) to count
    // as inside and (40, 5) as outside. The outside case still sends the unchanged 0 but records
    // no undo step.
    const Case cases[] = {
        { "plain click", {}, false, { 5, 5 }, { "begin 3", "set 3 1.0000", "end 3" }, true, 1 },
        { "Ctrl click", ctrl, false, { 5, 5 }, { "begin 3", "end 3" }, false, 0 },
        { "Alt click", alt, false, { 5, 5 }, { "begin 3", "end 3" }, false, 0 },
        { "on release, inside", {}, true, { 29, 19 }, { "begin 3", "set 3 1.0000", "end 3" }, true, 1 },
        { "on release, outside", {}, true, { 40, 5 }, { "begin 3", "set 3 0.0000", "end 3" }, false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        parameters.log.clear();
        undo.steps.clear();
        auto& b = makeButton (0.0f);
        b.setToggleOnRelease (c.onRelease);
        click (b, c.mods, c.release);
        EXPECT_EQ (parameters.log, c.log);
        EXPECT_EQ (b.getState(), c.toggled);
        EXPECT_EQ ((int) undo.steps.size(), c.undoSteps);
        // No kind of click may leave the button looking pressed.
        EXPECT_FALSE (b.isPressed());
        delete button;
    }
}

TEST_F (ButtonTest, DrawsTheImageOfItsState)
{
    auto& b = makeButton (0.0f);
    // Before setImages is called, the default off image stays in use even while hovering.
    EXPECT_EQ (b.currentImageId(), KivButton::defaultOffImage);
    b.mouseEnter (mouseAt (b, { 2, 2 }));
    EXPECT_EQ (b.currentImageId(), KivButton::defaultOffImage); // no over image
    // As set here, hovering while off shows 4, pressing shows 3, and after the release turns the
    // button on under the pointer it shows 2.
    b.setImages (1, 2, 3, 4);
    EXPECT_EQ (b.currentImageId(), 4);
    b.mouseDown (mouseAt (b, { 2, 2 }));
    EXPECT_EQ (b.currentImageId(), 3);
    b.mouseUp (mouseAt (b, { 2, 2 }));
    EXPECT_EQ (b.currentImageId(), 2);
}

TEST_F (ButtonTest, WhileLearningShowsTheOverlayAndOnlyNamesItsParameter)
{
    auto& b = makeButton (0.0f);
    b.setImages (0, 0, 0, 0); // nothing but the overlay
    // In learn mode a click only reports the bound index to learn and never touches the parameter.
    learn.learning = true;
    learn.controllers[boundId] = 7;
    click (b);
    EXPECT_EQ (learn.learned, std::vector<int> { boundId });
    EXPECT_TRUE (parameters.log.empty());

    juce::Image picture (juce::Image::ARGB, 29, 19, true);
    {
        juce::Graphics g (picture);
        // Painting into an ARGB image the size of the button lets the test read the overlay's
        // alpha straight from the pixels.
        b.paint (g);
    }
    EXPECT_EQ (picture.getPixelAt (10, 8).getAlpha(), 0xcc); // the overlay colour at alpha 0.8
    EXPECT_EQ (picture.getPixelAt (26, 8).getAlpha(), 0);    // 24 x 16 only
}

//==============================================================================
namespace
{
class RadioTest : public WidgetGuiTest
{
protected:
    // The step count gives the parameter its number of positions. Each button sits 30 pixels to
    // the right of the previous one and receives its own index and the highest index, count - 1.
    std::vector<KivRadioButton*> makeRow (float value, int count = 4)
    {
        parameters.values[boundId] = value;
        parameters.steps[boundId] = count;
        std::vector<KivRadioButton*> row;
        for (int i = 0; i < count; ++i)
        {
            auto* radio = make<KivRadioButton> (20200 + i, { boundId }, 10 + 30 * i, 10);
            radio->setIndex (i, count - 1);
            row.push_back (radio);
        }
        return row;
    }
};
} // namespace

TEST_F (RadioTest, StepsFollowTheValueAndAClickSendsTheIndex)
{
    // A value of 0.0 selects the first of the four buttons.
    auto row = makeRow (0.0f);
    EXPECT_TRUE (row[0]->isSelected());
    parameters.values[boundId] = 0.9f;
    // forwardExposedChange passes the parameter's new value on to the bound widgets.
    forwarder.forwardExposedChange (boundId, 0.9f);
    EXPECT_EQ (row[3]->getCurrentStep(), 3); // min(3, int(4 x 0.9))
    EXPECT_TRUE (row[3]->isSelected());

    parameters.log.clear();
    row[2]->mouseDown (mouseAt (*row[2], { 5, 5 }));
    row[2]->mouseUp (mouseAt (*row[2], { 5, 5 }));
    // Step 2 of 3 is sent as 2/3, which the log rounds to 0.6667. The undo entry records the old
    // value as 1.0, the value of step 3, rather than the raw 0.9.
    EXPECT_EQ (parameters.log, (std::vector<juce::String> { "begin 3", "set 3 0.6667", "end 3" }));
    ASSERT_EQ (undo.steps.size(), 1u);
    EXPECT_EQ (changesOf (undo.steps[0]), (std::vector<std::tuple<int, float, float>> { { 3, 1.0f, 2.0f / 3.0f } }));

    // A release outside sends the unchanged step and records nothing: the
    // step the parameter holds, though this button has not seen the click.
    parameters.log.clear();
    row[1]->mouseDown (mouseAt (*row[1], { 5, 5 }));
    row[1]->mouseUp (mouseAt (*row[1], { 40, 5 }));
    EXPECT_EQ (parameters.log, (std::vector<juce::String> { "begin 3", "set 3 0.6667", "end 3" }));
    EXPECT_EQ (undo.steps.size(), 1u);
}

TEST_F (RadioTest, CtrlClickSetsTheDefaultAtThePressAndRecordsIt)
{
    auto row = makeRow (1.0f);
    // The default 1/3 is step 1 of 3. A Ctrl press on the first button sets the default rather
    // than the button's own index 0.
    parameters.defaults[boundId] = 1.0f / 3.0f;
    row[0]->mouseDown (mouseAt (*row[0], { 5, 5 }, ctrl));
    EXPECT_EQ (parameters.log, (std::vector<juce::String> { "begin 3", "set 3 0.3333" }));
    // The gesture stays open until the release, which ends it and records one step from 1.0 to
    // 1/3.
    row[0]->mouseUp (mouseAt (*row[0], { 5, 5 }, ctrl));
    EXPECT_EQ (parameters.log.back(), "end 3");
    ASSERT_EQ (undo.steps.size(), 1u);
    EXPECT_EQ (changesOf (undo.steps[0]), (std::vector<std::tuple<int, float, float>> { { 3, 1.0f, 1.0f / 3.0f } }));
}

TEST_F (RadioTest, ShowsItsImageAndWhileLearningTheControllerOverItsWholeArea)
{
    // With two buttons, each one's image id depends on its index and its state. The press changes
    // row 1's id before the release does.
    auto row = makeRow (0.0f, 2);
    EXPECT_EQ (row[0]->currentImageId(), 10005);
    EXPECT_EQ (row[1]->currentImageId(), 10006);
    row[1]->mouseDown (mouseAt (*row[1], { 5, 5 }));
    EXPECT_EQ (row[1]->currentImageId(), 10007);
    row[1]->mouseUp (mouseAt (*row[1], { 5, 5 }));

    learn.learning = true;
    juce::Image picture (juce::Image::ARGB, 29, 19, true);
    {
        juce::Graphics g (picture);
        row[0]->paint (g);
    }
    // (27, 17) lies near the bottom-right corner, which the plain button's overlay does not reach,
    // so only a whole-area overlay passes here.
    EXPECT_GE (picture.getPixelAt (27, 17).getAlpha(), 0xcc); // the overlay over the whole button
}

TEST_F (RadioTest, HeldWhenDestroyedItClosesTheGesture)
{
    auto row = makeRow (0.0f);
    // The press opens a gesture. Deleting the held button must end that gesture with no set and no
    // undo step.
    row[2]->mouseDown (mouseAt (*row[2], { 5, 5 }));
    delete row[2];
    EXPECT_EQ (parameters.log, (std::vector<juce::String> { "begin 3", "end 3" }));
    EXPECT_TRUE (undo.steps.empty());
}

TEST_F (RadioTest, FlatButtonsShowTheStepTextOnTheirFill)
{
    parameters.values[boundId] = 0.0f;
    // The extra arguments give the flat variant an explicit 62 by 13 size.
    auto* flat = make<MetroRadioButton> (20300, { boundId }, 0, 0, 62, 13);
    ASSERT_NE (flat, nullptr);
    flat->setIndex (1, 7);
    EXPECT_EQ (flat->getBounds(), juce::Rectangle<int> (0, 0, 62, 13));
    // The fill is fully transparent at rest, a translucent grey under the pointer, and an opaque
    // grey once selected.
    EXPECT_EQ (flat->currentFillColour(), juce::Colour (0x00ffffff));
    flat->mouseEnter (mouseAt (*flat, { 2, 2 }));
    EXPECT_EQ (flat->currentFillColour(), juce::Colour (0x33d3d3d3));
    flat->mouseDown (mouseAt (*flat, { 2, 2 }));
    flat->mouseUp (mouseAt (*flat, { 2, 2 }));
    EXPECT_TRUE (flat->isSelected());
    EXPECT_EQ (flat->currentFillColour(), juce::Colour (0xffa9a9a9));
}

TEST_F (RadioTest, InternalRadioSelectsAnIntegerValue)
{
    constexpr int objectId = 10;
    // This radio is bound to an integer object rather than to an exposed float. Its changes show
    // as one object log line and as an internal change in the undo step.
    parameters.objects[objectId] = std::make_unique<IntegerParameter> (0);
    auto* radio = make<InternalMetroRadioButton> (20400, { objectId });
    ASSERT_NE (radio, nullptr);
    radio->setIndex (1);
    EXPECT_FALSE (radio->isSelected());
    radio->mouseDown (mouseAt (*radio, { 2, 2 }));
    radio->mouseUp (mouseAt (*radio, { 2, 2 }));
    EXPECT_TRUE (radio->isSelected());
    EXPECT_EQ (parameters.log, std::vector<juce::String> { "object 10" });
    ASSERT_EQ (undo.steps.size(), 1u);
    EXPECT_EQ (undo.steps[0].getNumInternalChanges(), 1);

    // Ctrl resets to the default at the press.
    radio->mouseDown (mouseAt (*radio, { 2, 2 }, ctrl));
    radio->mouseUp (mouseAt (*radio, { 2, 2 }, ctrl));
    // The Ctrl click restores the object's default of 0 and records a second undo step.
    EXPECT_EQ (radio->getValue(), 0);
    EXPECT_EQ (undo.steps.size(), 2u);
}
