/*
 * Tests ImageTable storage, SVGManager loading drawings from a pack held in a BundleRegistry, and
 * toolkitimages filling an ImageTable from pack items. Packs are built in memory by packwriter and
 * registered under "framework", so paths read "framework/<item>".
 */
#include "core/services/BundleRegistry.h"
#include "kiv/ImageTable.h"
#include "kiv/SVGManager.h"
#include "kiv/ToolkitImages.h"

#include "PackWriter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
// A square ARGB image of one colour; its size is also its width, which the tests use to tell
// images apart.
juce::Image filled (int size, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// Encodes the image as PNG bytes for use as a pack item.
std::string pngBytes (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

TEST (ImageTable, LookUpStoreReplaceAndUniqueCopies)
{
    ImageTable table;
    // An id that was never set gives an invalid image instead of failing.
    EXPECT_FALSE (table.getImage (10017).isValid());

    table.setImage (filled (2, juce::Colours::red), 10000);
    // Setting the same id again replaces the 2-wide image with the 4-wide one.
    table.setImage (filled (4, juce::Colours::blue), 10000);
    EXPECT_EQ (table.getImage (10000).getWidth(), 4);

    // The unique copy must not share pixels: painting it leaves the stored image blue.
    juce::Image unique = table.getUniqueImage (10000);
    unique.setPixelAt (0, 0, juce::Colours::green);
    EXPECT_EQ (table.getImage (10000).getPixelAt (0, 0), juce::Colours::blue);
}

class SVGManagerTest : public ::testing::Test
{
protected:
    SVGManagerTest()
    {
        pack = packwriter::writePack ({
            { "icon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                          "<rect x=\"1\" y=\"1\" width=\"8\" height=\"8\" fill=\"#00acf4\"/></svg>" },
            { "picture.png", pngBytes (filled (3, juce::Colours::red)) },
            { "noise.bin", "not a drawing at all" },
        });
        // pack is a member, so the bytes passed by pointer stay alive as long as the fixture.
        registry.addBundle ("framework", (std::uint32_t) pack.size(), pack.data());
    }

    // Returns the message of a thrown runtime_error, or "(no error)" if the action returns
    // normally; other exception types propagate.
    static std::string errorOf (const std::function<void()>& action)
    {
        try
        {
            action();
        }
        catch (const std::runtime_error& e)
        {
            return e.what();
        }
        return "(no error)";
    }

    std::string pack;
    BundleRegistry registry;
    // Declared after registry, so it is built with a pointer to an already constructed registry.
    SVGManager svgs { &registry };
};

TEST_F (SVGManagerTest, EveryRequestGetsItsOwnCopy)
{
    // Each call returns a new object owned by the caller; the two must differ but have equal
    // bounds.
    std::unique_ptr<juce::DrawableComposite> first (svgs.getSVG ("framework/icon.svg"));
    std::unique_ptr<juce::DrawableComposite> second (svgs.getSVG ("framework/icon.svg"));
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first.get(), second.get());
    EXPECT_EQ (first->getDrawableBounds(), second->getDrawableBounds());
}

TEST_F (SVGManagerTest, DataThatIsNoSVGDocumentFailsWithoutLeaking)
{
    // The PNG decodes to a drawable of another kind, which must be freed
    // (LeakSanitizer checks at exit); the noise decodes to nothing.
    for (const char* path : { "framework/picture.png", "framework/noise.bin" })
    {
        SCOPED_TRACE (path);
        // delete frees any drawable that is returned, so an unexpected success cannot leak.
        EXPECT_EQ (errorOf ([&] { delete svgs.getSVG (path); }), "SVG could not be loaded.");
        // Nothing cached: the next request fails the same way.
        EXPECT_EQ (errorOf ([&] { delete svgs.getSVG (path); }), "SVG could not be loaded.");
    }
}

TEST_F (SVGManagerTest, MissingItemsFailWithTheRegistrysError)
{
    // A missing item and a path without a pack name must give exactly the registry's own message,
    // and the last line checks that this message is an error.
    EXPECT_EQ (errorOf ([&] { delete svgs.getSVG ("framework/none.svg"); }),
               errorOf ([&] { registry.getResource ("framework/none.svg"); }));
    EXPECT_EQ (errorOf ([&] { delete svgs.getSVG ("icon.svg"); }),
               errorOf ([&] { registry.getResource ("icon.svg"); }));
    EXPECT_NE (errorOf ([&] { registry.getResource ("icon.svg"); }), "(no error)");
}
} // namespace

namespace
{
TEST (ToolkitImages, AddImageStoresDecodedImagesAndSkipsEverythingElseSilently)
{
    // One item is a valid 6-pixel PNG; the other holds bytes that decode to nothing.
    const std::string pack = packwriter::writePack ({
        { "midi_in_on.png", pngBytes (filled (6, juce::Colours::green)) },
        { "cpu_font.png", "damaged" },
    });
    BundleRegistry packs;
    packs.addBundle ("framework", (std::uint32_t) pack.size(), pack.data());
    ImageTable images;
    // Prefilled so the test can see that a failed decode keeps the earlier image.
    images.setImage (filled (2, juce::Colours::red), 10018);

    toolkitimages::loadImages (images, packs);
    EXPECT_EQ (images.getImage (10003).getWidth(), 6);
    // Undecodable data stores nothing (the earlier image stays); a missing
    // item or pack leaves the id unset.
    EXPECT_EQ (images.getImage (10018).getWidth(), 2);
    EXPECT_FALSE (images.getImage (10004).isValid());
    EXPECT_FALSE (images.getImage (10000).isValid());
    EXPECT_FALSE (images.getImage (10017).isValid());

    // addImage needs a "pack/item" path; this one has no pack name, so nothing is stored under 5.
    toolkitimages::addImage (images, packs, 5, "midi_in_on.png");
    EXPECT_FALSE (images.getImage (5).isValid()) << "a path without pack name";
}
} // namespace
