/*
 * Tests a registry of named sections, each of which writes and reads one child element of a
 * program's XML, and a small channel list. The registry refuses bad registrations with exact
 * messages and finds sections by exact name or by position. It reads each section from the child
 * whose tag matches its name ignoring case, resets the sections that have no child, and on writing
 * appends them after the children already present. The test section stores its content as an
 * attribute and counts its resets, so the checks can see which path ran.
 */
#include "core/model/IOChannelManager.h"
#include "core/model/SectionRegistry.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The write result decides whether the section's element is kept, so passing false makes a section
// that leaves nothing behind.
class TestSection : public Section
{
public:
    explicit TestSection (const juce::String& name, bool writes = true) : Section (name), hasContent (writes) {}

    juce::String content = "default";
    int resets = 0;

protected:
    // Sets the attribute every time but returns hasContent, so it is the registry, not the
    // section, that drops the element.
    bool write (juce::XmlElement* element) override
    {
        element->setAttribute ("content", content);
        return hasContent;
    }
    void read (const juce::XmlElement* element) override { content = element->getStringAttribute ("content"); }
    // Restores the constructor's content and counts the call, so tests can see resets caused by
    // missing children, by a null program and by resetAll.
    void reset() override
    {
        content = "default";
        ++resets;
    }

private:
    bool hasContent;
};

// The registry must throw std::runtime_error with exactly the given message and leave its section
// count unchanged. If it accepts the section, the test fails.
void expectRefused (SectionRegistry& registry, Section& section, const char* message)
{
    const int before = registry.getNumSections();
    try
    {
        registry.addSection (&section);
        ADD_FAILURE() << "accepted, expected " << message;
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), message);
    }
    EXPECT_EQ (registry.getNumSections(), before);
}
} // namespace

TEST (SectionRegistry, RefusesFaultySections)
{
    SectionRegistry registry;
    TestSection patterns ("Patterns"), otherPatterns ("Patterns"), unnamed (""), lowerCase ("patterns");
    registry.addSection (&patterns);

    // The same object twice is a duplicate section, and another object with a taken name is a
    // duplicate name. An empty name is refused outright.
    expectRefused (registry, patterns, "Duplicate section");
    expectRefused (registry, otherPatterns, "Duplicate name");
    expectRefused (registry, unnamed, "No name specified");

    registry.addSection (&lowerCase); // names compare case-sensitively
    EXPECT_EQ (registry.getNumSections(), 2);
    EXPECT_EQ (registry.getSection (1), &lowerCase);
    EXPECT_EQ (registry.findSection ("Patterns"), &patterns);
    // Lookups compare names exactly, so "PATTERNS" finds nothing. Indices outside 0..1 throw as
    // well.
    EXPECT_THROW (registry.findSection ("PATTERNS"), sections::SectionNotFoundException);
    EXPECT_THROW (registry.getSection (2), sections::SectionNotFoundException);
    EXPECT_THROW (registry.getSection (-1), sections::SectionNotFoundException);
}

TEST (SectionRegistry, ReadsChildrenIgnoringCaseAndResetsMissingOnes)
{
    SectionRegistry registry;
    TestSection patterns ("Patterns"), grid ("Grid");
    registry.addSection (&patterns);
    registry.addSection (&grid);
    int notified = 0;
    // Both sections notify their listeners when read or reset, so two notifications mean each was
    // touched once.
    grid.getListeners().connect ([&] { ++notified; });
    patterns.getListeners().connect ([&] { ++notified; });
    grid.content = "edited";

    auto program = juce::parseXML (R"(<Program><Parameters/><PATTERNS content="loaded"/></Program>)");
    // The PATTERNS child matches Patterns despite the case difference. Grid has no child, so its
    // edited content is reset, and the Parameters child is left alone.
    registry.readAll (program.get());
    EXPECT_EQ (patterns.content, "loaded");
    EXPECT_EQ (grid.content, "default");
    EXPECT_EQ (grid.resets, 1);
    EXPECT_EQ (notified, 2);

    // A null program resets every section.
    registry.readAll (nullptr);
    EXPECT_EQ (patterns.content, "default");

    registry.resetAll();
    // Grid was reset once by each readAll and once more by resetAll, three times in all.
    EXPECT_EQ (grid.resets, 3);
}

TEST (SectionRegistry, WritesSectionsAfterExistingChildren)
{
    SectionRegistry registry;
    TestSection patterns ("Patterns"), empty ("Empty", false), grid ("Grid");
    for (auto* s : { &patterns, &empty, &grid })
        registry.addSection (s);

    juce::XmlElement program ("Program");
    program.createNewChildElement ("Parameters");
    // The existing Parameters child stays first and the sections follow in registration order.
    // Empty, whose write returned false, leaves no element.
    registry.writeAll (&program);

    ASSERT_EQ (program.getNumChildElements(), 3);
    EXPECT_EQ (program.getChildElement (0)->getTagName(), "Parameters");
    EXPECT_EQ (program.getChildElement (1)->getTagName(), "Patterns");
    EXPECT_EQ (program.getChildElement (2)->getTagName(), "Grid");
    EXPECT_EQ (program.getChildElement (1)->getStringAttribute ("content"), "default");
}

TEST (IOChannelManager, NamesAndStereoPairs)
{
    IOChannelManager inputs;
    // Only the first two channels carry the flag, and index 0 is reported as a stereo pair while
    // index 2 is not.
    inputs.addChannel ("1", true);
    inputs.addChannel ("2", true);
    inputs.addChannel ("side", false);
    EXPECT_EQ (inputs.getNumChannels(), 3);
    EXPECT_EQ (inputs.getChannelName (1), "2");
    EXPECT_TRUE (inputs.isStereoPair (0));
    EXPECT_FALSE (inputs.isStereoPair (2));

    IOChannelManager stereo;
    stereo.addChannel ("1", true);
    stereo.addChannel ("2", true);
    // An index past the last channel gives an empty name and no pair.
    EXPECT_EQ (stereo.getChannelName (2), "");
    EXPECT_FALSE (stereo.isStereoPair (2));
}
