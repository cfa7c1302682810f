// Build step: draws every picture of the two resource packs.
//   velmora_artgen <font folder> <output folder>
// Writes <output>/<pack>/<name> for each row of the artwork table, then
// <output>/<pack>/artwork.list (the pack's picture names, one a line) that the pack
// writer reads, and <output>/contact_sheet.png. PNGs in the pack folders that the table
// does not name are removed, so the packs hold exactly the table's pictures. The same
// inputs always give the same bytes.
#include "artwork/ArtworkTable.h"
#include "artwork/ContactSheet.h"

#include <iostream>
#include <map>
#include <set>
#include <stdexcept>

namespace
{
void writeAtomically (const juce::File& file, const void* data, std::size_t size)
{
    file.getParentDirectory().createDirectory();
    const auto temporary = file.getSiblingFile (file.getFileName() + ".part");
    temporary.deleteFile();
    bool written = false;
    {
        juce::FileOutputStream stream (temporary);
        written = stream.openedOk() && stream.write (data, size);
        stream.flush();
        written = written && stream.getStatus().wasOk();
    }
    if (! written || ! temporary.moveFileTo (file))
    {
        temporary.deleteFile();
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    }
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream png;
    if (! juce::PNGImageFormat().writeImageToStream (image, png))
        throw std::runtime_error ("cannot encode a PNG");
    return png.getMemoryBlock();
}

// The table's rows must name distinct PNG items of the two packs, with whole frames.
void checkTable (const std::vector<art::ArtworkItem>& table)
{
    std::set<std::string> seen;
    for (const auto& item : table)
    {
        if (item.pack != "framework" && item.pack != "plugin")
            throw std::logic_error ("unknown pack for " + item.name);
        if (! juce::String (item.name).endsWith (".png") || item.name.find ('/') != std::string::npos)
            throw std::logic_error ("not a picture name: " + item.name);
        if (! seen.insert (item.pack + "/" + item.name).second)
            throw std::logic_error ("listed twice: " + item.name);
        if (item.width <= 0 || item.height <= 0 || item.frames <= 0 || item.width % item.frames != 0)
            throw std::logic_error ("bad size for " + item.name);
    }
}

juce::Image render (const art::ArtworkItem& item, const art::ArtFonts& fonts)
{
    juce::Image image (juce::Image::ARGB, item.width, item.height, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        art::Canvas canvas { g, fonts, item.width, item.height };
        item.paint (canvas);
    }
    return image;
}

void generate (const juce::File& fontFolder, const juce::File& output)
{
    const art::ArtFonts fonts (fontFolder);
    const auto& table = art::artworkTable();
    checkTable (table);

    std::vector<std::pair<const art::ArtworkItem*, juce::Image>> pictures;
    std::map<std::string, juce::StringArray> names;
    for (const auto& item : table)
    {
        auto image = render (item, fonts);
        const auto png = encodePng (image);
        writeAtomically (output.getChildFile (item.pack).getChildFile (item.name), png.getData(), png.getSize());
        names[item.pack].add (item.name);
        pictures.emplace_back (&item, std::move (image));
    }

    for (const auto& pack : names)
    {
        const auto folder = output.getChildFile (pack.first);
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.png"))
            if (! pack.second.contains (file.getFileName()))
                file.deleteFile();
        const auto list = pack.second.joinIntoString ("\n") + "\n";
        writeAtomically (folder.getChildFile ("artwork.list"), list.toRawUTF8(), list.getNumBytesAsUTF8());
    }

    const auto sheet = encodePng (art::makeContactSheet (pictures, fonts));
    writeAtomically (output.getChildFile ("contact_sheet.png"), sheet.getData(), sheet.getSize());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: velmora_artgen <font folder> <output folder>\n";
        return 2;
    }
    int result = 0;
    try
    {
        generate (juce::File (juce::String::fromUTF8 (argv[1])), juce::File (juce::String::fromUTF8 (argv[2])));
    }
    catch (const std::exception& e)
    {
        std::cerr << "velmora_artgen: " << e.what() << "\n";
        result = 1;
    }
    // Frees the font library's shared state.
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
