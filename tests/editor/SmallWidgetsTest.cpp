// The effect editor's small widget classes as the layout creates them.

#include "EffectEditorFixture.h"

#include "editor/LinkButton.h"
#include "editor/RowLabel.h"
#include "editor/SequencerRadioButton.h"
#include "editor/SizeableRadioButton.h"
#include "editor/ValueIndicator.h"
#include "editor/VMetroBox.h"
#include "processor/ParameterTable.h"

namespace
{
using testsupport::EffectEditorTest;
using testsupport::GuiDriver;

// Compares the name, the height with exact float equality, and the whole set of style flags, so
// bold italic would not match bold.
bool sameFont (const juce::Font& font, const char* name, float height, int style)
{
    return font.getTypefaceName() == name && font.getHeight() == height && font.getStyleFlags() == style;
}

// The button's own drawing, on a transparent ground.
juce::Image paintAlone (juce::Component& c)
{
    // The image is cleared to transparent, so pixels the component leaves unpainted read alpha 0.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    // Passing false keeps the component's own alpha. The image holds only the component and its
    // children, with no parent drawn behind them.
    c.paintEntireComponent (g, false);
    return image;
}
} // namespace

TEST_F (EffectEditorTest, SmallWidgetsHaveTheirSizesFontsAndAreas)
{
    open (false);
    auto& indicator = widgetAs<ValueIndicator> (20018);
    EXPECT_EQ (indicator.getDefaultSize(), juce::Point<int> (58, 12));
    EXPECT_EQ (indicator.getColour(), juce::Colour (0xffe1e1d6));
    EXPECT_TRUE (sameFont (indicator.getFont(), "Arial", 12.0f, juce::Font::bold));
    EXPECT_EQ (indicator.getJustification(), juce::Justification::centredRight);

    auto& label = widgetAs<RowLabel> (20117);
    EXPECT_TRUE (sameFont (label.getFont(), "Arial", 12.5f, juce::Font::plain));
    EXPECT_EQ (label.getColour(), juce::Colour (0xffffffff));
    EXPECT_EQ (label.getJustification(), juce::Justification::right);
    // Fitted to its text, at the place the layout gave.
    EXPECT_EQ (label.getPosition(), juce::Point<int> (18, 265));
    // The label's width is its text's string width in its own font, so a font change moves its
    // right edge.
    EXPECT_EQ (label.getWidth(), label.getFont().getStringWidth ("Resonance"));

    auto& box = widgetAs<VMetroBox> (20113);
    EXPECT_EQ (box.getDefaultSize(), juce::Point<int> (60, 36));
    EXPECT_EQ (box.getCaptionArea(), juce::Rectangle<int> (0, 0, 60, 18));
    EXPECT_EQ (box.getValueArea(), juce::Rectangle<int> (0, 18, 60, 18));
    EXPECT_EQ (box.getCaptionJustification(), juce::Justification::centred);
    EXPECT_EQ (box.getValueJustification(), juce::Justification::centred);

    auto& key = widgetAs<SizeableRadioButton> (20009);
    EXPECT_EQ (key.getDefaultSize(), juce::Point<int> (35, 30));
    EXPECT_EQ (key.getImageSource(), juce::Rectangle<int> (0, 0, 35, 30));
    EXPECT_EQ (key.getImageDestination(), juce::Rectangle<int> (0, 0, 35, 30));

    auto& link = widgetAs<LinkButton> (20120);
    const juce::Rectangle<int> whole (0, 0, 18, 18);
    EXPECT_EQ (link.getDefaultSize(), juce::Point<int> (18, 18));
    EXPECT_EQ (link.getImageSource(), whole);
    EXPECT_EQ (link.getImageDestination(), whole);
    // One 18x18 rectangle serves as image source, image destination, overlay area and MIDI-learn
    // text area.
    EXPECT_EQ (link.getOverlayArea(), whole);
    EXPECT_EQ (link.getMidiLearnTextArea(), whole);
    // Off link_off, on and pressed link_on.
    EXPECT_EQ (link.currentImageId(), link.getState() ? 27 : 28);

    auto& row = widgetAs<SequencerRadioButton> (20186);
    EXPECT_EQ (row.getDefaultSize(), juce::Point<int> (62, 13));
    // The text area is one pixel narrower than the 62-pixel button.
    EXPECT_EQ (row.getTextArea(), juce::Rectangle<int> (0, 0, 61, 13));
    EXPECT_EQ (row.getHoverFillColour(), juce::Colour (0x10ffffff));
}

TEST_F (EffectEditorTest, ARowSelectorEntryIsWhiteWhenChosenGreyOtherwiseAndFaintlyFilledUnderTheMouse)
{
    open();
    // Block 5's row selector: GateVisParam step 1 chooses entry 20187, and, as the click below
    // shows, step 0 chooses 20186.
    setStep (parameterid::SelectedEffect, 5);
    setStep (parameterid::GateVisParam, 1);
    auto& depth = widgetAs<SequencerRadioButton> (20186);
    auto& slew = widgetAs<SequencerRadioButton> (20187);
    EXPECT_EQ (slew.currentTextColour(), juce::Colour (0xffffffff));
    EXPECT_EQ (depth.currentTextColour(), juce::Colour (0xff808080));

    // Neither chosen nor hovered: no fill at the left, where the right-aligned text does not reach.
    EXPECT_EQ (paintAlone (depth).getPixelAt (0, 0).getAlpha(), 0);
    // Chosen and hovered: the faint fill, white text.
    GuiDriver::moveMouse (slew, slew.getLocalBounds().getCentre());
    // The hover state must hold before painting, or the fill check would test the unhovered look.
    ASSERT_TRUE (slew.isHovered());
    // Alpha 0x10 matches the alpha of the hover fill colour checked in the previous test.
    EXPECT_EQ (paintAlone (slew).getPixelAt (0, 0).getAlpha(), 0x10);
    EXPECT_EQ (slew.currentTextColour(), juce::Colour (0xffffffff));

    // A click chooses the entry.
    GuiDriver::click (depth);
    // The click sets the parameter as the host sees it: normalized 0, which is step 0.
    EXPECT_FLOAT_EQ (core->getParameterValue (parameterid::GateVisParam), 0.0f);
    EXPECT_EQ (depth.currentTextColour(), juce::Colour (0xffffffff));
}
