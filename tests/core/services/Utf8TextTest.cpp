#include "core/services/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
juce::String decode (const std::string& bytes) { return textFromUtf8Bytes (bytes.data(), bytes.size()); }

juce::String expected (const char* utf8) { return juce::String::fromUTF8 (utf8); }
} // namespace

TEST (Utf8Text, WellFormedTextIsKeptAndMalformedBytesReadAsReplacementCharacters)
{
    const struct
    {
        std::string bytes;
        const char* text;
    } cases[] = {
        { "plain", "plain" },
        { std::string ("ab\0cd", 5), "ab" },
        { "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5" },
        // A sequence cut short by the end of the bytes.
        { "a\xe2\x82", "a\xef\xbf\xbd\xef\xbf\xbd" },
        { "a\xf0", "a\xef\xbf\xbd" },
        // Cut short by a NUL, or by an ASCII character.
        { std::string ("\xe2\0\x82", 3), "\xef\xbf\xbd" },
        { "\xe2x", "\xef\xbf\xbdx" },
        // A stray continuation byte, an overlong form, a surrogate, leads past U+10FFFF.
        { "\x80", "\xef\xbf\xbd" },
        { "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd" },
        { "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "\xff\xfe", "\xef\xbf\xbd\xef\xbf\xbd" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (decode (c.bytes), expected (c.text)) << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
}

TEST (Utf8Text, DamagedDocumentParsesWithinItsText)
{
    // A lead byte announcing more bytes than the document has left: the XML
    // parser reads no further than the text (the address sanitizer watches).
    const std::string bytes = "<Program Name=\"x\"><Parameters A=\"1\"/></Progr\xf7";
    if (const auto cut = juce::parseXML (decode (bytes)))
    {
        EXPECT_EQ (cut->getTagName(), "Program");
    }
    const std::string valid = "<Program Name=\"\xc3\xa9\xf7\"/>";
    const auto element = juce::parseXML (decode (valid));
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("Name"), expected ("\xc3\xa9\xef\xbf\xbd"));
}
