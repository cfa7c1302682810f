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

namespace textlists
{
// The text split at every "," with nothing removed; the empty text gives an
// empty list.
juce::StringArray splitAtCommas (const juce::String& text);

// Removes duplicates (the first of equal items stays), then empty and
// whitespace-only items.
void removeDuplicatesAndBlanks (juce::StringArray& list, bool ignoreCase);
} // namespace textlists
