/*
 * Checks that Bundle reads packs from a caller's byte block and that BundleRegistry resolves
 * addresses of the form bundle/path across packs registered by name. Well-formed packs come from
 * packwriter. Malformed or unusual tables are built byte by byte with word and entryName. Header
 * failures and failed lookups are matched on the exact runtime_error text that errorOf captures.
 * After each damaged or truncated pack, a dump is run to show that it completes.
 */
#include "core/services/BundleRegistry.h"

#include "PackWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Pack bytes in a heap block of exactly their size, so that AddressSanitizer reports
// any read past the pack's end.
class PackBytes
{
public:
    explicit PackBytes (const std::string& bytes)
        : size (static_cast<std::uint32_t> (bytes.size())), data (new char[bytes.size() == 0 ? 1 : bytes.size()])
    {
        std::copy (bytes.begin(), bytes.end(), data.get());
    }

    Bundle bundle() const { return Bundle (size, data.get()); }
    void addTo (BundleRegistry& registry, const std::string& name) const { registry.addBundle (name, size, data.get()); }
    const char* begin() const { return data.get(); }
    const char* end() const { return data.get() + size; }

    std::uint32_t size;

private:
    std::unique_ptr<char[]> data;
};

// Encodes value as four bytes, least significant first, the order the header cases show packs use:
// word (1) gives 01 00 00 00 and word (0x01000000) gives 00 00 00 01.
std::string word (std::uint32_t value)
{
    std::string out;
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back (char ((value >> shift) & 0xff));
    return out;
}

// A table name is its length as a word, then its bytes with no terminator, so entryName ("d") is
// five bytes.
std::string entryName (const std::string& name)
{
    return word (static_cast<std::uint32_t> (name.size())) + name;
}

const std::string header = std::string ("qVtR") + word (1);

// Returns the message of the runtime_error the action throws, or the marker text if nothing was
// thrown, so each case compares one exact string.
std::string errorOf (const std::function<void()>& action)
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

std::string itemText (const FileLocator& item)
{
    return std::string (item.data, item.size);
}

const std::vector<packwriter::Item> nestedItems = {
    { "default.xml", "<Bank/>" },
    { "a/b/c.png", std::string ("\x89PNG\0\x01", 6) },
    { "a/x.txt", "seventeen bytes.." },
    { "a/b/deeper/empty.bin", "" },
    { "Zeta.txt", "zeta" },
    { "alpha.txt", "alpha" },
};
} // namespace

TEST (Bundle, RoundTripReadsEveryItemOfNestedDirectories)
{
    const PackBytes pack (packwriter::writePack (nestedItems));
    const Bundle bundle = pack.bundle();

    for (const auto& item : nestedItems)
    {
        SCOPED_TRACE (item.path);
        const FileLocator found = bundle.findFile (item.path);
        EXPECT_EQ (itemText (found), item.bytes);
        // The locator points into the pack's own block rather than at a copy: its start and end
        // both lie within begin and end.
        EXPECT_GE (found.data, pack.begin());
        EXPECT_LE (found.data + found.size, pack.end());
    }

    BundleRegistry registry;
    pack.addTo (registry, "plugin");
    EXPECT_EQ (itemText (registry.findResource ("plugin/a/b/c.png")), nestedItems[1].bytes);
    EXPECT_EQ (itemText (registry.getResource (juce::String ("plugin/a/x.txt"))), "seventeen bytes..");
}

