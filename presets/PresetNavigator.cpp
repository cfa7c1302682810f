/*
 * Steps backward and forward through one cached list of preset locators, wrapping at both ends.
 * setPresetList replaces the list outright. Each step goes through listFor, which keeps the list
 * while it holds the current locator and otherwise builds a new one from the locator itself. For a
 * factory locator the new list numbers the elements of the default document's XML as "[Fact]/1",
 * "[Fact]/2" and so on. For a user locator it is the search result under the locator's root, with
 * duplicates dropped.
 */
#include "presets/PresetNavigator.h"

#include "core/services/FileSystem.h"
#include "core/services/TextLists.h"
#include "presets/DefaultDocument.h"
#include "presets/PresetFinder.h"

#include <vector>

namespace
{
// Any locator that is not one of these four user kinds, the empty text included, takes the factory
// branch in buildPresetList.
bool isUserLocator (const juce::String& locator)
{
    return filesystem::isUserPresetLocator (locator) || filesystem::isUserBankLocator (locator)
           || filesystem::isUserFxpLocator (locator) || filesystem::isUserFxbLocator (locator);
}
} // namespace

PresetNavigator::PresetNavigator (const filesystem::FileSystem& fs, DefaultDocument& document)
    : fileSystem (fs), defaultDocument (document)
{
}

void PresetNavigator::setPresetList (const juce::StringArray& locators)
{
    cachedList = std::make_unique<juce::StringArray> (locators);
}

juce::String PresetNavigator::getPreviousPreset (const juce::String& current)
{
    const auto* list = listFor (current);
    if (list == nullptr || list->isEmpty())
        return {};
    // The list is searched ignoring case, so a locator that differs only in letter case still
    // finds its position.
    const int i = list->indexOf (current, true);
    // Index 0 or not found (-1) goes to the last entry. With 4 entries: i = 0 gives 3, i = 2 gives
    // 1, i = -1 gives 3.
    return (*list)[i <= 0 ? list->size() - 1 : i - 1];
}

juce::String PresetNavigator::getNextPreset (const juce::String& current)
{
    const auto* list = listFor (current);
    if (list == nullptr || list->isEmpty())
        return {};
    const int i = list->indexOf (current, true);
    // The last entry or not found goes to the first. With 4 entries: i = 3 gives 0, i = 1 gives 2,
    // i = -1 gives 0.
    return (*list)[i < 0 || i == list->size() - 1 ? 0 : i + 1];
}

const juce::StringArray* PresetNavigator::listFor (const juce::String& current)
{
    // A list set by setPresetList survives as long as the steps stay inside it. When
    // buildPresetList returns nothing, the cache becomes null and both steps return the empty
    // text.
    if (cachedList == nullptr || ! containsIgnoringCase (*cachedList, current))
        cachedList = buildPresetList (current);
    return cachedList.get();
}

std::unique_ptr<juce::StringArray> PresetNavigator::buildPresetList (const juce::String& current) const
{
    if (! isUserLocator (current))
    {
        const auto* bank = defaultDocument.getXml();
        // Without a factory bank the result is null, not an empty list.
        if (bank == nullptr)
            return {};
        auto list = std::make_unique<juce::StringArray>();
        // Text children are skipped, so the numbers count elements only. A bank of three programs
        // with whitespace between them gives "[Fact]/1" to "[Fact]/3".
        for (const auto* child : bank->getChildIterator())
            if (! child->isTextElement())
                list->add ("[Fact]/" + juce::String (list->size() + 1));
        return list;
    }

    // The current program's folder: [User]/a/b.xml gives [User]/a, and
    // [UsBk]/a/bank.xml/3 gives [UsBk]/a.
    std::vector<PresetDescriptor> found;
    // No search terms and no callback are passed, so the results arrive only in found once the
    // search returns.
    presetfinder::search (fileSystem, filesystem::getLocatorRoot (current), {}, found, nullptr);
    auto list = std::make_unique<juce::StringArray>();
    for (const auto& entry : found)
        addUniqueIgnoringCase (*list, entry.locator);
    return list;
}
