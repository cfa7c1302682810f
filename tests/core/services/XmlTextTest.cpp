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
