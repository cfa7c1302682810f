/*
 * Tests the pack writer against an independent parse of its output. readTable walks one directory
 * table and returns its entries in stored order, and wordAt reads the little-endian words it
 * needs. The tests check several things: names sort ignoring case, item data sits at 16-byte
 * boundaries with zeroed gaps, the output does not change when the input order does, an empty pack
 * holds fixed bytes, and bad or duplicate paths are refused.
 */
#include "PackWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// An independent reading of the pack layout, keeping entries in stored order.
struct Entry
{
    // For a subdirectory this is a name in its parent table; for a file it is the last path
    // component only.
    std::string name;
    std::uint32_t size = 0;   // files only
    // Absolute position in the pack, not relative to the table.
    std::uint32_t offset = 0; // item data or subdirectory table
};

// Both runs keep the order in which they are stored in the pack, so comparing names checks the
// writer's sort order.
struct Table
{
    std::vector<Entry> subdirectories;
    std::vector<Entry> files;
};

// Little-endian, so the bytes 01 00 00 00 read as 1. Past the end, the call records a test failure
// and returns 0, and readTable treats that 0 as the end of a run, so a truncated pack stops the
// parse.
std::uint32_t wordAt (const std::string& pack, std::size_t pos)
{
    EXPECT_LE (pos + 4, pack.size());
    if (pos + 4 > pack.size())
        return 0;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char> (pack[pos + std::size_t (i)]);
    return value;
}

// A table is two runs, subdirectories first and then files. Each entry is a length word, the name
// bytes, a size word for files only, and an offset word. A zero length ends a run. For example, a
// file named "A.png" takes 4 + 5 + 4 + 4 = 17 bytes.
Table readTable (const std::string& pack, std::size_t pos)
{
    Table table;
    for (auto* run : { &table.subdirectories, &table.files })
    {
        while (const std::uint32_t length = wordAt (pack, pos))
        {
            Entry entry;
            entry.name = pack.substr (pos + 4, length);
            pos += 4 + length;
            if (run == &table.files)
            {
                entry.size = wordAt (pack, pos);
                pos += 4;
            }
            entry.offset = wordAt (pack, pos);
            pos += 4;
            run->push_back (entry);
        }
        // Skips the zero word that ended the run.
        pos += 4;
    }
    return table;
}

std::vector<std::string> namesOf (const std::vector<Entry>& entries)
{
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back (entry.name);
    return names;
}
} // namespace

TEST (PackWriter, SortsNamesIgnoringCaseAndAlignsItemsTo16Bytes)
{
    const std::vector<packwriter::Item> items = {
        { "b.png", "123" },         { "A.png", std::string (17, 'a') }, { "c/Z.txt", "z" }, { "C2/x", "x" },
        { "a_.png", "" },           { "a.PNG", "lower" },               { "c/y.txt", "yy" }, { "B.png", "upper b" },
    };
    // The items mix case, share folder names that differ only by case ("c" and "C2"), and include
    // an empty item, so both the sort order and zero-size data are exercised.
    const std::string pack = packwriter::writePack (items);

    ASSERT_GE (pack.size(), 8u);
    EXPECT_EQ (pack.substr (0, 4), "qVtR");
    // The magic text is followed by a word that must be 1.
    EXPECT_EQ (wordAt (pack, 4), 1u);

    // The root table starts right after the two header words.
    const Table root = readTable (pack, 8);
    EXPECT_EQ (namesOf (root.files), (std::vector<std::string> { "A.png", "a.PNG", "a_.png", "B.png", "b.png" }));
    // "c" sorts before "C2" because names are compared ignoring case.
    EXPECT_EQ (namesOf (root.subdirectories), (std::vector<std::string> { "c", "C2" }));
    // The first root subdirectory is "c", and its offset points at its own table.
    const Table c = readTable (pack, root.subdirectories[0].offset);
    EXPECT_EQ (namesOf (c.files), (std::vector<std::string> { "y.txt", "Z.txt" }));
    EXPECT_TRUE (c.subdirectories.empty());

    // Every item at a multiple of 16, holding its bytes, gaps zero, the last one
    // ending at the pack's last byte.
    std::vector<Entry> all = root.files;
    all.insert (all.end(), c.files.begin(), c.files.end());
    const Table c2 = readTable (pack, root.subdirectories[1].offset);
    all.insert (all.end(), c2.files.begin(), c2.files.end());
    ASSERT_EQ (all.size(), items.size());

    std::map<std::string, std::string> bytesByName; // the test's names are unique across folders
    for (const auto& item : items)
        bytesByName[item.path.substr (item.path.rfind ('/') + 1)] = item.bytes;

    // Marks each byte that holds item data with 1. Every byte left at 0 after the loop is padding.
    std::string covered (pack.size(), 0);
    std::uint32_t end = 0;
    for (const auto& entry : all)
    {
        SCOPED_TRACE (entry.name);
        EXPECT_EQ (entry.offset % 16, 0u);
        ASSERT_LE (std::size_t (entry.offset) + entry.size, pack.size());
        end = std::max (end, entry.offset + entry.size);
        EXPECT_EQ (pack.substr (entry.offset, entry.size), bytesByName.at (entry.name));
        covered.replace (entry.offset, entry.size, std::string (entry.size, 1));
    }
    // The largest item end equals the pack size, so nothing may follow the last item's data.
    EXPECT_EQ (end, pack.size());
    // The zero-gap check starts at the first root file's data, which skips the tables in front of
    // it.
    const std::size_t dataStart = (std::size_t (root.files.front().offset) / 16) * 16;
    for (std::size_t i = dataStart; i < pack.size(); ++i)
    {
        if (covered[i] == 0)
        {
            EXPECT_EQ (pack[i], '\0') << "gap byte " << i;
        }
    }
}

TEST (PackWriter, OutputDoesNotDependOnInputOrder)
{
    const std::vector<packwriter::Item> forward = { { "x/1", "one" }, { "b", "two" }, { "A", "three" } };
    // Same items in reverse order; the two packs must be byte for byte equal.
    const std::vector<packwriter::Item> backward (forward.rbegin(), forward.rend());
    EXPECT_EQ (packwriter::writePack (forward), packwriter::writePack (backward));
}

TEST (PackWriter, EmptyPackHoldsOnlyAnEmptyRootTable)
{
    // Sixteen bytes: the magic text, the word 1, and the two zero words that end the root's empty
    // subdirectory and file runs.
    EXPECT_EQ (packwriter::writePack ({}), std::string ("qVtR\x01\0\0\0\0\0\0\0\0\0\0\0", 16));
}

TEST (PackWriter, RefusesMalformedAndDuplicatePaths)
{
    // Covers an empty path, a leading or trailing slash, and an empty middle component.
    for (const char* path : { "", "/a", "a/", "a//b", "dir/" })
    {
        SCOPED_TRACE (path);
        EXPECT_THROW (packwriter::writePack ({ { path, "x" } }), std::runtime_error);
    }
    EXPECT_THROW (packwriter::writePack ({ { "d/a.png", "1" }, { "d/a.png", "2" } }), std::runtime_error);
    // Paths that differ only in case are distinct items, even though they sort as equal.
    EXPECT_NO_THROW (packwriter::writePack ({ { "a.png", "1" }, { "A.png", "2" } }));
}
