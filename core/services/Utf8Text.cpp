/*
 * Turns bytes from outside into a juce::String by copying each well-formed UTF-8 sequence and
 * appending U+FFFD for each byte that starts none. The text handed to juce::String::fromUTF8
 * therefore holds only checked sequences.
 */
#include "core/services/Utf8Text.h"

#include <string>

namespace
{
// The length of the well-formed UTF-8 sequence at p (RFC 3629), or 0.
std::size_t sequenceLength (const unsigned char* p, std::size_t available)
{
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // range of the second byte
    // Lead bytes 0x80 to 0xc1 and 0xf5 upwards fall to the final else and give 0.
    if (b >= 0xc2 && b <= 0xdf)
        length = 2;
    else if (b >= 0xe0 && b <= 0xef)
    {
        length = 3;
        if (b == 0xe0)
            low = 0xa0; // no overlong form
        else if (b == 0xed)
            high = 0x9f; // no surrogate
    }
    else if (b >= 0xf0 && b <= 0xf4)
    {
        length = 4;
        if (b == 0xf0)
            low = 0x90; // no overlong form
        else if (b == 0xf4)
            high = 0x8f; // nothing above U+10FFFF
    }
    else
        return 0;

    // The length test comes first, so a sequence cut short by the end is refused before p[1] is
    // read.
    if (length > available || p[1] < low || p[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((p[i] & 0xc0) != 0x80)
            return 0;
    return length;
}
} // namespace

juce::String textFromUtf8Bytes (const void* data, std::size_t size)
{
    static const char replacement[] = "\xef\xbf\xbd";
    const auto* bytes = static_cast<const unsigned char*> (data);
    std::string text;
    text.reserve (size);
    for (std::size_t i = 0; i < size && bytes[i] != 0;)
    {
        if (const auto length = sequenceLength (bytes + i, size - i); length > 0)
        {
            text.append (reinterpret_cast<const char*> (bytes + i), length);
            i += length;
        }
        else
        {
            text.append (replacement);
            // Only one byte is consumed per replacement: C3 28 gives U+FFFD, then "(".
            ++i;
        }
    }
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}
