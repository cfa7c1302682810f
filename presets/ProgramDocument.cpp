#include "presets/ProgramDocument.h"

juce::String toOneLineText (const juce::XmlElement& element)
{
    // The toolkit escapes line breaks inside attribute values but writes text
    // nodes as they are; every raw line break left is therefore inside a text
    // node, where a character reference reads back the same.
    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
        .replace ("\r", "&#13;")
        .replace ("\n", "&#10;");
}

juce::String getChildProgramText (const juce::XmlElement& document, int n)
{
    const auto& root = document.getTagName();
    if (! (root == "Bank" || root == "Partsets") || n <= 0)
        return {};

    int position = 0;
    for (auto* child : document.getChildIterator())
    {
        if (child->isTextElement())
            continue;
        if (++position == n)
            return toOneLineText (*child);
    }
    return {};
}

juce::String getChildProgramText (const juce::String& documentText, int n)
{
    if (documentText.isEmpty())
        return {};

    const auto document = juce::parseXML (documentText);
    if (document == nullptr)
        return {};
    return getChildProgramText (*document, n);
}
