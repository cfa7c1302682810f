// The generated pictures as the binaries carry them: every picture the editors load is
// in its pack at its exact size, nothing else is, and the properties the widgets rely
// on (frame contents, cell columns, transparent areas) hold.
#include "core/services/Bundle.h"
#include "core/services/BundleRegistry.h"
#include "resources/LinkedPacks.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Pixel size a picture must load at; the first test compares it with the decoded image's width and
// height.
struct Expected
{
    int width;
    int height;
};

// Every picture of both packs, by address, with the size the using widgets draw it at.
std::map<std::string, Expected> expectedPictures()
{
    // Keyed by the full address so that the set of keys can be compared directly with what the
    // packs hold. The map orders the addresses, so the size check walks them alphabetically.
    std::map<std::string, Expected> pictures;
    // Each name becomes "pack/name.png": for example, add ("plugin", { "rotary" }, 12288, 48)
    // stores "plugin/rotary.png" → { 12288, 48 }. A name given twice keeps the later size because
    // operator[] overwrites it.
    const auto add = [&] (const std::string& pack, std::initializer_list<std::string> names, int w, int h) {
        for (const auto& name : names)
            pictures[pack + "/" + name + ".png"] = { w, h };
    };
    // 30 addresses come from the framework pack; together with the 123 plugin addresses below they
    // make the 153 checked in the first test.
    add ("framework", { "midi_in_on", "midi_in_off" }, 13, 15);
    add ("framework", { "midi_out_on", "midi_out_off" }, 15, 15);
    add ("framework", { "cpu_font" }, 130, 10);
    add ("framework", { "checkbox_ticked", "checkbox_unticked" }, 13, 13);
    add ("framework", { "tempo" }, 55, 15);
    add ("framework", { "voices" }, 48, 15);
    add ("framework", { "button_66x21", "button_depressed_66x21" }, 66, 21);
    add ("framework", { "drop_button" }, 8, 8);
    add ("framework", { "button_prev_normal", "button_prev_over", "button_next_normal", "button_next_over" }, 11, 17);
    add ("framework", { "button_search_normal", "button_search_over" }, 14, 15);
    add ("framework", { "browser_blue_folder", "browser_grey_folder", "browser_blue_note", "browser_grey_note",
                        "browser_categories", "browser_sample" },
         14, 13);
    add ("framework", { "undo_on", "undo_off", "undo_over", "redo_on", "redo_off", "redo_over" }, 21, 20);

    // 12288 is 256 frames of 48 × 48 pixels, the layout that KnobStripHas256DistinctFrames slices.
    add ("plugin", { "rotary" }, 12288, 48);
    add ("plugin", { "button_off", "button_on", "button_depressed" }, 116, 76);
    add ("plugin", { "about_332x252" }, 400, 284);
    add ("plugin", { "background" }, 795, 530);
    add ("plugin", { "screen550x300" }, 550, 300);
    add ("plugin", { "router_screen" }, 419, 124);
    add ("plugin", { "floatgrid32" }, 451, 123);
    add ("plugin", { "boolgrid32" }, 451, 21);
    add ("plugin", { "mastergrid32" }, 451, 94);
    add ("plugin", { "positionmarker32" }, 451, 7);
    add ("plugin", { "head32" }, 19, 8);
    // 2040 is 120 frames of 17 pixels each, the frame layout that the bar test reads.
    add ("plugin", { "bars_r", "bars_o", "bars_y", "bars_g", "bars_b", "bars_v", "bars_pan_r", "bars_pan_i" }, 2040, 123);
    add ("plugin", { "boolon_r", "boolon_g", "boolon_b" }, 19, 21);
    add ("plugin", { "metaon_r", "metaon_o", "metaon_y", "metaon_g", "metaon_b", "metaon_i", "metaon_v" }, 20, 15);
    add ("plugin", { "link_on", "link_off" }, 18, 18);
    add ("plugin", { "rb_in" }, 65, 32);
    add ("plugin", { "rb_out" }, 65, 42);
    add ("plugin", { "blocklabel_filter1", "blocklabel_filter2", "blocklabel_gate", "blocklabel_pan", "blocklabel_delay",
                     "blocklabel_looper", "blocklabel_distort", "block_off_sel", "block_off_nosel" },
         64, 31);
    // Seven colours × two selection states give 14 tile pictures, all at the size of the plain
    // labels above.
    for (const char* colour : { "b", "i", "r", "o", "y", "g", "v" })
        add ("plugin", { std::string ("block_on_sel_") + colour, std::string ("block_on_nosel_") + colour }, 64, 31);
    add ("plugin", { "pattern_base" }, 420, 127);
    add ("plugin", { "fx_panel_looper", "fx_panel_filter1", "fx_panel_filter2", "fx_panel_distortion", "fx_panel_pan",
                     "fx_panel_delay", "fx_panel_gate", "fx_panel_master" },
         185, 405);
    add ("plugin", { "fx_panel_looper_repeats", "fx_panel_looper_reverse", "fx_panel_looper_sync",
                     "fx_panel_looper_length", "fx_panel_looper_offset", "fx_panel_looper_pitch",
                     "fx_panel_looper_pitchdecay", "fx_panel_looper_level", "fx_panel_looper_leveldecay",
                     "fx_panel_delay_time", "fx_panel_delay_feedback", "fx_panel_gate_depth", "fx_panel_gate_slew" },
         185, 105);
    // Twelve notes × three states give 36 pictures, named for example "pattern_cs_down".
    for (const char* note : { "c", "cs", "d", "ds", "e", "f", "fs", "g", "gs", "a", "as", "b" })
        for (const char* state : { "on", "off", "down" })
            add ("plugin", { std::string ("pattern_") + note + "_" + state }, 35, 30);
    add ("plugin", { "play" }, 10, 10);
    add ("plugin", { "partset_open", "partset_open_over", "seqgen", "seqgen_over" }, 20, 18);
    add ("plugin", { "partset_save", "partset_save_over" }, 20, 20);
    return pictures;
}

