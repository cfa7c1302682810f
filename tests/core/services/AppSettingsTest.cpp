#include "core/services/AppSettings.h"

#include "core/model/MidiModMatrix.h"
#include "core/services/TextLists.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::ScopedEnvironment;

namespace
{
juce::File home()
{
    return juce::File ("~");
}

// A fresh folder below the test's temporary home.
juce::File freshFolder (const juce::String& name)
{
    auto folder = home().getChildFile ("settings-tests").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

void writeSettings (const juce::File& file, std::initializer_list<std::pair<const char*, const char*>> values)
{
    juce::XmlElement root ("PROPERTIES");
    for (const auto& [key, value] : values)
    {
        auto* e = root.createNewChildElement ("VALUE");
        e->setAttribute ("name", key);
        e->setAttribute ("val", value);
    }
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (root.writeTo (file));
}

// The keys of a settings file, read as the settings read them.
juce::StringPairArray readTestKeys (const juce::File& file)
{
    juce::StringPairArray keys (false);
    SettingsFile::read (file, AppSettings::readSettingsDocument, keys);
    return keys;
}
} // namespace

TEST (AppSettings, FileLocationFollowsXdgConfigHome)
{
    struct Case { std::optional<std::string> xdg; juce::String expected; };
    const Case cases[] = {
        { std::string ("/tmp/velmora-xdg"), "/tmp/velmora-xdg/Brenik/Velmora.xml" },
        { std::string (""), home().getFullPathName() + "/.config/Brenik/Velmora.xml" },
        { std::nullopt, home().getFullPathName() + "/.config/Brenik/Velmora.xml" },
    };
    for (const auto& c : cases)
    {
        ScopedEnvironment env ("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ (AppSettings::getSettingsFileLocation().getFullPathName(), c.expected);
    }

    const auto older = AppSettings::getOlderSettingsFileLocations();
    ASSERT_EQ (older.size(), 2);
    EXPECT_EQ (older[0].getFullPathName(), home().getFullPathName() + "/Brenik/Velmora.xml");
    EXPECT_EQ (older[1].getFullPathName(), "/var/Brenik/Velmora.xml");
}

TEST (AppSettings, FirstStartWritesVersionAndReadsFactoryDefault)
{
    const auto file = AppSettings::getSettingsFileLocation();
    ASSERT_TRUE (file.isAChildOf (home())) << "tests must not touch the real settings";
    file.deleteFile();
    {
        auto settings = AppSettings::openSettingsFile();
        ASSERT_NE (settings, nullptr);
        EXPECT_EQ (settings->getFile(), file);
        EXPECT_EQ (AppSettings::getDefaultPreset (settings.get()), "[Fact]/5");
        EXPECT_EQ (settings->getValue ("Version"), "1.4.1");
    }
    ASSERT_TRUE (file.existsAsFile());
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    auto* version = xml->getChildByAttribute ("name", "Version");
    ASSERT_NE (version, nullptr);
    EXPECT_TRUE (version->hasTagName ("VALUE"));
    EXPECT_EQ (version->getStringAttribute ("val"), "1.4.1");
    file.deleteFile();
}

TEST (AppSettings, OlderFilesAreMergedOnceAndDeleted)
{
    const auto folder = freshFolder ("merge");
    const auto file = folder.getChildFile ("new/Brenik/Velmora.xml");
    const auto userFile = folder.getChildFile ("home/Brenik/Velmora.xml");
    const auto systemFile = folder.getChildFile ("var/Brenik/Velmora.xml");
    writeSettings (userFile, { { "Author", "first" }, { "LibraryRoot", "/lib" } });
    writeSettings (systemFile, { { "Author", "second" }, { "ModalPresetBrowser", "1" } });

    {
        auto settings = AppSettings::openSettingsFileAt (file, { userFile, systemFile });
        EXPECT_EQ (AppSettings::getAuthor (settings.get()), "second"); // the later file wins
        EXPECT_EQ (AppSettings::getLibraryRoot (settings.get()), "/lib");
        EXPECT_TRUE (AppSettings::isModalPresetBrowser (settings.get()));
        EXPECT_FALSE (userFile.exists());
        EXPECT_FALSE (systemFile.exists());
    }
    ASSERT_TRUE (file.existsAsFile());

    // Once the new file exists, older files are neither read nor deleted.
    writeSettings (userFile, { { "Author", "stale" } });
    auto settings = AppSettings::openSettingsFileAt (file, { userFile });
    EXPECT_EQ (AppSettings::getAuthor (settings.get()), "second");
    EXPECT_TRUE (userFile.existsAsFile());
}

TEST (AppSettings, OlderFilesStayWhenTheNewFileCannotBeWritten)
{
    const auto folder = freshFolder ("merge-unwritable");
    const auto userFile = folder.getChildFile ("home/Brenik/Velmora.xml");
    writeSettings (userFile, { { "Author", "kept" } });
    // A plain file where the new file's folder should be: the new file cannot be written.
    const auto blocker = folder.getChildFile ("new");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    const auto file = blocker.getChildFile ("Brenik/Velmora.xml");

    {
        auto settings = AppSettings::openSettingsFileAt (file, { userFile });
        EXPECT_EQ (AppSettings::getAuthor (settings.get()), "kept");
    }
    EXPECT_FALSE (file.exists());
    ASSERT_TRUE (userFile.existsAsFile()) << "the only copy of the settings must not be deleted";

    // Once the new place can be written, the older file is taken over and deleted.
    ASSERT_TRUE (blocker.deleteFile());
    {
        auto settings = AppSettings::openSettingsFileAt (file, { userFile });
        EXPECT_EQ (AppSettings::getAuthor (settings.get()), "kept");
        EXPECT_FALSE (userFile.exists());
    }
    EXPECT_TRUE (file.existsAsFile());
}

TEST (AppSettings, OlderFileKeepsXmlValues)
{
    const auto folder = freshFolder ("merge-xml");
    const auto older = folder.getChildFile ("old/Velmora.xml");
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Velmora";
        juce::PropertiesFile writer (older, options);
        juce::XmlElement state ("DEVICESETUP");
        state.setAttribute ("deviceType", "ALSA");
        writer.setValue ("AudioSetup", &state);
        ASSERT_TRUE (writer.save());
    }
    auto settings = AppSettings::openSettingsFileAt (folder.getChildFile ("new/Velmora.xml"), { older });
    auto state = AppSettings::getAudioSetup (settings.get());
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("deviceType"), "ALSA");
}

TEST (AppSettings, DamagedFileGivesEmptySettings)
{
    const auto folder = freshFolder ("damaged");
    const auto file = folder.getChildFile ("Velmora.xml");
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"Author\" val=\"x\"")); // cut off
    auto settings = AppSettings::openSettingsFileAt (file, {});
    EXPECT_EQ (AppSettings::getAuthor (settings.get()), "");
    EXPECT_EQ (settings->getValue ("Version"), "1.4.1");
}

namespace
{
// Collects what the settings tell the musician.
struct Told
{
    explicit Told (SettingsFile& settingsToWatch) : settings (settingsToWatch)
    {
        settings.addFailureReporter (this, [this] (const juce::String& message, SettingsFile::Topic topic) {
            messages.add (message);
            topics.push_back (topic);
        });
    }

    ~Told() { settings.removeFailureReporter (this); }

    SettingsFile& settings;
    juce::StringArray messages;
    std::vector<SettingsFile::Topic> topics;
};
} // namespace

