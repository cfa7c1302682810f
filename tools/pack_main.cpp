// Build step: writes one resource pack from files.
//   velmora_packer <output.rbx> <item path> <file> [<item path> <file> ...]
// The pack is written next to the output and renamed into place, so an interrupted
// build never leaves a partial pack behind.
#include "PackWriter.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
std::string readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        throw std::runtime_error ("cannot read " + path);
    std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error ("cannot read " + path);
    return bytes;
}

void writeFile (const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".part";
    {
        std::ofstream out (temporary, std::ios::binary | std::ios::trunc);
        out.write (bytes.data(), std::streamsize (bytes.size()));
        out.close();
        if (! out)
        {
            std::remove (temporary.c_str());
            throw std::runtime_error ("cannot write " + temporary);
        }
    }
    if (std::rename (temporary.c_str(), path.c_str()) != 0)
    {
        std::remove (temporary.c_str());
        throw std::runtime_error ("cannot write " + path);
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2 || argc % 2 != 0)
    {
        std::cerr << "usage: velmora_packer <output.rbx> [<item path> <file> ...]\n";
        return 2;
    }
    try
    {
        std::vector<packwriter::Item> items;
        for (int i = 2; i < argc; i += 2)
            items.push_back ({ argv[i], readFile (argv[i + 1]) });
        writeFile (argv[1], packwriter::writePack (items));
    }
    catch (const std::exception& e)
    {
        std::cerr << "velmora_packer: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
