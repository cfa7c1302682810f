#include "core/services/MemoryBlockText.h"

namespace
{
int sixBitValue (juce::juce_wchar c)
{
    if (c == '.') return 0;
    if (c >= 'A' && c <= 'Z') return 1 + (int) (c - 'A');
    if (c >= 'a' && c <= 'z') return 27 + (int) (c - 'a');
    if (c >= '0' && c <= '9') return 53 + (int) (c - '0');
    if (c == '+') return 63;
    return -1;
}

// The count in front of the ".": blanks, an optional sign and decimal digits,
// as the toolkit's integer conversion reads it. Returns -1 for a negative or
// unreadable count and for one too large to be real.
int64_t parseCount (juce::String::CharPointerType p, juce::String::CharPointerType end)
{
    while (p != end && juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;
    if (p != end && (*p == '-' || *p == '+'))
        negative = (p.getAndAdvance() == '-');

    int64_t count = 0;
    int digits = 0;
    for (; p != end && juce::CharacterFunctions::isDigit (*p); ++p)
    {
        if (++digits > 15)
            return -1;
        count = count * 10 + (int64_t) (*p - '0');
    }

    if (digits == 0)
        return negative ? -1 : 0;
    return negative && count != 0 ? -1 : count;
}
} // namespace

juce::String memoryBlockToText (const juce::MemoryBlock& block)
{
    // The toolkit writes exactly this form.
    return block.toBase64Encoding();
}

bool memoryBlockFromText (const juce::String& text, juce::MemoryBlock& block)
{
    const int dot = text.indexOfChar ('.');
    if (dot < 0)
        return false;

    auto start = text.getCharPointer();
    const auto count = parseCount (start, start + dot);
    if (count < 0)
        return false;

    // The characters byte by byte: every character of the form is ASCII, and
    // a damaged text may hold UTF-8 sequences cut short, which a
    // character-wise walk would follow past the text's end.
    std::vector<int> values;
    const char* bytes = text.toRawUTF8();
    const size_t numBytes = text.getNumBytesAsUTF8();
    for (size_t i = (size_t) (start + dot).getAddress() - (size_t) bytes + 1; i < numBytes; ++i)
        if (const int v = sixBitValue ((juce::juce_wchar) (unsigned char) bytes[i]); v >= 0)
            values.push_back (v);

    if (count * 8 > (int64_t) values.size() * 6)
        return false;

    juce::MemoryBlock result ((size_t) count, true);
    size_t bit = 0;
    for (const int v : values)
    {
        if (bit >= (size_t) count * 8)
            break;
        result.setBitRange (bit, 6, v);
        bit += 6;
    }

    block.swapWith (result);
    return true;
}

bool memoryBlockPrefixFromText (const juce::String& text, size_t numBytes, juce::MemoryBlock& block)
{
    const int dot = text.indexOfChar ('.');
    if (dot < 0)
        return false;

    const auto count = text.substring (0, dot).trim();
    if (count.isEmpty() || ! count.containsOnly ("0123456789"))
        return false;
    // Fifteen digits or more announce more than any layout holds.
    if (count.length() < 15 && (size_t) count.getLargeIntValue() < numBytes)
        return false;

    // Announced again with exactly numBytes and padded with zero characters,
    // so that only numBytes bytes are allocated and a text that ends early
    // reads as zeros after its last character.
    const auto characters = (int) ((numBytes * 8 + 5) / 6);
    const auto normalised = juce::String ((juce::int64) numBytes) + "." + text.substring (dot + 1)
                            + juce::String::repeatedString (".", characters);
    return memoryBlockFromText (normalised, block);
}