// Builds one registry on the first call and keeps it in a function-local static, so every later
// picture() call reuses the same parsed packs. Each pack is registered under its bare name, which
// becomes the first part of every address.
const BundleRegistry& packs()
{
    static const BundleRegistry registry = [] {
        BundleRegistry r;
        for (const char* name : { "framework", "plugin" })
        {
            // Looks up the bytes that are linked into the binary by file name. LinkedPacksTest
            // shows that an unknown name yields null data and size 0.
            const auto pack = linkedpacks::find (std::string (name) + ".rbx");
            r.addBundle (name, pack.size, pack.data);
        }
        return r;
    }();
    return registry;
}

// Loads through the registry, which throws std::runtime_error for an address it does not hold and
// returns an invalid image for bytes that are not a PNG (see the BundleRegistry test).
juce::Image picture (const std::string& address)
{
    return packs().loadImage (juce::String (address));
}

// The PNG items of a pack, at any depth, as addresses.
void collectPngs (const Bundle& bundle, std::uint32_t table, const std::string& prefix, std::set<std::string>& out)
{
    // Lists the files of this table and then recurses into every subtable, extending the prefix.
    // For example, "plugin/" becomes "plugin/sub/" for a subdirectory "sub". The extension test
    // ignores case, so ".PNG" counts as well, while other items such as the XML documents and
    // fonts are skipped.
    for (const auto& [name, item] : bundle.listFiles (table))
        if (juce::String (name).endsWithIgnoreCase (".png"))
            out.insert (prefix + name);
    for (const auto& [name, subtable] : bundle.listSubdirectories (table))
        collectPngs (bundle, subtable, prefix + name + "/", out);
}

// Any non-zero alpha counts as opaque, so faint antialiased edge pixels count too.
bool opaque (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha() != 0; }

// The area is half-open: the loop covers columns getX() to getRight() − 1 and rows getY() to
// getBottom() − 1.
int opaqueCount (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += opaque (image, x, y) ? 1 : 0;
    return count;
}

