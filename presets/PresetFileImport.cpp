/*
 * Finds the host state chunk inside FXP and FXB content at a fixed size offset per layout, checks
 * its bounds and decodes it through statechunk. It also converts a user file's content of a given
 * kind into document text. makeChunk builds the chunk layout that getChunkText reads back.
 */
#include "presets/PresetFileImport.h"

#include "core/services/FileSystem.h"
#include "core/services/Utf8Text.h"
#include "core/services/XmlText.h"
#include "presets/LibraryFile.h"
#include "presets/ProgramDocument.h"

#include <cstring>

namespace
{
// Where the chunk's size field sits in each file layout; the chunk follows it.
constexpr size_t fxpSizeOffset = 56;
constexpr size_t fxbSizeOffset = 156;
// Applies to both layouts, so an FXP file under 64 bytes is refused even though its chunk starts
// at byte 60.
constexpr size_t minimumFileSize = 64;

// The chunk of an FXP or FXB file's content, decoded; none when the content is
// too short or the stated size reaches past its end.
std::unique_ptr<juce::XmlElement> decodeFileChunk (const juce::MemoryBlock& content, size_t sizeOffset)
{
    const size_t size = content.getSize();
    if (size < minimumFileSize || size < sizeOffset + 4)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (content.getData());
    // The file's size field is big-endian, while the chunk's own length field is little-endian.
    const juce::uint32 chunkSize = juce::ByteOrder::bigEndianInt (bytes + sizeOffset);
    const size_t chunkOffset = sizeOffset + 4;
    // Compared against the bytes left after the field, which the check above keeps from going
    // below zero. Adding chunkOffset + chunkSize instead could overflow. Example: 100 bytes of FXP
    // content leave 40, so a stated size of 50 gives none.
    if (chunkSize > size - chunkOffset)
        return {};
    // Only chunkSize bytes are handed on; anything after them is ignored.
    return statechunk::decodeChunk (bytes + chunkOffset, chunkSize);
}

std::unique_ptr<juce::XmlElement> readFileChunk (const juce::File& file, size_t sizeOffset)
{
    juce::MemoryBlock content;
    if (! libraryfile::readWholeFile (file, content))
        return {};
    return decodeFileChunk (content, sizeOffset);
}

void putLittleEndian (juce::uint8* bytes, juce::uint32 value)
{
    // Lowest byte first.
    for (int i = 0; i < 4; ++i)
        bytes[i] = (juce::uint8) (value >> (8 * i));
}

// Bytes taken as UTF-8; a NUL ends the text.
juce::String textFromUtf8 (const void* bytes, size_t size) { return textFromUtf8Bytes (bytes, size); }

juce::String writeOneLine (const juce::XmlElement* element)
{
    return element == nullptr ? juce::String() : toOneLineText (*element);
}
} // namespace

namespace statechunk
{
juce::MemoryBlock makeChunk (const juce::String& documentText)
{
    const size_t length = documentText.getNumBytesAsUTF8();
    // Zero-filled, so the last byte is the NUL: "abc" gives 8 + 3 + 1 = 12 bytes.
    juce::MemoryBlock chunk (headerSize + length + 1, true);
    auto* bytes = static_cast<juce::uint8*> (chunk.getData());
    putLittleEndian (bytes, tag);
    putLittleEndian (bytes + 4, (juce::uint32) length);
    // Copies the text without its terminator; the NUL comes from the zero fill.
    std::memcpy (bytes + headerSize, documentText.toRawUTF8(), length);
    return chunk;
}

juce::String getChunkText (const void* data, size_t size)
{
    if (data == nullptr || size < headerSize)
        return {};
    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != tag)
        return {};
    const juce::uint32 length = juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length > size - headerSize)
        return {};
    // A NUL inside the L bytes ends the text there.
    return textFromUtf8 (bytes + headerSize, length);
}

std::unique_ptr<juce::XmlElement> decodeChunk (const void* data, size_t size)
{
    const auto text = getChunkText (data, size);
    // An empty text, whether refused or genuinely empty, is not parsed.
    if (text.isEmpty())
        return {};
    return parseXmlText (text);
}
} // namespace statechunk

std::unique_ptr<juce::XmlElement> readFxpChunk (const juce::File& file)
{
    return readFileChunk (file, fxpSizeOffset);
}

std::unique_ptr<juce::XmlElement> readFxbChunk (const juce::File& file)
{
    return readFileChunk (file, fxbSizeOffset);
}

std::unique_ptr<juce::XmlElement> decodeFxpChunk (const juce::MemoryBlock& content)
{
    return decodeFileChunk (content, fxpSizeOffset);
}

std::unique_ptr<juce::XmlElement> decodeFxbChunk (const juce::MemoryBlock& content)
{
    return decodeFileChunk (content, fxbSizeOffset);
}

juce::String presetDataToText (const juce::MemoryBlock& content, int kind)
{
    if (content.isEmpty())
        return {};
    switch (kind)
    {
        case presetfilekind::xml:
            return textFromUtf8 (content.getData(), content.getSize());
        case presetfilekind::fxp:
            return writeOneLine (decodeFileChunk (content, fxpSizeOffset).get());
        case presetfilekind::fxb:
            return writeOneLine (decodeFileChunk (content, fxbSizeOffset).get());
        default:
            return {};
    }
}

bool readPresetFileText (const juce::String& path, int kind, juce::String& text)
{
    // Cleared first, so every false return leaves the text empty.
    text = {};
    if (path.isEmpty())
        return false;
    juce::MemoryBlock content;
    if (! libraryfile::readWholeFile (filesystem::fileFromPath (path), content))
        return false;
    text = presetDataToText (content, kind);
    // True even when the conversion gives the empty text, for example an FXP file whose chunk does
    // not decode.
    return true;
}
