/*
 * Holds the current program's attributes. Each setter stores a differing value and then sends one
 * change message, and skips both when the text is equal. A name change is also copied into
 * publishedName under publishedNameMutex, so that getPublishedName can hand other threads a whole
 * string while the message thread replaces the name.
 */
#include "presets/PresetAttributes.h"

PresetAttributes::PresetAttributes (const juce::String& initialAuthor) : author (initialAuthor)
{
}

juce::String PresetAttributes::getName() const { return name; }
juce::String PresetAttributes::getPublishedName() const
{
    // The lock keeps a reader from copying the string while publishName assigns it.
    const std::lock_guard<std::mutex> hold (publishedNameMutex);
    return publishedName;
}

void PresetAttributes::publishName()
{
    const std::lock_guard<std::mutex> hold (publishedNameMutex);
    publishedName = name;
}

juce::String PresetAttributes::getAuthor() const { return author; }
juce::String PresetAttributes::getTags() const { return tags; }
juce::String PresetAttributes::getNotes() const { return notes; }
juce::String PresetAttributes::getLocator() const { return locator; }

void PresetAttributes::setName (const juce::String& text)
{
    if (name == text)
        return;
    name = text;
    // Published before the message goes out, so listeners that read getPublishedName already see
    // the new name.
    publishName();
    sendChangeMessage();
}
void PresetAttributes::setAuthor (const juce::String& text) { set (author, text); }
void PresetAttributes::setTags (const juce::String& text) { set (tags, text); }
void PresetAttributes::setNotes (const juce::String& text) { set (notes, text); }
void PresetAttributes::setLocator (const juce::String& text) { set (locator, text); }

void PresetAttributes::set (juce::String& field, const juce::String& text)
{
    if (field == text)
        return;
    field = text;
    sendChangeMessage();
}

void PresetAttributes::resetToNew (const juce::String& newAuthor)
{
    // Worked out before the assignments, which would erase the difference: a program already
    // untitled, empty and by newAuthor sends no message.
    const bool changed = name != untitledName || author != newAuthor || tags.isNotEmpty() || notes.isNotEmpty()
                         || locator.isNotEmpty();
    name = untitledName;
    publishName();
    author = newAuthor;
    tags = {};
    notes = {};
    locator = {};
    if (changed)
        sendChangeMessage();
}
