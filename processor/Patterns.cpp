#include "processor/Patterns.h"

#include "core/services/MemoryBlockText.h"

namespace
{
const RawPattern& defaultPattern()
{
    static const RawPattern pattern;
    return pattern;
}

// Decodes the first RawPattern::numBytes bytes of a pattern text into block.
// The text is announced again with exactly that count and padded with zero
// characters, so that only those bytes are allocated, a longer block
// contributes its beginning and a text that ends early reads as zeros after
// its last character. False for a text that is not a pattern.
bool decodePatternText (const juce::String& text, juce::MemoryBlock& block)
{
    const int dot = text.indexOfChar ('.');
    if (dot < 0)
        return false;

    const auto count = text.substring (0, dot).trim();
    if (count.isEmpty() || ! count.containsOnly ("0123456789"))
        return false;
    if (count.length() < 10 && count.getIntValue() < RawPattern::numBytes)
        return false;

    const int characters = (RawPattern::numBytes * 8 + 5) / 6;
    const auto normalised = juce::String (RawPattern::numBytes) + "." + text.substring (dot + 1)
                            + juce::String::repeatedString (".", characters);
    return memoryBlockFromText (normalised, block);
}
} // namespace

juce::String patternAttributeName (int index)
{
    return "MetaPatterns" + juce::String (index);
}

Patterns::Patterns() : Section ("Patterns") {}

RawPattern& Patterns::getPattern (int index)
{
    return patterns[(size_t) juce::jlimit (0, numPatterns - 1, index)];
}

const RawPattern& Patterns::getPattern (int index) const
{
    return patterns[(size_t) juce::jlimit (0, numPatterns - 1, index)];
}

void Patterns::setPattern (int index, const RawPattern& source)
{
    getPattern (index) = source;
}

bool Patterns::writeXml (juce::XmlElement& element)
{
    juce::MemoryBlock block;
    for (int n = 0; n < numPatterns; ++n)
    {
        const auto& p = patterns[(size_t) n];
        if (p == defaultPattern())
        {
            element.removeAttribute (patternAttributeName (n));
            continue;
        }
        p.toBytes (block);
        element.setAttribute (patternAttributeName (n), memoryBlockToText (block));
    }
    return true;
}

void Patterns::readXml (const juce::XmlElement& element)
{
    juce::MemoryBlock block;
    for (int n = 0; n < numPatterns; ++n)
    {
        auto& p = patterns[(size_t) n];
        const auto text = element.getStringAttribute (patternAttributeName (n));
        if (text.isNotEmpty() && decodePatternText (text, block))
            p.fromBytes (block.getData(), block.getSize());
        else
            p = defaultPattern();
    }
}

void Patterns::read (const juce::XmlElement* element)
{
    if (element != nullptr)
        readXml (*element);
    else
        resetAll();
}

void Patterns::resetAll()
{
    patterns.fill (defaultPattern());
}