// Opaque pixels of the image only inside the allowed area of each frame.
void expectOnlyInside (const juce::Image& image, int frameWidth, juce::Rectangle<int> allowed, const std::string& what)
{
    // The column x % frameWidth maps a strip pixel to its frame. For example, with 17-pixel frames
    // x = 36 is column 2 of frame 2. Rows are not reduced, so the allowed rows apply to the whole
    // height. The check stops at the first stray pixel so that one bad picture produces one
    // failure.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (opaque (image, x, y) && ! allowed.contains (x % frameWidth, y))
            {
                ADD_FAILURE() << what << ": pixel at (" << x << ", " << y << ") outside its area";
                return;
            }
}

// The opaque rows of one frame, first and last; false when they do not form one run.
bool opaqueRun (const juce::Image& image, int frameX, int frameWidth, int& first, int& last)
{
    // Starts at −1, which is what a frame without opaque rows reports together with true. The bar
    // test therefore skips its bottom check for the empty frame 0.
    first = -1;
    last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const bool any = opaqueCount (image, { frameX, y, frameWidth, 1 }) > 0;
        // Fails as soon as an opaque row follows a gap after the run. For example, with rows 10–12
        // opaque, row 13 empty and row 14 opaque, the check at y = 14 has last = 12 < 13 and
        // returns false.
        if (any && first >= 0 && last < y - 1)
            return false;
        if (any)
        {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    return true;
}
} // namespace

// Checks both directions at once: nothing is missing and nothing is extra. It then decodes each
// expected address and compares its size.
TEST (Artwork, EveryPictureIsPackedAtItsSizeAndNoOtherPictureIs)
{
    const auto expected = expectedPictures();
    std::set<std::string> packed;
    for (const char* name : { "framework", "plugin" })
    {
        const auto pack = linkedpacks::find (std::string (name) + ".rbx");
        // Walks the raw pack through a Bundle of its own rather than through the registry, so that
        // every PNG stored at any depth is found, including ones nobody asks for.
        collectPngs (Bundle (pack.size, pack.data), Bundle::rootTable, std::string (name) + "/", packed);
    }

    std::set<std::string> wanted;
    for (const auto& entry : expected)
        wanted.insert (entry.first);
    // Set equality reports missing and unexpected addresses in the same failure.
    EXPECT_EQ (packed, wanted);
    // Guards the table itself, 30 framework plus 123 plugin addresses, so that a dropped add()
    // line cannot pass silently.
    EXPECT_EQ (wanted.size(), 153u);

    for (const auto& [address, size] : expected)
    {
        SCOPED_TRACE (address);
        const auto image = picture (address);
        // ASSERT ends the test at the first address that does not decode, so size checks never run
        // on an invalid image.
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), size.width);
        EXPECT_EQ (image.getHeight(), size.height);
    }
}

