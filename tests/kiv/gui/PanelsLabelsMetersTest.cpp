/*
 * Checks the bitmap digit renderer, the CPU and polyphony meters, the text labels and the colour
 * and image panels, using the widget GUI fixture. Digits are painted into an off-screen picture
 * and read back as runs of inked columns. Meters are created through the manager under a freshly
 * registered class id, then driven by setting the fake core's load or voice count and ticking
 * every widget. Labels and panels come from the fixture's make helper and are checked directly or
 * painted into an image.
 */
#include "kiv/BitmapDigits.h"
#include "kiv/BlockColourWidget.h"
#include "kiv/ImagePanel.h"
#include "kiv/Meters.h"
#include "kiv/MetroTextLabel.h"
#include "kiv/ScaledImagePanel.h"

#include "WidgetGuiFixture.h"

using namespace widgettest;

namespace
{
using PanelTest = WidgetGuiTest;

// The x ranges that drawBitmapDigits fills in a 60 x 12 picture.
std::vector<std::pair<int, int>> inkColumns (ImageTable& images, const juce::String& text, int rightX)
{
    // The last argument clears the picture, so any pixel with alpha above zero was drawn by the
    // call.
    juce::Image picture (juce::Image::ARGB, 60, 12, true);
    {
        // The Graphics lives in its own scope so drawing is finished before the pixels are read.
        juce::Graphics g (picture);
        drawBitmapDigits (g, text, rightX, 1, &images);
    }
    std::vector<std::pair<int, int>> runs;
    int start = -1;
    // x runs one past the last column, where no pixel is read and ink stays false, so a run
    // touching the right edge is still closed. Runs are half-open, so ink in columns 3 to 5 gives
    // (3, 6).
    for (int x = 0; x <= 60; ++x)
    {
        bool ink = false;
        for (int y = 0; x < 60 && y < 12; ++y)
            ink = ink || picture.getPixelAt (x, y).getAlpha() > 0;
        if (ink && start < 0)
            start = x;
        if (! ink && start >= 0)
        {
            runs.push_back ({ start, x });
            start = -1;
        }
    }
    return runs;
}
} // namespace

TEST_F (PanelTest, BitmapDigitsEndAtTheRightEdgeAndSkipUnknownCharacters)
{
    struct Case
    {
        char character;
        int cell, width;
    };
    for (const auto& c : { Case { '0', 0, 5 }, Case { '1', 1, 4 }, Case { '4', 4, 6 }, Case { '%', 10, 7 },
                           Case { '.', 11, 2 }, Case { ',', 12, 3 } })
    {
        bitmapdigits::Glyph glyph {};
        // ASSERT stops the loop on a missing glyph instead of comparing the fields of an empty
        // one.
        ASSERT_TRUE (bitmapdigits::findGlyph (c.character, glyph));
        EXPECT_EQ (glyph.cell, c.cell);
        EXPECT_EQ (glyph.width, c.width);
    }
    bitmapdigits::Glyph glyph {};
    // Letters have no glyph, which is what lets drawBitmapDigits skip them.
    EXPECT_FALSE (bitmapdigits::findGlyph ('a', glyph));

    // "12.5%" ending at 45: the glyphs touch and fill 22..45.
    const auto all = inkColumns (images, "12.5%", 45);
    ASSERT_FALSE (all.empty());
    // Because runs are half-open, a second value of at most 45 means no inked column lies right of
    // 44.
    EXPECT_GE (all.front().first, 22);
    EXPECT_LE (all.back().second, 45);
    // A letter takes no room: "1a2" draws as "12".
    EXPECT_EQ (inkColumns (images, "1a2", 40), inkColumns (images, "12", 40));
}

