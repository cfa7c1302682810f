#include "presets/PresetFinder.h"

#include "core/services/FileSystem.h"
#include "core/services/TextLists.h"
#include "core/services/XmlText.h"
#include "presets/ApplicationName.h"
#include "presets/LibraryFile.h"
#include "presets/PresetFileImport.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace
{
const char* const untitled = "untitled";

// The descriptor of one program element, named by its "Name" attribute. A
// program without one is called unnamedName, or is not listed (none) when
// that is null.
std::optional<PresetDescriptor> describeProgram (const juce::XmlElement& program, const juce::String& locator,
                                                 const juce::String& root, int kind, bool inBank,
                                                 const char* unnamedName)
{
    PresetDescriptor entry;
    entry.name = program.getStringAttribute ("Name", unnamedName != nullptr ? unnamedName : "");
    if (entry.name.isEmpty() && unnamedName == nullptr)
        return std::nullopt;
    entry.locator = locator;
    entry.root = root;
    entry.tags = program.getStringAttribute ("Tags");
    entry.author = program.getStringAttribute ("Author");
    entry.notes = program.getStringAttribute ("Notes");
    entry.kind = kind;
    entry.inBank = inBank;
    return entry;
}

// Where the programs of a bank come from. A bank file of the user library
// lists every child element and passes unnamed ones over, as the library's
// program files do; the factory bank and the host's bank list only children
// tagged "Program" and call an unnamed one "untitled".
struct BankSource
{
    const char* tag;
    int kind;
    bool inBank;
    bool libraryFile;
};

// Hands each program of a bank to add. A program's number is its 1-based
// position among all child elements, passed-over ones included, so that the
// locator (the bank's locator, "/" and the number, under the source's tag)
// picks the same child again when it is loaded.
template <typename Add>
void listBankPrograms (const juce::XmlElement& bank, const juce::String& bankLocator, const juce::String& root,
                       const BankSource& source, Add&& add)
{
    int number = 0;
    for (const auto* child : bank.getChildIterator())
    {
        if (child->isTextElement())
            continue;
        ++number;
        if (! source.libraryFile && ! child->hasTagName ("Program"))
            continue;
        const auto locator = filesystem::replacePrefix (filesystem::joinPath (bankLocator, juce::String (number)),
                                                        source.tag);
        if (auto entry = describeProgram (*child, locator, root, source.kind, source.inBank,
                                          source.libraryFile ? nullptr : untitled))
            add (std::move (*entry));
    }
}

struct ScanState
{
    const juce::String& folderLocator;
    const juce::StringArray& terms;
    std::vector<PresetDescriptor>& results;
    presetfinder::Callback* callback;
    int counter = 0;
};

// Keeps a named entry found in a file when it matches the terms, and hands
// the results on after every tenth named entry.
void addFileEntry (ScanState& scan, PresetDescriptor&& entry)
{
    if (presetfinder::matchesSearchTerms (scan.terms, entry.locator, entry.name, entry.tags, entry.author))
        scan.results.push_back (std::move (entry));

    ++scan.counter;
    if (scan.callback != nullptr && scan.counter % 10 == 0)
    {
        scan.callback->presetsFound (scan.results);
        scan.results.clear();
    }
}

// The user programs of one of the three file kinds.
struct FilePass
{
    const char* pattern;
    int fileKind;
    BankSource bank; // tag null: banks of this kind are not listed
    const char* programTag;
    int programKind;
    int programNumber;
};

const FilePass filePasses[] = {
    { "*.xml", presetfilekind::xml, { "[UsBk]", presetkind::userBankProgram, true, true }, "[User]",
      presetkind::userProgram, -1 },
    { "*.fxb", presetfilekind::fxb, { "[UsFb]", presetkind::userFxbProgram, true, true }, "[UsFb]",
      presetkind::userSingleProgram, 0 },
    { "*.fxp", presetfilekind::fxp, { nullptr, 0, false, true }, "[UsFp]", presetkind::userSingleProgram, -1 },
};

// The entries of one file's document: a bank's programs, or the program
// itself.
void addFileEntries (ScanState& scan, const juce::XmlElement& document, const juce::String& fileName,
                     const FilePass& pass)
{
    const auto fileLocator = filesystem::joinPath (scan.folderLocator, fileName);
    const auto add = [&scan] (PresetDescriptor&& entry) { addFileEntry (scan, std::move (entry)); };
    if (pass.bank.tag != nullptr && document.getTagName() == "Bank")
    {
        listBankPrograms (document, fileLocator, scan.folderLocator, pass.bank, add);
    }
    else if (document.getTagName() == "Program")
    {
        const auto path = pass.programNumber >= 0
                              ? filesystem::joinPath (fileLocator, juce::String (pass.programNumber))
                              : fileLocator;
        if (auto entry = describeProgram (document, filesystem::replacePrefix (path, pass.programTag),
                                          scan.folderLocator, pass.programKind, false, nullptr))
            add (std::move (*entry));
    }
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

// The program or bank element of a file's content of the given kind; none
// when it does not decode or belongs to another product.
std::unique_ptr<juce::XmlElement> decodeDocument (const juce::MemoryBlock& content, int kind)
{
    std::unique_ptr<juce::XmlElement> document;
    if (kind == presetfilekind::xml)
        document = parseXmlText (presetDataToText (content, presetfilekind::xml));
    else
        document = kind == presetfilekind::fxb ? decodeFxbChunk (content) : decodeFxpChunk (content);
    if (document == nullptr || ! isApplicationName (document->getStringAttribute ("Application")))
        return {};
    return document;
}

// The programs of the factory bank or the host's bank that match the terms,
// but for the deleted ones.
void listMatchingPrograms (const juce::XmlElement& bank, const BankSource& source, const juce::StringArray& terms,
                           const juce::StringArray& deletedLocators, std::vector<PresetDescriptor>& results)
{
    listBankPrograms (bank, source.tag, source.tag, source, [&] (PresetDescriptor&& entry) {
        if (! containsIgnoringCase (deletedLocators, entry.locator)
            && presetfinder::matchesSearchTerms (terms, entry.locator, entry.name, entry.tags, entry.author))
            results.push_back (std::move (entry));
    });
}

bool isQuote (juce::juce_wchar c)
{
    return c == '"' || c == '\'';
}
} // namespace

namespace presetfinder
{
bool Callback::readFile (const juce::File& file, juce::MemoryBlock& content)
{
    return libraryfile::readWholeFile (file, content);
}

void search (const filesystem::FileSystem& fileSystem, const juce::String& folderLocator,
             const juce::StringArray& terms, std::vector<PresetDescriptor>& results, Callback* callback)
{
    const auto path = fileSystem.resolveLocatorPath (folderLocator);
    if (! fileSystem.isFolder (path))
        return;
    const auto folder = filesystem::fileFromPath (path);

    ScanState scan { folderLocator, terms, results, callback };
    juce::MemoryBlock content;
    for (const auto& pass : filePasses)
    {
        for (const auto& file : findFiles (folder, pass.pattern))
        {
            if (callback != nullptr && callback->shouldStop())
                return;
            const bool read = callback != nullptr ? callback->readFile (file, content)
                                                  : libraryfile::readWholeFile (file, content);
            if (! read || content.isEmpty())
                continue;
            if (const auto document = decodeDocument (content, pass.fileKind))
                addFileEntries (scan, *document, file.getFileName(), pass);
        }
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

void listFactoryPresets (const juce::StringArray& terms, const juce::StringArray& deletedLocators,
                         const juce::XmlElement* factoryBank, std::vector<PresetDescriptor>& results)
{
    if (factoryBank != nullptr)
        listMatchingPrograms (*factoryBank, { "[Fact]", presetkind::factoryProgram, false, false }, terms,
                              deletedLocators, results);
}

void listHostBankPresets (const juce::StringArray& terms, const juce::String& hostBankText,
                          std::vector<PresetDescriptor>& results)
{
    if (hostBankText.isEmpty())
        return;
    if (const auto bank = parseXmlText (hostBankText))
        listMatchingPrograms (*bank, { "[BkCk]", presetkind::hostBankProgram, true, false }, terms, {}, results);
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
