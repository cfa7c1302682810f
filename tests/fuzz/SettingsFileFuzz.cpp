// The settings file reader: the settings file itself, or an older file it
// takes over.

#include "FuzzInput.h"

#include "core/services/AppSettings.h"
#include "core/services/XmlText.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto folder = fuzzinput::scratchFolder();
    const auto settingsFile = folder.getChildFile ("Velmora.xml");
    const auto olderFile = folder.getChildFile ("Older.xml");
    // A file set aside stays: each run starts from an empty folder.
    for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        child.deleteRecursively();

    const bool asOlder = size > 0 && (data[0] & 1) != 0;
    (asOlder ? olderFile : settingsFile).replaceWithData (data, size);

    juce::Array<juce::File> older;
    older.add (olderFile);
    if (auto settings = AppSettings::openSettingsFileAt (settingsFile, older))
    {
        // What the musician would be told: a file set aside, one that cannot be read.
        settings->addFailureReporter (&folder, [] (const juce::String& message, SettingsFile::Topic) { message.getNumBytesAsUTF8(); });
        const auto& values = settings->getAllProperties();
        for (int i = 0; i < values.size(); ++i)
        {
            settings->getIntValue (values.getAllKeys()[i]);
            settings->getBoolValue (values.getAllKeys()[i]);
            parseXmlText (settings->getValue (values.getAllKeys()[i])); // as the XML values are read
        }
        AppSettings::getAudioSetup (settings.get());
        settings->setValue ("FuzzKey", "1");
        settings->saveIfNeeded();
    }
    return 0;
}
