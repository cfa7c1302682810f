/*
 * Finds the per-user data folder and turns user locators into paths inside it. FileSystemImpl
 * builds the folder path from the library root or, without one, from a folder under the home
 * directory when that exists, else from the XDG data folder, and creates it when missing at each
 * call. resolveLocatorPath chooses the sub-folder by tag, refuses payloads that could climb out,
 * and appends the payload. PresetLibraryCopy keeps one Presets path found beforehand. The free
 * functions classify locators by tag and cut or join path texts.
 */
#include "core/services/FileSystem.h"

#include <cstdlib>
#include <stdlib.h>

namespace filesystem
{
namespace
{
const char* const productName = "Velmora";
const char* const presetsFolder = "Presets";
const char* const partsetsFolder = "Partsets";

// A payload that stays inside the data folder: it begins with "/" and no part
// is "." or ".." or holds a backslash.
bool isSafePayload (const juce::String& payload)
{
    // Without the leading "/" the payload would extend the folder's own name: ".../Presets" + "x"
    // gives ".../Presetsx", a sibling folder.
    if (! payload.startsWithChar ('/'))
        return false;

    juce::StringArray parts;
    splitPath (payload, parts);
    // Empty parts from "//" pass. Only a part that is exactly "." or ".." is refused, so "/a/..b"
    // passes and "/a/../b" does not.
    for (const auto& part : parts)
        if (part == "." || part == ".." || part.containsChar ('\\'))
            return false;
    return true;
}

juce::String cutAtLastSlash (const juce::String& text)
{
    const int slash = text.lastIndexOfChar ('/');
    return slash < 0 ? text : text.substring (0, slash);
}
} // namespace

juce::File fileFromPath (const juce::String& path)
{
    if (path.startsWithChar ('/') || path == "~" || path.startsWith ("~/"))
        return juce::File (path);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (path);
}

juce::String realPathOf (const juce::File& file)
{
    const auto path = file.getFullPathName();
    // With a null buffer realpath allocates the result with malloc, hence std::free. When it
    // fails, for instance on a missing path, the path stays as given.
    char* resolved = ::realpath (path.toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return path;
    const auto result = juce::String::fromUTF8 (resolved);
    std::free (resolved);
    return result;
}

FileSystemImpl::FileSystemImpl (const juce::String& root) : libraryRoot (root)
{
}

juce::String FileSystemImpl::dataFolder (const juce::String& subFolder) const
{
    juce::String path;
    // A set root is used unchecked. Without one, the folder under the home directory is used only
    // while it exists; otherwise $XDG_DATA_HOME is used, or .local/share when that is unset.
    if (libraryRoot.isNotEmpty())
    {
        path = libraryRoot + "/" + productName + "/" + subFolder;
    }
    else
    {
        path = juce::String ("~/.Brenik/") + productName + "/" + subFolder;
        if (! fileFromPath (path).exists())
        {
            auto base = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
            if (base.isEmpty())
                base = ".local/share";
            path = base + "/Brenik/" + productName + "/" + subFolder;
        }
    }
    // A relative root or variable lies in the home folder.
    if (! path.startsWithChar ('/') && ! path.startsWith ("~/"))
        path = "~/" + path;

    const auto folder = fileFromPath (path);
    if (folder.exists())
        return path;
    // Any failure to create the folder or its missing parents gives the empty text, which callers
    // read as no data folder.
    return folder.createDirectory().wasOk() ? path : juce::String();
}

bool FileSystemImpl::isFolder (const juce::String& path) const
{
    return path.isNotEmpty() && fileFromPath (path).isDirectory();
}

juce::String FileSystemImpl::resolveLocatorPath (const juce::String& locator) const
{
    const char* subFolder = nullptr;
    if (isUserPresetLocator (locator) || isUserBankLocator (locator) || isUserFxpLocator (locator)
        || isUserFxbLocator (locator))
        subFolder = presetsFolder;
    else if (isUserPartsetLocator (locator))
        subFolder = partsetsFolder;
    else
        return {};

    // Locators come from presets, program-change lists and host state written
    // elsewhere: never let one name a file outside the data folder. The bare
    // tag "[User]" names the "Presets" folder itself (the library's root).
    const auto payload = locator.substring (tagLength);
    // Only the exact tag "[User]" may have an empty payload. A bare "[Part]" or "[UsBk]" fails
    // isSafePayload, since the empty text does not begin with "/".
    const bool libraryRoot = payload.isEmpty() && locator == "[User]";
    if (! libraryRoot && ! isSafePayload (payload))
        return {};

    // The folder is looked up, and possibly created, only after the locator has passed the checks.
    const auto folder = dataFolder (subFolder);
    return folder.isEmpty() ? juce::String() : folder + payload;
}

juce::String FileSystemImpl::folderOfXmlLocator (const juce::String& locator) const
{
    if (! locator.endsWithIgnoreCase (".xml"))
        return {};
    const auto path = resolveLocatorPath (locator);
    // Resolution only prefixes the payload, so the resolved path also ends in ".xml":
    // ".../Bass/Deep.xml" becomes ".../Bass/Deep".
    return path.isEmpty() ? juce::String() : path.dropLastCharacters (4);
}

std::unique_ptr<FileSystem> createFileSystem (const juce::String& libraryRoot)
{
    return std::make_unique<FileSystemImpl> (libraryRoot);
}

namespace
{
// FileSystemImpl over a data folder found beforehand.
class PresetLibraryCopy final : public FileSystemImpl
{
public:
    explicit PresetLibraryCopy (const juce::String& folder) : FileSystemImpl ({}), presets (folder) {}

    juce::String dataFolder (const juce::String& subFolder) const override
    {
        // Any other sub-folder gives the empty text, so partset locators resolve to nothing and no
        // folder is created.
        return subFolder == presetsFolder ? presets : juce::String();
    }

private:
    const juce::String presets;
};
} // namespace

std::unique_ptr<FileSystem> copyPresetLibrary (const FileSystem& source)
{
    // The source's dataFolder runs once here and may create the folder. An empty result yields a
    // copy that resolves nothing.
    return std::make_unique<PresetLibraryCopy> (source.dataFolder (presetsFolder));
}

bool isFactoryPresetLocator (const juce::String& locator) { return locator.startsWith ("[Fact]"); }
bool isUserPresetLocator (const juce::String& locator) { return locator.startsWith ("[User]"); }
bool isUserBankLocator (const juce::String& locator) { return locator.startsWith ("[UsBk]"); }
bool isUserFxbLocator (const juce::String& locator) { return locator.startsWith ("[UsFb]"); }
bool isUserFxpLocator (const juce::String& locator) { return locator.startsWith ("[UsFp]"); }
bool isBankChunkLocator (const juce::String& locator) { return locator.startsWith ("[BkCk]"); }
bool isCategoryLocator (const juce::String& locator) { return locator.startsWith ("[Ctgr]"); }
bool isFactoryPartsetLocator (const juce::String& locator) { return locator.startsWith ("[FPrt]"); }
bool isUserPartsetLocator (const juce::String& locator) { return locator.startsWith ("[Part]"); }

juce::String getLocatorRoot (const juce::String& locator)
{
    if (locator.isEmpty())
        return {};
    if (isFactoryPresetLocator (locator))
        return "[Fact]";
    // A locator with no "/" comes back whole, so "[User]" is its own root.
    if (isUserPresetLocator (locator) || isUserFxpLocator (locator))
        return cutAtLastSlash (locator);
    if (isUserBankLocator (locator) || isUserFxbLocator (locator))
        return cutAtLastSlash (cutAtLastSlash (locator));
    return {};
}

juce::String replacePrefix (const juce::String& text, const juce::String& tag)
{
    if (text.length() < tag.length())
        return {};
    return tag + text.substring (tag.length());
}

juce::String joinPath (const juce::String& a, const juce::String& b)
{
    return a + "/" + b;
}

void splitPath (const juce::String& path, juce::StringArray& parts)
{
    auto rest = path;
    // A leading "/" yields an empty first part, and a trailing "/" leaves an empty rest that ends
    // the loop, so "/a/b/" gives "", a, b.
    while (rest.isNotEmpty())
    {
        const int slash = rest.indexOfChar ('/');
        if (slash < 0)
        {
            parts.add (rest);
            return;
        }
        parts.add (rest.substring (0, slash));
        rest = rest.substring (slash + 1);
    }
}

bool isValidFileName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsChar ('/')
           && ! name.containsChar ('\\');
}
} // namespace filesystem
