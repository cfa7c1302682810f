// The test driver's drags, wheel turns and double clicks arrive as JUCE
// delivers a user's: moves with the button held as drags, a wheel event at
// the pointer, two quick presses as a double click.

#include "KivGuiFixture.h"

namespace
{
using namespace kivgui;

// Records the mouse callbacks it receives.
class MouseLog : public juce::Component
{
public:
    void mouseDown (const juce::MouseEvent& e) override { add ("down", e); }
    void mouseDrag (const juce::MouseEvent& e) override { add ("drag", e); }
    void mouseUp (const juce::MouseEvent& e) override { add ("up", e); }
    void mouseDoubleClick (const juce::MouseEvent& e) override { add ("double", e); }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        add ("wheel " + juce::String (wheel.deltaY), e);
    }

    void add (const juce::String& what, const juce::MouseEvent& e)
    {
        calls.add (what + " " + juce::String (e.x) + "," + juce::String (e.y)
                   + (e.mods.isLeftButtonDown() ? " held" : "") + (e.mods.isShiftDown() ? " shift" : ""));
    }

    juce::StringArray calls;
};

class GuiDriverTest : public KivGuiTest
{
protected:
    GuiDriverTest()
    {
        window.addAndMakeVisible (log);
        log.setBounds (20, 20, 200, 150);
    }

    ~GuiDriverTest() override { window.removeChildComponent (&log); }

    TestWindow window;
    MouseLog log;
};
} // namespace

// A release reports the buttons that were down before it, as JUCE does.
TEST_F (GuiDriverTest, ADragMovesWithTheButtonHeldFromStartToEnd)
{
    GuiDriver::drag (log, { 10, 100 }, { 50, 20 }, juce::ModifierKeys::shiftModifier, 4);
    EXPECT_EQ (log.calls.joinIntoString (", "), juce::StringArray ({ "down 10,100 held shift", "drag 20,80 held shift", "drag 30,60 held shift",
                                               "drag 40,40 held shift", "drag 50,20 held shift", "up 50,20 held shift" }).joinIntoString (", "));
    EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown());
}

TEST_F (GuiDriverTest, AWheelTurnArrivesAtThePointer)
{
    GuiDriver::wheel (log, { 30, 40 }, 0.25f);
    GuiDriver::wheel (log, { 31, 41 }, -0.5f);
    EXPECT_EQ (log.calls.joinIntoString (", "), juce::StringArray ({ "wheel 0.25 30,40", "wheel -0.5 31,41" }).joinIntoString (", "));
}

TEST_F (GuiDriverTest, TwoQuickClicksAreADoubleClickAndTwoSlowOnesAreNot)
{
    GuiDriver::doubleClick (log, { 60, 70 });
    EXPECT_EQ (log.calls.joinIntoString (", "), juce::StringArray ({ "down 60,70 held", "up 60,70 held", "down 60,70 held", "up 60,70 held",
                                               "double 60,70 held" }).joinIntoString (", "));
    log.calls.clear();
    GuiDriver::click (log, { 60, 70 });
    GuiDriver::click (log, { 60, 70 });
    EXPECT_FALSE (log.calls.contains ("double 60,70 held")) << log.calls.joinIntoString (", ");
}
