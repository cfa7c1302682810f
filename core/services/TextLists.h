#pragma once

#include <juce_core/juce_core.h>

// Lists of texts stored in one settings value: the items joined with "," and
// nothing else (no spaces, no quoting). Any thread.

// True when the list is not empty and holds the text, ignoring case.
bool containsIgnoringCase (const juce::StringArray& list, const juce::String& text);

// The items joined with ","; an empty list gives the empty text.
juce::String joinCommaList (const juce::StringArray& list);

// Split at every ","; duplicates removed ignoring case (the first stays), then
// empty and blank items removed; order as stored.
juce::StringArray splitCommaList (const juce::String& text);

// The category names joined with ",".
juce::String joinCategoryList (const juce::StringArray& list);

// Split at every ","; exact duplicates removed, empty and blank items removed,
// then sorted ignoring case.
juce::StringArray splitCategoryList (const juce::String& text);

// Entry i; the empty text when i is outside the list.
juce::String getCategory (const juce::StringArray& list, int i);

// True when the list is not empty and holds the name, ignoring case.
bool containsCategory (const juce::StringArray& list, const juce::String& name);

// Appends the name and sorts ignoring case. No duplicate test: the callers
// validate the name first.
void addCategory (juce::StringArray& list, const juce::String& name);

// Renames the first entry equal to oldName (exact comparison) and sorts ignoring
// case. True when oldName equals newName (nothing changes); false when an entry
// already equals newName exactly or no entry equals oldName.
bool renameCategory (juce::StringArray& list, const juce::String& oldName, const juce::String& newName);

// Removes every entry equal to the name ignoring case.
void removeCategory (juce::StringArray& list, const juce::String& name);

// Appends the text unless an entry equals it ignoring case.
void addUniqueIgnoringCase (juce::StringArray& list, const juce::String& text);

namespace textlists
{
// The text split at every "," with nothing removed; the empty text gives an
// empty list.
juce::StringArray splitAtCommas (const juce::String& text);

// Stable sort, ignoring case.
void sortIgnoringCase (juce::StringArray& list);

// Removes duplicates (the first of equal items stays), then empty and
// whitespace-only items.
void removeDuplicatesAndBlanks (juce::StringArray& list, bool ignoreCase);
} // namespace textlists
