#include "core/services/AppSettings.h"

#include "core/services/TextLists.h"
#include "core/services/Utf8Text.h"
#include "core/services/XmlText.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <mutex>

namespace AppSettings
{
namespace
{
const char* const folderName = "Brenik";
const char* const applicationName = "Velmora";

const char* const keyWindowX = "windowX";
const char* const keyWindowY = "windowY";
const char* const keyLibraryRoot = "LibraryRoot";
const char* const keyAuthor = "Author";
const char* const keyDefaultPreset = "DefaultPreset";
const char* const keyDeletedFactoryPresets = "DeletedFactoryPresets";
const char* const keyDeletedFactoryPartsets = "DeletedFactoryPartsets";
const char* const keyPresetCategories = "PresetCategories";
const char* const keyAudioSetup = "AudioSetup";
const char* const keyModalPresetBrowser = "ModalPresetBrowser";
const char* const keyCarbonAUInterface = "CarbonAUInterface";
const char* const keyVersion = "Version";

juce::String getEnvironment (const char* name)
{
    return juce::SystemStats::getEnvironmentVariable (name, {});
}

juce::String getConfigurationFolder()
{
    const auto value = getEnvironment ("XDG_CONFIG_HOME");
    return value.isNotEmpty() ? value : juce::String ("~/.config");
}

juce::PropertiesFile::Options makeOptions (const juce::String& folder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = "xml";
    options.folderName = folder;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::String getText (const juce::PropertySet* settings, const char* key)
{
    return settings != nullptr ? settings->getValue (key) : juce::String();
}

void setText (juce::PropertySet* settings, const char* key, const juce::String& value)
{
    setValue (settings, key, value);
}

// Takes in what the shared file gained since it was last read, before a list is read.
void refreshFromFile (const juce::PropertySet* settings)
{
    if (auto* file = dynamic_cast<const SettingsFile*> (settings))
        const_cast<SettingsFile*> (file)->refresh();
}

// Changes one key: at once in the shared file, or in a plain property set.
void editValue (juce::PropertySet* settings, const juce::String& key, const SettingsFile::Edit& edit)
{
    if (settings == nullptr)
        return;
    if (auto* file = dynamic_cast<SettingsFile*> (settings))
    {
        file->editValue (key, edit);
        return;
    }
    const auto current = settings->containsKey (key) ? std::optional<juce::String> (settings->getValue (key))
                                                     : std::nullopt;
    if (const auto value = edit (current))
        settings->setValue (key, *value);
    else
        settings->removeValue (key);
}

// Changes the category list as the file holds it then. The change may run
// again at a later save (SettingsFile::editValue): the result is that of its
// first run, which is the one that this object's copy shows.
bool editPresetCategories (juce::PropertySet* settings, std::function<bool (juce::StringArray&)> change)
{
    auto firstResult = std::make_shared<std::optional<bool>>();
    editValue (settings, keyPresetCategories, [change, firstResult] (const std::optional<juce::String>& value) {
        const auto text = value.value_or (juce::String());
        auto categories = splitCategoryList (text.isNotEmpty() ? text : juce::String (defaultPresetCategories));
        const bool result = change (categories);
        if (! firstResult->has_value())
            *firstResult = result;
        return std::optional<juce::String> (joinCategoryList (categories));
    });
    return firstResult->value_or (false);
}

// Compares the first two "."-separated items of both versions as texts.
bool isSameMajorAndMinor (const juce::String& a, const juce::String& b)
{
    const auto itemsA = juce::StringArray::fromTokens (a, ".", {});
    const auto itemsB = juce::StringArray::fromTokens (b, ".", {});
    return itemsA[0] == itemsB[0] && itemsA[1] == itemsB[1];
}

// The reader turns a value stored as XML back into one line of text, with the
// toolkit's one-line writer, which cannot take an element after a text node
// (see hasElementAfterText): such a value is left out.
bool isReadableValue (const juce::XmlElement& value)
{
    const auto* first = value.getFirstChildElement();
    return first == nullptr || ! hasElementAfterText (*first);
}
} // namespace

bool readSettingsDocument (const juce::MemoryBlock& content, juce::StringPairArray& keys)
{
    // No text this system writes holds a null byte (a file of zeros, UTF-16).
    const auto* bytes = static_cast<const char*> (content.getData());
    if (std::find (bytes, bytes + content.getSize(), '\0') != bytes + content.getSize())
        return false;
    // Malformed UTF-8 reads as U+FFFD for the damaged bytes.
    const auto root = parseXmlText (textFromUtf8Bytes (bytes, content.getSize()));
    if (root == nullptr || ! root->hasTagName ("PROPERTIES"))
        return false;

    // The toolkit's properties-file layout: a value that is itself XML is
    // stored as the child element of its VALUE element.
    juce::StringPairArray read (false);
    for (auto* value : root->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = value->getStringAttribute ("name");
        if (name.isEmpty() || ! isReadableValue (*value))
            continue;
        const auto* element = value->getFirstChildElement();
        read.set (name, element != nullptr
                            ? element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                            : value->getStringAttribute ("val"));
    }
    keys = read;
    return true;
}

namespace
{
// Copies the keys of an older file into the settings; false when there is no
// such file, or none the reader can take.
bool takeOverOlderFile (juce::PropertySet& settings, const juce::File& older)
{
    // An older file is only read: one the reader cannot take stays.
    juce::PropertySet olderSettings (false);
    if (SettingsFile::read (older, readSettingsDocument, olderSettings.getAllProperties())
        != SettingsFile::Found::document)
        return false;
    settings.addAllPropertiesFrom (olderSettings);
    return true;
}

void applyVersionStamp (juce::PropertySet& settings)
{
    const auto stored = settings.getValue (keyVersion);
    if (stored.isNotEmpty() && ! isSameMajorAndMinor (stored, currentVersion)
        && getDefaultPreset (&settings).startsWith ("[Fact]"))
        settings.setValue (keyDefaultPreset, juce::String());

    settings.setValue (keyVersion, juce::String (currentVersion));
}
} // namespace

juce::File getSettingsFileLocation()
{
    return makeOptions (getConfigurationFolder() + "/" + folderName).getDefaultFile();
}

juce::Array<juce::File> getOlderSettingsFileLocations()
{
    auto options = makeOptions (folderName);
    juce::Array<juce::File> files { options.getDefaultFile() };
    options.commonToAllUsers = true;
    files.add (options.getDefaultFile());
    return files;
}

std::unique_ptr<SettingsFile> openSettingsFile()
{
    return openSettingsFileAt (getSettingsFileLocation(), getOlderSettingsFileLocations());
}

std::shared_ptr<SettingsFile> openSharedSettingsFile()
{
    // Held weakly, so that the file is written and closed when the last
    // holder goes; a later one opens it afresh. The last holder writes the
    // file under the same lock, so an opener never reads it before that write.
    static std::mutex mutex;
    static std::map<juce::String, std::weak_ptr<SettingsFile>> open;

    const auto location = getSettingsFileLocation();
    const std::lock_guard<std::mutex> lock (mutex);
    auto& entry = open[location.getFullPathName()];
    if (auto existing = entry.lock())
        return existing;
    std::shared_ptr<SettingsFile> settings (openSettingsFileAt (location, getOlderSettingsFileLocations()).release(),
                                            [] (SettingsFile* file) {
                                                const std::lock_guard<std::mutex> closing (mutex);
                                                delete file;
                                            });
    entry = settings;
    return settings;
}

std::unique_ptr<SettingsFile> openSettingsFileAt (const juce::File& file, const juce::Array<juce::File>& olderFiles)
{
    auto settings = std::make_unique<SettingsFile> (file, readSettingsDocument, makeOptions ({}).millisecondsBeforeSaving);
    const bool existed = file.exists();

    juce::Array<juce::File> takenOver;
    if (! existed)
        for (const auto& older : olderFiles)
            if (takeOverOlderFile (*settings, older))
                takenOver.add (older);

    applyVersionStamp (*settings);

    // The older files go only once their keys are in the new file: when it cannot
    // be written (full disk, no folder) they stay and are taken over next time.
    if (! takenOver.isEmpty() && settings->save())
        for (const auto& older : takenOver)
            older.deleteFile(); // one that cannot be deleted stays where it is

    return settings;
}

void setValue (juce::PropertySet* settings, const juce::String& key, const juce::String& value, Cause cause)
{
    auto* file = dynamic_cast<SettingsFile*> (settings);
    if (file != nullptr && cause == Cause::musician)
        file->setAsChange (key, value);
    else if (settings != nullptr)
        settings->setValue (key, value); // a change only when the value differs
}

void removeValue (juce::PropertySet* settings, const juce::String& key)
{
    if (auto* file = dynamic_cast<SettingsFile*> (settings))
        file->removeAsChange (key);
    else if (settings != nullptr)
        settings->removeValue (key);
}

WindowPosition getWindowPosition (const juce::PropertySet* settings)
{
    if (settings == nullptr)
        return {};
    return { settings->getIntValue (keyWindowX, 0), settings->getIntValue (keyWindowY, 0) };
}

void setWindowPosition (juce::PropertySet* settings, WindowPosition position, Cause cause)
{
    if (settings == nullptr)
        return;
    // The two coordinates are one position: when either differs, both are
    // written, so that the file never holds half of one and half of another.
    const juce::String x (position.x), y (position.y);
    if (cause == Cause::event && settings->getValue (keyWindowX) == x && settings->getValue (keyWindowY) == y)
        return;
    setValue (settings, keyWindowX, x, Cause::musician);
    setValue (settings, keyWindowY, y, Cause::musician);
}

bool hasWindowPosition (const juce::PropertySet* settings)
{
    return settings != nullptr && settings->containsKey (keyWindowX) && settings->containsKey (keyWindowY);
}

juce::String getLibraryRoot (const juce::PropertySet* settings)
{
    return getText (settings, keyLibraryRoot);
}

juce::String getAuthor (const juce::PropertySet* settings)
{
    return getText (settings, keyAuthor);
}

void setAuthor (juce::PropertySet* settings, const juce::String& author)
{
    setText (settings, keyAuthor, author);
}

juce::String getDefaultPreset (const juce::PropertySet* settings)
{
    if (settings == nullptr)
        return {};
    const auto stored = settings->getValue (keyDefaultPreset);
    return stored.isNotEmpty() ? stored : juce::String (factoryDefaultPreset);
}

void setDefaultPreset (juce::PropertySet* settings, const juce::String& locator)
{
    setText (settings, keyDefaultPreset, locator);
}

juce::StringArray getDeletedFactoryPresets (const juce::PropertySet* settings)
{
    refreshFromFile (settings);
    return splitCommaList (getText (settings, keyDeletedFactoryPresets));
}

void setDeletedFactoryPresets (juce::PropertySet* settings, const juce::StringArray& locators)
{
    setText (settings, keyDeletedFactoryPresets, joinCommaList (locators));
}

void addDeletedFactoryPresets (juce::PropertySet* settings, const juce::StringArray& locators)
{
    if (locators.isEmpty())
        return;
    editValue (settings, keyDeletedFactoryPresets, [locators] (const std::optional<juce::String>& value) {
        auto list = splitCommaList (value.value_or (juce::String()));
        for (const auto& locator : locators)
            addUniqueIgnoringCase (list, locator);
        return std::optional<juce::String> (joinCommaList (list));
    });
}

void clearDeletedFactoryPresets (juce::PropertySet* settings)
{
    editValue (settings, keyDeletedFactoryPresets,
               [] (const std::optional<juce::String>&) { return std::optional<juce::String> (juce::String()); });
}

juce::StringArray getDeletedFactoryPartsets (const juce::PropertySet* settings, const juce::String& category)
{
    if (settings == nullptr)
        return {};
    refreshFromFile (settings);
    auto names = textlists::splitAtCommas (settings->getValue (keyDeletedFactoryPartsets + category));
    textlists::removeDuplicatesAndBlanks (names, false);
    return names;
}

void setDeletedFactoryPartsets (juce::PropertySet* settings, const juce::String& category,
                                const juce::StringArray& names)
{
    if (settings == nullptr)
        return;
    const auto key = keyDeletedFactoryPartsets + category;
    if (names.isEmpty())
        removeValue (settings, key);
    else
        setValue (settings, key, names.joinIntoString (","));
}

void changeDeletedFactoryPartsets (juce::PropertySet* settings, const juce::String& category,
                                   const juce::StringArray& added, const juce::StringArray& removed)
{
    if (added.isEmpty() && removed.isEmpty())
        return;
    editValue (settings, keyDeletedFactoryPartsets + category,
               [added, removed] (const std::optional<juce::String>& value) -> std::optional<juce::String> {
                   auto names = textlists::splitAtCommas (value.value_or (juce::String()));
                   textlists::removeDuplicatesAndBlanks (names, false);
                   for (const auto& name : removed)
                       names.removeString (name, false);
                   for (const auto& name : added)
                       names.addIfNotAlreadyThere (name, false);
                   if (names.isEmpty())
                       return std::nullopt;
                   return names.joinIntoString (",");
               });
}

juce::StringArray getPresetCategories (const juce::PropertySet* settings)
{
    refreshFromFile (settings);
    auto stored = getText (settings, keyPresetCategories);
    return splitCategoryList (stored.isNotEmpty() ? stored : juce::String (defaultPresetCategories));
}

void setPresetCategories (juce::PropertySet* settings, const juce::StringArray& categories)
{
    setText (settings, keyPresetCategories, joinCategoryList (categories));
}

bool addPresetCategory (juce::PropertySet* settings, const juce::String& name)
{
    return editPresetCategories (settings, [name] (juce::StringArray& categories) {
        if (containsCategory (categories, name))
            return false;
        addCategory (categories, name);
        return true;
    });
}

bool renamePresetCategory (juce::PropertySet* settings, const juce::String& oldName, const juce::String& newName)
{
    return editPresetCategories (settings, [oldName, newName] (juce::StringArray& categories) {
        return renameCategory (categories, oldName, newName);
    });
}

void removePresetCategory (juce::PropertySet* settings, const juce::String& name)
{
    editPresetCategories (settings, [name] (juce::StringArray& categories) {
        removeCategory (categories, name);
        return true;
    });
}

std::unique_ptr<juce::XmlElement> getAudioSetup (const juce::PropertySet* settings)
{
    if (settings == nullptr)
        return {};
    return parseXmlText (settings->getValue (keyAudioSetup));
}

void setAudioSetup (juce::PropertySet* settings, const juce::XmlElement* state, Cause cause)
{
    setValue (settings, keyAudioSetup,
              state != nullptr ? state->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                               : juce::String(),
              cause);
}

bool isModalPresetBrowser (const juce::PropertySet* settings)
{
    return settings != nullptr && settings->getBoolValue (keyModalPresetBrowser, false);
}

int getCarbonAUInterface (const juce::PropertySet* settings)
{
    return settings != nullptr ? settings->getIntValue (keyCarbonAUInterface, 1) : 1;
}
} // namespace AppSettings
