#include "core/services/XmlText.h"

#include <cstring>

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
    for (; (p = std::strchr (p, '<')) != nullptr; ++p)
        if (p[1] == '?' || (p[1] == '!' && juce::CharPointer_UTF8 (p + 2).compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("DOCTYPE"), 7) == 0))
            return false;
    return true;
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    if (! isParsableXmlText (text))
        return {};
    return juce::parseXML (text);
}

bool hasElementAfterText (const juce::XmlElement& element)
{
    bool afterText = false;
    for (auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
            afterText = true;
        else if (afterText || hasElementAfterText (*child))
            return true;
    }
    return false;
}