TEST (Artwork, BarFramesGrowWithTheirValueFromTheBottomOrTheCentre)
{
    // Frame f covers columns 17 f to 17 f + 16 of the 2040-pixel strip. `bottom` is the lowest
    // opaque row that every non-empty bar must reach in the 123-row picture.
    constexpr int frames = 120, frameWidth = 17, bottom = 120;
    for (const char* colour : { "r", "o", "y", "g", "b", "v" })
    {
        SCOPED_TRACE (colour);
        const auto bars = picture (std::string ("plugin/bars_") + colour + ".png");
        int previous = -1;
        for (int f = 0; f < frames; ++f)
        {
            // The count of opaque pixels in one whole frame may only stay equal or grow from frame
            // to frame, because the frames are ordered by value.
            const int count = opaqueCount (bars, { f * frameWidth, 0, frameWidth, bars.getHeight() });
            EXPECT_GE (count, previous) << "frame " << f;
            previous = count;
            int first, last;
            EXPECT_TRUE (opaqueRun (bars, f * frameWidth, frameWidth, first, last)) << "frame " << f;
            // Frame 0 is checked as empty below, so its run is (−1, −1) and has no bottom to
            // compare.
            if (f > 0)
            {
                EXPECT_EQ (last, bottom) << "frame " << f;
            }
        }
        // The zero value draws nothing.
        EXPECT_EQ (opaqueCount (bars, { 0, 0, frameWidth, bars.getHeight() }), 0);
        // The top value must cover more than 100 rows of 12 columns, the cell width allowed in
        // CellsGlyphsAndHeadKeepToTheirColumns.
        EXPECT_GT (previous, 100 * 12);
    }

    // Pan bars grow from the middle up or down, so each frame is checked as one run crossing row
    // 61 rather than one run ending at the bottom.
    for (const char* colour : { "r", "i" })
    {
        SCOPED_TRACE (colour);
        const auto bars = picture (std::string ("plugin/bars_pan_") + colour + ".png");
        std::vector<int> counts;
        for (int f = 0; f < frames; ++f)
        {
            counts.push_back (opaqueCount (bars, { f * frameWidth, 0, frameWidth, bars.getHeight() }));
            int first, last;
            EXPECT_TRUE (opaqueRun (bars, f * frameWidth, frameWidth, first, last)) << "frame " << f;
            // Every bar starts at the middle value's row.
            EXPECT_TRUE (first <= 61 && last >= 61) << "frame " << f;
        }
        // The count grows with the distance from the middle value, 59.5 frames.
        for (int f = 0; f < 59; ++f)
            EXPECT_GE (counts[std::size_t (f)], counts[std::size_t (f + 1)]) << "frame " << f;
        // From frame 60 upward the counts may only grow. Frames 59 and 60 sit on either side of
        // the middle value and must match exactly.
        for (int f = 60; f < frames - 1; ++f)
            EXPECT_LE (counts[std::size_t (f)], counts[std::size_t (f + 1)]) << "frame " << f;
        EXPECT_EQ (counts[59], counts[60]);
        // The near-middle frames hold at most two rows of 12 pixels, while both extremes must
        // exceed 50 such rows.
        EXPECT_LE (counts[59], 2 * 12);
        EXPECT_GT (counts[0], 50 * 12);
        EXPECT_GT (counts[119], 50 * 12);
    }
}

// Slices the strip into 256 frames of 48 × 48 pixels and serialises each frame's ARGB words into a
// string. The set removes duplicates, so a size of 256 means that no two frames are identical. The
// byte order of the words does not matter because only equality is used.
TEST (Artwork, KnobStripHas256DistinctFrames)
{
    const auto strip = picture ("plugin/rotary.png");
    ASSERT_EQ (strip.getWidth(), 256 * 48);
    std::set<std::string> frames;
    for (int k = 0; k < 256; ++k)
    {
        std::string pixels;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
            {
                const auto argb = strip.getPixelAt (k * 48 + x, y).getARGB();
                pixels.append (reinterpret_cast<const char*> (&argb), sizeof (argb));
            }
        frames.insert (pixels);
    }
    EXPECT_EQ (frames.size(), 256u);
}

