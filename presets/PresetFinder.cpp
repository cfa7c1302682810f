#include "presets/PresetFinder.h"

#include "core/services/AppSettings.h"
#include "core/services/FileSystem.h"
#include "core/services/TextLists.h"
#include "core/services/XmlText.h"
#include "presets/ApplicationName.h"
#include "presets/LibraryFile.h"
#include "presets/PresetFileImport.h"

#include <algorithm>
#include <memory>

namespace
{
const char* const untitled = "untitled";

struct ScanState
{
    const juce::String& folderLocator;
    const juce::StringArray& terms;
    std::vector<PresetDescriptor>& results;
    presetfinder::Callback* callback;
    int counter = 0;
};

// Lists one program element found in a file. Unnamed programs are passed over
// without being counted.
void addFileEntry (ScanState& scan, const juce::XmlElement& program, const juce::String& fileName, const char* tag,
                   int kind, bool inBank, int number)
{
    const auto name = program.getStringAttribute ("Name");
    if (name.isEmpty())
        return;

    auto path = filesystem::joinPath (scan.folderLocator, fileName);
    if (number >= 0)
        path = filesystem::joinPath (path, juce::String (number));

    PresetDescriptor entry;
    entry.locator = filesystem::replacePrefix (path, tag);
    entry.root = scan.folderLocator;
    entry.name = name;
    entry.tags = program.getStringAttribute ("Tags");
    entry.author = program.getStringAttribute ("Author");
    entry.notes = program.getStringAttribute ("Notes");
    entry.kind = kind;
    entry.inBank = inBank;

    if (presetfinder::matchesSearchTerms (scan.terms, entry.locator, entry.name, entry.tags, entry.author))
        scan.results.push_back (std::move (entry));

    ++scan.counter;
    if (scan.callback != nullptr && scan.counter % 10 == 0)
    {
        scan.callback->presetsFound (scan.results);
        scan.results.clear();
    }
}

// Every child of a bank is one entry, numbered among all children.
void addBankEntries (ScanState& scan, const juce::XmlElement& bank, const juce::String& fileName, const char* tag,
                     int kind)
{
    int number = 0;
    for (const auto* child : bank.getChildIterator())
        if (! child->isTextElement())
            addFileEntry (scan, *child, fileName, tag, kind, true, ++number);
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file)
{
    juce::MemoryBlock content;
    if (! libraryfile::readWholeFile (file, content) || content.isEmpty())
        return {};
    return parseXmlText (presetDataToText (content, presetfilekind::xml));
}

// The folder's own files (not hidden) whose names match the pattern,
// case-sensitively, in the scan's order. The toolkit's own listing matches
// patterns ignoring case, so the names are matched here.
juce::Array<juce::File> findFiles (const juce::File& folder, const char* pattern)
{
    juce::Array<juce::File> files;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false))
        if (file.getFileName().matchesWildcard (pattern, false))
            files.add (file);
    std::stable_sort (files.begin(), files.end(), presetfinder::compareFileNames);
    return files;
}

// The programs of a bank element (factory or host bank): children named
// "Program", numbered among all children.
void listBankPrograms (const juce::StringArray& terms, const juce::XmlElement& bank, const char* tag, int kind,
                       bool inBank, const juce::StringArray& deleted, std::vector<PresetDescriptor>& results)
{
    int number = 0;
    for (const auto* child : bank.getChildIterator())
    {
        if (child->isTextElement())
            continue;
        ++number;
        if (! child->hasTagName ("Program"))
            continue;
        const auto locator = juce::String (tag) + "/" + juce::String (number);
        if (containsIgnoringCase (deleted, locator))
            continue;

        PresetDescriptor entry;
        entry.locator = locator;
        entry.root = tag;
        entry.name = child->getStringAttribute ("Name", untitled);
        entry.tags = child->getStringAttribute ("Tags");
        entry.author = child->getStringAttribute ("Author");
        entry.notes = child->getStringAttribute ("Notes");
        entry.kind = kind;
        entry.inBank = inBank;
        if (presetfinder::matchesSearchTerms (terms, entry.locator, entry.name, entry.tags, entry.author))
            results.push_back (std::move (entry));
    }
}

