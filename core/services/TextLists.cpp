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

void removeDuplicatesAndBlanks (juce::StringArray& list, bool ignoreCase)
{
    list.removeDuplicates (ignoreCase);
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
    std::stable_sort (items.begin(), items.end(),
                      [] (const juce::String& a, const juce::String& b) { return a.compareIgnoreCase (b) < 0; });
    return items;
}