// Cells draw only into their step's gap (x 14 k + 2 to 14 k + 13 of the row), which
// the grids leave between their lines; the head and the digit glyphs keep to their places.
TEST (Artwork, CellsGlyphsAndHeadKeepToTheirColumns)
{
    struct Case
    {
        const char* address;
        int frameWidth;
        juce::Rectangle<int> allowed; // inside a frame
    };
    // Allowed rectangles are in frame-local coordinates. The bars may use columns 2–13 over the
    // full height. The metaon cells are also held to rows 2–12.
    const Case cases[] {
        { "plugin/bars_r.png", 17, { 2, 0, 12, 123 } },     { "plugin/bars_pan_i.png", 17, { 2, 0, 12, 123 } },
        { "plugin/bars_v.png", 17, { 2, 0, 12, 123 } },     { "plugin/boolon_r.png", 19, { 3, 0, 12, 21 } },
        { "plugin/boolon_g.png", 19, { 3, 0, 12, 21 } },    { "plugin/boolon_b.png", 19, { 3, 0, 12, 21 } },
        { "plugin/metaon_r.png", 20, { 3, 2, 12, 11 } },    { "plugin/metaon_i.png", 20, { 3, 2, 12, 11 } },
        { "plugin/metaon_v.png", 20, { 3, 2, 12, 11 } },    { "plugin/head32.png", 19, { 3, 0, 12, 7 } },
    };
    for (const auto& c : cases)
    {
        const auto image = picture (c.address);
        expectOnlyInside (image, c.frameWidth, c.allowed, c.address);
        // Makes sure that an entirely transparent picture cannot pass the check above.
        EXPECT_GT (opaqueCount (image, image.getBounds()), 0) << c.address;
    }

    // Digit font: glyph k only in columns 10 k .. 10 k + width - 1, and never empty.
    const int widths[] { 5, 4, 5, 5, 6, 5, 5, 5, 5, 5, 7, 2, 3 };
    // Thirteen glyph cells of 10 pixels make the 130-pixel width. For example, for k = 10 with
    // width 7, columns 100–106 must hold ink and columns 107–109 must be empty.
    const auto font = picture ("framework/cpu_font.png");
    for (int k = 0; k < 13; ++k)
    {
        EXPECT_GT (opaqueCount (font, { 10 * k, 0, widths[k], 10 }), 0) << "glyph " << k;
        EXPECT_EQ (opaqueCount (font, { 10 * k + widths[k], 0, 10 - widths[k], 10 }), 0) << "glyph " << k;
    }
}

// Each band has two line rows at `top` and `top + 1`, followed by the gap rows. Step k's vertical
// line takes columns 14 k and 14 k + 1, and its gap starts at 14 k + 2.
TEST (Artwork, GridLinesLieBetweenTheStepGaps)
{
    struct Case
    {
        const char* address;
        int rowPitch;     // 0: one band of rows
        int rowCount;
    };
    for (const Case c : { Case { "plugin/floatgrid32.png", 0, 1 }, Case { "plugin/boolgrid32.png", 0, 1 },
                          Case { "plugin/mastergrid32.png", 13, 7 } })
    {
        SCOPED_TRACE (c.address);
        const auto grid = picture (c.address);
        // A single band spans the picture less two rows. For example, floatgrid32 at 123 rows
        // gives pitch 121, so the gap runs from row 2 to row 120. mastergrid32 stacks 7 bands of
        // 13.
        const int pitch = c.rowPitch > 0 ? c.rowPitch : grid.getHeight() - 2;
        for (int r = 0; r < c.rowCount; ++r)
        {
            const int top = r * pitch;     // line rows top and top + 1
            const int gapTop = top + 2;
            const int gapBottom = top + pitch - 1;
            for (int k = 0; k < 32; ++k)
            {
                // Sampled three rows into the gap, away from its edges.
                const auto line = grid.getPixelAt (14 * k, gapTop + 3);
                const auto gap = grid.getPixelAt (14 * k + 2, gapTop + 3);
                EXPECT_NE (line, gap) << "step " << k << " row " << r;
                EXPECT_EQ (grid.getPixelAt (14 * k + 1, gapTop + 3), line) << "step " << k;
                // Column 14 k + 7, the middle of the gap, must differ between the horizontal line
                // row and the first gap row.
                EXPECT_NE (grid.getPixelAt (14 * k + 7, top), grid.getPixelAt (14 * k + 7, gapTop)) << "step " << k;
                // A gap is one colour at its edges, so a cell drawn into it lines up.
                for (int y : { gapTop, gapBottom })
                    EXPECT_EQ (grid.getPixelAt (14 * k + 13, y), grid.getPixelAt (14 * k + 2, y)) << "step " << k;
                // The gap's top-left pixel must be fully opaque, so a cell drawn there sits on a
                // solid ground.
                EXPECT_EQ (grid.getPixelAt (14 * k + 2, gapTop).getAlpha(), 255) << "step " << k;
            }
            // The closing line after the last step.
            EXPECT_NE (grid.getPixelAt (448, gapTop + 3), grid.getPixelAt (446, gapTop + 3));
        }
    }
}

