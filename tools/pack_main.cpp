// Build step: writes one resource pack from files.
//   velmora_packer <output.rbx> [<item path> <file> | --items-from <list file>] ...
// A list file names items one a line; each is the file of that name beside the list.
// Every PNG beside a list must be named in it, so that no picture is left out unnoticed.
// The pack is written next to the output and renamed into place, so an interrupted
// build never leaves a partial pack behind.
#include "PackWriter.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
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

std::string folderOf (const std::string& path)
{
    const auto slash = path.rfind ('/');
    return slash == std::string::npos ? std::string (".") : path.substr (0, slash);
}

bool isPng (const std::string& name)
{
    return name.size() > 4 && name.compare (name.size() - 4, 4, ".png") == 0;
}

// The items a list file names, read from its folder.
void addListedItems (const std::string& listPath, std::vector<packwriter::Item>& items)
{
    std::vector<std::string> names;
    std::istringstream lines (readFile (listPath));
    for (std::string name; std::getline (lines, name);)
        if (! name.empty())
            names.push_back (name);

    const std::string folder = folderOf (listPath);
    for (const auto& name : names)
        items.push_back ({ name, readFile (folder + "/" + name) });

    std::vector<std::string> unlisted;
    for (const auto& entry : std::filesystem::directory_iterator (folder))
    {
        const std::string name = entry.path().filename().string();
        if (isPng (name) && std::find (names.begin(), names.end(), name) == names.end())
            unlisted.push_back (name);
    }
    if (! unlisted.empty())
    {
        std::sort (unlisted.begin(), unlisted.end());
        throw std::runtime_error (folder + "/" + unlisted.front() + " is not named in " + listPath);
    }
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
        std::cerr << "usage: velmora_packer <output.rbx> [<item path> <file> | --items-from <list file>] ...\n";
        return 2;
    }
    try
    {
        std::vector<packwriter::Item> items;
        for (int i = 2; i < argc; i += 2)
        {
            if (std::string (argv[i]) == "--items-from")
                addListedItems (argv[i + 1], items);
            else
                items.push_back ({ argv[i], readFile (argv[i + 1]) });
        }
        writeFile (argv[1], packwriter::writePack (items));
    }
    catch (const std::exception& e)
    {
        std::cerr << "velmora_packer: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
