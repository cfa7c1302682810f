#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// Reading the user library's preset files: XML programs and banks, and the FXP
// and FXB files that hosts save for the plug-in, whose opaque chunk is the
// plug-in's host state chunk. FXP and FXB files are only read, never written.
// Any thread.

// The host state chunk: the tag "VC2!" (0x21324356 little-endian), the byte
// length L of the text as an unsigned 32-bit little-endian number, L bytes of
// UTF-8 text holding one Program or Bank document on one line, and a NUL that
// L does not count.
namespace statechunk
{
inline constexpr juce::uint32 tag = 0x21324356;
inline constexpr size_t headerSize = 8;

// The chunk for a document text (L + 9 bytes).
juce::MemoryBlock makeChunk (const juce::String& documentText);

// The text of a chunk; the empty text when the data does not begin with the
// tag or holds fewer than L bytes after the header (the NUL is not required).
juce::String getChunkText (const void* data, size_t size);

// The document element of a chunk; none when getChunkText gives nothing or the
// text is not XML.
std::unique_ptr<juce::XmlElement> decodeChunk (const void* data, size_t size);
} // namespace statechunk

// File kinds of presetDataToText and readPresetFileText.
namespace presetfilekind
{
enum Kind : int
{
    xml = 0,
    fxp = 1,
    fxb = 2
};
}

// The document decoded from the chunk of an FXP file (chunk size big-endian at
// byte 56, chunk from byte 60) or of an FXB file (size at 156, chunk from 160).
// Nothing of the header besides the size is examined. None when the file cannot
// be read (see libraryfile::readWholeFile), has fewer than 64 bytes, ends
// before the size field or before the end of the chunk it states, or when the
// chunk does not decode.
std::unique_ptr<juce::XmlElement> readFxpChunk (const juce::File& file);
std::unique_ptr<juce::XmlElement> readFxbChunk (const juce::File& file);
// The same for a file's content already read.
std::unique_ptr<juce::XmlElement> decodeFxpChunk (const juce::MemoryBlock& content);
std::unique_ptr<juce::XmlElement> decodeFxbChunk (const juce::MemoryBlock& content);

// The document text of a user file's content: an XML file's bytes as UTF-8
// text; for an FXP or FXB file the document of its chunk written on one line
// without declaration. The empty text for empty content, content that does not
// decode and any other kind.
juce::String presetDataToText (const juce::MemoryBlock& content, int kind);

// Reads the file at a library path ("~/" for the home folder) and converts it
// with presetDataToText. False, with the text left empty, when there is no
// regular file of readable size at the path.
bool readPresetFileText (const juce::String& path, int kind, juce::String& text);
