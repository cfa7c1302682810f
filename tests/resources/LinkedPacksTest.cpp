/*
 * Checks the two packs that are linked into the binary: they load into a registry, an unknown name
 * gives an empty locator, the plugin pack carries its factory XML documents, and its two font
 * items deserialise as CustomTypefaces with usable glyphs and kerning. A last test builds a small
 * pack in memory with the pack writer to pin down what BundleRegistry::loadImage does with valid,
 * truncated, foreign and missing items.
 */
#include "core/services/BundleRegistry.h"
#include "resources/LinkedPacks.h"

#include "PackWriter.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Builds a fresh registry on each call and returns it by value, so no test shares state with
// another.
BundleRegistry linkedRegistry()
{
    BundleRegistry registry;
    for (const char* name : { "framework", "plugin" })
    {
        const auto pack = linkedpacks::find (std::string (name) + ".rbx");
        registry.addBundle (name, pack.size, pack.data);
    }
    return registry;
}

// The stream wraps the item's bytes without taking its own copy (keepInternalCopy is false), so
// the located data must stay alive while the typeface reads it during construction.
std::unique_ptr<juce::CustomTypeface> readTypeface (const FileLocator& item)
{
    juce::MemoryInputStream stream (item.data, item.size, false);
    return std::make_unique<juce::CustomTypeface> (stream);
}
} // namespace

TEST (LinkedPacks, BothPacksAreLinkedInAndReadable)
{
    // Passes only if registering both linked packs raises no exception.
    EXPECT_NO_THROW (linkedRegistry());
    const auto unknown = linkedpacks::find ("other.rbx");
    EXPECT_EQ (unknown.data, nullptr);
    EXPECT_EQ (unknown.size, 0u);
}

TEST (LinkedPacks, PluginPackHoldsTheFactoryDocuments)
{
    const BundleRegistry registry = linkedRegistry();
    // default.xml must start, after any leading whitespace, with "<Bank". Each of the seven part
    // documents must parse and have the root "Partsets".
    EXPECT_TRUE (registry.loadText ("plugin/default.xml").trimStart().startsWith ("<Bank"));
    for (const char* name : { "looper", "filter", "distortion", "gate", "pan", "delay", "routing" })
    {
        SCOPED_TRACE (name);
        const auto xml = juce::parseXML (registry.loadText (juce::String ("plugin/") + name + ".xml"));
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("Partsets"));
    }
}

TEST (LinkedPacks, FontsLoadAsArialRegularAndBold)
{
    const BundleRegistry registry = linkedRegistry();
    const auto regular = readTypeface (registry.getResource ("plugin/font.bin"));
    const auto bold = readTypeface (registry.getResource ("plugin/fontbold.bin"));

    EXPECT_EQ (regular->getName(), "Arial");
    EXPECT_EQ (regular->getStyle(), "Regular");
    EXPECT_EQ (bold->getName(), "Arial");
    EXPECT_EQ (bold->getStyle(), "Bold");

    for (auto* typeface : { regular.get(), bold.get() })
    {
        SCOPED_TRACE (typeface->getStyle());
        // The ascent must fall strictly between 0.5 and 1.0 of the font height.
        EXPECT_GT (typeface->getAscent(), 0.5f);
        EXPECT_LT (typeface->getAscent(), 1.0f);
        // Glyphs of ASCII, Latin-1 and the ellipsis JUCE puts into cut-off texts.
        for (juce::juce_wchar c : { juce::juce_wchar ('A'), juce::juce_wchar ('g'), juce::juce_wchar (0xe9),
                                    juce::juce_wchar (0x2026) })
        {
            juce::Path outline;
            EXPECT_TRUE (typeface->getOutlineForGlyph ((int) c, outline));
            EXPECT_FALSE (outline.isEmpty()) << (int) c;
        }
    }
    // Bold must set the same text wider than regular.
    EXPECT_GT (bold->getStringWidth ("Velmora 120.0 BPM"), regular->getStringWidth ("Velmora 120.0 BPM"));
    // Kerning pairs came along: "AV" is narrower than its two letters apart.
    EXPECT_LT (regular->getStringWidth ("AV"), regular->getStringWidth ("A") + regular->getStringWidth ("V"));
}

TEST (BundleRegistry, LoadImageDecodesPngAndGivesInvalidImagesForOtherBytes)
{
    // A cleared 5 × 3 ARGB picture with a single red pixel in its bottom-right corner, so that a
    // correct decode is visible at one known spot.
    juce::Image picture (juce::Image::ARGB, 5, 3, true);
    picture.setPixelAt (4, 2, juce::Colours::red);
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, png));

    // Three items: the full PNG, only its first 4 bytes, and plain text. All three are named .png,
    // so only their contents differ.
    const std::string packBytes = packwriter::writePack ({ { "picture.png", std::string ((const char*) png.getData(), png.getDataSize()) },
                                                           { "short.png", std::string ((const char*) png.getData(), 4) },
                                                           { "text.png", "not an image at all" } });
    BundleRegistry registry;
    // The pack is registered under "plugin", so its items are addressed as "plugin/<name>".
    registry.addBundle ("plugin", std::uint32_t (packBytes.size()), packBytes.data());

    const juce::Image loaded = registry.loadImage ("plugin/picture.png");
    ASSERT_TRUE (loaded.isValid());
    EXPECT_EQ (loaded.getWidth(), 5);
    EXPECT_EQ (loaded.getHeight(), 3);
    EXPECT_EQ (loaded.getPixelAt (4, 2), juce::Colours::red);
    EXPECT_FALSE (registry.loadImage ("plugin/short.png").isValid());
    EXPECT_FALSE (registry.loadImage ("plugin/text.png").isValid());
    // Corrupt bytes yield an invalid image, whereas an address the pack does not hold throws.
    EXPECT_THROW (registry.loadImage ("plugin/missing.png"), std::runtime_error);
}