// Anything that is not a settings document is kept aside, byte for byte,
// under a name that is told; settings whose malformed UTF-8 or values the
// reader can mend are read as mended. Either way the settings save in the
// file's place.
TEST (AppSettings, FilesThatAreNotSettingsAreKeptAsideAndTold)
{
    // A binary-looking file whose counts would keep the toolkit's reader busy.
    std::string binary ("PROP\xff\xff\xff\x7f", 8);
    for (int i = 0; i < 2000; ++i)
        binary += std::to_string (i) + '\0' + "v" + '\0';
    const std::string document = "<PROPERTIES><VALUE name=\"Author\" val=\"U\"/></PROPERTIES>";
    std::string utf16 ("\xff\xfe", 2);
    for (const char c : document)
        utf16 += std::string ({ c, '\0' });
    const auto tooLarge = "<PROPERTIES><VALUE name=\"Author\" val=\"" + std::string ((size_t) SettingsFile::largestFile, 'x')
                          + "\"/></PROPERTIES>";
    const struct
    {
        const char* name;
        std::optional<std::string> content; // none: a folder
        const char* author; // read back
        bool setAside;
    } cases[] = {
        { "binary", binary, "", true },
        { "compressed", std::string ("CPRP\x1f\x8b\x08\x00junk", 12), "", true },
        // A processing instruction followed by text: the reader would never return.
        { "instruction", "<PROPERTIES><VALUE name=\"Author\" val=\"A\"/><?x?>t</PROPERTIES>", "", true },
        { "no tags", "Author and library, written down by hand", "", true },
        { "key=value", "Author=Ada\nLibraryRoot=/lib\n", "", true },
        { "JSON", "{ \"Author\": \"Ada\", \"LibraryRoot\": \"/lib\" }", "", true },
        { "another root", "<SETTINGS><VALUE name=\"Author\" val=\"Ada\"/></SETTINGS>", "", true },
        { "null bytes", std::string (4096, '\0'), "", true },
        { "a document and null bytes", document + std::string (16, '\0'), "", true },
        { "truncated", "<PROPERTIES><VALUE name=\"Author\" val=\"x\"", "", true },
        { "UTF-16", utf16, "", true },
        { "too large", tooLarge, "", true },
        { "a folder", std::nullopt, "", true },
        { "cut UTF-8", "<PROPERTIES><VALUE name=\"Author\" val=\"Ann\xc3\"/></PROPERTIES>\xf0", "Ann\xef\xbf\xbd", false },
        { "stray bytes", "<PROPERTIES><VALUE name=\"Author\" val=\"B\xff\x80\"/></PROPERTIES>",
          "B\xef\xbf\xbd\xef\xbf\xbd", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = freshFolder ("unreadable");
        const auto file = folder.getChildFile ("Velmora.xml");
        if (c.content.has_value())
            ASSERT_TRUE (file.replaceWithData (c.content->data(), c.content->size()));
        else
            ASSERT_TRUE (file.getChildFile ("inside").create().wasOk());
        auto settings = AppSettings::openSettingsFileAt (file, {});
        ASSERT_NE (settings, nullptr);
        const Told told (*settings);
        EXPECT_EQ (AppSettings::getAuthor (settings.get()), juce::String::fromUTF8 (c.author));
        EXPECT_EQ (settings->getValue ("Version"), "1.4.1");

        // What was set aside keeps its bytes, and the musician is told where it went.
        const auto aside = folder.getChildFile ("Velmora.xml.damaged");
        EXPECT_EQ (aside.exists(), c.setAside);
        ASSERT_EQ (told.messages.size(), c.setAside ? 1 : 0);
        if (c.setAside)
        {
            EXPECT_EQ (told.topics[0], SettingsFile::Topic::setAside);
            EXPECT_TRUE (told.messages[0].contains (aside.getFullPathName()));
            EXPECT_TRUE (told.messages[0].contains (file.getFullPathName()));
            if (c.content.has_value())
            {
                juce::MemoryBlock kept;
                ASSERT_TRUE (aside.loadFileAsData (kept));
                EXPECT_TRUE (kept.matches (c.content->data(), c.content->size()));
            }
            else
            {
                EXPECT_TRUE (aside.getChildFile ("inside").existsAsFile());
            }
        }
        AppSettings::setAuthor (settings.get(), "C");
        ASSERT_TRUE (settings->save());
        EXPECT_EQ (AppSettings::getAuthor (AppSettings::openSettingsFileAt (file, {}).get()), "C");
        EXPECT_EQ (told.messages.size(), c.setAside ? 1 : 0);
    }
}

namespace
{
// A file the settings cannot open stays where it is as it is, whatever is
// saved meanwhile; the musician is told once, and the settings run on their
// defaults until the file can be read, when the changes made meanwhile are
// saved into it.
void expectAFileThatCannotBeReadIsLeftAlone (const juce::File& file, const std::function<void()>& makeReadable)
{
    const auto folder = file.getParentDirectory();
    const auto filesBefore = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size();
    auto settings = AppSettings::openSettingsFileAt (file, {});
    const Told told (*settings);
    EXPECT_EQ (AppSettings::getAuthor (settings.get()), "");
    ASSERT_EQ (told.messages.size(), 1);
    EXPECT_EQ (told.topics[0], SettingsFile::Topic::cannotRead);
    EXPECT_TRUE (told.messages[0].contains (file.getFullPathName()));

    AppSettings::setAuthor (settings.get(), "Bea");
    EXPECT_FALSE (settings->save());
    AppSettings::addPresetCategory (settings.get(), "Ambient");
    EXPECT_EQ (AppSettings::getPresetCategories (settings.get()).size(), 9);
    EXPECT_EQ (told.messages.size(), 1);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), filesBefore);

    makeReadable();
    EXPECT_TRUE (settings->save());
    const auto stored = readTestKeys (file);
    EXPECT_EQ (stored["LibraryRoot"], "/lib");
    EXPECT_EQ (stored["Author"], "Bea");
    EXPECT_TRUE (stored["PresetCategories"].contains ("Ambient"));
}
} // namespace

TEST (AppSettings, AFileWithoutReadPermissionIsLeftAlone)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file: run as an ordinary user";
    const auto folder = freshFolder ("no-permission");
    const auto file = folder.getChildFile ("Velmora.xml");
    writeSettings (file, { { "Version", "1.4.1" }, { "Author", "Ada" }, { "LibraryRoot", "/lib" } });
    const auto before = file.loadFileAsString();
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);
    expectAFileThatCannotBeReadIsLeftAlone (file, [&] {
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0644), 0);
        EXPECT_EQ (file.loadFileAsString(), before);
    });
}

// The same as root: a link that leads to itself cannot be opened either.
TEST (AppSettings, ALinkThatCannotBeFollowedIsLeftAlone)
{
    const auto folder = freshFolder ("link-loop");
    const auto file = folder.getChildFile ("Velmora.xml");
    ASSERT_EQ (::symlink ("Velmora.xml", file.getFullPathName().toRawUTF8()), 0);
    expectAFileThatCannotBeReadIsLeftAlone (file, [&] {
        EXPECT_EQ (file.getLinkedTarget(), file);
        ASSERT_TRUE (file.deleteFile());
        writeSettings (file, { { "Version", "1.4.1" }, { "Author", "Ada" }, { "LibraryRoot", "/lib" } });
    });
}

// A value stored as XML is read back as one line of text; the toolkit's writer
// of that line fails on an element after a text node, so such a value is
// dropped when the file is opened, and the others stay.
TEST (AppSettings, XmlValuesThatCannotBeReadBackAsOneLineAreDropped)
{
    const struct
    {
        const char* value;
        bool kept;
    } cases[] = {
        { "<a>t<b><c/></b></a>", false }, // an element inside the element after the text
        { "<a>t<b>u<c/></b></a>", false }, // which ends on an element
        { "<a>t<b x=\"1234567890123456789012345678901234567890123456789012345678901234567890\" y=\"2\"/>u</a>",
          false }, // a line break between the attributes after the text
        { "<a><b/>t<c>u<d/><e/></c></a>", false }, // an element after an element, deeper
        { "<a>t</a>", true },
        { "<a><b><c x=\"1\" y=\"2\"/></b>t</a>", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const auto folder = freshFolder ("xml-values");
        const auto file = folder.getChildFile ("Velmora.xml");
        ASSERT_TRUE (file.replaceWithText (juce::String ("<PROPERTIES><VALUE name=\"Author\" val=\"D\"/><VALUE name=\"X\">")
                                           + c.value + "</VALUE></PROPERTIES>"));
        auto settings = AppSettings::openSettingsFileAt (file, {});
        ASSERT_NE (settings, nullptr);
        EXPECT_EQ (AppSettings::getAuthor (settings.get()), "D");
        EXPECT_EQ (settings->getValue ("X"), c.kept ? juce::String (c.value) : juce::String());
        EXPECT_FALSE (folder.getChildFile ("Velmora.xml.damaged").exists());
    }
}

TEST (AppSettings, AudioSetupTheParserCannotTakeReadsAsNone)
{
    juce::PropertySet settings;
    settings.setValue ("AudioSetup", "<DEVICESETUP><?x?>t</DEVICESETUP>");
    EXPECT_EQ (AppSettings::getAudioSetup (&settings), nullptr);
}

TEST (AppSettings, OlderFileTheReaderCannotTakeStays)
{
    const auto folder = freshFolder ("older-unreadable");
    const auto older = folder.getChildFile ("Older.xml");
    ASSERT_TRUE (older.replaceWithText ("PROP-not-settings"));
    auto settings = AppSettings::openSettingsFileAt (folder.getChildFile ("Velmora.xml"), { older });
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (AppSettings::getAuthor (settings.get()), "");
    EXPECT_TRUE (older.existsAsFile());
}

TEST (AppSettings, VersionStampClearsFactoryDefaultOnOtherMajorOrMinor)
{
    struct Case { const char* version; const char* defaultPreset; const char* expected; };
    const Case cases[] = {
        { "1.3.2", "[Fact]/12", "[Fact]/5" },
        { "1.4.0", "[Fact]/12", "[Fact]/12" },
        { "1.4", "[Fact]/12", "[Fact]/12" },
        { "1.4.1.7", "[Fact]/12", "[Fact]/12" },
        { "2.0", "[User]/My/Lead.xml", "[User]/My/Lead.xml" },
        { "2.4.1", "[Fact]/12", "[Fact]/5" },
        { "1", "[Fact]/12", "[Fact]/5" },
        { "", "[Fact]/12", "[Fact]/12" },
    };
    const auto folder = freshFolder ("version");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("version ") + c.version);
        const auto file = folder.getChildFile ("Velmora.xml");
        file.deleteFile();
        if (*c.version != 0)
            writeSettings (file, { { "Version", c.version }, { "DefaultPreset", c.defaultPreset } });
        else
            writeSettings (file, { { "DefaultPreset", c.defaultPreset } });

        auto settings = AppSettings::openSettingsFileAt (file, {});
        EXPECT_EQ (AppSettings::getDefaultPreset (settings.get()), c.expected);
        EXPECT_EQ (settings->getValue ("Version"), "1.4.1");
    }
}

TEST (AppSettings, AbsentSettingsGiveDefaultsAndIgnoreWrites)
{
    juce::PropertySet* none = nullptr;
    EXPECT_EQ (AppSettings::getDefaultPreset (none), "");
    EXPECT_EQ (AppSettings::getPresetCategories (none).joinIntoString (","),
               "Delay,Distortion,Filter,Gate,Generative,Looper,Pan,Random");
    EXPECT_TRUE (AppSettings::getDeletedFactoryPresets (none).isEmpty());
    EXPECT_TRUE (AppSettings::getDeletedFactoryPartsets (none, "Looper").isEmpty());
    EXPECT_EQ (AppSettings::getWindowPosition (none), (AppSettings::WindowPosition { 0, 0 }));
    EXPECT_FALSE (AppSettings::hasWindowPosition (none));
    EXPECT_EQ (AppSettings::getAuthor (none), "");
    EXPECT_EQ (AppSettings::getLibraryRoot (none), "");
    EXPECT_EQ (AppSettings::getAudioSetup (none), nullptr);
    EXPECT_FALSE (AppSettings::isModalPresetBrowser (none));
    EXPECT_EQ (AppSettings::getCarbonAUInterface (none), 1);

    juce::XmlElement state ("X");
    AppSettings::setAuthor (none, "a");
    AppSettings::setDefaultPreset (none, "[Fact]/1");
    AppSettings::setDeletedFactoryPresets (none, { "a" });
    AppSettings::setDeletedFactoryPartsets (none, "Looper", { "a" });
    AppSettings::setPresetCategories (none, { "a" });
    AppSettings::setWindowPosition (none, { 1, 2 }, AppSettings::Cause::musician);
    AppSettings::setAudioSetup (none, &state, AppSettings::Cause::musician);
}

