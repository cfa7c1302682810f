/*
 * Tests the host state-chunk format, FXP and FXB chunk extraction, presetDataToText, and the
 * capped whole-file reader. Helpers build FXP or FXB byte images from a zeroed header whose last
 * four bytes hold the chunk size in big-endian order, and write little-endian lengths into state
 * chunks. Most tests are table-driven: each case damages or cuts bytes or chooses a file kind, and
 * states whether a document or text must come back. The file-reader tests use the PresetLibrary
 * fixture's folder. They cover links, devices, FIFOs and folders, the size cap, and a read that
 * checks a stop flag.
 */
#include "presets/LibraryFile.h"
#include "presets/PresetFileImport.h"
#include "presets/ProgramDocument.h"

#include "PresetLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>

using testsupport::PresetLibrary;

namespace
{
// A failed load is reported as a test failure, but an empty block is still returned so the caller
// can go on.
juce::MemoryBlock fixtureBytes (const char* name)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (testsupport::fixtureFile (name).loadFileAsData (bytes)) << name;
    return bytes;
}

// The most significant byte is written first. For example, 0x00000013 at offset 56 gives the bytes
// 00 00 00 13 at offsets 56 to 59.
void putBigEndian (juce::MemoryBlock& bytes, size_t offset, juce::uint32 value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = (char) (value >> (8 * (3 - i)));
}

void putLittleEndian (juce::MemoryBlock& bytes, size_t offset, juce::uint32 value)
{
    // The least significant byte is written first, as in the state chunk's length field at offset
    // 4.
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = (char) (value >> (8 * i));
}

// An FXP or FXB file's content: a zeroed header of headerSize bytes whose last
// four hold the chunk's size, then the chunk.
juce::MemoryBlock fileWithChunk (size_t headerSize, const juce::MemoryBlock& chunk)
{
    // The header is zero-filled. The size field takes its last four bytes: 56 to 59 for an FXP
    // header of 60 bytes, 156 to 159 for an FXB header of 160.
    juce::MemoryBlock bytes (headerSize, true);
    putBigEndian (bytes, headerSize - 4, (juce::uint32) chunk.getSize());
    bytes.append (chunk.getData(), chunk.getSize());
    return bytes;
}

std::optional<juce::String> nameOf (const std::unique_ptr<juce::XmlElement>& element)
{
    // nullopt, meaning nothing decoded, is kept apart from an element whose Name is empty, as with
    // the bank fixtures.
    if (element == nullptr)
        return std::nullopt;
    return element->getStringAttribute ("Name");
}
} // namespace

