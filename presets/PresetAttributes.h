#pragma once

#include <juce_events/juce_events.h>

#include <mutex>

// Name, author, tags, notes and locator of the current program. Each setter
// sends a change message when its value changes (exact comparison), so that the
// editor's header and the preset browser follow.
// Threads: the message thread, and host threads inside the preset manager's
// lock during a host state restore; getPublishedName on any thread but the
// audio thread.
class PresetAttributes : public juce::ChangeBroadcaster
{
public:
    // The name of a new program.
    static constexpr const char* untitledName = "untitled preset";

    explicit PresetAttributes (const juce::String& author);

    juce::String getName() const;
    // A copy of the name, published whole each time it changes, for threads
    // that read it while the message thread may replace it (the host asking
    // for the program name).
    juce::String getPublishedName() const;
    juce::String getAuthor() const;
    juce::String getTags() const;
    juce::String getNotes() const;
    juce::String getLocator() const;

    void setName (const juce::String& text);
    void setAuthor (const juce::String& text);
    void setTags (const juce::String& text);
    void setNotes (const juce::String& text);
    void setLocator (const juce::String& text);

    // The attributes of a new program: "untitled preset", the given author and
    // empty tags, notes and locator; one change message when anything changed.
    void resetToNew (const juce::String& author);

private:
    void set (juce::String& field, const juce::String& text);
    void publishName();

    juce::String name { untitledName };
    juce::String author;
    juce::String tags;
    juce::String notes;
    juce::String locator;
    mutable std::mutex publishedNameMutex;
    juce::String publishedName { untitledName };
};