TEST (Bundle, RefusesBadHeadersWithTheirMessages)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // Anything shorter than the eight-byte header fails to open, and the magic is compared with
    // case. Any version word other than 1, 0 included, is reported as newer. The big-endian case
    // shows the version is read least significant byte first.
    const std::vector<Case> cases = {
        { "empty", "", "Could not open resource file." },
        { "3 bytes", "qVt", "Could not open resource file." },
        { "7 bytes", std::string ("qVtR\x01\0\0", 7), "Could not open resource file." },
        { "magic in other case", std::string ("qvtR") + word (1), "Resource file contains invalid header id." },
        { "magic reversed", std::string ("RtVq") + word (1), "Resource file contains invalid header id." },
        { "version 2", std::string ("qVtR") + word (2), "Resource file contains newer version." },
        { "version 0", std::string ("qVtR") + word (0), "Resource file contains newer version." },
        { "version 1 big-endian", std::string ("qVtR") + word (0x01000000), "Resource file contains newer version." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const PackBytes pack (c.bytes);
        EXPECT_EQ (errorOf ([&] { pack.bundle(); }), c.error);
    }
    EXPECT_EQ (errorOf ([] { Bundle (16, nullptr); }), "Could not open resource file.");
}

TEST (Bundle, LookupErrorsNameWhatIsMissing)
{
    const PackBytes pack (packwriter::writePack (nestedItems));
    BundleRegistry registry;
    pack.addTo (registry, "plugin");

    struct Case
    {
        const char* address;
        const char* error;
    };
    // The message names what failed: only the path inside a known bundle, the whole address for an
    // unknown bundle (names compare with case), and the whole text when there is no slash. An
    // empty segment is looked up as a directory with an empty name, a directory asked for as a
    // file is not found, and a trailing slash asks for a file with an empty name.
    const std::vector<Case> cases = {
        { "plugin/missing.png", "Could not find file missing.png" },
        { "nopack/x.png", "Could not find file nopack/x.png" },
        { "default.xml", "No bundle specified for default.xml" },
        { "plugin/sub/x.png", "Could not find directory sub" },
        { "plugin//default.xml", "Could not find directory " },
        { "plugin/Default.xml", "Could not find file Default.xml" },
        { "plugin/A/x.txt", "Could not find directory A" },
        { "plugin/a/b", "Could not find file b" },
        { "plugin/", "Could not find file " },
        { "Plugin/default.xml", "Could not find file Plugin/default.xml" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (errorOf ([&] { registry.findResource (c.address); }), c.error);
    }
    EXPECT_EQ (itemText (registry.findResource ("plugin/default.xml")), "<Bank/>");
}

TEST (Bundle, FirstOfDuplicateNamesWins)
{
    // root: subdirectory "d" twice, file "x" twice; each "d" table holds one file "y".
    const std::string rootTable = entryName ("d") + word (0) + entryName ("d") + word (0) + word (0)
                                  + entryName ("x") + word (1) + word (0) + entryName ("x") + word (1) + word (0)
                                  + word (0);
    // The tables follow the layout built here: subdirectory entries (name, table offset) closed by
    // a zero word, then file entries (name, size, offset) closed by a zero word, with offsets
    // counted from the pack's start. The root table is 52 bytes, so firstDir is 8 + 52 = 60. Each
    // directory table is 21 bytes, so secondDir is 81 and the data bytes start at 102.
    const std::uint32_t firstDir = std::uint32_t (8 + rootTable.size());
    const std::string dirTable = word (0) + entryName ("y") + word (1) + word (0) + word (0);
    const std::uint32_t secondDir = std::uint32_t (firstDir + dirTable.size());
    const std::uint32_t data = std::uint32_t (secondDir + dirTable.size());

    // Overwrites the placeholder word starting at byte at. In the root, 5 and 14 are the two d
    // offsets and 31 and 44 the two x offsets. In a directory table, 13 is the y offset.
    auto patch = [] (std::string& s, std::size_t at, std::uint32_t value) { s.replace (at, 4, word (value)); };
    std::string root = rootTable;
    patch (root, 5, firstDir);
    patch (root, 14, secondDir);
    patch (root, 31, data);     // first "x" -> '1'
    patch (root, 44, data + 1); // second "x" -> '2'
    std::string first = dirTable, second = dirTable;
    patch (first, 13, data + 2);  // "d/y" in the first table -> '3'
    patch (second, 13, data + 3); // in the second -> '4'

    const PackBytes pack (header + root + first + second + "1234");
    const Bundle bundle = pack.bundle();
    // Lookups take the first of each duplicate name, and each listing holds the name once.
    EXPECT_EQ (itemText (bundle.findFile ("x")), "1");
    EXPECT_EQ (itemText (bundle.findFile ("d/y")), "3");
    EXPECT_EQ (bundle.listSubdirectories (Bundle::rootTable).size(), 1u);
    EXPECT_EQ (bundle.listFiles (Bundle::rootTable).size(), 1u);
}

TEST (Bundle, TruncatedPackNeverReadsPastItsEnd)
{
    const std::string full = packwriter::writePack (nestedItems);
    // Every cut from the bare header to one byte short of the full pack. Each item must then be
    // found whole inside the cut block or reported with a Could not find message.
    for (std::size_t cut = 8; cut < full.size(); ++cut)
    {
        SCOPED_TRACE (cut);
        const PackBytes pack (full.substr (0, cut));
        const Bundle bundle = pack.bundle();
        for (const auto& item : nestedItems)
        {
            try
            {
                const FileLocator found = bundle.findFile (item.path);
                EXPECT_LE (found.data + found.size, pack.end());
                EXPECT_EQ (itemText (found), item.bytes);
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_EQ (std::string (e.what()).rfind ("Could not find ", 0), 0u) << e.what();
            }
        }
        std::ostringstream out;
        bundle.dump (out);
    }
}

TEST (Bundle, EntriesPointingOutsideThePackAreNotListed)
{
    struct Case
    {
        const char* what;
        std::string root;
        const char* path;
        const char* error;
    };
    const std::string tail = word (0);
    // Each root follows the header, so its table starts at offset 8. A file entry whose name,
    // numbers or data reach past the pack counts as absent, including offset 0xfffffff0 plus size
    // 0x20, which passes 2^32. A subdirectory whose table lies outside counts as empty, so d/x
    // reports file x missing, not directory d.
    const std::vector<Case> cases = {
        { "name longer than the pack", word (0) + word (0xfffffff0) + "x", "x", "Could not find file x" },
        { "item offset past the end", word (0) + entryName ("x") + word (1) + word (4096) + tail, "x",
          "Could not find file x" },
        { "item size past the end", word (0) + entryName ("x") + word (4096) + word (8) + tail, "x",
          "Could not find file x" },
        { "offset plus size wraps around", word (0) + entryName ("x") + word (0x20) + word (0xfffffff0) + tail, "x",
          "Could not find file x" },
        { "subdirectory table past the end", entryName ("d") + word (0x7fffffff) + word (0) + tail, "d/x",
          "Could not find file x" },
        { "file entry cut inside its numbers", word (0) + entryName ("x") + std::string ("\x01\0", 2), "x",
          "Could not find file x" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const PackBytes pack (header + c.root);
        const Bundle bundle = pack.bundle();
        EXPECT_EQ (errorOf ([&] { bundle.findFile (c.path); }), c.error);
        std::ostringstream out;
        bundle.dump (out);
    }
}

TEST (Bundle, TablesThatPointBackUpDoNotLoopTheDump)
{
    // The root's subdirectory "a" is the root itself.
    const PackBytes pack (header + entryName ("a") + word (8) + word (0) + entryName ("x") + word (1) + word (38)
                          + word (0) + "!");
    // The root table is 30 bytes, so the data byte sits at 8 + 30 = 38. Entry a points back to
    // offset 8, so a lookup can pass through a any number of times.
    const Bundle bundle = pack.bundle();
    EXPECT_EQ (itemText (bundle.findFile ("a/a/a/x")), "!");

    std::ostringstream out;
    bundle.dump (out);
    // The dump lists a with its offset but does not print the root again beneath it, so it ends
    // rather than recursing without limit.
    EXPECT_EQ (out.str(), "(file) x (0x1 bytes)\n(dir) a = 0x8\n");
}

TEST (Bundle, DumpListsFilesThenSubdirectoriesIndented)
{
    const PackBytes pack (packwriter::writePack ({ { "b.txt", std::string (26, 'b') },
                                                   { "d/e.txt", "e" },
                                                   { "d/f/g.txt", "" },
                                                   { "a.txt", "a" } }));
    BundleRegistry registry;
    pack.addTo (registry, "p");

    const auto subdirectories = pack.bundle().listSubdirectories (Bundle::rootTable);
    const auto d = subdirectories.at ("d");
    const auto f = pack.bundle().listSubdirectories (d).at ("f");
    std::ostringstream hex;
    hex << std::hex << "(dir) d = 0x" << d << "\n  (file) e.txt (0x1 bytes)\n  (dir) f = 0x" << f
        << "\n    (file) g.txt (0x0 bytes)\n";

    std::ostringstream out;
    registry.dumpAll (out);
    // Files come before subdirectories in each table, each nested table is indented two more
    // spaces, and sizes are in hex (26 bytes shows as 0x1a). The offsets of d and f depend on
    // packwriter's layout, so they are read back above.
    EXPECT_EQ (out.str(), "In bundle p\n(file) a.txt (0x1 bytes)\n(file) b.txt (0x1a bytes)\n" + hex.str());
}

TEST (BundleRegistry, FirstPackUnderANameStaysAndBadPacksAreNotAdded)
{
    const PackBytes first (packwriter::writePack ({ { "default.xml", "first" } }));
    const PackBytes second (packwriter::writePack ({ { "default.xml", "second" } }));
    const PackBytes damaged (std::string ("qVtR") + word (2));

    BundleRegistry registry;
    // A second pack under a used name leaves the first in place. A pack whose header fails is not
    // registered, so framework stays an unknown bundle and its lookup names the whole address.
    first.addTo (registry, "plugin");
    second.addTo (registry, "plugin");
    EXPECT_EQ (errorOf ([&] { damaged.addTo (registry, "framework"); }), "Resource file contains newer version.");

    EXPECT_EQ (registry.loadText ("plugin/default.xml"), "first");
    EXPECT_EQ (errorOf ([&] { registry.findResource ("framework/x.png"); }), "Could not find file framework/x.png");
}

TEST (BundleRegistry, LoadTextStopsAtAZeroByteOrTheItemsEnd)
{
    const std::vector<packwriter::Item> items = {
        { "zero.txt", std::string ("before\0after", 12) },
        { "plain.txt", "no terminator" },
        { "empty.txt", "" },
        { "utf8.txt", "caf\xc3\xa9" },
        // Last in the pack: ends with the lead byte of a three-byte sequence, at the
        // pack's last byte.
        { "zz_cut.txt", "ab\xe2" },
    };
    const PackBytes pack (packwriter::writePack (items));
    // The cut item's three bytes end exactly at the pack's last byte, so decoding its unfinished
    // sequence cannot read on without leaving the block.
    ASSERT_EQ (pack.bundle().findFile ("zz_cut.txt").data + 3, pack.end());

    BundleRegistry registry;
    pack.addTo (registry, "plugin");
    // Text ends at the first zero byte or at the item's size, whichever comes first, and is
    // decoded as UTF-8.
    EXPECT_EQ (registry.loadText ("plugin/zero.txt"), "before");
    EXPECT_EQ (registry.loadText ("plugin/plain.txt"), "no terminator");
    EXPECT_EQ (registry.loadText ("plugin/empty.txt"), "");
    EXPECT_EQ (registry.loadText ("plugin/utf8.txt"), juce::String::fromUTF8 ("caf\xc3\xa9"));
    EXPECT_TRUE (registry.loadText ("plugin/zz_cut.txt").startsWith ("ab"));
    EXPECT_EQ (errorOf ([&] { registry.loadText ("plugin/missing.txt"); }), "Could not find file missing.txt");
}
