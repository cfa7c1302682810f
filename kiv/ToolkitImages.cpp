/*
 * Maps the toolkit's image ids to pack paths and fills an image table from them. table holds the
 * id and path pairs. loadImages walks them in order and hands each to addImage, which loads the
 * item from the bundle registry. An image is stored only when loading neither throws a
 * std::runtime_error nor returns an invalid image.
 */
#include "kiv/ToolkitImages.h"

#include "core/services/BundleRegistry.h"
#include "kiv/ImageTable.h"

#include <juce_graphics/juce_graphics.h>

#include <stdexcept>

namespace toolkitimages
{
const std::vector<Entry>& table()
{
    // Built once, on the first call, as a function-local static; every later call returns the same
    // vector. The ids are not in numeric order, and ids in the range that are not listed here are
    // never set by loadImages.
    static const std::vector<Entry> entries = {
        { 10000, "plugin/rotary.png" },
        { 10003, "framework/midi_in_on.png" },
        { 10004, "framework/midi_in_off.png" },
        { 10001, "framework/midi_out_on.png" },
        { 10002, "framework/midi_out_off.png" },
        { 10006, "plugin/button_off.png" },
        { 10005, "plugin/button_on.png" },
        { 10007, "plugin/button_depressed.png" },
        { 10018, "framework/cpu_font.png" },
        { 10025, "framework/checkbox_ticked.png" },
        { 10024, "framework/checkbox_unticked.png" },
        { 10013, "framework/tempo.png" },
        { 10015, "framework/voices.png" },
        { 10035, "framework/button_66x21.png" },
        { 10036, "framework/button_depressed_66x21.png" },
        { 10019, "framework/drop_button.png" },
        { 10020, "framework/button_prev_normal.png" },
        { 10021, "framework/button_prev_over.png" },
        { 10022, "framework/button_next_normal.png" },
        { 10023, "framework/button_next_over.png" },
        { 10033, "framework/button_search_normal.png" },
        { 10034, "framework/button_search_over.png" },
        { 10027, "framework/browser_blue_folder.png" },
        { 10028, "framework/browser_grey_folder.png" },
        { 10029, "framework/browser_blue_note.png" },
        { 10030, "framework/browser_grey_note.png" },
        { 10031, "framework/browser_categories.png" },
        { 10032, "framework/browser_sample.png" },
        { 10037, "framework/undo_on.png" },
        { 10038, "framework/undo_off.png" },
        { 10039, "framework/undo_over.png" },
        { 10040, "framework/redo_on.png" },
        { 10041, "framework/redo_off.png" },
        { 10042, "framework/redo_over.png" },
    };
    return entries;
}

void addImage (ImageTable& images, const BundleRegistry& packs, int id, const juce::String& path)
{
    juce::Image image;
    try
    {
        // Only std::runtime_error is caught; any other exception leaves addImage, and with it
        // loadImages, part-way through the table.
        image = packs.loadImage (path);
    }
    catch (const std::runtime_error&)
    {
        // A failed load leaves whatever image the table already held under the id.
        return;
    }
    // An invalid image likewise leaves the id as it was.
    if (image.isValid())
        images.setImage (image, id);
}

void loadImages (ImageTable& images, const BundleRegistry& packs)
{
    for (const auto& entry : table())
        addImage (images, packs, entry.id, entry.path);
}
} // namespace toolkitimages
