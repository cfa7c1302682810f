#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <utility>

class DefaultDocument;

namespace filesystem
{
class FileSystem;
}

// Resolving preset locators to program text. A locator is a six-character tag
// and a payload; tags are compared exactly. Program locators:
//   "[Fact]/n"            factory program n, counted from 1
//   "[User]/path"         a user program file below "Presets"
//   "[UsBk]/path/n"       program n of a user XML bank
//   "[UsFb]/path/n"       program n of the bank in an FXB file's chunk; n = 0:
//                         the single program in the chunk
//   "[UsFp]/path"         the program in an FXP file's chunk
//   "[BkCk]/n"            program n of the bank the host handed over
// Other tags ("[Ctgr]", "[FPrt]", "[Part]", "[Host]") name no program.
// Pure functions, any thread: nothing is locked and nothing changed.
namespace presetlocator
{
// What a locator may resolve against. The preset manager fills it with its
// own services and its host bank text.
struct Sources
{
    const filesystem::FileSystem& fileSystem;
    DefaultDocument& defaultDocument;
    juce::String hostBankText; // empty when the host state held a single program
};

// The number after the last "/": its leading decimal digits, 0 when there are
// none; numbers too large for an int count as the largest int.
int getLocatorNumber (const juce::String& locator);

// The text with everything from its last "/" on removed; the text itself when
// it holds no "/". For a numbered user locator's path, the bank file's path.
juce::String removeLastPart (const juce::String& text);

// The files read while resolving a batch of locators: each file is read, and
// each bank parsed, once however many of its programs the batch names. One
// thread at a time.
class Documents
{
public:
    // The text of a user file of the given kind (presetfilekind).
    juce::String fileText (const juce::String& path, int kind);
    // Program n of a bank text (the host's bank, or a file's read by fileText).
    juce::String bankProgramText (const juce::String& bankText, int n);
    // Files read so far.
    int getNumFilesRead() const { return filesRead; }

private:
    std::map<std::pair<juce::String, int>, juce::String> texts;
    struct Bank
    {
        juce::String text;
        std::unique_ptr<juce::XmlElement> document;
    };
    std::map<const char*, Bank> banks;
    int filesRead = 0;
};

// The one-line text of the program the locator names, or the empty text: for a
// missing or unreadable file, a number outside the bank, a bank text that is
// not a bank, a locator that names no program, or "[BkCk]" while there is no
// host bank. The kind of document found is not checked: a "[User]" file
// holding a bank gives the bank's text, which the manager refuses to apply.
juce::String resolveLocator (const juce::String& locator, const Sources& sources);
// The same, reading files through the batch's documents.
juce::String resolveLocator (const juce::String& locator, const Sources& sources, Documents& documents);

// The user file a program locator reads (the bank file for a program in a
// bank); none for the other locators and for refused ones.
juce::File fileOf (const juce::String& locator, const filesystem::FileSystem& fileSystem);

// Factory program n (counted from 1) as one-line text; the empty text when
// there is no factory bank, its root is neither "Bank" nor "Partsets", or n is
// outside it.
juce::String getFactoryProgramText (DefaultDocument& defaultDocument, int n);
} // namespace presetlocator
