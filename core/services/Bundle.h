// One resource pack, read in place from the bytes linked into the binary.
//
// Layout (all integers unsigned 32-bit little-endian, offsets from the pack's first byte):
//   "qVtR", version 1, then the root directory table. A table is a run of subdirectory
//   entries {name length, name, table offset} and a run of file entries {name length,
//   name, size, offset}, each run ended by a 0.
// Every read is bounded by the pack's byte count: an entry that runs past the end, or an
// item that does not lie inside the pack, is not listed, so a damaged pack gives "not
// found" errors and never a read outside its bytes.
// Read-only after construction: any thread may call it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>

// One item of a pack: its byte count and its first byte inside the pack.
struct FileLocator
{
    std::uint32_t size = 0;
    const char* data = nullptr;
};

class Bundle
{
public:
    // The bytes belong to the caller and must outlive the Bundle. Throws
    // std::runtime_error when the header is missing, foreign or of another version.
    Bundle (std::uint32_t byteCount, const char* bytes);

    // path: names separated by "/", such as "a/b/c.png". Throws std::runtime_error
    // "Could not find directory <name>" or "Could not find file <name>".
    FileLocator findFile (const std::string& path) const;

    // The entries of the directory table at the given offset; for a name held twice
    // the first entry is kept.
    std::map<std::string, std::uint32_t> listSubdirectories (std::uint32_t table) const;
    std::map<std::string, FileLocator> listFiles (std::uint32_t table) const;

    // Diagnostic listing of the pack's tree.
    void dump() const;
    void dump (std::ostream& out) const;

    static constexpr std::uint32_t rootTable = 8;

private:
    std::uint32_t byteCount;
    const char* bytes;
};
