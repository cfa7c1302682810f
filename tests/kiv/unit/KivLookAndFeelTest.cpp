/*
 * Tests KivLookAndFeel: its colour scheme by JUCE colour id, typefaces registered from font data
 * in the linked plugin pack and how font lookups pick among them, and scrollbar drawing. The
 * PackFonts fixture registers a plain and a bold typeface before each test. The font tests then
 * compare typeface pointers rather than drawn glyphs.
 */
#include "kiv/KivLookAndFeel.h"

#include "core/services/BundleRegistry.h"
#include "resources/LinkedPacks.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
TEST (KivLookAndFeel, ColourSchemeByTheToolkitsColourIds)
{
    // Pairs of colour id and expected ARGB value.
    const std::vector<std::pair<int, juce::uint32>> table = {
        { 0x1000600, 0xff555555 }, { 0x1000800, 0xffffffff }, { 0x1000601, 0xff161616 }, { 0x1000900, 0xff00acf4 },
        { 0x1000103, 0xffffffff }, { 0x1000102, 0xffffffff }, { 0x1000100, 0xff808080 }, { 0x1000281, 0xffffffff },
        { 0x1000201, 0xff555555 }, { 0x1000205, 0xff555555 }, { 0x1000202, 0xff00acf4 }, { 0x1000203, 0xffffffff },
        { 0x1000200, 0xffffffff }, { 0x1000206, 0x7f00acf4 }, { 0x1004502, 0xfff1c250 }, { 0x1000300, 0xff484848 },
        { 0x1000850, 0xffffffff }, { 0x1001800, 0xfff0f0f0 }, { 0x1001810, 0xff555555 }, { 0x1007000, 0xff484848 },
        { 0x1000b00, 0xffffffff }, { 0x1000a00, 0xff555555 }, { 0x1000500, 0x00ffffff }, { 0x1002800, 0x00ffffff },
    };
    KivLookAndFeel lookAndFeel;
    for (const auto& [id, argb] : table)
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), argb) << "colour id 0x" << std::hex << id;
}

class PackFonts : public ::testing::Test
{
protected:
    PackFonts()
    {
        // The pack bytes linked into the test binary are registered under "plugin"; its font.bin
        // and fontbold.bin items become the plain and bold typefaces.
        const auto plugin = linkedpacks::find ("plugin.rbx");
        registry.addBundle ("plugin", plugin.size, plugin.data);
        const FileLocator plain = registry.getResource ("plugin/font.bin");
        const FileLocator bold = registry.getResource ("plugin/fontbold.bin");
        lookAndFeel.addTypeface (juce::Font::plain, (int) plain.size, plain.data);
        lookAndFeel.addTypeface (juce::Font::bold, (int) bold.size, bold.data);
    }

    // Used for the skip below, because an installed family of that name takes precedence over a
    // registered one.
    static bool systemHasArial() { return juce::Font::findAllTypefaceNames().contains ("Arial"); }

    BundleRegistry registry;
    KivLookAndFeel lookAndFeel;
};