TEST (AppSettings, KeysReadTheirDefaults)
{
    juce::PropertySet settings;
    EXPECT_EQ (AppSettings::getDefaultPreset (&settings), "[Fact]/5");
    EXPECT_EQ (AppSettings::getPresetCategories (&settings).size(), 8);
    EXPECT_EQ (AppSettings::getCarbonAUInterface (&settings), 1);
    EXPECT_FALSE (AppSettings::isModalPresetBrowser (&settings));
    EXPECT_EQ (AppSettings::getAudioSetup (&settings), nullptr);

    settings.setValue ("DefaultPreset", "");
    EXPECT_EQ (AppSettings::getDefaultPreset (&settings), "[Fact]/5");
    AppSettings::setDefaultPreset (&settings, "[User]/a.xml");
    EXPECT_EQ (AppSettings::getDefaultPreset (&settings), "[User]/a.xml");
}

TEST (AppSettings, ListKeysParseAsStored)
{
    struct Case { const char* key; const char* stored; const char* read; };
    const Case cases[] = {
        { "PresetCategories", "", "Delay,Distortion,Filter,Gate,Generative,Looper,Pan,Random" },
        { "PresetCategories", "b,C,a,b", "a,b,C" },
        { "PresetCategories", "Pan,pan, ,", "Pan,pan" },
        { "DeletedFactoryPresets", "[Fact]/3,,[fact]/3", "[Fact]/3" },
        { "DeletedFactoryPresets", "", "" },
        { "DeletedFactoryPartsetsLooper", "b,a,,b,A", "b,a,A" },
    };
    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        settings.setValue (c.key, c.stored);
        const auto key = juce::String (c.key);
        const auto read = key == "PresetCategories"        ? AppSettings::getPresetCategories (&settings)
                          : key == "DeletedFactoryPresets" ? AppSettings::getDeletedFactoryPresets (&settings)
                                                           : AppSettings::getDeletedFactoryPartsets (&settings, "Looper");
        EXPECT_EQ (read.joinIntoString (","), c.read) << c.key << " = " << c.stored;
    }
}

TEST (AppSettings, ListWritersJoinWithCommas)
{
    juce::PropertySet settings;
    AppSettings::setDeletedFactoryPresets (&settings, { "[Fact]/3", "[Fact]/7" });
    EXPECT_EQ (settings.getValue ("DeletedFactoryPresets"), "[Fact]/3,[Fact]/7");
    AppSettings::setPresetCategories (&settings, { "Pan", "Delay" });
    EXPECT_EQ (settings.getValue ("PresetCategories"), "Pan,Delay");

    AppSettings::setDeletedFactoryPartsets (&settings, "Looper", { "Slow", "Fast" });
    EXPECT_EQ (settings.getValue ("DeletedFactoryPartsetsLooper"), "Slow,Fast");
    AppSettings::setDeletedFactoryPartsets (&settings, "Looper", {});
    EXPECT_FALSE (settings.containsKey ("DeletedFactoryPartsetsLooper"));
}

TEST (AppSettings, WindowPositionNeedsBothKeys)
{
    juce::PropertySet settings;
    settings.setValue ("windowX", 10);
    EXPECT_FALSE (AppSettings::hasWindowPosition (&settings));
    EXPECT_EQ (AppSettings::getWindowPosition (&settings), (AppSettings::WindowPosition { 10, 0 }));

    AppSettings::setWindowPosition (&settings, { -5, 300 }, AppSettings::Cause::musician);
    EXPECT_TRUE (AppSettings::hasWindowPosition (&settings));
    EXPECT_EQ (settings.getValue ("windowX"), "-5");
    EXPECT_EQ (AppSettings::getWindowPosition (&settings), (AppSettings::WindowPosition { -5, 300 }));
}

TEST (AppSettings, AudioSetupIsStoredAsXml)
{
    juce::PropertySet settings;
    juce::XmlElement state ("DEVICESETUP");
    state.setAttribute ("audioOutputDeviceName", "default");
    AppSettings::setAudioSetup (&settings, &state, AppSettings::Cause::musician);
    EXPECT_FALSE (settings.getValue ("AudioSetup").containsChar ('\n'));
    auto read = AppSettings::getAudioSetup (&settings);
    ASSERT_NE (read, nullptr);
    EXPECT_TRUE (read->isEquivalentTo (&state, false));

    settings.setValue ("AudioSetup", "not xml");
    EXPECT_EQ (AppSettings::getAudioSetup (&settings), nullptr);
}

namespace
{
// The settings file shared by the processes of the test below, and the role of
// the process when it is one of them.
const char* const sharedFileVariable = "VELMORA_SHARED_SETTINGS_FILE";
const char* const roleVariable = "VELMORA_SHARED_SETTINGS_ROLE";

bool waitForFile (const juce::File& file)
{
    for (int i = 0; i < 2000 && ! file.exists(); ++i)
        juce::Thread::sleep (5);
    return file.exists();
}
} // namespace

// One of the two processes of TwoProcessesSavingAtOnceKeepEachOthersChanges;
// on its own it does nothing. Opens the file, says it is ready, waits for the
// go and then changes its own keys and mappings and saves.
TEST (AppSettings, SharedFileProcess)
{
    const auto path = juce::SystemStats::getEnvironmentVariable (sharedFileVariable, {});
    const int role = juce::SystemStats::getEnvironmentVariable (roleVariable, "-1").getIntValue();
    if (path.isEmpty() || role < 0)
        GTEST_SKIP() << "run by the two-process test";

    const juce::File file (path);
    const juce::StringArray names { "Gain", "Mix", "Cutoff", "Drive" };
    auto settings = AppSettings::openSettingsFileAt (file, {});
    MidiModMatrix mappings;
    mappings.restoreFrom (settings.get(), names);
    ASSERT_TRUE (file.getSiblingFile ("ready" + juce::String (role)).create().wasOk());
    ASSERT_TRUE (waitForFile (file.getSiblingFile ("go")));

    const MidiModSource controller { role == 0 ? 20 : 21, MidiModSource::midiController };
    if (role == 0)
    {
        AppSettings::setAuthor (settings.get(), "first");
        AppSettings::setDeletedFactoryPresets (settings.get(), { "[Fact]/3" });
        mappings.setParameterSource (controller, 2);
    }
    else
    {
        AppSettings::setPresetCategories (settings.get(), { "Mine" });
        settings->removeValue ("LibraryRoot");
        mappings.setParameterSource (controller, 3);
        mappings.removeParameter (1);
    }
    mappings.saveTo (names, settings.get());
    EXPECT_TRUE (settings->save());
}

// Two processes (hosts, or a host and the standalone program) opened the file
// before either saved: each save keeps what the other wrote.
TEST (AppSettings, TwoProcessesSavingAtOnceKeepEachOthersChanges)
{
    const auto folder = freshFolder ("two-processes");
    const auto file = folder.getChildFile ("Velmora.xml");
    writeSettings (file, { { "Version", "1.4.1" }, { "LibraryRoot", "/lib" }, { "Gain_CC", "7" }, { "Mix_CC", "8" } });

    juce::OwnedArray<juce::ChildProcess> processes;
    for (int role = 0; role < 2; ++role)
    {
        ScopedEnvironment shared (sharedFileVariable, file.getFullPathName().toStdString());
        ScopedEnvironment own (roleVariable, std::to_string (role));
        auto* process = processes.add (new juce::ChildProcess());
        ASSERT_TRUE (process->start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                         "--gtest_filter=AppSettings.SharedFileProcess" }));
    }
    ASSERT_TRUE (waitForFile (folder.getChildFile ("ready0")) && waitForFile (folder.getChildFile ("ready1")));
    ASSERT_TRUE (folder.getChildFile ("go").create().wasOk());
    for (auto* process : processes)
    {
        const auto output = process->readAllProcessOutput();
        EXPECT_TRUE (process->waitForProcessToFinish (30000));
        EXPECT_EQ (process->getExitCode(), 0u) << output;
    }

    auto settings = AppSettings::openSettingsFileAt (file, {});
    EXPECT_EQ (AppSettings::getAuthor (settings.get()), "first");
    EXPECT_EQ (AppSettings::getDeletedFactoryPresets (settings.get()), juce::StringArray { "[Fact]/3" });
    EXPECT_EQ (AppSettings::getPresetCategories (settings.get()), juce::StringArray { "Mine" });
    EXPECT_FALSE (settings->containsKey ("LibraryRoot"));
    EXPECT_EQ (settings->getValue ("Gain_CC"), "7");
    EXPECT_FALSE (settings->containsKey ("Mix_CC"));
    EXPECT_EQ (settings->getValue ("Cutoff_CC"), "20");
    EXPECT_EQ (settings->getValue ("Drive_CC"), "21");
}

// Within one process too: a second settings object on the same file saving
// after the first keeps the first's changes, and learns them.
TEST (AppSettings, SaveKeepsKeysWrittenSinceTheFileWasRead)
{
    const auto folder = freshFolder ("merge-on-save");
    const auto file = folder.getChildFile ("Velmora.xml");
    writeSettings (file, { { "Version", "1.4.1" }, { "Author", "old" }, { "LibraryRoot", "/lib" } });
    auto first = AppSettings::openSettingsFileAt (file, {});
    auto second = AppSettings::openSettingsFileAt (file, {});

    AppSettings::setAuthor (first.get(), "new");
    first->removeValue ("LibraryRoot");
    ASSERT_TRUE (first->save());
    AppSettings::setDefaultPreset (second.get(), "[User]/a.xml");
    ASSERT_TRUE (second->save());

    EXPECT_EQ (AppSettings::getAuthor (second.get()), "new");
    EXPECT_FALSE (second->containsKey ("LibraryRoot"));
    const auto stored = AppSettings::openSettingsFileAt (file, {});
    EXPECT_EQ (AppSettings::getAuthor (stored.get()), "new");
    EXPECT_EQ (AppSettings::getLibraryRoot (stored.get()), "");
    EXPECT_EQ (AppSettings::getDefaultPreset (stored.get()), "[User]/a.xml");
    EXPECT_FALSE (second->needsToBeSaved());
}

//==============================================================================
// Lists changed by edits, and saves that fail

namespace
{
// Makes every write to a file fail for one scope, as a full disk does, even
// for root (the file-size limit of this process).
class FullDisk
{
public:
    FullDisk()
    {
        previousHandler = ::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &previous);
        auto limit = previous;
        limit.rlim_cur = 0;
        active = ::setrlimit (RLIMIT_FSIZE, &limit) == 0;
    }

    ~FullDisk() { end(); }

