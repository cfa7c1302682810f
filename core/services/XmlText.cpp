#include "core/services/XmlText.h"

#include <cstring>
#include <vector>

namespace
{
using Text = juce::String::CharPointerType;

// The parser's name characters.
bool isNameCharacter (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

bool startsWith (Text p, const char* prefix)
{
    return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (prefix), (int) std::strlen (prefix)) == 0;
}

// Moves past what follows prefix up to and including terminator; false when
// the terminator never comes.
bool skipPast (Text& p, int prefixLength, const char* terminator)
{
    p += prefixLength;
    const int at = p.indexOf (juce::CharPointer_ASCII (terminator));
    if (at < 0)
        return false;
    p += at + (int) std::strlen (terminator);
    return true;
}

// White space, comments and processing instructions, as the parser skips
// them between tokens.
bool skipSpace (Text& p)
{
    for (;;)
    {
        p.incrementToEndOfWhitespace();
        if (*p == '<' && p[1] == '!' && p[2] == '-' && p[3] == '-')
        {
            if (! skipPast (p, 4, "-->"))
                return false;
        }
        else if (*p == '<' && p[1] == '?')
        {
            if (! skipPast (p, 2, "?>"))
                return false;
        }
        else
            return true;
    }
}

// An entity reference of the forms the parser reads whole.
bool skipEntity (Text& p)
{
    for (const char* name : { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" })
        if (startsWith (p, name))
        {
            p += (int) std::strlen (name);
            return true;
        }
    if (p[1] != '#')
        return false;
    p += 2;
    const bool hex = *p == 'x' || *p == 'X';
    if (hex)
        ++p;
    int digits = 0;
    for (; *p != ';'; ++p, ++digits)
    {
        const bool digit = hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : (*p >= '0' && *p <= '9');
        if (! digit || digits == (hex ? 8 : 12))
            return false;
    }
    ++p;
    return digits > 0;
}

// A start tag after its '<': its name and quoted attributes, up to '>' or
// "/>". False for anything the parser would not read without an error.
bool readStartTag (Text& p, bool& empty)
{
    if (! skipSpace (p) || ! isNameCharacter (*p))
        return false;
    while (isNameCharacter (*p))
        ++p;
    for (;;)
    {
        if (! skipSpace (p))
            return false;
        if (*p == '/' && p[1] == '>')
        {
            p += 2;
            empty = true;
            return true;
        }
        if (*p == '>')
        {
            ++p;
            empty = false;
            return true;
        }
        if (! isNameCharacter (*p))
            return false;
        while (isNameCharacter (*p))
            ++p;
        if (! skipSpace (p) || *p != '=')
            return false;
        ++p;
        if (! skipSpace (p) || (*p != '"' && *p != '\''))
            return false;
        const auto quote = *p;
        ++p;
        while (*p != quote)
        {
            if (*p == 0)
                return false;
            if (*p != '&')
                ++p;
            else if (! skipEntity (p))
                return false;
        }
        ++p;
    }
}

// Follows the nesting of the document element as the parser reads it, without
// recursion. True when it is well formed for the parser and no element lies
// deeper than maxDepth (the document element at depth 1).
bool isWithinDepth (Text p, int maxDepth)
{
    if (! skipSpace (p) || *p != '<')
        return false;
    ++p;
    bool empty = false;
    if (! readStartTag (p, empty))
        return false;
    if (empty)
        return true;
    int depth = 1;
    while (depth > 0)
    {
        if (! skipSpace (p))
            return false;
        const auto c = *p;
        if (c == 0)
            return false;
        if (c != '<')
        {
            // Text up to the next tag; a comment inside it is skipped.
            while (*p != '<' || (p[1] == '!' && p[2] == '-' && p[3] == '-'))
            {
                if (*p == 0)
                    return false;
                if (*p == '<')
                {
                    if (! skipPast (p, 4, "-->"))
                        return false;
                }
                else if (*p == '&')
                {
                    if (! skipEntity (p))
                        return false;
                }
                else
                    ++p;
            }
            continue;
        }
        if (p[1] == '/')
        {
            if (! skipPast (p, 2, ">"))
                return false;
            --depth;
        }
        else if (startsWith (p, "<![CDATA["))
        {
            if (! skipPast (p, 9, "]]>"))
                return false;
        }
        else
        {
            // An element, empty or not, one level below the open one.
            ++p;
            if (depth + 1 > maxDepth || ! readStartTag (p, empty))
                return false;
            if (! empty)
                ++depth;
        }
    }
    return true;
}
} // namespace

bool isParsableXmlText (const juce::String& text)
{
    const char* p = text.toRawUTF8();
    if (std::strncmp (p, "\xef\xbb\xbf", 3) == 0)
        p += 3;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    if (std::strncmp (p, "<?xml", 5) == 0)
    {
        const char* end = std::strstr (p, "?>");
        if (end == nullptr)
            return false;
        p = end + 2;
    }
    // One pass over the text (a search from each tag for the next would
    // measure the rest of the text again each time).
    const char* body = p;
    bool anyTag = false;
    for (; *p != 0; ++p)
    {
        if (*p != '<')
            continue;
        anyTag = true;
        if (p[1] == '?' || (p[1] == '!' && juce::CharPointer_UTF8 (p + 2).compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("DOCTYPE"), 7) == 0))
            return false;
    }
    // A text without any tag holds nothing the parser could nest.
    return ! anyTag || isWithinDepth (Text (body), maxXmlDepth);
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    if (! isParsableXmlText (text))
        return {};
    return juce::parseXML (text);
}

bool hasElementAfterText (const juce::XmlElement& element)
{
    // Each entry: the next child to look at, and whether a text node came
    // before it among its siblings.
    struct Level
    {
        const juce::XmlElement* next;
        bool afterText;
    };
    std::vector<Level> levels { { element.getFirstChildElement(), false } };
    while (! levels.empty())
    {
        auto& level = levels.back();
        const auto* child = level.next;
        if (child == nullptr)
        {
            levels.pop_back();
            continue;
        }
        level.next = child->getNextElement();
        if (child->isTextElement())
            level.afterText = true;
        else if (level.afterText)
            return true;
        else
            levels.push_back ({ child->getFirstChildElement(), false });
    }
    return false;
}
