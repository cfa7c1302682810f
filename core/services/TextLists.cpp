/*
 * Reads and writes lists kept as one comma-joined text, with two reading rules. splitCommaList
 * drops duplicates ignoring case and keeps the stored order. splitCategoryList drops only exact
 * duplicates and then sorts ignoring case. Both readers split with splitAtCommas and clean with
 * removeDuplicatesAndBlanks first, and the category edits keep the list sorted by sorting again
 * after each add or rename.
 */
#include "core/services/TextLists.h"

#include <algorithm>

namespace textlists
{
juce::StringArray splitAtCommas (const juce::String& text)
{
    juce::StringArray items;
    if (text.isEmpty())
        return items;

    int start = 0;
    for (;;)
    {
        // Each comma ends one item, so "a,,b," gives "a", "", "b" and a final ""; the empty text
        // has already returned an empty list.
        const int comma = text.indexOfChar (start, ',');
        if (comma < 0)
        {
            items.add (text.substring (start));
            return items;
        }
        items.add (text.substring (start, comma));
        start = comma + 1;
    }
}

void sortIgnoringCase (juce::StringArray& list)
{
    // The sort is stable, so items equal ignoring case keep their order: "b", "A", "B" becomes
    // "A", "b", "B".
    std::stable_sort (list.begin(), list.end(),
                      [] (const juce::String& a, const juce::String& b) { return a.compareIgnoreCase (b) < 0; });
}

void removeDuplicatesAndBlanks (juce::StringArray& list, bool ignoreCase)
{
    list.removeDuplicates (ignoreCase);
    // The loop walks backwards, so removing an item never shifts one not yet visited.
    for (int i = list.size(); --i >= 0;)
        if (list[i].trim().isEmpty())
            list.remove (i);
}
} // namespace textlists

bool containsIgnoringCase (const juce::StringArray& list, const juce::String& text)
{
    return ! list.isEmpty() && list.contains (text, true);
}

juce::String joinCommaList (const juce::StringArray& list)
{
    return list.joinIntoString (",");
}

juce::StringArray splitCommaList (const juce::String& text)
{
    auto items = textlists::splitAtCommas (text);
    textlists::removeDuplicatesAndBlanks (items, true);
    return items;
}

juce::String joinCategoryList (const juce::StringArray& list)
{
    return list.joinIntoString (",");
}

juce::StringArray splitCategoryList (const juce::String& text)
{
    auto items = textlists::splitAtCommas (text);
    textlists::removeDuplicatesAndBlanks (items, false);
    textlists::sortIgnoringCase (items);
    return items;
}

juce::String getCategory (const juce::StringArray& list, int i)
{
    return list[i];
}

bool containsCategory (const juce::StringArray& list, const juce::String& name)
{
    return containsIgnoringCase (list, name);
}

void addCategory (juce::StringArray& list, const juce::String& name)
{
    list.add (name);
    textlists::sortIgnoringCase (list);
}

bool renameCategory (juce::StringArray& list, const juce::String& oldName, const juce::String& newName)
{
    if (oldName == newName)
        return true;
    // This exact test runs before oldName is looked up, so a rename onto an existing name fails
    // even when oldName is absent; renaming to "bass" still passes while "Bass" is listed.
    if (list.contains (newName))
        return false;
    const int index = list.indexOf (oldName);
    if (index < 0)
        return false;
    list.set (index, newName);
    textlists::sortIgnoringCase (list);
    return true;
}

void removeCategory (juce::StringArray& list, const juce::String& name)
{
    list.removeString (name, true);
}

void addUniqueIgnoringCase (juce::StringArray& list, const juce::String& text)
{
    if (! list.contains (text, true))
        list.add (text);
}