    void end()
    {
        if (active)
            ::setrlimit (RLIMIT_FSIZE, &previous);
        active = false;
        ::signal (SIGXFSZ, previousHandler);
    }

    bool active = false;

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};
} // namespace

// An edit reaches the file at once, applied to what the file holds then; the
// other object (another process) sees it at its next read of the list, and a
// file that did not change is not read again.
TEST (SettingsFileEdits, AnEditIsAppliedAtOnceToWhatTheFileHoldsThen)
{
    const auto folder = freshFolder ("edits");
    const auto file = folder.getChildFile ("Velmora.xml");
    writeSettings (file, { { "Version", "1.4.1" }, { "DeletedFactoryPresets", "[Fact]/2" } });

    int reads = 0;
    const auto countingReader = [&reads] (const juce::MemoryBlock& content, juce::StringPairArray& keys) {
        ++reads;
        return AppSettings::readSettingsDocument (content, keys);
    };
    SettingsFile first (file, countingReader, -1);
    SettingsFile second (file, countingReader, -1);

    AppSettings::addDeletedFactoryPresets (&first, { "[Fact]/3" });
    AppSettings::addDeletedFactoryPresets (&second, { "[fact]/3", "[Fact]/7" }); // one already there, ignoring case
    AppSettings::addPresetCategory (&first, "Ambient");
    EXPECT_FALSE (AppSettings::addPresetCategory (&second, "ambient"));
    EXPECT_TRUE (AppSettings::renamePresetCategory (&second, "Pan", "Panning"));
    AppSettings::removePresetCategory (&first, "gate");
    EXPECT_FALSE (first.needsToBeSaved());
    EXPECT_FALSE (second.needsToBeSaved());

    // Without a save of either: the file holds every change already.
    auto onDisk = readTestKeys (file);
    EXPECT_EQ (onDisk["DeletedFactoryPresets"], "[Fact]/2,[Fact]/3,[Fact]/7");
    EXPECT_EQ (onDisk["PresetCategories"], "Ambient,Delay,Distortion,Filter,Generative,Looper,Panning,Random");

    // Each object reads what the other wrote at its next read of a list.
    for (auto* settings : { &first, &second })
    {
        EXPECT_EQ (AppSettings::getDeletedFactoryPresets (settings), juce::StringArray ({ "[Fact]/2", "[Fact]/3", "[Fact]/7" }));
        EXPECT_TRUE (AppSettings::getPresetCategories (settings).contains ("Panning"));
        EXPECT_FALSE (AppSettings::getPresetCategories (settings).contains ("Gate"));
    }
    const int readsBefore = reads;
    AppSettings::getPresetCategories (&first);
    AppSettings::getDeletedFactoryPartsets (&second, "Filter");
    EXPECT_EQ (reads, readsBefore);

    // An unsaved key of this object stays over what the file gained.
    AppSettings::setAuthor (&first, "Ada");
    AppSettings::clearDeletedFactoryPresets (&second);
    EXPECT_TRUE (AppSettings::getDeletedFactoryPresets (&first).isEmpty());
    EXPECT_EQ (AppSettings::getAuthor (&first), "Ada");
    EXPECT_TRUE (first.needsToBeSaved());

    // Partset lists: the key goes when the list becomes empty.
    AppSettings::changeDeletedFactoryPartsets (&first, "Filter", { "[FPrt]/1", "[FPrt]/4" }, {});
    AppSettings::changeDeletedFactoryPartsets (&second, "Filter", {}, { "[FPrt]/1" });
    EXPECT_EQ (AppSettings::getDeletedFactoryPartsets (&first, "Filter"), juce::StringArray ("[FPrt]/4"));
    AppSettings::changeDeletedFactoryPartsets (&first, "Filter", {}, { "[FPrt]/4" });
    second.refresh();
    EXPECT_FALSE (second.containsKey ("DeletedFactoryPartsetsFilter"));
    onDisk = readTestKeys (file);
    EXPECT_FALSE (onDisk.containsKey ("DeletedFactoryPartsetsFilter"));
}

// A save that fails (a full disk) is told once, keeps what the file held and
// every change made meanwhile, and is tried again at the next change, where
// an edit is applied to what the file holds by then.
TEST (SettingsFileEdits, AFailedSaveIsToldOnceAndLosesNothing)
{
    const auto folder = freshFolder ("full-disk");
    const auto file = folder.getChildFile ("Velmora.xml");
    writeSettings (file, { { "Version", "1.4.1" }, { "Author", "Ada" }, { "DeletedFactoryPresets", "[Fact]/2" },
                           { "PresetCategories", "Drones,Pan" } });
    const auto before = file.loadFileAsString();

    SettingsFile settings (file, AppSettings::readSettingsDocument, -1);
    SettingsFile otherProcess (file, AppSettings::readSettingsDocument, -1);
    juce::StringArray told, toldOther;
    settings.addFailureReporter (&told, [&told] (const juce::String& message, SettingsFile::Topic) { told.add (message); });
    otherProcess.addFailureReporter (&toldOther, [&toldOther] (const juce::String& message, SettingsFile::Topic) {
        toldOther.add (message);
    });

    {
        FullDisk full;
        ASSERT_TRUE (full.active);
        AppSettings::addDeletedFactoryPresets (&settings, { "[Fact]/7" });
        AppSettings::setAuthor (&settings, "Bea");
        EXPECT_FALSE (settings.save());
        AppSettings::removePresetCategory (&settings, "Pan");
        full.end();

        EXPECT_EQ (told, juce::StringArray (settings.getSaveFailedMessage()));
        EXPECT_TRUE (settings.getSaveFailedMessage().contains (file.getFullPathName()));
        EXPECT_EQ (file.loadFileAsString(), before);
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1); // no temporary file left
        // This object goes on with its changes meanwhile.
        EXPECT_EQ (AppSettings::getDeletedFactoryPresets (&settings), juce::StringArray ({ "[Fact]/2", "[Fact]/7" }));
        EXPECT_EQ (AppSettings::getAuthor (&settings), "Bea");
        EXPECT_TRUE (settings.needsToBeSaved());
    }

    // Another process changes the same list once the disk has room again.
    AppSettings::addDeletedFactoryPresets (&otherProcess, { "[Fact]/9" });

    // The next change saves all of it, on the list as the file holds it now.
    AppSettings::addPresetCategory (&settings, "Ambient");
    EXPECT_FALSE (settings.needsToBeSaved());
    EXPECT_EQ (told.size(), 1);
    EXPECT_TRUE (toldOther.isEmpty());

    const auto stored = AppSettings::openSettingsFileAt (file, {});
    EXPECT_EQ (AppSettings::getDeletedFactoryPresets (stored.get()), juce::StringArray ({ "[Fact]/2", "[Fact]/9", "[Fact]/7" }));
    EXPECT_EQ (AppSettings::getPresetCategories (stored.get()), juce::StringArray ({ "Ambient", "Drones" }));
    EXPECT_EQ (AppSettings::getAuthor (stored.get()), "Bea");

    // A later failure is told again.
    {
        FullDisk full;
        AppSettings::setAuthor (&settings, "Cy");
        EXPECT_FALSE (settings.save());
    }
    EXPECT_EQ (told.size(), 2);
    settings.removeFailureReporter (&told);
    otherProcess.removeFailureReporter (&toldOther);
}

// A copy larger than a settings file may be is not written, since its next
// read would set it aside: the save fails, as told, and the file stays as it
// was. The copy goes on, and saves once it fits again.
TEST (SettingsFileEdits, ACopyOverTheLimitIsNotWritten)
{
    const auto folder = freshFolder ("over-the-limit");
    const auto file = folder.getChildFile ("Velmora.xml");
    writeSettings (file, { { "Version", "1.4.1" }, { "Author", "Ada" } });
    const auto before = file.loadFileAsString();
    SettingsFile settings (file, AppSettings::readSettingsDocument, -1);
    const Told told (settings);

    const auto overTheLimit = juce::String::repeatedString ("x", (int) SettingsFile::largestFile);
    for (int i = 0; i < 3; ++i)
    {
        AppSettings::setValue (&settings, "Large", overTheLimit);
        EXPECT_FALSE (settings.save());
    }
    EXPECT_EQ (told.messages, juce::StringArray (settings.getSaveFailedMessage()));
    EXPECT_EQ (told.topics, std::vector<SettingsFile::Topic> { SettingsFile::Topic::saveFailed });
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    EXPECT_EQ (settings.getValue ("Large"), overTheLimit);

    AppSettings::removeValue (&settings, "Large");
    AppSettings::setAuthor (&settings, "Bea");
    EXPECT_TRUE (settings.save());
    EXPECT_EQ (readTestKeys (file)["Author"], "Bea");
    EXPECT_FALSE (readTestKeys (file).containsKey ("Large"));
    EXPECT_EQ (told.messages.size(), 1);
}

// An edit that comes while another edit holds the lock between its read and
// its write (here another object on another thread) neither waits for the
// holder nor writes without the lock: it stays in its object's copy and is
// applied at its next save to what the holder wrote.
TEST (SettingsFileEdits, AnEditWhileTheLockIsHeldWaitsInMemory)
{
    const auto folder = freshFolder ("edit-window");
    const auto file = folder.getChildFile ("Velmora.xml");
    writeSettings (file, { { "Version", "1.4.1" }, { "DeletedFactoryPresets", "[Fact]/2" } });

    SettingsFile other (file, AppSettings::readSettingsDocument, -1);
    bool armed = false;
    bool otherEdited = false;
    // Between the read of the edit and its write, the other side edits.
    const auto readerWithHook = [&] (const juce::MemoryBlock& content, juce::StringPairArray& keys) {
        const bool read = AppSettings::readSettingsDocument (content, keys);
        if (std::exchange (armed, false))
        {
            std::thread ([&] { AppSettings::addDeletedFactoryPresets (&other, { "[Fact]/9" }); }).join();
            otherEdited = true;
            EXPECT_EQ (readTestKeys (file)["DeletedFactoryPresets"], "[Fact]/2");
            EXPECT_TRUE (other.needsToBeSaved());
            EXPECT_EQ (other.getValue ("DeletedFactoryPresets"), "[Fact]/2,[Fact]/9");
        }
        return read;
    };
    SettingsFile settings (file, readerWithHook, -1);
    armed = true;
    AppSettings::addDeletedFactoryPresets (&settings, { "[Fact]/7" });
    EXPECT_TRUE (otherEdited) << "the edit did not read the file";

    EXPECT_TRUE (other.save());
    const auto stored = AppSettings::openSettingsFileAt (file, {});
    EXPECT_EQ (AppSettings::getDeletedFactoryPresets (stored.get()), juce::StringArray ({ "[Fact]/2", "[Fact]/7", "[Fact]/9" }));
}

