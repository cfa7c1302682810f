/*
 * Builds a pack in several passes. addItem files each item path into a tree of Directory nodes,
 * and sort orders every table with nameLess. placeTables and then placeItems give every table and
 * item its byte offset, and writeTables and the data loop emit bytes in those same orders. The
 * placing and writing passes must walk the tree the same way (each table, then its subdirectories
 * depth-first), because a table holds offsets that are fixed before it is written. Every number is
 * written as a 4-byte little-endian word.
 */
#include "PackWriter.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>

namespace packwriter
{
namespace
{
// One node of the path tree: its child directories and files by name, plus the offset where its
// table is placed.
struct Directory
{
    std::vector<std::pair<std::string, std::unique_ptr<Directory>>> subdirectories;
    std::vector<std::pair<std::string, const Item*>> files;
    std::uint64_t tableOffset = 0;

    // Returns the existing child of that name or appends a new one; the unique_ptr keeps returned
    // references valid when the vector grows.
    Directory& subdirectory (const std::string& name)
    {
        for (auto& entry : subdirectories)
            if (entry.first == name)
                return *entry.second;
        subdirectories.emplace_back (name, std::make_unique<Directory>());
        return *subdirectories.back().second;
    }

    // Byte size of this table as writeTables emits it: a subdirectory entry is length word, name
    // and offset word; a file entry adds a size word. A table with subdirectory "ab" and file
    // "c.png" takes 8 + 10 + 17 = 35 bytes.
    std::uint64_t tableSize() const
    {
        std::uint64_t size = 8; // the two ends of run
        for (const auto& entry : subdirectories)
            size += 8 + entry.first.size();
        for (const auto& entry : files)
            size += 12 + entry.first.size();
        return size;
    }

    void sort()
    {
        std::sort (subdirectories.begin(), subdirectories.end(),
                   [] (const auto& a, const auto& b) { return nameLess (a.first, b.first); });
        std::sort (files.begin(), files.end(),
                   [] (const auto& a, const auto& b) { return nameLess (a.first, b.first); });
        for (auto& entry : subdirectories)
            entry.second->sort();
    }

    // Tables in depth-first order, each right after the previous one.
    void placeTables (std::uint64_t& end)
    {
        tableOffset = end;
        end += tableSize();
        for (auto& entry : subdirectories)
            entry.second->placeTables (end);
    }

    // Items in the order of the tables' file entries, each at the next multiple of 16.
    void placeItems (std::uint64_t& end, std::vector<std::pair<const Item*, std::uint64_t>>& placed) const
    {
        for (const auto& entry : files)
        {
            // Rounds up to 16, so an item after a 35-byte end starts at 48.
            end = (end + 15) / 16 * 16;
            placed.emplace_back (entry.second, end);
            end += entry.second->bytes.size();
        }
        for (const auto& entry : subdirectories)
            entry.second->placeItems (end, placed);
    }
};

// Only the low 32 bits are kept, which is why writePack rejects a pack whose end passes the 32-bit
// range.
void appendWord (std::string& out, std::uint64_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back (char ((value >> shift) & 0xff));
}

void appendName (std::string& out, const std::string& name)
{
    appendWord (out, name.size());
    out += name;
}

void writeTables (const Directory& directory, const std::map<const Item*, std::uint64_t>& offsets, std::string& out)
{
    for (const auto& entry : directory.subdirectories)
    {
        appendName (out, entry.first);
        appendWord (out, entry.second->tableOffset);
    }
    // A zero word ends the subdirectory run; another ends the file run.
    appendWord (out, 0);
    for (const auto& entry : directory.files)
    {
        appendName (out, entry.first);
        appendWord (out, entry.second->bytes.size());
        appendWord (out, offsets.at (entry.second));
    }
    appendWord (out, 0);

    for (const auto& entry : directory.subdirectories)
        writeTables (*entry.second, offsets, out);
}

// For "a/b/c.png" this finds or creates a, then a/b, and files c.png there. A leading or doubled
// slash gives slash == 0, and a trailing slash or an empty path leaves rest empty.
void addItem (Directory& root, const Item& item)
{
    Directory* directory = &root;
    std::string rest = item.path;
    for (auto slash = rest.find ('/'); slash != std::string::npos; slash = rest.find ('/'))
    {
        if (slash == 0)
            throw std::runtime_error ("Invalid item path \"" + item.path + "\"");
        directory = &directory->subdirectory (rest.substr (0, slash));
        rest.erase (0, slash + 1);
    }
    if (rest.empty())
        throw std::runtime_error ("Invalid item path \"" + item.path + "\"");
    for (const auto& entry : directory->files)
        if (entry.first == rest)
            throw std::runtime_error ("Item \"" + item.path + "\" given twice");
    directory->files.emplace_back (rest, &item);
}
} // namespace

// Compares with ASCII letters folded to lower case and breaks ties by plain byte order: "a" sorts
// before "B", and "A" before "a".
bool nameLess (const std::string& a, const std::string& b)
{
    const auto lower = [] (char c)
    { return (c >= 'A' && c <= 'Z') ? char (c - 'A' + 'a') : c; };
    const auto folded = [&] (char x, char y)
    { return static_cast<unsigned char> (lower (x)) < static_cast<unsigned char> (lower (y)); };

    if (std::lexicographical_compare (a.begin(), a.end(), b.begin(), b.end(), folded))
        return true;
    if (std::lexicographical_compare (b.begin(), b.end(), a.begin(), a.end(), folded))
        return false;
    return a < b;
}

std::string writePack (const std::vector<Item>& items)
{
    Directory root;
    for (const auto& item : items)
        addItem (root, item);
    root.sort();

    // Tables start right after the 4-byte magic and the version word.
    std::uint64_t end = 8;
    root.placeTables (end);
    std::vector<std::pair<const Item*, std::uint64_t>> placed;
    root.placeItems (end, placed);
    if (end > std::numeric_limits<std::uint32_t>::max())
        throw std::runtime_error ("Resource pack would exceed 4 GiB");

    const std::map<const Item*, std::uint64_t> offsets (placed.begin(), placed.end());
    std::string out = "qVtR";
    appendWord (out, 1);
    writeTables (root, offsets, out);

    // Data in placement order, gaps filled with zero bytes.
    out.reserve (std::size_t (end));
    for (const auto& [item, offset] : placed)
    {
        // Pads with zero bytes up to the item's offset; offsets rise in placement order, so this
        // only grows the string.
        out.resize (std::size_t (offset), '\0');
        out += item->bytes;
    }
    return out;
}
} // namespace packwriter
