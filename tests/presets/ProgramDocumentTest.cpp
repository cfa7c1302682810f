/*
 * Tests two program text helpers. getChildProgramText picks the nth child, counted from one, of a
 * Bank or Partsets root and gives it as one line. toOneLineText writes an element with no
 * declaration and no raw line breaks, and the result must parse back to an equivalent element.
 * Line breaks inside values or text therefore have to be written as escapes, because the output
 * holds none.
 */
#include "presets/ProgramDocument.h"

#include <gtest/gtest.h>

namespace
{
// A bank of three children: two programs and, between them, an element that
// is not a program but still takes a position.
const char* const bankText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<Bank Version=\"1\" Application=\"Velmora\">\n"
                             "  <Program Name=\"First\" Version=\"6\"><Parameters LoopOn=\"1\"/></Program>\n"
                             "  <Other Name=\"Second\"/>\n"
                             "  <Program Name=\"Third\"\n Notes=\"a&#10;b\"/>\n"
                             "</Bank>\n";
} // namespace

TEST (ProgramDocument, PicksChildNCountedFromOneWhateverItsName)
{
    // Zero, negative and past-the-end positions all give an empty string. The third child's line
    // break between attributes comes back as a single space.
    const struct
    {
        int n;
        const char* expected;
    } cases[] = {
        { 1, "<Program Name=\"First\" Version=\"6\"><Parameters LoopOn=\"1\"/></Program>" },
        { 2, "<Other Name=\"Second\"/>" },
        { 3, "<Program Name=\"Third\" Notes=\"a&#10;b\"/>" },
        { 0, "" },
        { -1, "" },
        { 4, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (getChildProgramText (bankText, c.n), c.expected) << "n = " << c.n;
}

TEST (ProgramDocument, OnlyBankAndPartsetsRootsHoldPrograms)
{
    const struct
    {
        const char* document;
        const char* expected;
    } cases[] = {
        { "<Partsets><Partset Name=\"A\"/></Partsets>", "<Partset Name=\"A\"/>" },
        { "<Program><Parameters/></Program>", "" },
        { "<bank><Program/></bank>", "" },
        { "<BANK><Program/></BANK>", "" },
        { "", "" },
        { "not xml at all", "" },
        { "<Bank><Program/>", "" },
        { "<Bank/>", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (getChildProgramText (c.document, 1), c.expected) << c.document;
}

TEST (ProgramDocument, OneLineTextHasNoLineBreakNorDeclarationAndReadsBackTheSame)
{
    juce::XmlElement program ("Program");
    program.setAttribute ("Version", 8);
    program.setAttribute ("Application", "Velmora");
    // Angle brackets, ampersand and quotes in a value must be escaped for the text to parse back.
    program.setAttribute ("Name", "Tape <stop> & \"go\"");
    program.setAttribute ("Notes", "first line\nsecond line\r\nthird\ttabbed");
    program.setAttribute ("Tags", "Gate, Looper");
    auto* parameters = program.createNewChildElement ("Parameters");
    parameters->setAttribute ("LoopOn", "1");
    program.createNewChildElement ("Patterns")->addTextElement ("free\ntext\r\n");

    const auto text = toOneLineText (program);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_FALSE (text.contains ("<?xml"));
    // Attributes must come out in the order they were set. The false passed to isEquivalentTo
    // below also makes attribute order count.
    EXPECT_TRUE (text.startsWith ("<Program Version=\"8\" Application=\"Velmora\" Name=")) << text;

    const auto read = juce::parseXML (text);
    ASSERT_NE (read, nullptr);
    EXPECT_TRUE (read->isEquivalentTo (&program, false)) << text;
    ASSERT_NE (read->getChildByName ("Patterns"), nullptr);
    EXPECT_EQ (read->getChildByName ("Patterns")->getAllSubText(), "free\ntext\r\n");

    // UTF-8 beyond ASCII passes unharmed.
    program.setAttribute ("Author", juce::String::fromUTF8 ("Jos\xc3\xa9 \xe2\x99\xaa"));
    const auto again = juce::parseXML (toOneLineText (program));
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getStringAttribute ("Author"), program.getStringAttribute ("Author"));
}

TEST (ProgramDocument, OneLineTextOfElementsAfterTextReadsBackTheSame)
{
    // A damaged document read back: text, then elements with long tags, with
    // children and closing tags of their own.
    juce::XmlElement program ("Program");
    program.setAttribute ("Version", 8);
    // Text placed before the child elements makes the content mixed, so it must stay in place on
    // the way back.
    program.addTextElement ("stray <text> & more\n");
    auto* parameters = program.createNewChildElement ("Parameters");
    // Twenty attributes and a 100-character value go far past JUCE's default line-wrap length for
    // XML output. Any wrapping would show up as a line break in the one-line text.
    for (int i = 0; i < 20; ++i)
        parameters->setAttribute ("Parameter" + juce::String (i), "0.37000000476837158203");
    parameters->addTextElement ("inner");
    parameters->createNewChildElement ("Deep")->setAttribute ("Long", juce::String::repeatedString ("x", 100));
    program.createNewChildElement ("Patterns")->createNewChildElement ("Empty");

    const auto text = toOneLineText (program);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    const auto read = juce::parseXML (text);
    ASSERT_NE (read, nullptr) << text;
    EXPECT_TRUE (read->isEquivalentTo (&program, false)) << text;
}
