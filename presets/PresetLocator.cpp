/*
 * Resolves a preset locator to one-line program text by checking its tag in a fixed order and
 * reading the user file, bank, host bank or factory bank it names. User files go through a
 * Documents cache, which keeps each file's text by path and kind and each parsed bank by the
 * address of its text's storage. The two-argument resolveLocator uses a fresh Documents for each
 * call, so nothing carries over between calls; callers resolving a batch pass one Documents so
 * that files and banks shared by several locators are read and parsed once.
 */
#include "presets/PresetLocator.h"

#include "core/services/FileSystem.h"
#include "presets/DefaultDocument.h"
#include "presets/PresetFileImport.h"
#include "presets/ProgramDocument.h"
#include "core/services/XmlText.h"

#include <limits>

namespace presetlocator
{
juce::String Documents::fileText (const juce::String& path, int kind)
{
    // The kind is part of the key, so the same path read as XML and as FXB gives two separate
    // entries.
    const auto key = std::make_pair (path, kind);
    const auto found = texts.find (key);
    if (found != texts.end())
        return found->second;
    juce::String text;
    // Whatever text the read leaves, empty or not, is cached and counted, so a failed file is not
    // tried again within this Documents.
    readPresetFileText (path, kind, text);
    ++filesRead;
    return texts[key] = text;
}

juce::String Documents::bankProgramText (const juce::String& bankText, int n)
{
    // Keyed by where the text is stored: copies of a text share that storage,
    // and comparing whole banks would cost as much as parsing them. Each entry
    // keeps its text, so that no other text can come to the same place.
    const auto* key = bankText.toRawUTF8();
    auto found = banks.find (key);
    if (found == banks.end())
        found = banks.emplace (key, Bank { bankText, parseXmlText (bankText) }).first;
    const auto& document = found->second.document;
    return document != nullptr ? getChildProgramText (*document, n) : juce::String();
}

int getLocatorNumber (const juce::String& locator)
{
    // No "/" gives index -1, so the whole locator is scanned; "[UsBk]/banks/a.xml/12" gives "12",
    // hence 12, and "3x" stops at the "x" with 3.
    const auto text = locator.substring (locator.lastIndexOfChar ('/') + 1);
    constexpr int largest = std::numeric_limits<int>::max();
    int number = 0;
    for (auto c : text)
    {
        if (! juce::CharacterFunctions::isDigit (c))
            break;
        const int digit = (int) (c - '0');
        // Saturates instead of overflowing: with number 214748364 and digit 8, (2147483647 - 8) /
        // 10 is 214748363, so the result is the largest int, while digit 7 still gives 2147483647.
        // Once saturated, the value stays the largest int for any further digits.
        number = number > (largest - digit) / 10 ? largest : number * 10 + digit;
    }
    return number;
}

juce::String removeLastPart (const juce::String& text)
{
    const int slash = text.lastIndexOfChar ('/');
    // "a/b/3" gives "a/b".
    return slash < 0 ? text : text.substring (0, slash);
}

juce::String resolveLocator (const juce::String& locator, const Sources& sources)
{
    Documents documents;
    return resolveLocator (locator, sources, documents);
}

juce::String resolveLocator (const juce::String& locator, const Sources& sources, Documents& documents)
{
    // Deferred so that locators that need no file, such as "[BkCk]" and "[Fact]", never ask the
    // file system for a path.
    const auto path = [&] { return sources.fileSystem.resolveLocatorPath (locator); };

    if (filesystem::isUserPresetLocator (locator))
        return documents.fileText (path(), presetfilekind::xml);

    if (filesystem::isUserBankLocator (locator))
        return documents.bankProgramText (documents.fileText (removeLastPart (path()), presetfilekind::xml),
                                          getLocatorNumber (locator));

    // With an empty host bank a "[BkCk]" locator falls through the later checks and ends with the
    // empty text.
    if (filesystem::isBankChunkLocator (locator) && sources.hostBankText.isNotEmpty())
        return documents.bankProgramText (sources.hostBankText, getLocatorNumber (locator));

    if (filesystem::isUserFxpLocator (locator))
        return documents.fileText (path(), presetfilekind::fxp);

    if (filesystem::isUserFxbLocator (locator))
    {
        const int n = getLocatorNumber (locator);
        const auto text = documents.fileText (removeLastPart (path()), presetfilekind::fxb);
        // Number 0 returns the chunk text as it is, as the single program the chunk holds.
        return n == 0 ? text : documents.bankProgramText (text, n);
    }

    if (filesystem::isFactoryPresetLocator (locator))
        return getFactoryProgramText (sources.defaultDocument, getLocatorNumber (locator));

    return {};
}

juce::File fileOf (const juce::String& locator, const filesystem::FileSystem& fileSystem)
{
    const bool single = filesystem::isUserPresetLocator (locator) || filesystem::isUserFxpLocator (locator);
    const bool inBank = filesystem::isUserBankLocator (locator) || filesystem::isUserFxbLocator (locator);
    if (! single && ! inBank)
        return {};
    const auto path = fileSystem.resolveLocatorPath (locator);
    // An unresolvable path gives no file rather than one built from an empty path.
    if (path.isEmpty())
        return {};
    return filesystem::fileFromPath (single ? path : removeLastPart (path));
}

juce::String getFactoryProgramText (DefaultDocument& defaultDocument, int n)
{
    const auto* bank = defaultDocument.getXml();
    if (bank == nullptr)
        return {};
    return getChildProgramText (*bank, n);
}
} // namespace presetlocator
