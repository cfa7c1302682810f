/*
 * Tests that PresetAttributes sends a change message only when a field really changes, that its
 * reset to a new preset sends one message, and that DefaultDocument parses its text once.
 * MessageCounter registers itself with a broadcaster for its whole lifetime and counts callbacks.
 * Its take() runs the message loop first, because JUCE change messages arrive asynchronously, and
 * then returns the count and resets it. The DefaultDocument tests check that a failed parse is
 * retried and a parsed bank is kept, including when several threads read it first.
 */
#include "presets/DefaultDocument.h"
#include "presets/PresetAttributes.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace
{
// Counts the change messages that reach a listener.
struct MessageCounter : juce::ChangeListener
{
    explicit MessageCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~MessageCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    // The messages delivered since the last call.
    int take()
    {
        // Without running the loop, pending asynchronous change messages would not have reached
        // the counter yet.
        testsupport::runMessageLoop (20);
        const int result = count;
        count = 0;
        return result;
    }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};
} // namespace

TEST (PresetAttributes, SettersTellListenersOnlyOfChanges)
{
    using Setter = void (PresetAttributes::*) (const juce::String&);
    using Getter = juce::String (PresetAttributes::*)() const;
    // Pointers to member functions let one loop run the same checks on all five text fields.
    struct Case { const char* name; Setter set; Getter get; };
    const Case cases[] = {
        { "name", &PresetAttributes::setName, &PresetAttributes::getName },
        { "author", &PresetAttributes::setAuthor, &PresetAttributes::getAuthor },
        { "tags", &PresetAttributes::setTags, &PresetAttributes::getTags },
        { "notes", &PresetAttributes::setNotes, &PresetAttributes::getNotes },
        { "locator", &PresetAttributes::setLocator, &PresetAttributes::getLocator },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PresetAttributes attributes ("Me");
        MessageCounter messages (attributes);

        (attributes.*c.set) ((attributes.*c.get)());
        EXPECT_EQ (messages.take(), 0) << "same value";
        (attributes.*c.set) ("Value");
        EXPECT_EQ ((attributes.*c.get)(), "Value");
        EXPECT_EQ (messages.take(), 1);
        (attributes.*c.set) ("Value");
        EXPECT_EQ (messages.take(), 0);
        (attributes.*c.set) ("value");
        EXPECT_EQ (messages.take(), 1) << "compared exactly";
    }
}

TEST (PresetAttributes, ResetToNew)
{
    PresetAttributes attributes ("Me");
    // A new preset is named "untitled preset" and takes its author from the constructor.
    EXPECT_EQ (attributes.getName(), "untitled preset");
    EXPECT_EQ (attributes.getAuthor(), "Me");
    MessageCounter messages (attributes);

    attributes.resetToNew ("Me");
    // Resetting a preset that is already new, with the same author, changes nothing and sends
    // nothing.
    EXPECT_EQ (messages.take(), 0) << "already new";

    attributes.resetToNew ("You");
    EXPECT_EQ (attributes.getAuthor(), "You");
    EXPECT_EQ (messages.take(), 1);

    attributes.setName ("Pad");
    attributes.setTags ("soft");
    attributes.setNotes ("n");
    attributes.setLocator ("[Fact]/2");
    // The messages from the four setters are drained so the next take sees only the reset.
    messages.take();
    attributes.resetToNew ("You");
    // The reset clears several fields but sends a single message.
    EXPECT_EQ (messages.take(), 1);
    EXPECT_EQ (attributes.getName(), "untitled preset");
    EXPECT_EQ (attributes.getAuthor(), "You");
    EXPECT_EQ (attributes.getTags() + attributes.getNotes() + attributes.getLocator(), "");
}

TEST (DefaultDocument, ParsesOnceAndKeepsTheBank)
{
    DefaultDocument document;
    EXPECT_EQ (document.getXml(), nullptr) << "no text yet";

    document.setText ("<Bank><Program");
    EXPECT_EQ (document.getXml(), nullptr) << "not XML";

    // A failed parse is tried again once a usable text arrives.
    document.setText ("<Bank Name=\"first\"/>");
    const auto* bank = document.getXml();
    ASSERT_NE (bank, nullptr);
    EXPECT_EQ (bank->getStringAttribute ("Name"), "first");
    EXPECT_EQ (document.getXml(), bank);

    // A parsed bank is never replaced, so what readers hold stays valid.
    document.setText ("<Bank Name=\"second\"/>");
    EXPECT_EQ (document.getXml(), bank);
    EXPECT_EQ (bank->getStringAttribute ("Name"), "first");
}

TEST (DefaultDocument, ConcurrentFirstReadersShareOneParse)
{
    DefaultDocument document;
    document.setText ("<Bank><Program Name=\"a\"/></Bank>");
    // Eight threads race for the first getXml. Each writes only its own slot, so the vector needs
    // no lock.
    std::vector<const juce::XmlElement*> seen (8);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back ([&document, &slot] { slot = document.getXml(); });
    for (auto& t : threads)
        t.join();
    ASSERT_NE (seen[0], nullptr);
    // Every thread must get the same element, so the text was parsed only once.
    for (const auto* element : seen)
        EXPECT_EQ (element, seen[0]);
}