TEST_F (PanelTest, CpuMeterClimbsSlowlyFallsFastAndDropsUnderOnePercent)
{
    registerWidgetClass (classes, 5, &createWidgetInstance<CPUMeterWidget>);
    // Created under root 1000 with a zero size; the meter picks its own 47 pixel width.
    auto* meter = dynamic_cast<CPUMeterWidget*> (manager->createWidget (1000, 5, 20600, {}, 0, 0, 0, 0, true));
    ASSERT_NE (meter, nullptr);
    EXPECT_EQ (meter->getBounds().getWidth(), 47);
    struct Step
    {
        float cpu;
        int percent;
    };
    // The expected values show the shape of the display. At a load of 50 it climbs 5, 9, 13
    // instead of jumping, and a load of 0.5 shows 0 at once. A load of 150 climbs again to 15 and
    // 28, and 20 brings it from 28 down to 24 in a single tick.
    for (const auto& s : { Step { 50.0f, 5 }, Step { 50.0f, 9 }, Step { 50.0f, 13 }, Step { 0.5f, 0 },
                           Step { 150.0f, 15 }, Step { 150.0f, 28 }, Step { 20.0f, 24 } })
    {
        core.cpu = s.cpu;
        manager->tickAll();
        // Streaming the load names the failing step.
        EXPECT_EQ (meter->percentShown(), s.percent) << s.cpu;
    }
    // The load never passes 100 %.
    core.cpu = 150.0f;
    // 200 ticks at a load of 150 give the display time to settle at its cap.
    for (int i = 0; i < 200; ++i)
        manager->tickAll();
    EXPECT_EQ (meter->percentShown(), 100);
}

TEST_F (PanelTest, PolyMeterShowsTheVoiceCount)
{
    registerWidgetClass (classes, 9, &createWidgetInstance<PolyMeterWidget>);
    // Made under root 1000 with zero size like the CPU meter; it sets its own 48 pixel width.
    auto* meter = dynamic_cast<PolyMeterWidget*> (manager->createWidget (1000, 9, 20601, {}, 0, 0, 0, 0, true));
    ASSERT_NE (meter, nullptr);
    EXPECT_EQ (meter->getBounds().getWidth(), 48);
    core.voices = 3;
    // One tick after the core reports 3 voices, the meter shows 3.
    manager->tickAll();
    EXPECT_EQ (meter->getShownCount(), 3);
}

TEST_F (PanelTest, LabelsFitTheirText)
{
    // Made with zero width and height at (10, 20). setText sizes the label to its text's width and
    // a 12 pixel height, and empty text leaves it 0 wide.
    auto* label = make<MetroTextLabel> (20700, {}, 10, 20);
    label->setText ("initialise");
    EXPECT_EQ (label->getPosition(), juce::Point<int> (10, 20));
    EXPECT_EQ (label->getWidth(), label->getFont().getStringWidth ("initialise"));
    EXPECT_EQ (label->getHeight(), 12);
    EXPECT_EQ (label->getJustification(), juce::Justification::centred);
    label->setText ({});
    EXPECT_EQ (label->getWidth(), 0);

    auto* big = make<BigLabel> (20701, {});
    EXPECT_TRUE (big->getFont().isBold());
    EXPECT_EQ (big->getFont().getHeight(), 13.0f);
    EXPECT_EQ (big->getColour(), juce::Colour (0xff1d1d1d));
}

TEST_F (PanelTest, PanelsPaintTheirColourOrImage)
{
    auto* block = make<BlockColourWidget> (20800, {}, 0, 0, 10, 10);
    // Alpha 0x00 makes this red fully transparent, so the centre pixel must stay empty.
    block->setColour (juce::Colour (0x00ff0000));
    juce::Image picture (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (picture);
        block->paint (g);
    }
    EXPECT_EQ (picture.getPixelAt (5, 5).getAlpha(), 0);

    auto* scaled = make<ScaledImagePanel> (20801, {}, 0, 0, 40, 30);
    scaled->setImage (10004); // 13 x 15, stretched
    juce::Image stretched (juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g (stretched);
        scaled->paint (g);
    }
    // Requiring some ink first keeps the next check from passing on two empty pixels.
    EXPECT_GT (stretched.getPixelAt (20, 15).getAlpha(), 0);
    // Stretching 13 x 15 to 40 x 30 maps (20, 15) to 20 * 13 / 40 = 6.5 and 15 * 15 / 30 = 7.5, so
    // the source pixel (6, 7) is expected.
    EXPECT_EQ (stretched.getPixelAt (20, 15), scaled->getPaintImage().getPixelAt (6, 7));
}
