/*
 * Reads a resource pack in place. readWord takes one little-endian word only when all four bytes
 * fit, and readRun steps through one run of table entries on top of it. The Bundle methods use
 * readRun to list a table's subdirectories or files and to resolve a slash-separated path, one
 * table at a time from the root. listFiles finds the file run by reading past the subdirectory run
 * first, so each listing reads the table again. The constructor checks header and version once,
 * and dump walks the tree recursively, keeping a stack of the tables on the current path.
 */
#include "core/services/Bundle.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace
{
bool readWord (const char* bytes, std::uint32_t byteCount, std::uint32_t pos, std::uint32_t& value)
{
    // Tested as pos > byteCount - 4 after byteCount < 4, so the subtraction cannot wrap: with
    // byteCount 10, pos 7 is refused and pos 6 reads bytes 6 to 9.
    if (byteCount < 4 || pos > byteCount - 4)
        return false;

    const auto* b = reinterpret_cast<const unsigned char*> (bytes + pos);
    value = std::uint32_t (b[0]) | (std::uint32_t (b[1]) << 8) | (std::uint32_t (b[2]) << 16)
            | (std::uint32_t (b[3]) << 24);
    return true;
}

// Reads one run of entries starting at pos and calls visit (name, first, second) for
// each; subdirectory entries have one number (second is 0), file entries two. Returns
// the position after the run's 0, or byteCount when the run is cut off by the pack's end.
template <typename Visit>
std::uint32_t readRun (const char* bytes, std::uint32_t byteCount, std::uint32_t pos, bool fileEntries,
                       Visit&& visit)
{
    for (;;)
    {
        std::uint32_t nameLength = 0;
        if (! readWord (bytes, byteCount, pos, nameLength))
            return byteCount;
        pos += 4;
        if (nameLength == 0)
            return pos;
        // Compared against the bytes left rather than pos + nameLength, which could overflow 32
        // bits for a huge length word.
        if (nameLength > byteCount - pos)
            return byteCount;

        std::string name (bytes + pos, nameLength);
        pos += nameLength;

        std::uint32_t first = 0, second = 0;
        if (! readWord (bytes, byteCount, pos, first))
            return byteCount;
        pos += 4;
        // Subdirectory entries carry one word (the table offset), so with fileEntries false,
        // second stays 0.
        if (fileEntries)
        {
            if (! readWord (bytes, byteCount, pos, second))
                return byteCount;
            pos += 4;
        }
        visit (std::move (name), first, second);
    }
}

// Lines of the tree below one table. Tables already on the current path are not
// entered again, so a damaged pack whose tables point back up cannot loop.
void dumpTable (const Bundle& bundle, std::ostream& out, std::uint32_t table, int depth,
                std::vector<std::uint32_t>& path)
{
    const std::string indent (std::size_t (2 * depth), ' ');
    path.push_back (table);

    for (const auto& [name, item] : bundle.listFiles (table))
        out << indent << "(file) " << name << " (0x" << std::hex << item.size << std::dec << " bytes)\n";

    for (const auto& [name, offset] : bundle.listSubdirectories (table))
    {
        out << indent << "(dir) " << name << " = 0x" << std::hex << offset << std::dec << "\n";
        // Only the current path is checked, so a table reached from two branches is listed under
        // each; only a cycle is cut.
        if (std::find (path.begin(), path.end(), offset) == path.end())
            dumpTable (bundle, out, offset, depth + 1, path);
    }

    path.pop_back();
}
} // namespace

Bundle::Bundle (std::uint32_t count, const char* data) : byteCount (count), bytes (data)
{
    if (bytes == nullptr || byteCount < 8)
        throw std::runtime_error ("Could not open resource file.");
    // Reading four bytes is in range because byteCount was checked to be at least 8.
    if (std::string (bytes, 4) != "qVtR")
        throw std::runtime_error ("Resource file contains invalid header id.");

    std::uint32_t version = 0;
    // The result can be ignored: with at least 8 bytes, the word at offset 4 always fits.
    readWord (bytes, byteCount, 4, version);
    if (version != 1)
        throw std::runtime_error ("Resource file contains newer version.");
}

FileLocator Bundle::findFile (const std::string& path) const
{
    std::uint32_t table = rootTable;
    std::string rest = path;

    // Each slash takes off one directory name: for "a/b/c.png" the table goes root, a, b, and rest
    // ends as "c.png".
    for (auto slash = rest.find ('/'); slash != std::string::npos; slash = rest.find ('/'))
    {
        const std::string directory = rest.substr (0, slash);
        const auto subdirectories = listSubdirectories (table);
        const auto found = subdirectories.find (directory);
        if (found == subdirectories.end())
            throw std::runtime_error ("Could not find directory " + directory);
        table = found->second;
        rest.erase (0, slash + 1);
    }

    const auto files = listFiles (table);
    const auto found = files.find (rest);
    if (found == files.end())
        throw std::runtime_error ("Could not find file " + rest);
    return found->second;
}

std::map<std::string, std::uint32_t> Bundle::listSubdirectories (std::uint32_t table) const
{
    std::map<std::string, std::uint32_t> result;
    readRun (bytes, byteCount, table, false,
             [&] (std::string name, std::uint32_t offset, std::uint32_t)
             { result.emplace (std::move (name), offset); });
    return result;
}

std::map<std::string, FileLocator> Bundle::listFiles (std::uint32_t table) const
{
    // The file run follows the subdirectory run.
    const std::uint32_t fileRun =
        readRun (bytes, byteCount, table, false, [] (std::string, std::uint32_t, std::uint32_t) {});

    std::map<std::string, FileLocator> result;
    // When the subdirectory run is cut off, fileRun is byteCount, so this run reads nothing and
    // the map stays empty.
    readRun (bytes, byteCount, fileRun, true,
             [&] (std::string name, std::uint32_t size, std::uint32_t offset)
             {
                 // Only items that lie wholly inside the pack are listed.
                 if (offset <= byteCount && size <= byteCount - offset)
                     result.emplace (std::move (name), FileLocator { size, bytes + offset });
             });
    return result;
}

void Bundle::dump() const
{
    dump (std::cout);
}

void Bundle::dump (std::ostream& out) const
{
    std::vector<std::uint32_t> path;
    dumpTable (*this, out, rootTable, 0, path);
}
