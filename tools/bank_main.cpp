// Build step: writes the factory bank from its program sources.
//   velmora_bankgen <source folder> <output.xml>
// The bank is written next to the output and renamed into place, so an
// interrupted build never leaves a partial bank behind.
#include "FactoryBank.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: velmora_bankgen <source folder> <output.xml>\n";
        return 2;
    }

    try
    {
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        const auto bank = factorybank::readBankSources (cwd.getChildFile (juce::String::fromUTF8 (argv[1])));
        const auto output = cwd.getChildFile (juce::String::fromUTF8 (argv[2]));
        const auto temporary = output.getSiblingFile (output.getFileName() + ".part");
        output.getParentDirectory().createDirectory();
        if (! temporary.replaceWithText (factorybank::toBankText (*bank), false, false, nullptr)
            || ! temporary.moveFileTo (output))
        {
            temporary.deleteFile();
            std::cerr << "velmora_bankgen: cannot write " << output.getFullPathName() << "\n";
            return 1;
        }
    }
    catch (const factorybank::SourceError& e)
    {
        std::cerr << "velmora_bankgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
