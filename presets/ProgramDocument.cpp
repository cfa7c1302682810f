#include "presets/ProgramDocument.h"

#include "core/services/XmlText.h"

namespace
{
juce::XmlElement::TextFormat oneLineFormat()
{
    return juce::XmlElement::TextFormat().singleLine().withoutHeader();
}

// The same text as the toolkit's one-line form, written an element at a time,
// each tag and text through the toolkit's own escaping.
void writeOneLine (const juce::XmlElement& element, juce::String& out)
{
    if (element.isTextElement())
    {
        juce::XmlElement holder ("t");
        holder.addTextElement (element.getText());
        const auto written = holder.toString (oneLineFormat());
        out << written.substring (3, written.length() - 4); // between <t> and </t>
        return;
    }
    juce::XmlElement tag (element.getTagName());
    for (int i = 0; i < element.getNumAttributes(); ++i)
        tag.setAttribute (element.getAttributeName (i), element.getAttributeValue (i));
    const auto written = tag.toString (oneLineFormat());
    if (element.getFirstChildElement() == nullptr)
    {
        out << written;
        return;
    }
    out << written.dropLastCharacters (2) << ">"; // without its "/>"
    for (auto* child : element.getChildIterator())
        writeOneLine (*child, out);
    out << "</" << element.getTagName() << ">";
}
} // namespace

juce::String toOneLineText (const juce::XmlElement& element)
{
    juce::String text;
    if (hasElementAfterText (element))
        writeOneLine (element, text);
    else
        text = element.toString (oneLineFormat());
    // The toolkit escapes line breaks inside attribute values but writes text
    // nodes as they are; every raw line break left is therefore inside a text
    // node, where a character reference reads back the same.
    return text.replace ("\r", "&#13;").replace ("\n", "&#10;");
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

    const auto document = parseXmlText (documentText);
    if (document == nullptr)
        return {};
    return getChildProgramText (*document, n);
}
