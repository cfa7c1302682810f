/*
 * Checks the about box. It checks the lines that buildText produces from an engine version and a
 * plug-in or standalone flag. It checks the component's fixed size and where its text sits in both
 * modes. It also checks that a click at either of two points closes the modal window the box is
 * shown in. The text checks need no windows, so they use a plain TEST, while the box checks run
 * under the GUI fixture.
 */
#include "kiv/AboutDialogComponent.h"
#include "kiv/KivModalDialogWindow.h"

#include "KivGuiFixture.h"

using namespace kivgui;

TEST (AboutTextTest, NamesTheVersionsTheArchitectureAndTheFormat)
{
    // With false the plug-in wording is chosen, and the version string passed in shows up only on
    // the audio engine line.
    const auto lines = juce::StringArray::fromLines (AboutDialogComponent::buildText ("1.10.1", false));
    ASSERT_GE (lines.size(), 6);
    EXPECT_EQ (lines[0], "Version 1.4.1");
    EXPECT_EQ (lines[1], "Interface engine 1.24.4 ");
    EXPECT_EQ (lines[2], "Audio engine 1.10.1");
    // Only this architecture line differs between the two modes, so the loop below requires every
    // other line of the standalone text to match the plug-in text.
    EXPECT_EQ (lines[3], "Architecture " + AboutDialogComponent::architectureName() + " VST");
    EXPECT_EQ (lines[4], "");
#if defined(__i386__)
    EXPECT_EQ (AboutDialogComponent::architectureName(), "x86 32-bit");
#endif

    const auto standalone = juce::StringArray::fromLines (AboutDialogComponent::buildText ("1.10.1", true));
    EXPECT_EQ (standalone[3], "Architecture " + AboutDialogComponent::architectureName() + " standalone application");
    for (int i = 0; i < lines.size(); ++i)
        if (i != 3)
        {
            EXPECT_EQ (standalone[i], lines[i]);
        }
    EXPECT_FALSE (AboutDialogComponent::buildText ("1.10.1", false).endsWith ("\n"));
}

class AboutBoxTest : public KivGuiTest
{
};

TEST_F (AboutBoxTest, TheTextFitsInsideTheBox)
{
    // The plug-in's text and the standalone program's longer one.
    for (const bool standalone : { false, true })
    {
        // The second argument is left empty here, where the click test passes a picture. Both
        // modes must still give a 400 by 282 box.
        AboutDialogComponent about ("1.10.1", {}, standalone);
        EXPECT_EQ (about.getWidth(), 400);
        EXPECT_EQ (about.getHeight(), 282);
        const auto bounds = about.getTextBounds();
        // The text must stay in a 380-pixel column that starts at x 9, and must begin above y 124.
        EXPECT_GE (bounds.getX(), 9.0f) << standalone;
        EXPECT_LE (bounds.getRight(), 9.0f + 380.0f) << standalone;
        EXPECT_LE (bounds.getBottom(), 282.0f) << standalone;
        EXPECT_LT (bounds.getY(), 124.0f) << standalone;
    }
}

TEST_F (AboutBoxTest, AClickAnywhereClosesTheWindow)
{
    // The picture is 284 high, against the box's 282.
    juce::Image picture (juce::Image::RGB, 400, 284, true);
    picture.clear (picture.getBounds(), juce::Colour (0xff202020));
    // A new dialog and window are built for each point, because the click that passes destroys the
    // previous ones.
    for (const juce::Point<int> where : { juce::Point<int> (20, 20), juce::Point<int> (30, 130) })
    {
        auto* about = new AboutDialogComponent ("1.10.1", picture, false);
        // The SafePointer turns null once the window is deleted, which is how the test sees it
        // close.
        juce::Component::SafePointer<juce::Component> window (KivModalDialogWindow::launchAsync (
            "About Velmora", about, nullptr, {}, juce::Colour (0xffc0c0c0), true, false, false,
            KivModalDialogWindow::closeButton));
        // The dialog need not be showing when launchAsync returns, so the test waits for it before
        // clicking.
        ASSERT_TRUE (runUntil ([&] { return about->isShowing(); }));
        GuiDriver::click (*about, where);
        EXPECT_TRUE (runUntil ([&] { return window == nullptr; }));
    }
}