namespace
{
// A standalone program's audio set-up with the buffer size.
std::unique_ptr<juce::XmlElement> audioSetup (int bufferSize)
{
    auto setup = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    setup->setAttribute ("deviceType", "JACK");
    setup->setAttribute ("audioOutputDeviceName", "system");
    setup->setAttribute ("audioDeviceBufferSize", bufferSize);
    return setup;
}

juce::String setupText (int bufferSize)
{
    return audioSetup (bufferSize)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}
} // namespace

// A value set is a change like any other, whatever this object's copy held:
// set back to what it last read, set to what its out-of-date copy still holds,
// or a key removed that its copy lacks. Made after another process's save, it
// is the one the file keeps.
TEST (SettingsFileEdits, TheValueSetLastIsTheOneKept)
{
    using Steps = std::function<void (SettingsFile& first, SettingsFile& other)>;
    const auto saved = [] (SettingsFile& settings) { ASSERT_TRUE (settings.save()); };
    const struct
    {
        const char* name;
        Steps steps; // the other process's save, then this one's change
        const char* key;
        std::optional<juce::String> kept;
    } cases[] = {
        { "set back to the value last read",
          [&] (SettingsFile& first, SettingsFile& other) {
              AppSettings::setAuthor (&first, "X");
              AppSettings::setAuthor (&other, "Y");
              saved (other);
              AppSettings::setAuthor (&first, "Ada");
          },
          "Author", juce::String ("Ada") },
        { "the author the copy holds",
          [&] (SettingsFile& first, SettingsFile& other) {
              AppSettings::setAuthor (&other, "Y");
              saved (other);
              AppSettings::setAuthor (&first, "Ada");
          },
          "Author", juce::String ("Ada") },
        { "the default preset the copy holds",
          [&] (SettingsFile& first, SettingsFile& other) {
              AppSettings::setDefaultPreset (&other, "[User]/Y.xml");
              saved (other);
              AppSettings::setDefaultPreset (&first, "[User]/X.xml");
          },
          "DefaultPreset", juce::String ("[User]/X.xml") },
        { "a key removed that the copy lacks",
          [&] (SettingsFile& first, SettingsFile& other) {
              AppSettings::setDeletedFactoryPartsets (&other, "Looper", { "Slow" });
              saved (other);
              AppSettings::setDeletedFactoryPartsets (&first, "Looper", {});
          },
          "DeletedFactoryPartsetsLooper", std::nullopt },
        { "a MIDI mapping the copy holds",
          [&] (SettingsFile& first, SettingsFile& other) {
              MidiModMatrix mappings;
              mappings.restoreFrom (&first, { "Gain" }); // controller 3
              AppSettings::setValue (&other, "Gain_CC", "9");
              saved (other);
              first.refresh(); // the copy takes in 9
              AppSettings::setValue (&other, "Gain_CC", "5");
              saved (other);
              mappings.setParameterSource ({ 9, MidiModSource::midiController }, 0);
              mappings.saveTo ({ "Gain" }, &first);
          },
          "Gain_CC", juce::String ("9") },
        { "the audio set-up the copy holds, chosen in the dialog",
          [&] (SettingsFile& first, SettingsFile& other) {
              AppSettings::setAudioSetup (&other, audioSetup (64).get(), AppSettings::Cause::musician);
              saved (other);
              AppSettings::setAudioSetup (&first, audioSetup (256).get(), AppSettings::Cause::musician);
          },
          "AudioSetup", setupText (256) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = freshFolder ("set-last");
        const auto file = folder.getChildFile ("Velmora.xml");
        writeSettings (file, { { "Version", "1.4.1" }, { "Author", "Ada" }, { "DefaultPreset", "[User]/X.xml" },
                               { "Gain_CC", "3" } });
        SettingsFile first (file, AppSettings::readSettingsDocument, -1);
        AppSettings::setAudioSetup (&first, audioSetup (256).get(), AppSettings::Cause::musician);
        ASSERT_TRUE (first.save());
        SettingsFile other (file, AppSettings::readSettingsDocument, -1);

        c.steps (first, other);
        EXPECT_TRUE (first.needsToBeSaved());
        ASSERT_TRUE (first.save());
        const auto stored = readTestKeys (file);
        EXPECT_EQ (stored.containsKey (c.key), c.kept.has_value());
        if (c.kept.has_value())
            EXPECT_EQ (stored[c.key], *c.kept);
    }
}

// A value written on an event (a device notification, the window placed at
// the start) is a change only when it differs from what this object's copy
// holds: one process's notification never replaces the set-up or window
// position the musician chose in another meanwhile, and a new value still
// reaches the file.
TEST (SettingsFileEdits, AValueWrittenOnAnEventIsAChangeOnlyWhenItDiffers)
{
    using Write = std::function<void (SettingsFile& settings)>;
    const struct
    {
        const char* name;
        Write chosenElsewhere; // the musician's act in the other process
        Write onEvent; // then this process's write on an event
        const char* key;
        juce::String kept;
    } cases[] = {
        { "the audio set-up this copy holds",
          [] (SettingsFile& s) { AppSettings::setAudioSetup (&s, audioSetup (64).get(), AppSettings::Cause::musician); },
          [] (SettingsFile& s) { AppSettings::setAudioSetup (&s, audioSetup (256).get(), AppSettings::Cause::event); },
          "AudioSetup", setupText (64) },
        { "another audio set-up",
          [] (SettingsFile& s) { AppSettings::setAudioSetup (&s, audioSetup (64).get(), AppSettings::Cause::musician); },
          [] (SettingsFile& s) { AppSettings::setAudioSetup (&s, audioSetup (128).get(), AppSettings::Cause::event); },
          "AudioSetup", setupText (128) },
        { "the window position this copy holds",
          [] (SettingsFile& s) { AppSettings::setWindowPosition (&s, { 300, 200 }, AppSettings::Cause::musician); },
          [] (SettingsFile& s) { AppSettings::setWindowPosition (&s, { 100, 80 }, AppSettings::Cause::event); },
          "windowX", "300" },
        { "another window position",
          [] (SettingsFile& s) { AppSettings::setWindowPosition (&s, { 300, 200 }, AppSettings::Cause::musician); },
          [] (SettingsFile& s) { AppSettings::setWindowPosition (&s, { 120, 80 }, AppSettings::Cause::event); },
          "windowX", "120" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = freshFolder ("on-event");
        const auto file = folder.getChildFile ("Velmora.xml");
        writeSettings (file, { { "Version", "1.4.1" }, { "windowX", "100" }, { "windowY", "80" } });
        SettingsFile here (file, AppSettings::readSettingsDocument, -1);
        AppSettings::setAudioSetup (&here, audioSetup (256).get(), AppSettings::Cause::musician);
        ASSERT_TRUE (here.save());
        SettingsFile elsewhere (file, AppSettings::readSettingsDocument, -1);

        c.chosenElsewhere (elsewhere);
        ASSERT_TRUE (elsewhere.save());
        c.onEvent (here);
        EXPECT_TRUE (here.saveIfNeeded());
        EXPECT_EQ (readTestKeys (file)[c.key], c.kept);
    }
}

// The window position is one value kept in two keys: moved on an event to a
// position that differs from the one this copy holds in one coordinate only,
// the file holds this window's position or the other's, never a mix of both.
TEST (SettingsFileEdits, AWindowPositionWrittenOnAnEventIsKeptWhole)
{
    const struct
    {
        const char* name;
        AppSettings::WindowPosition moved;
    } cases[] = { { "moved across", { 120, 80 } }, { "moved up or down", { 100, 60 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = freshFolder ("window-whole");
        const auto file = folder.getChildFile ("Velmora.xml");
        writeSettings (file, { { "Version", "1.4.1" }, { "windowX", "100" }, { "windowY", "80" } });
        SettingsFile here (file, AppSettings::readSettingsDocument, -1);
        SettingsFile elsewhere (file, AppSettings::readSettingsDocument, -1);
        const AppSettings::WindowPosition chosenElsewhere { 300, 200 };
        AppSettings::setWindowPosition (&elsewhere, chosenElsewhere, AppSettings::Cause::event);
        ASSERT_TRUE (elsewhere.save());

        AppSettings::setWindowPosition (&here, c.moved, AppSettings::Cause::event);
        EXPECT_TRUE (here.saveIfNeeded());
        SettingsFile reader (file, AppSettings::readSettingsDocument, -1);
        const auto stored = AppSettings::getWindowPosition (&reader);
        EXPECT_TRUE (stored == c.moved || stored == chosenElsewhere) << stored.x << ", " << stored.y;
    }
}

//==============================================================================
// Damaged files, held locks and several paths to one file

namespace
{
// The role of a process started by the tests below, and its settings file.
const char* const childRoleVariable = "VELMORA_SETTINGS_CHILD_ROLE";
const char* const childFileVariable = "VELMORA_SETTINGS_CHILD_FILE";

// A child that could not make a sandbox of its own ends with this status.
constexpr int noSandboxStatus = 77;

// Starts this test program as SettingsFileProcesses.Child in the role, on the file.
pid_t startChild (const std::string& role, const juce::File& file)
{
    const ScopedEnvironment roleSet (childRoleVariable, role);
    const ScopedEnvironment fileSet (childFileVariable, file.getFullPathName().toStdString());
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        char* const arguments[] = { const_cast<char*> ("/proc/self/exe"),
                                    const_cast<char*> ("--gtest_filter=SettingsFileProcesses.Child"),
                                    const_cast<char*> ("--gtest_brief=1"), nullptr };
        ::execv ("/proc/self/exe", arguments);
        ::_exit (127);
    }
    return pid;
}

// Waits until the child stops itself (it is then at its chosen point).
bool waitUntilStopped (pid_t pid)
{
    int status = 0;
    return pid > 0 && ::waitpid (pid, &status, WUNTRACED) == pid && WIFSTOPPED (status);
}

// Lets the child go on and waits for its end; its exit status.
int finish (pid_t pid)
{
    ::kill (pid, SIGCONT);
    int status = 0;
    if (::waitpid (pid, &status, 0) != pid)
        return -1;
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

const char* const goodAuthor = "Ada";
const char* const goodLibraryRoot = "/home/ada/Library";
const char* const goodCategories = "Drones,Pads";

void writeGoodSettings (const juce::File& file)
{
    writeSettings (file, { { "Version", "1.4.1" }, { "Author", goodAuthor }, { "LibraryRoot", goodLibraryRoot },
                           { "Gain_CC", "7" }, { "DefaultPreset", "[User]/Lead.xml" },
                           { "PresetCategories", goodCategories } });
}

void expectGoodSettings (const juce::StringPairArray& keys)
{
    EXPECT_EQ (keys["Author"], goodAuthor);
    EXPECT_EQ (keys["LibraryRoot"], goodLibraryRoot);
    EXPECT_EQ (keys["Gain_CC"], "7");
    EXPECT_EQ (keys["DefaultPreset"], "[User]/Lead.xml");
    EXPECT_EQ (keys["PresetCategories"], goodCategories);
}

// Another writer renames a file over the settings.
void renameOver (const juce::File& file, const std::string& content)
{
    const auto incoming = file.getSiblingFile ("incoming");
    ASSERT_TRUE (incoming.replaceWithData (content.data(), content.size()));
    ASSERT_EQ (std::rename (incoming.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
}
} // namespace

// The other process of the tests below; on its own it does nothing. Roles:
// "hold" stops itself in the middle of an edit, holding the lock between its
// read and its write ("hold a mapping": of a save that maps Mix to controller
// 5); "keep" opens good settings, stops, then reads the lists again and checks
// it still has its settings; "add:<tag>" stops, then adds a few dozen
// categories.
TEST (SettingsFileProcesses, Child)
{
    const auto role = juce::SystemStats::getEnvironmentVariable (childRoleVariable, {});
    const juce::File file (juce::SystemStats::getEnvironmentVariable (childFileVariable, "/"));
    if (role.isEmpty())
        GTEST_SKIP() << "run by the tests of several processes";

    if (role.startsWith ("hold"))
    {
        // A sandboxed host: temporary folders of its own, where the toolkit's
        // named locks live.
        if (role == "hold in a sandbox"
            && (::unshare (CLONE_NEWNS) != 0 || ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount ("tmpfs", "/var/tmp", "tmpfs", 0, nullptr) != 0))
            ::_exit (noSandboxStatus);
        bool armed = false;
        SettingsFile settings (file, [&armed] (const juce::MemoryBlock& content, juce::StringPairArray& keys) {
            const bool read = AppSettings::readSettingsDocument (content, keys);
            if (std::exchange (armed, false))
                ::raise (SIGSTOP);
            return read;
        }, -1);
        if (role == "hold a mapping")
        {
            AppSettings::setValue (&settings, "Mix_CC", "5");
            armed = true;
            EXPECT_TRUE (settings.save());
        }
        else
        {
            armed = true;
            EXPECT_TRUE (AppSettings::addPresetCategory (&settings, "Child"));
        }
        EXPECT_FALSE (settings.needsToBeSaved());
    }
    else if (role == "keep")
    {
        auto settings = AppSettings::openSettingsFileAt (file, {});
        ::raise (SIGSTOP);
        AppSettings::getPresetCategories (settings.get());
        expectGoodSettings (settings->getAllProperties());
    }
    else if (role.startsWith ("add:"))
    {
        auto settings = AppSettings::openSettingsFileAt (file, {});
        ::raise (SIGSTOP);
        for (int i = 0; i < 30; ++i)
            AppSettings::addPresetCategory (settings.get(), role.substring (4) + juce::String (i));
    }
}

// A damaged file renamed over the settings while Velmora runs: the next read
// of a list keeps it aside and writes this instance's copy in its place. A
// second process that read the good file before keeps its settings too, and
// a second damaged file is kept beside the first.
TEST (SettingsFileDamage, ADamagedFileThatAppearsIsKeptAsideAndTheCopyInMemoryTakesItsPlace)
{
    const auto folder = freshFolder ("damage-appears");
    const auto file = folder.getChildFile ("Velmora.xml");
    writeGoodSettings (file);
    const pid_t other = startChild ("keep", file);
    ASSERT_TRUE (waitUntilStopped (other));

    auto settings = AppSettings::openSettingsFileAt (file, {});
    const Told told (*settings);
    const std::string damaged[] = { "<PROPERTIES><VALUE name=\"Author\" val=\"Ada\"/><VALUE name=\"Li",
                                    "Author=Ada\n" };
    const juce::File asides[] = { folder.getChildFile ("Velmora.xml.damaged"),
                                  folder.getChildFile ("Velmora.xml.damaged-2") };
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        renameOver (file, damaged[i]);
        EXPECT_EQ (AppSettings::getPresetCategories (settings.get()), juce::StringArray ({ "Drones", "Pads" }));
        expectGoodSettings (settings->getAllProperties());
        // The next save (another instance's change, the timer) keeps it all.
        EXPECT_TRUE (settings->save());
        expectGoodSettings (readTestKeys (file));

        ASSERT_EQ (told.messages.size(), i + 1);
        EXPECT_TRUE (told.messages[i].contains (asides[i].getFullPathName()));
        for (int kept = 0; kept <= i; ++kept)
            EXPECT_EQ (asides[kept].loadFileAsString().toStdString(), damaged[kept]);
        if (i == 0)
            EXPECT_EQ (finish (other), 0) << "the other process lost its settings";
    }
}

// A typo saved by hand while an instance runs: a new instance meets the
// damaged file first, keeps it aside and starts on its defaults. Whichever of
// the two writes first, the file ends with the running instance's settings
// and the new instance's change, and both instances hold them.
TEST (SettingsFileDamage, ANewInstanceOnADamagedFileNeverWritesItsDefaultsOverARunningInstancesSettings)
{
    const struct
    {
        const char* name;
        bool newInstanceWritesFirst;
        bool runningInstanceReadsFirst; // else it saves without reading a list first
    } cases[] = { { "the new instance writes, then the running instance reads", true, true },
                  { "the new instance writes, then the running instance saves", true, false },
                  { "the running instance writes first", false, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const bool newInstanceWritesFirst = c.newInstanceWritesFirst;
        const auto folder = freshFolder ("new-instance-on-damaged");
        const auto file = folder.getChildFile ("Velmora.xml");
        writeGoodSettings (file);
        auto running = AppSettings::openSettingsFileAt (file, {});
        renameOver (file, "<PROPERTIES><VALUE name=\"Author\" val=\"Ada/></PROPERTIES>");

        auto started = AppSettings::openSettingsFileAt (file, {});
        const Told told (*started);
        ASSERT_EQ (told.messages.size(), 1);
        EXPECT_EQ (AppSettings::getAuthor (started.get()), "");
        AppSettings::setAuthor (started.get(), "Bea");
        if (newInstanceWritesFirst)
            ASSERT_TRUE (started->save());

        if (c.runningInstanceReadsFirst)
            EXPECT_EQ (AppSettings::getPresetCategories (running.get()), juce::StringArray ({ "Drones", "Pads" }));
        EXPECT_TRUE (AppSettings::addPresetCategory (running.get(), "Mine"));
        ASSERT_TRUE (running->save());
        if (! newInstanceWritesFirst)
            ASSERT_TRUE (started->save());
        started->refresh();
        running->refresh();

        for (const auto& keys : { readTestKeys (file), running->getAllProperties(), started->getAllProperties() })
        {
            EXPECT_EQ (keys["Author"], "Bea");
            EXPECT_EQ (keys["LibraryRoot"], goodLibraryRoot);
            EXPECT_EQ (keys["Gain_CC"], "7");
            EXPECT_EQ (keys["DefaultPreset"], "[User]/Lead.xml");
            EXPECT_EQ (keys["PresetCategories"], "Drones,Mine,Pads");
        }
        EXPECT_EQ (told.messages.size(), 1);
    }
}

namespace
{
// An instance un-learns the mapping of "Gain" and saves it, as the core does when it closes.
void unlearnGain (juce::PropertySet* settings)
{
    MidiModMatrix mappings;
    mappings.restoreFrom (settings, { "Gain" });
    mappings.removeParameter (0);
    mappings.saveTo ({ "Gain" }, settings);
}

// A running instance with good settings, the file beside it, and what the
// musician and other instances (each its own settings object, as another
// process has) do to them.
struct KeptCopyWorld
{
    juce::File folder = freshFolder ("kept-copy");
    juce::File file = folder.getChildFile ("Velmora.xml");
    juce::File kept = folder.getChildFile ("Velmora.xml.damaged");
    std::unique_ptr<SettingsFile> running;
    // What the new instances told.
    juce::StringArray told;

    KeptCopyWorld()
    {
        writeSettings (file, { { "Version", "1.4.1" }, { "Author", goodAuthor }, { "LibraryRoot", goodLibraryRoot },
                               { "Gain_CC", "7" }, { "DefaultPreset", "[User]/Lead.xml" },
                               { "PresetCategories", goodCategories }, { "DeletedFactoryPartsetsLooper", "Slow" } });
    }

    void startRunning() { running = AppSettings::openSettingsFileAt (file, {}); }

    // A typo saved by hand.
    void damage() { renameOver (file, "<PROPERTIES><VALUE name=\"Author\" val=\"Ada/></PROPERTIES>"); }

    // An instance added in another host meets the damaged file: it keeps it
    // aside, starts on its defaults and saves its own change.
    std::unique_ptr<SettingsFile> newInstanceSetsItAside (const juce::String& author)
    {
        auto started = AppSettings::openSettingsFileAt (file, {});
        started->addFailureReporter (this, [this] (const juce::String& message, SettingsFile::Topic) { told.add (message); });
        EXPECT_TRUE (kept.existsAsFile());
        AppSettings::setAuthor (started.get(), author);
        EXPECT_TRUE (started->save());
        return started;
    }

    // An ordinary read of the running instance (the browser opens).
    void runningReads() { AppSettings::getPresetCategories (running.get()); }
    // After a case's steps: the running instance reads and saves.
    void runningReadsAndSaves()
    {
        ASSERT_NE (running, nullptr);
        runningReads();
        EXPECT_TRUE (running->save());
    }
};
} // namespace

// The file is set aside by another instance while one runs idle with good
// settings. Whatever the musician then does with the kept copy (moves it
// away to look at it, deletes it, puts it back to mend it by hand so that a
// later copy takes its file again, rewrites it), the running instance's next
// read neither takes in the other's defaults nor writes back keys that
// another instance removed meanwhile.
TEST (SettingsFileDamage, WhatBecomesOfTheKeptCopyChangesNothing)
{
    const struct
    {
        const char* name;
        std::function<void (KeptCopyWorld&)> steps;
        const char* author; // the file's and the running instance's in the end
        bool removedKeysStayRemoved; // else the mapping and the hidden partset are kept
        bool mappingAdded; // a step mapped Mix to controller 5 in another instance
    } cases[] = {
        { "the kept copy left in place",
          [] (KeptCopyWorld& w) {
              w.startRunning();
              w.damage();
              w.newInstanceSetsItAside ("Bea");
          },
          "Bea", false, false },
        { "the kept copy moved out of the folder",
          [] (KeptCopyWorld& w) {
              w.startRunning();
              w.damage();
              w.newInstanceSetsItAside ("Bea");
              ASSERT_TRUE (w.kept.moveFileTo (w.folder.getSiblingFile ("looked-at.xml")));
          },
          "Bea", false, false },
        { "the kept copy deleted",
          [] (KeptCopyWorld& w) {
              w.startRunning();
              w.damage();
              w.newInstanceSetsItAside ("Bea");
              ASSERT_TRUE (w.kept.deleteFile());
          },
          "Bea", false, false },
        { "the kept copy put back to be mended, and kept again",
          [] (KeptCopyWorld& w) {
              w.startRunning();
              w.damage();
              w.newInstanceSetsItAside ("Bea");
              w.runningReads();
              // Still damaged: the next instance keeps the same file, under
              // the same name, aside again.
              ASSERT_TRUE (w.kept.moveFileTo (w.file));
              w.newInstanceSetsItAside ("Cy");
          },
          "Cy", false, false },
        { "the kept copy rewritten while another instance removed keys",
          [] (KeptCopyWorld& w) {
              // Kept from an earlier time.
              ASSERT_TRUE (w.kept.replaceWithText ("Author=Ada\n"));
              w.startRunning();
              auto other = AppSettings::openSettingsFileAt (w.file, {});
              // The other instance un-learns a mapping and shows a hidden
              // factory partset again.
              unlearnGain (other.get());
              AppSettings::changeDeletedFactoryPartsets (other.get(), "Looper", {}, { "Slow" });
              ASSERT_TRUE (other->save());
              // A text editor saves the kept copy.
              renameOver (w.kept, "Author=Ada\nLibraryRoot=/home/ada/Library\n");
          },
          goodAuthor, true, false },
        { "the mark kept by a later ordinary save of the new instance",
          [] (KeptCopyWorld& w) {
              w.startRunning();
              w.damage();
              auto started = w.newInstanceSetsItAside ("Bea");
              AppSettings::setValue (started.get(), "Mix_CC", "5");
              ASSERT_TRUE (started->save());
          },
          "Bea", false, true },
        { "the first read made while another process holds the lock",
          [] (KeptCopyWorld& w) {
              w.startRunning();
              w.damage();
              w.newInstanceSetsItAside ("Bea");
              const pid_t holder = startChild ("hold a mapping", w.file);
              ASSERT_TRUE (waitUntilStopped (holder));
              w.runningReads();
              EXPECT_EQ (w.running->getValue ("LibraryRoot"), goodLibraryRoot) << "taken in without the lock";
              EXPECT_EQ (finish (holder), 0);
          },
          "Bea", false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeptCopyWorld world;
        c.steps (world);
        world.runningReadsAndSaves();
        if (world.running == nullptr)
            continue;

        for (const auto& keys : { readTestKeys (world.file), world.running->getAllProperties() })
        {
            EXPECT_EQ (keys["Author"], c.author);
            EXPECT_EQ (keys["LibraryRoot"], goodLibraryRoot);
            EXPECT_EQ (keys["DefaultPreset"], "[User]/Lead.xml");
            const auto categories = splitCategoryList (keys["PresetCategories"]);
            EXPECT_TRUE (categories.contains ("Drones") && categories.contains ("Pads")) << keys["PresetCategories"];
            EXPECT_EQ (keys["Mix_CC"], c.mappingAdded ? "5" : "");
            EXPECT_EQ (keys.containsKey ("Gain_CC"), ! c.removedKeysStayRemoved);
            EXPECT_EQ (keys.containsKey ("DeletedFactoryPartsetsLooper"), ! c.removedKeysStayRemoved);
        }
        for (const auto& message : world.told)
            EXPECT_TRUE (message.contains (world.kept.getFullPathName())) << message;
    }
}

namespace
{
// The settings file as the musician edits it by hand: the key's line taken
// out (none when the key is empty), and with a typo when damaged.
std::string editedByHand (const juce::File& file, const juce::String& removedKey, bool withTypo)
{
    auto root = juce::parseXML (file);
    EXPECT_NE (root, nullptr);
    if (root == nullptr)
        return {};
    for (auto* value : root->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == removedKey)
        {
            root->removeChildElement (value, true);
            break;
        }
    const auto text = root->toString();
    return (withTypo ? text.upToLastOccurrenceOf (">", false, false) : text).toStdString();
}

// The world of the kept copy with a second instance that holds the good
// settings and stays idle.
struct SetAsideWorld : KeptCopyWorld
{
    std::unique_ptr<SettingsFile> idle;

    // The musician mends the kept copy by hand and puts it back in the file's place.
    void mendAndPutBack (const juce::File& aside, const std::string& mended)
    {
        ASSERT_TRUE (aside.existsAsFile());
        ASSERT_TRUE (aside.replaceWithData (mended.data(), mended.size()));
        ASSERT_TRUE (aside.moveFileTo (file));
    }

    // The running instance learns a mapping and saves it; the idle one does
    // not read the file meanwhile.
    void runningLearnsAMapping()
    {
        startRunning();
        idle = AppSettings::openSettingsFileAt (file, {});
        AppSettings::setValue (running.get(), "Mix_CC", "5");
        ASSERT_TRUE (running->save());
    }

    // A running and an idle instance with good settings; the musician damages
    // the file, a new instance sets it aside, and the running one writes back.
    void runningWritesBackWhileOneIdles()
    {
        startRunning();
        idle = AppSettings::openSettingsFileAt (file, {});
        damage();
        newInstanceSetsItAside ("Bea");
        runningReads();
    }

    // The musician takes the "Gain" mapping out of the file by hand and leaves
    // a typo; the file is set aside by a new instance of the author given, or
    // else by the running instance's read; the musician mends the kept copy
    // and puts it back.
    void unlearnByHandWithATypoThenMend (const juce::File& aside, const char* newcomer)
    {
        const auto edited = editedByHand (file, "Gain_CC", false);
        renameOver (file, editedByHand (file, "Gain_CC", true));
        if (newcomer != nullptr)
            newInstanceSetsItAside (newcomer);
        runningReads();
        mendAndPutBack (aside, edited);
    }

    // The running instance un-learns "Gain" and saves; the musician deletes
    // the file; the running instance writes first (a mapping learned), then
    // the idle one, which has not read since, reads.
    void runningUnlearnsThenTheFileIsDeleted()
    {
        unlearnGain (running.get());
        ASSERT_TRUE (running->save());
        ASSERT_TRUE (file.deleteFile());
        AppSettings::setValue (running.get(), "Mix_CC", "5");
        ASSERT_TRUE (running->save());
        AppSettings::getPresetCategories (idle.get());
    }

    // The settings as the musician made them in the first instance ever
    // started, which found no file: that instance is the running one.
    void startRunningOnFirstStart()
    {
        const auto keys = readTestKeys (file);
        ASSERT_TRUE (file.deleteFile());
        startRunning();
        for (int i = 0; i < keys.size(); ++i)
            AppSettings::setValue (running.get(), keys.getAllKeys()[i], keys.getAllValues()[i]);
        ASSERT_TRUE (running->save());
    }
};
} // namespace

// Around a file set aside by a new instance, what the musician did in any
// instance, and the settings the running instances held, are what the file
// and every instance end with: a key removed after the first write-back
// stays removed when a second running instance reads, a second new
// instance's write does not hide the set-aside, a kept copy the musician
// mended and put back is taken as the musician wrote it (also one of a file
// first written by an instance that found none), a mapping one running
// instance learned outlives a copy set aside or written back by another that
// had not read the file since, a mapping un-learned in one instance stays so
// when the file is deleted and one that has not read since reads, and keys
// removed (also removed and learned again) under a write-back's mark stay as
// they were left.
TEST (SettingsFileDamage, AroundASetAsideWhatTheMusicianDidIsKept)
{
    using Items = std::vector<juce::String>; // none: the key is missing
    const struct
    {
        const char* name;
        std::function<void (SetAsideWorld&)> steps;
        const char* key;
        Items items; // the key's list or value holds each
    } cases[] = {
        { "a mapping un-learned after the first write-back, then a second running instance reads",
          [] (SetAsideWorld& w) {
              w.runningWritesBackWhileOneIdles();
              // An instance added now un-learns the mapping.
              auto later = AppSettings::openSettingsFileAt (w.file, {});
              unlearnGain (later.get());
              ASSERT_TRUE (later->save());
              AppSettings::getPresetCategories (w.idle.get());
          },
          "Gain_CC", {} },
        { "a second new instance, started after the set-aside, writes first",
          [] (SetAsideWorld& w) {
              w.startRunning();
              w.damage();
              auto first = AppSettings::openSettingsFileAt (w.file, {});
              EXPECT_TRUE (w.kept.existsAsFile());
              auto second = AppSettings::openSettingsFileAt (w.file, {});
              EXPECT_TRUE (AppSettings::addPresetCategory (second.get(), "Drums"));
              ASSERT_TRUE (first->save());
          },
          "LibraryRoot", { goodLibraryRoot } },
        { "the kept copy of a first set-aside mended and put back",
          [] (SetAsideWorld& w) {
              w.startRunning();
              // The file carries no mark yet.
              w.unlearnByHandWithATypoThenMend (w.kept, "Bea");
          },
          "Gain_CC", {} },
        { "the kept copy of a second set-aside mended and put back",
          [] (SetAsideWorld& w) {
              w.startRunning();
              w.damage();
              w.newInstanceSetsItAside ("Bea");
              w.runningReads();
              // The file now carries the first set-aside's mark.
              w.unlearnByHandWithATypoThenMend (w.folder.getChildFile ("Velmora.xml.damaged-2"), "Cy");
          },
          "Gain_CC", {} },
        { "a mapping learned here, then an instance that has not read since sets the file, damaged by hand, aside",
          [] (SetAsideWorld& w) {
              w.runningLearnsAMapping();
              w.damage();
              AppSettings::getPresetCategories (w.idle.get());
          },
          "Mix_CC", { "5" } },
        { "a mapping learned here, then a new instance sets the file aside and one that has not read since writes back",
          [] (SetAsideWorld& w) {
              w.runningLearnsAMapping();
              w.damage();
              w.newInstanceSetsItAside ("Bea");
              AppSettings::getPresetCategories (w.idle.get());
          },
          "Mix_CC", { "5" } },
        { "the kept copy of a file first written by an instance that found none, mended and put back",
          [] (SetAsideWorld& w) {
              w.startRunningOnFirstStart();
              w.unlearnByHandWithATypoThenMend (w.kept, nullptr);
          },
          "Gain_CC", {} },
        { "the kept copy of a file first written by an instance that found none, set aside by a new instance, mended and put back",
          [] (SetAsideWorld& w) {
              w.startRunningOnFirstStart();
              w.unlearnByHandWithATypoThenMend (w.kept, "Bea");
          },
          "Gain_CC", {} },
        { "a mapping un-learned here, then the file deleted, this one writes first and one that has not read since reads",
          [] (SetAsideWorld& w) {
              w.startRunning();
              w.idle = AppSettings::openSettingsFileAt (w.file, {});
              w.runningUnlearnsThenTheFileIsDeleted();
          },
          "Gain_CC", {} },
        { "a mapping un-learned after the write-back, then the file deleted, this one writes first and one that has not read since reads",
          [] (SetAsideWorld& w) {
              w.runningWritesBackWhileOneIdles();
              w.runningUnlearnsThenTheFileIsDeleted();
          },
          "Gain_CC", {} },
        { "a mapping un-learned after the write-back, learned again, then one that has not read since writes back",
          [] (SetAsideWorld& w) {
              w.runningWritesBackWhileOneIdles();
              auto later = AppSettings::openSettingsFileAt (w.file, {});
              unlearnGain (later.get());
              ASSERT_TRUE (later->save());
              w.runningReads();
              AppSettings::setValue (w.running.get(), "Gain_CC", "3");
              ASSERT_TRUE (w.running->save());
              AppSettings::getPresetCategories (w.idle.get());
          },
          "Gain_CC", { "3" } },
        { "keys removed in turn by several instances after the write-back, then one that has not read since writes back",
          [] (SetAsideWorld& w) {
              w.runningWritesBackWhileOneIdles();
              AppSettings::changeDeletedFactoryPartsets (w.running.get(), "Looper", {}, { "Slow" });
              ASSERT_TRUE (w.running->save());
              auto later = AppSettings::openSettingsFileAt (w.file, {});
              AppSettings::setValue (later.get(), "Mix_CC", "5");
              ASSERT_TRUE (later->save());
              unlearnGain (later.get());
              ASSERT_TRUE (later->save());
              w.runningReads();
              AppSettings::getPresetCategories (w.idle.get());
              EXPECT_FALSE (readTestKeys (w.file).containsKey ("DeletedFactoryPartsetsLooper"));
          },
          "Gain_CC", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetAsideWorld world;
        c.steps (world);
        world.runningReadsAndSaves();
        if (world.running == nullptr)
            continue;

        std::vector<std::pair<const char*, juce::StringPairArray>> all { { "the file", readTestKeys (world.file) },
                                                                         { "the running instance", world.running->getAllProperties() } };
        if (world.idle != nullptr)
        {
            AppSettings::getPresetCategories (world.idle.get());
            all.emplace_back ("the idle instance", world.idle->getAllProperties());
        }
        for (const auto& [whose, keys] : all)
        {
            SCOPED_TRACE (whose);
            EXPECT_EQ (keys["DefaultPreset"], "[User]/Lead.xml");
            EXPECT_EQ (keys.containsKey (c.key), ! c.items.empty()) << keys[c.key];
            const auto held = juce::StringArray::fromTokens (keys[c.key], ",", {});
            for (const auto& item : c.items)
                EXPECT_TRUE (held.contains (item)) << item << " in " << keys[c.key];
        }
    }
}

// A settings file kept as a link (a folder of dotfiles): when the file it
// names is damaged, at start or later, that file is kept aside beside itself,
// the link stays the same link, and the file it names takes the settings.
TEST (SettingsFileDamage, ALinkToADamagedFileStaysALink)
{
    const std::string damaged = "<PROPERTIES><VALUE name=\"Author\" val=\"Ada/></PROPERTIES>";
    for (const bool atStart : { true, false })
    {
        SCOPED_TRACE (atStart ? "damaged at start" : "damaged while running");
        const auto folder = freshFolder ("link-to-damaged");
        const auto named = folder.getChildFile ("dotfiles/Velmora.xml");
        const auto file = folder.getChildFile ("config/Brenik/Velmora.xml");
        ASSERT_TRUE (named.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        const char* const linkText = "../../dotfiles/Velmora.xml";
        ASSERT_EQ (::symlink (linkText, file.getFullPathName().toRawUTF8()), 0);
        if (atStart)
            ASSERT_TRUE (named.replaceWithData (damaged.data(), damaged.size()));
        else
            writeGoodSettings (named);

        auto settings = AppSettings::openSettingsFileAt (file, {});
        const Told told (*settings);
        if (! atStart)
        {
            renameOver (named, damaged);
            AppSettings::getPresetCategories (settings.get());
        }
        AppSettings::setAuthor (settings.get(), "Bea");
        ASSERT_TRUE (settings->save());

        const auto aside = named.getSiblingFile ("Velmora.xml.damaged");
        EXPECT_EQ (aside.loadFileAsString().toStdString(), damaged);
        ASSERT_TRUE (file.isSymbolicLink());
        EXPECT_EQ (file.getNativeLinkedTarget(), linkText);
        EXPECT_EQ (readTestKeys (named)["Author"], "Bea");
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
        ASSERT_EQ (told.messages.size(), 1);
        EXPECT_TRUE (told.messages[0].contains (aside.getFullPathName()));
    }
}

// A process stopped while it holds the lock between its read and its write
// (a debugger, Ctrl+Z): this one, reaching the file by the same path or
// through a linked folder, neither waits for it nor writes without the lock.
// Its changes wait in memory and reach the file once the holder wrote, and
// neither side's change is lost.
TEST (SettingsFileLock, AStoppedHolderMakesChangesWaitInMemoryWhateverPathLeadsToTheFile)
{
    const struct
    {
        const char* name;
        bool throughLink;
        std::string role;
    } cases[] = { { "by the same path", false, "hold" },
                  { "through a linked folder", true, "hold" },
                  { "from a sandbox with temporary folders of its own", false, "hold in a sandbox" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const bool throughLink = c.throughLink;
        const auto folder = freshFolder ("stopped-holder");
        const auto file = folder.getChildFile ("real/Velmora.xml");
        writeGoodSettings (file);
        const auto link = folder.getChildFile ("link");
        ASSERT_EQ (::symlink ("real", link.getFullPathName().toRawUTF8()), 0);
        const auto path = throughLink ? link.getChildFile ("Velmora.xml") : file;

        const pid_t holder = startChild (c.role, file);
        if (! waitUntilStopped (holder))
        {
            const int status = finish (holder);
            if (status == noSandboxStatus)
                continue; // no mount namespace to be had here
            FAIL() << "the holder ended with " << status;
        }
        const auto before = file.loadFileAsString();

        SettingsFile settings (path, AppSettings::readSettingsDocument, -1);
        expectGoodSettings (settings.getAllProperties());
        AppSettings::setAuthor (&settings, "Bea");
        EXPECT_FALSE (settings.save());
        EXPECT_TRUE (AppSettings::addPresetCategory (&settings, "Mine"));
        EXPECT_TRUE (AppSettings::getPresetCategories (&settings).contains ("Mine"));
        EXPECT_TRUE (settings.needsToBeSaved());
        EXPECT_EQ (file.loadFileAsString(), before) << "written without the lock";

        EXPECT_EQ (finish (holder), 0);
        EXPECT_TRUE (settings.save());
        const auto stored = readTestKeys (file);
        EXPECT_EQ (stored["Author"], "Bea");
        EXPECT_EQ (stored["PresetCategories"], "Child,Drones,Mine,Pads");
        EXPECT_EQ (stored["LibraryRoot"], goodLibraryRoot);
    }
}

// A few processes, some through a linked folder, add categories at once:
// none is lost.
TEST (SettingsFileLock, ProcessesEditingThroughSeveralPathsLoseNoEdit)
{
    const auto folder = freshFolder ("several-paths");
    const auto file = folder.getChildFile ("real/Velmora.xml");
    writeGoodSettings (file);
    const auto link = folder.getChildFile ("link");
    ASSERT_EQ (::symlink ("real", link.getFullPathName().toRawUTF8()), 0);

    const juce::StringArray tags { "A", "B", "C" };
    std::vector<pid_t> processes;
    for (int i = 0; i < tags.size(); ++i)
    {
        processes.push_back (startChild ("add:" + tags[i].toStdString(), i == 1 ? link.getChildFile ("Velmora.xml") : file));
        ASSERT_TRUE (waitUntilStopped (processes.back()));
    }
    for (const auto pid : processes)
        ::kill (pid, SIGCONT);
    for (const auto pid : processes)
        EXPECT_EQ (finish (pid), 0);

    const auto categories = splitCategoryList (readTestKeys (file)["PresetCategories"]);
    int lost = 0;
    for (const auto& tag : tags)
        for (int i = 0; i < 30; ++i)
            lost += categories.contains (tag + juce::String (i)) ? 0 : 1;
    EXPECT_EQ (lost, 0);
    EXPECT_TRUE (categories.contains ("Drones"));
}