// Rows 513–529 must be fully transparent. Columns 787–794 above them must all equal the colour at
// (787, 0), which must be opaque. The check stops at the first differing pixel.
TEST (Artwork, BackgroundLeavesTheStatusBarUncoveredAndIsPlainBeyondTheEditor)
{
    const auto background = picture ("plugin/background.png");
    EXPECT_EQ (opaqueCount (background, { 0, 513, 795, 17 }), 0);
    const auto fill = background.getPixelAt (787, 0);
    EXPECT_EQ (fill.getAlpha(), 255);
    for (int y = 0; y < 513; ++y)
        for (int x = 787; x < 795; ++x)
            if (background.getPixelAt (x, y) != fill)
            {
                ADD_FAILURE() << "not plain at (" << x << ", " << y << ")";
                return;
            }
}

// White text is written over these areas by the widgets: they must be dark.
TEST (Artwork, LightTextsHaveDarkGround)
{
    struct Case
    {
        const char* address;
        juce::Rectangle<int> area;
    };
    const Case cases[] {
        { "plugin/about_332x252.png", { 0, 100, 400, 182 } }, // the About box's text
        { "framework/tempo.png", { 25, 2, 28, 10 } },         // the tempo's digits, up to 255.00
        { "framework/voices.png", { 30, 2, 16, 10 } },        // up to three digits
        { "plugin/screen550x300.png", { 3, 3, 544, 294 } },   // indicators, row captions
    };
    for (const auto& c : cases)
    {
        const auto image = picture (c.address);
        for (int y = c.area.getY(); y < c.area.getBottom(); ++y)
            for (int x = c.area.getX(); x < c.area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // Each pixel must be fully opaque with a perceived brightness of at most 0.3.
                if (p.getAlpha() != 255 || p.getPerceivedBrightness() > 0.3f)
                {
                    ADD_FAILURE() << c.address << ": light or transparent at (" << x << ", " << y << ")";
                    // Pushing both counters to their ends leaves both loops after the increments,
                    // so each picture reports only its first bad pixel and the next case still
                    // runs.
                    x = c.area.getRight();
                    y = c.area.getBottom();
                }
            }
    }
}

// Flows start and end at fixed points of the end nodes and tiles: a light port ring
// must stand around each of them.
TEST (Artwork, PortMarksSurroundTheFlowEnds)
{
    struct Case
    {
        std::string address;
        int x, y;
    };
    // rb_out has two flow ends, at rows 14 and 37.
    std::vector<Case> cases { { "plugin/rb_in.png", 61, 14 }, { "plugin/rb_out.png", 5, 14 }, { "plugin/rb_out.png", 5, 37 } };
    std::vector<std::string> tiles { "block_off_sel", "block_off_nosel" };
    // Two plain tiles plus 7 colours × 2 states give 16 tiles, each with ends at x 4 and 60 on row
    // 15. Together with the node cases this makes 35 points.
    for (const char* colour : { "b", "i", "r", "o", "y", "g", "v" })
        for (const char* state : { "sel", "nosel" })
            tiles.push_back (std::string ("block_on_") + state + "_" + colour);
    for (const auto& tile : tiles)
        for (int x : { 4, 60 })
            cases.push_back ({ "plugin/" + tile + ".png", x, 15 });

    for (const auto& c : cases)
    {
        // Four pixels around each point must read brighter than 0.7, one to the right, one to the
        // left, one below and one above, which places a ring of light around the point.
        const auto image = picture (c.address);
        // Pixels whose centres lie 1.5 to 2.6 px from the point.
        for (const auto& [dx, dy] : { std::pair { 1, 0 }, { -3, 0 }, { 0, 1 }, { -1, -3 } })
            EXPECT_GT (image.getPixelAt (c.x + dx, c.y + dy).getPerceivedBrightness(), 0.7f)
                << c.address << " around (" << c.x << ", " << c.y << ")";
    }
}