bool isQuote (juce::juce_wchar c)
{
    return c == '"' || c == '\'';
}
} // namespace

namespace presetfinder
{
void search (const filesystem::FileSystem& fileSystem, const juce::String& folderLocator,
             const juce::StringArray& terms, std::vector<PresetDescriptor>& results, Callback* callback)
{
    const auto path = fileSystem.resolveLocatorPath (folderLocator);
    if (! fileSystem.isFolder (path))
        return;
    const auto folder = filesystem::fileFromPath (path);

    ScanState scan { folderLocator, terms, results, callback };

    for (const auto& file : findFiles (folder, "*.xml"))
    {
        const auto document = readXmlFile (file);
        if (document == nullptr || ! isApplicationName (document->getStringAttribute ("Application")))
            continue;
        if (document->getTagName() == "Bank")
            addBankEntries (scan, *document, file.getFileName(), "[UsBk]", presetkind::userBankProgram);
        else if (document->getTagName() == "Program")
            addFileEntry (scan, *document, file.getFileName(), "[User]", presetkind::userProgram, false, -1);
    }

    for (const auto& file : findFiles (folder, "*.fxb"))
    {
        const auto document = readFxbChunk (file);
        if (document == nullptr || ! isApplicationName (document->getStringAttribute ("Application")))
            continue;
        if (document->getTagName() == "Bank")
            addBankEntries (scan, *document, file.getFileName(), "[UsFb]", presetkind::userFxbProgram);
        else if (document->getTagName() == "Program")
            addFileEntry (scan, *document, file.getFileName(), "[UsFb]", presetkind::userSingleProgram, false, 0);
    }

    for (const auto& file : findFiles (folder, "*.fxp"))
    {
        const auto document = readFxpChunk (file);
        if (document == nullptr || ! isApplicationName (document->getStringAttribute ("Application")))
            continue;
        if (document->getTagName() == "Program")
            addFileEntry (scan, *document, file.getFileName(), "[UsFp]", presetkind::userSingleProgram, false, -1);
    }
}

bool matchesSearchTerms (const juce::StringArray& terms, const juce::String& locator, const juce::String& name,
                         const juce::String& tags, const juce::String& author)
{
    if (terms.isEmpty())
        return true;

    const juce::String texts[] = { locator.toUpperCase(), name.toUpperCase(), tags.toUpperCase(),
                                   author.toUpperCase() };
    for (const auto& term : terms)
    {
        const auto upper = term.toUpperCase();
        if (std::none_of (std::begin (texts), std::end (texts),
                          [&upper] (const juce::String& text) { return text.contains (upper); }))
            return false;
    }
    return true;
}

bool compareFileNames (const juce::File& first, const juce::File& second)
{
    const auto a = first.getFileName();
    const auto b = second.getFileName();
    const int order = a.toLowerCase().compare (b.toLowerCase());
    // Names equal but for case keep a fixed order too.
    return order != 0 ? order < 0 : a.compare (b) < 0;
}
} // namespace presetfinder

void listFactoryPresets (const juce::StringArray& terms, const juce::PropertySet* settings,
                         const juce::XmlElement* factoryBank, std::vector<PresetDescriptor>& results)
{
    if (factoryBank == nullptr)
        return;
    listBankPrograms (terms, *factoryBank, "[Fact]", presetkind::factoryProgram, false,
                      AppSettings::getDeletedFactoryPresets (settings), results);
}

void listHostBankPresets (const juce::StringArray& terms, const juce::String& hostBankText,
                          std::vector<PresetDescriptor>& results)
{
    if (hostBankText.isEmpty())
        return;
    const auto bank = parseXmlText (hostBankText);
    if (bank == nullptr)
        return;
    listBankPrograms (terms, *bank, "[BkCk]", presetkind::hostBankProgram, true, {}, results);
}

juce::StringArray splitSearchTerms (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text.replaceCharacter (',', ' '), " \t\r\n", "\"");

    juce::StringArray terms;
    for (auto token : tokens)
    {
        if (isQuote (token[0]))
            token = token.substring (1);
        if (isQuote (token.getLastCharacter()))
            token = token.dropLastCharacters (1);
        token = token.trim();
        if (token.isNotEmpty())
            terms.add (token);
    }
    return terms;
}
