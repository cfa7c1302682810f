#include "presets/PresetLocator.h"

#include "core/services/FileSystem.h"
#include "presets/DefaultDocument.h"
#include "presets/PresetFileImport.h"
#include "presets/ProgramDocument.h"

#include <limits>

namespace presetlocator
{
namespace
{
juce::String readFileText (const juce::String& path, int kind)
{
    juce::String text;
    readPresetFileText (path, kind, text);
    return text;
}
} // namespace

int getLocatorNumber (const juce::String& locator)
{
    const auto text = locator.substring (locator.lastIndexOfChar ('/') + 1);
    constexpr int largest = std::numeric_limits<int>::max();
    int number = 0;
    for (auto c : text)
    {
        if (! juce::CharacterFunctions::isDigit (c))
            break;
        const int digit = (int) (c - '0');
        number = number > (largest - digit) / 10 ? largest : number * 10 + digit;
    }
    return number;
}

juce::String removeLastPart (const juce::String& text)
{
    const int slash = text.lastIndexOfChar ('/');
    return slash < 0 ? text : text.substring (0, slash);
}

juce::String resolveLocator (const juce::String& locator, const Sources& sources)
{
    const auto path = [&] { return sources.fileSystem.resolveLocatorPath (locator); };

    if (filesystem::isUserPresetLocator (locator))
        return readFileText (path(), presetfilekind::xml);

    if (filesystem::isUserBankLocator (locator))
        return getChildProgramText (readFileText (removeLastPart (path()), presetfilekind::xml),
                                    getLocatorNumber (locator));

    if (filesystem::isBankChunkLocator (locator) && sources.hostBankText.isNotEmpty())
        return getChildProgramText (sources.hostBankText, getLocatorNumber (locator));

    if (filesystem::isUserFxpLocator (locator))
        return readFileText (path(), presetfilekind::fxp);

    if (filesystem::isUserFxbLocator (locator))
    {
        const int n = getLocatorNumber (locator);
        const auto text = readFileText (removeLastPart (path()), presetfilekind::fxb);
        return n == 0 ? text : getChildProgramText (text, n);
    }

    if (filesystem::isFactoryPresetLocator (locator))
        return getFactoryProgramText (sources.defaultDocument, getLocatorNumber (locator));

    return {};
}

juce::String getFactoryProgramText (DefaultDocument& defaultDocument, int n)
{
    const auto* bank = defaultDocument.getXml();
    if (bank == nullptr)
        return {};
    return getChildProgramText (*bank, n);
}
} // namespace presetlocator