TEST (StateChunk, WrittenAsTheHostStoresIt)
{
    const juce::String text = juce::String::fromUTF8 ("<Program Name=\"Gr\xc3\xbc\xc3\x9f\"/>");
    const auto chunk = statechunk::makeChunk (text);
    const size_t length = text.getNumBytesAsUTF8();
    // The layout is a 4-byte tag, a 4-byte length, the UTF-8 text and a closing NUL, which makes
    // the text's byte count plus 9. The non-ASCII name checks that the length counts bytes, not
    // characters.
    ASSERT_EQ (chunk.getSize(), length + 9);
    const auto* bytes = static_cast<const unsigned char*> (chunk.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // The length is little-endian and shorter than 256, so byte 4 holds all of it and bytes 5 to 7
    // are zero.
    EXPECT_EQ (bytes[4], length);
    EXPECT_EQ (bytes[5] | bytes[6] | bytes[7], 0);
    EXPECT_EQ (bytes[length + 8], 0);

    EXPECT_EQ (statechunk::getChunkText (chunk.getData(), chunk.getSize()), text);
    EXPECT_EQ (nameOf (statechunk::decodeChunk (chunk.getData(), chunk.getSize())),
               juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f"));
}

TEST (StateChunk, DamagedChunksYieldNothing)
{
    const juce::String text ("<Program Name=\"A\"/>");
    const auto good = statechunk::makeChunk (text);
    const auto length = (juce::uint32) text.getNumBytesAsUTF8();

    struct Case
    {
        const char* name;
        std::function<void (juce::MemoryBlock&)> damage;
        bool decodes;
    };
    // A missing NUL and bytes after it are both tolerated. The tag is compared with case, and a
    // length that runs past the data, a chunk without text and non-XML text are all refused.
    const Case cases[] = {
        { "intact", [] (juce::MemoryBlock&) {}, true },
        { "without the NUL", [] (juce::MemoryBlock& c) { c.setSize (c.getSize() - 1); }, true },
        { "with bytes after the NUL", [] (juce::MemoryBlock& c) { c.append ("junk", 4); }, true },
        { "tag in other case", [] (juce::MemoryBlock& c) { c[2] = 'c'; }, false },
        { "length one past the text",
          [length] (juce::MemoryBlock& c) { c.setSize (c.getSize() - 1); putLittleEndian (c, 4, length + 1); }, false },
        { "largest length", [] (juce::MemoryBlock& c) { putLittleEndian (c, 4, 0xffffffffu); }, false },
        { "header only", [] (juce::MemoryBlock& c) { c.setSize (8); }, false },
        { "short of a header", [] (juce::MemoryBlock& c) { c.setSize (7); }, false },
        { "text not XML", [] (juce::MemoryBlock& c) { c[8] = 'x'; }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto chunk = good;
        c.damage (chunk);
        EXPECT_EQ (statechunk::decodeChunk (chunk.getData(), chunk.getSize()) != nullptr, c.decodes);
    }
    // A null pointer with size 0 gives the empty text, not a crash.
    EXPECT_EQ (statechunk::getChunkText (nullptr, 0), "");
}

TEST (FxpFxbImport, FixturesDecode)
{
    struct Case
    {
        const char* fixture;
        bool fxb;
        std::optional<juce::String> name; // of the chunk's root element
        const char* root;
    };
    const Case cases[] = {
        { "single.fxp", false, "Fxp Pad", "Program" },
        { "bank.fxp", false, "", "Bank" },
        { "single.fxb", true, "Fxb Single", "Program" },
        { "bank4.fxb", true, "", "Bank" },
        { "truncated.fxp", false, std::nullopt, "" }, // chunk size 40 bytes past the end
        { "short.fxb", true, std::nullopt, "" },      // 100 bytes: ends before the size field
        { "oversize.fxb", true, std::nullopt, "" },   // chunk size 0xffffffff
        { "single.fxp", true, std::nullopt, "" },     // an FXP read as FXB: 218 bytes, no chunk at 160
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fixture);
        const auto file = testsupport::fixtureFile (c.fixture);
        // The reader is chosen by the case's fxb flag, not by the file's extension, which is how
        // the last case reads an FXP file as FXB.
        const auto element = c.fxb ? readFxbChunk (file) : readFxpChunk (file);
        EXPECT_EQ (nameOf (element), c.name);
        // The root tag can only be checked when something decoded.
        if (element != nullptr)
        {
            EXPECT_EQ (element->getTagName(), c.root);
        }
    }
    EXPECT_EQ (readFxpChunk (testsupport::fixtureFile ("missing.fxp")), nullptr);
}

TEST (FxpFxbImport, FileSizesAroundTheHeader)
{
    const auto chunk = statechunk::makeChunk ("<Program Name=\"A\"/>");
    const juce::MemoryBlock emptyChunk;
    struct Case
    {
        const char* name;
        juce::MemoryBlock content;
        int kind;
        bool decodes;
    };
    // setSize with true zero-fills any new bytes. The lambda both cuts a file short and pads one,
    // as in the 63 and 64 byte cases built from a 60-byte FXP header.
    auto cut = [] (juce::MemoryBlock bytes, size_t size) {
        bytes.setSize (size, true);
        return bytes;
    };
    // Only the two complete files decode. A size field of 0, a file that ends before or inside its
    // header, and a chunk cut 10 bytes short all give empty text.
    const Case cases[] = {
        { "FXP", fileWithChunk (60, chunk), presetfilekind::fxp, true },
        { "FXB", fileWithChunk (160, chunk), presetfilekind::fxb, true },
        { "FXP of 63 bytes", cut (fileWithChunk (60, emptyChunk), 63), presetfilekind::fxp, false },
        { "FXP of 64 bytes, size 0", cut (fileWithChunk (60, emptyChunk), 64), presetfilekind::fxp, false },
        { "FXB of 64 bytes", cut (fileWithChunk (160, chunk), 64), presetfilekind::fxb, false },
        { "FXB of 159 bytes", cut (fileWithChunk (160, chunk), 159), presetfilekind::fxb, false },
        { "FXB of 160 bytes, size 0", fileWithChunk (160, emptyChunk), presetfilekind::fxb, false },
        { "FXP ending inside its chunk", cut (fileWithChunk (60, chunk), 60 + chunk.getSize() - 10),
          presetfilekind::fxp, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Empty text is the only sign of failure here.
        const auto text = presetDataToText (c.content, c.kind);
        EXPECT_EQ (text.isNotEmpty(), c.decodes);
        if (c.decodes)
        {
            EXPECT_EQ (text, "<Program Name=\"A\"/>");
        }
    }
}

TEST (FxpFxbImport, PresetDataToTextByKind)
{
    const auto fxp = fixtureBytes ("single.fxp");
    const auto fxb = fixtureBytes ("bank4.fxb");
    const auto program = readFxpChunk (testsupport::fixtureFile ("single.fxp"));
    const auto bank = readFxbChunk (testsupport::fixtureFile ("bank4.fxb"));
    ASSERT_NE (program, nullptr);
    ASSERT_NE (bank, nullptr);

    // The chunk's document comes back on one line, its multi-line notes included.
    const auto programText = presetDataToText (fxp, presetfilekind::fxp);
    // The text equals the one-line form of the element that readFxpChunk gives, so both paths
    // agree.
    EXPECT_EQ (programText, toOneLineText (*program));
    EXPECT_FALSE (programText.containsAnyOf ("\r\n"));
    // The notes' newline survives inside the attribute, even though the text as a whole has no
    // line break.
    EXPECT_EQ (juce::parseXML (programText)->getStringAttribute ("Notes"), "two\nlines");
    EXPECT_EQ (presetDataToText (fxb, presetfilekind::fxb), toOneLineText (*bank));

    const char xml[] = "<?xml version=\"1.0\"?>\n<Program Name=\"A\"/>\n";
    juce::MemoryBlock xmlBytes (xml, sizeof (xml) - 1);
    // XML data is returned as it stands, declaration and newlines included.
    EXPECT_EQ (presetDataToText (xmlBytes, presetfilekind::xml), xml); // XML files as they are

    // No data, the unknown kind 3, and FXP bytes read as FXB all give the empty text.
    EXPECT_EQ (presetDataToText ({}, presetfilekind::xml), "");
    EXPECT_EQ (presetDataToText (fxp, 3), "");
    EXPECT_EQ (presetDataToText (fxp, presetfilekind::fxb), "");
}

TEST_F (PresetLibrary, ReadPresetFileText)
{
    const auto file = write ("a.xml", "<Program Name=\"A\"/>");
    // The text starts as "stale" so the test shows that every call overwrites it.
    juce::String text ("stale");
    EXPECT_TRUE (readPresetFileText (file.getFullPathName(), presetfilekind::xml, text));
    EXPECT_EQ (text, "<Program Name=\"A\"/>");

    // An empty file exists and gives the empty text; a missing one fails.
    const auto empty = write ("empty.xml", "");
    text = "stale";
    EXPECT_TRUE (readPresetFileText (empty.getFullPathName(), presetfilekind::xml, text));
    EXPECT_EQ (text, "");
    text = "stale";
    EXPECT_FALSE (readPresetFileText (presets().getChildFile ("b.xml").getFullPathName(), presetfilekind::xml, text));
    // A failed read still clears the output text.
    EXPECT_EQ (text, "");
    EXPECT_FALSE (readPresetFileText ("", presetfilekind::xml, text));
}

TEST_F (PresetLibrary, OnlyRegularFilesUpToTheCapAreRead)
{
    const auto regular = write ("regular.xml", "0123456789");
    const auto link = presets().getChildFile ("link.xml");
    ASSERT_TRUE (regular.createSymbolicLink (link, true));
    const auto device = presets().getChildFile ("zero.xml");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, true));
    const auto fifo = makeFifo ("fifo.xml");

    struct Case
    {
        const char* name;
        juce::File file;
        std::int64_t cap;
        bool read;
    };
    // The cap is inclusive: the 10-byte file reads with a cap of 10 and is refused with a cap of
    // 9. A link to a regular file is followed. A device, a FIFO, a folder and a missing path are
    // refused.
    const Case cases[] = {
        { "regular file", regular, 100, true },
        { "exactly at the cap", regular, 10, true },
        { "one byte over the cap", regular, 9, false },
        { "link to a regular file", link, 100, true },
        { "link to a device", device, 100, false },
        { "FIFO", fifo, 100, false },
        { "folder", presets(), 100, false },
        { "missing", presets().getChildFile ("missing.xml"), 100, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The result starts as the opposite of the expected value, so a read that never assigns it
        // fails the check.
        bool result = ! c.read;
        // The stale content must be replaced on success and emptied on failure.
        juce::MemoryBlock content ("stale", 5);
        ASSERT_TRUE (testsupport::finishesWithin (
            std::chrono::seconds (10), [&] { result = libraryfile::readWholeFile (c.file, content, c.cap); },
            { fifo }));
        EXPECT_EQ (result, c.read);
        EXPECT_EQ (content.toString(), c.read ? "0123456789" : "");
    }
}

TEST_F (PresetLibrary, AReadWatchingAStopFlagTakesTheWholeFileInPieces)
{
    juce::MemoryOutputStream lines;
    for (int i = 0; i < 20000; ++i)
        lines << "line " << i << "\n";
    const auto text = lines.toString();
    // The file must be larger than three 64 KiB pieces, so a reader that checks the stop flag
    // reads it in several pieces.
    ASSERT_GT (text.length(), 3 * 64 * 1024);
    const auto file = write ("large.xml", text);
    // The flag stays false, so the read must go on to the end and return the whole text.
    const std::atomic<bool> stop { false };
    juce::MemoryBlock content;
    EXPECT_TRUE (libraryfile::readWholeFile (file, content, libraryfile::maxFileSize, &stop));
    EXPECT_EQ (content.toString(), text);
}

TEST_F (PresetLibrary, FileAboveTheSizeCapIsNotRead)
{
    // A valid program followed by zeros up to one byte past the cap: read
    // whole, its text would end at the first zero and give the program.
    const auto file = write ("big.xml", "<Program Name=\"Big\"/>");
    ASSERT_TRUE (file.getSize() < libraryfile::maxFileSize);
    // truncate pads the file with zeros to one byte past the cap, so only the size check can
    // refuse it.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) libraryfile::maxFileSize + 1), 0);
    juce::String text ("stale");
    EXPECT_FALSE (readPresetFileText (file.getFullPathName(), presetfilekind::xml, text));
    EXPECT_EQ (text, "");
    // At exactly the cap the file is read, and its text ends at the first zero, which gives back
    // the program.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) libraryfile::maxFileSize), 0);
    EXPECT_TRUE (readPresetFileText (file.getFullPathName(), presetfilekind::xml, text));
    EXPECT_EQ (text, "<Program Name=\"Big\"/>");
}
