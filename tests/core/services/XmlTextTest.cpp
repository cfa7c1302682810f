#include "core/services/XmlText.h"

#include <gtest/gtest.h>

TEST (XmlText, ProcessingInstructionsAndDocumentTypesAreRefused)
{
    const struct
    {
        const char* text;
        bool parsable;
    } cases[] = {
        { "<Program Name=\"a\"><Parameters A=\"1\"/></Program>", true },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES/>", true },
        { "\xef\xbb\xbf  <?xml version=\"1.0\"?><a>t<!-- c --></a>", true },
        { "<a b=\"&lt;?x?&gt;\">&lt;?</a>", true },
        // The toolkit's parser would never return from these.
        { "<a><?x?>t</a>", false },
        { "<a>t<?x?>u</a>", false },
        { "<!DOCTYPE a [<!ENTITY e \"<b><?x?>t</b>\">]><a>&e;</a>", false },
        { "<!doctype a><a/>", false },
        { "<?xml version=\"1.0\"?><?other?><a/>", false },
        { "<?xml version=\"1.0\"", false },
    };
    for (const auto& c : cases)
    {
        const auto text = juce::String::fromUTF8 (c.text);
        EXPECT_EQ (isParsableXmlText (text), c.parsable) << c.text;
        if (! c.parsable)
        {
            EXPECT_EQ (parseXmlText (text), nullptr) << c.text;
        }
    }
    EXPECT_NE (parseXmlText (cases[0].text), nullptr);
}

namespace
{
// depth elements, each inside the one before, around a text.
juce::String nested (int depth, const juce::String& open = "<a>", const juce::String& close = "</a>")
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < depth; ++i)
        out << open;
    out << "t";
    for (int i = 0; i < depth; ++i)
        out << close;
    return out.toString();
}

int depthOf (const juce::XmlElement& element)
{
    int deepest = 0;
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            deepest = std::max (deepest, depthOf (*child));
    return deepest + 1;
}
} // namespace

// The parser recurses once per level: a document nested deeper than the bound
// is refused before it parses, whatever its nesting looks like; one within the
// bound reads as before.
TEST (XmlText, DocumentsNestedDeeperThanTheBoundAreRefused)
{
    const struct
    {
        juce::String text;
        bool parsable;
        int depth; // of the parsed document
    } cases[] = {
        { nested (10), true, 10 },
        { nested (maxXmlDepth), true, maxXmlDepth },
        { nested (maxXmlDepth + 1), false, 0 },
        { nested (1000000), false, 0 },
        // Unclosed: the parser would recurse to the end before failing.
        { nested (1000000).upToFirstOccurrenceOf ("t", false, false), false, 0 },
        // Siblings, attributes, comments, CDATA and entities count no level;
        // an empty element counts its own.
        { "<r>" + nested (maxXmlDepth - 2, "<a x='1' y=\"&lt;/a&gt;\"><e/><!-- <b> --><![CDATA[<c>]]>&amp;", "</a><e z='/>'/>")
              + "</r>",
          true, maxXmlDepth },
        { "<r>" + nested (maxXmlDepth - 1, "<a x='1'> <e/> ", "</a><e/>") + "</r>", false, 0 },
        // An attribute value that looks like the end of an empty tag.
        { nested (maxXmlDepth + 1, "<a x='/>'>"), false, 0 },
        { nested (maxXmlDepth, "<a x='/>'>"), true, maxXmlDepth },
        // A comment opened inside an attribute value is text there.
        { "<r x='<!--'>" + nested (maxXmlDepth) + "<!-- --></r>", false, 0 },
        // After a stray quote the parser goes on (and deeper); such a text is
        // refused however shallow it looks.
        { "<r><b x='1'' " + nested (100) + "'/></r>", false, 0 },
        { "<r><b x=1>" + nested (3) + "</b></r>", false, 0 },
        { "<r>&unknown;" + nested (3) + "</r>", false, 0 },
        // White space and a declaration before the document, text after it.
        { "\n <?xml version=\"1.0\"?>\n<r>" + nested (3) + "</r> trailing", true, 4 },
        { "", true, 0 },
    };
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (i);
        EXPECT_EQ (isParsableXmlText (c.text), c.parsable);
        const auto parsed = parseXmlText (c.text);
        if (c.depth > 0)
        {
            ASSERT_NE (parsed, nullptr);
            EXPECT_EQ (depthOf (*parsed), c.depth);
        }
        else
            EXPECT_EQ (parsed, nullptr);
    }
}

TEST (XmlText, ElementAfterTextIsFoundAtAnyDepthWithinTheBound)
{
    const auto deep = [] (const juce::String& inner) {
        return parseXmlText (nested (maxXmlDepth - 2, "<a>", "</a>").replace ("t", "<b>" + inner + "</b>"));
    };
    const auto withText = deep ("x<c/>");
    const auto withoutText = deep ("<c/>x");
    ASSERT_NE (withText, nullptr);
    ASSERT_NE (withoutText, nullptr);
    EXPECT_TRUE (hasElementAfterText (*withText));
    EXPECT_FALSE (hasElementAfterText (*withoutText));
}