TEST_F (PackFonts, ArialResolvesToThePackFontsByStyle)
{
    if (systemHasArial())
        GTEST_SKIP() << "the system has a family named Arial, which wins";

    // Styles 0 and 1 are the plain and bold flags.
    const auto plain = lookAndFeel.getRegisteredTypeface ("Arial", 0);
    const auto bold = lookAndFeel.getRegisteredTypeface ("Arial", 1);
    ASSERT_NE (plain, nullptr);
    ASSERT_NE (bold, nullptr);
    EXPECT_NE (plain, bold);

    const juce::Font arial ("Arial", 13.0f, juce::Font::plain);
    const juce::Font arialBold ("Arial", 13.0f, juce::Font::bold);
    const juce::Font arialItalic ("Arial", 13.0f, juce::Font::italic);
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (arial), plain);
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (arialBold), bold);
    // Italic has no registered typeface, so the lookup must return some other non-null typeface,
    // neither of the registered ones.
    const auto italic = lookAndFeel.getTypefaceForFont (arialItalic);
    EXPECT_NE (italic, nullptr);
    EXPECT_NE (italic, plain);
    EXPECT_NE (italic, bold);

    // As the default look-and-feel, the lookup serves every font made afterwards.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    EXPECT_EQ (juce::Font ("Arial", 11.0f, juce::Font::plain).getTypefacePtr(), plain);
    EXPECT_EQ (juce::Font ("Arial", 17.0f, juce::Font::bold).getTypefacePtr(), bold);
    // Resets the default so nothing keeps a pointer to this fixture's look-and-feel once it is
    // destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST_F (PackFonts, AnInstalledFamilyWinsOverARegisteredOneOfTheSameName)
{
    const juce::StringArray installed = juce::Font::findAllTypefaceNames();
    ASSERT_FALSE (installed.isEmpty());
    const FileLocator plain = registry.getResource ("plugin/font.bin");

    // Register the pack's glyphs once more, under an installed family's name.
    juce::MemoryInputStream in (plain.data, plain.size, false);
    juce::CustomTypeface copy (in);
    // Renames the copy to the first installed family, keeping its ascent and plain style.
    copy.setCharacteristics (installed[0], copy.getAscent(), false, false, ' ');
    juce::MemoryOutputStream out;
    ASSERT_TRUE (copy.writeToStream (out));
    // Registered under style 0, the plain style.
    lookAndFeel.addTypeface (0, (int) out.getDataSize(), static_cast<const char*> (out.getData()));

    const auto registered = lookAndFeel.getRegisteredTypeface (installed[0], 0);
    ASSERT_NE (registered, nullptr);
    // The registration exists, yet the font lookup must return the installed family's typeface
    // instead.
    EXPECT_NE (lookAndFeel.getTypefaceForFont (juce::Font (installed[0], 13.0f, juce::Font::plain)), registered);
}

TEST_F (PackFonts, RegisteringTheSameNameAndStyleAgainReplacesTheTypeface)
{
    // The fixture already registered font.bin under this name; adding the same data again must
    // yield a new pointer.
    const auto first = lookAndFeel.getRegisteredTypeface ("Arial", 0);
    const FileLocator plain = registry.getResource ("plugin/font.bin");
    lookAndFeel.addTypeface (0, (int) plain.size, plain.data);
    const auto second = lookAndFeel.getRegisteredTypeface ("Arial", 0);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first, second);
}

TEST (KivLookAndFeel, ScrollBarDrawsOnlyItsThumbInsetByTwo)
{
    KivLookAndFeel lookAndFeel;
    juce::ScrollBar bar (false);
    juce::Image image (juce::Image::ARGB, 100, 12, true);
    {
        juce::Graphics g (image);
        // A horizontal bar over a 100×12 area, with the thumb starting at x 20 and 40 long,
        // neither hovered nor pressed.
        lookAndFeel.drawScrollbar (g, bar, 0, 0, 100, 12, false, 20, 40, false, false);
    }
    const auto alphaAt = [&] (int x, int y) { return image.getPixelAt (x, y).getAlpha(); };
    // At x 40, rows 1 and 10 are clear while rows 2 to 9 are opaque, so the thumb is inset by two
    // on the 12-pixel height; x 10 lies before the thumb and stays clear, so no track is drawn.
    EXPECT_EQ (alphaAt (40, 1), 0) << "no track";
    EXPECT_EQ (alphaAt (40, 2), 255);
    EXPECT_EQ (alphaAt (40, 9), 255);
    EXPECT_EQ (alphaAt (40, 10), 0);
    EXPECT_EQ (alphaAt (10, 6), 0);
    EXPECT_EQ (image.getPixelAt (40, 6), juce::Colour (0xffd3d3d3));
    // The default width matches the 12-pixel height drawn here.
    EXPECT_EQ (lookAndFeel.getDefaultScrollbarWidth(), 12);
}
} // namespace
