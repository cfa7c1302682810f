// The standalone main window in the test process: building it with and
// without a core or an editor, where it goes on the screen, what it keeps in
// the settings, and the audio settings dialog it opens for the editor.
#include "core/services/AppSettings.h"
#include "kiv/EditorBase.h"
#include "kiv/KivModalDialogWindow.h"
#include "standalone/AudioDeviceSelectorComponent.h"
#include "standalone/StandaloneAppWindow.h"
#include "standalone/TestCore.h"
#include "support/GuiTest.h"

#include <gtest/gtest.h>

#include <memory>

// The device manager loads libjack to look for a server; libjack's Berkeley DB
// keeps what it allocated for the process's life. That is the library's, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdb-5.3.so\n";
}

using testsupport::runFor;
using testsupport::runUntil;
using namespace standalonetest;

namespace
{
const juce::Colour background (0xffc0c0c0);

class StandaloneWindowTest : public ::testing::Test
{
protected:
    StandaloneWindowTest() { AppSettings::getSettingsFileLocation().deleteFile(); }

    ~StandaloneWindowTest() override
    {
        window.reset();
        runFor (20);
    }

    StandaloneAppWindow& open (EditorKind kind = EditorKind::plain)
    {
        window = std::make_unique<StandaloneAppWindow> ("Velmora", background, coreWith (kind));
        window->setVisible (true);
        runFor (30);
        return *window;
    }

    static int modalWindows()
    {
        int n = 0;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (dynamic_cast<KivModalDialogWindow*> (juce::Desktop::getInstance().getComponent (i)) != nullptr)
                ++n;
        return n;
    }

    std::unique_ptr<StandaloneAppWindow> window;
};
} // namespace

TEST_F (StandaloneWindowTest, AFactoryWithoutACoreLeavesAnEmptyWindowThatGoesCleanly)
{
    window = std::make_unique<StandaloneAppWindow> ("Velmora", background, [] { return nullptr; });
    EXPECT_EQ (window->getCore(), nullptr);
    EXPECT_EQ (window->getDeviceManager(), nullptr);
    // Moves, device notices and settings requests find no core and no devices.
    window->setTopLeftPosition (40, 50);
    window->changeListenerCallback (nullptr);
    window->showAudioSettings (nullptr);
    EXPECT_EQ (window->getAudioSettingsWindow(), nullptr);
    window.reset();
    EXPECT_FALSE (AppSettings::getSettingsFileLocation().existsAsFile());
}

TEST_F (StandaloneWindowTest, AnEditorThatFailsToBuildLeavesAMessage)
{
    auto& w = open (EditorKind::failing);
    ASSERT_NE (w.getCore(), nullptr);
    auto* message = dynamic_cast<juce::Label*> (w.getContentComponent());
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->getText(), StandaloneAppWindow::noEditorMessage);
    EXPECT_GT (w.getHeight(), StandaloneAppWindow::titleBarHeight);
    runFor (50);
    window.reset();
}

TEST_F (StandaloneWindowTest, ShowsTheCoresEditorAndIsItsPlayHead)
{
    auto& w = open();
    auto* editor = dynamic_cast<EditorBase*> (w.getContentComponent());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (w.getCore()->getPlayHead(), &w.getTransport());
    EXPECT_EQ (editor->getStandaloneWindow(), &w);
    EXPECT_NE (editor->getTempoWidget(), nullptr);
    EXPECT_EQ (w.getContentComponent()->getWidth(), editor->getWidth());
    EXPECT_EQ (w.getCore()->getTotalNumInputChannels(), 2);
    EXPECT_EQ (w.getCore()->getTotalNumOutputChannels(), 2);
}

TEST_F (StandaloneWindowTest, TheWindowGoesWhereItWasUnlessThatIsOffEveryScreen)
{
    struct Case
    {
        const char* name;
        juce::var x, y;
        bool centred;
        juce::Point<int> expected; // when not centred
    };
    const Case cases[] = {
        { "on screen", 100, 80, false, { 100, 80 } },
        { "no y", 100, juce::var(), true, {} },
        { "right of every screen", 5000, 80, false, {} },
        { "above every screen", 100, -3000, false, {} },
    };
    for (const auto& c : cases)
    {
        {
            auto settings = AppSettings::openSharedSettingsFile();
            settings->removeValue ("windowX");
            settings->removeValue ("windowY");
            if (! c.x.isVoid())
                settings->setValue ("windowX", c.x);
            if (! c.y.isVoid())
                settings->setValue ("windowY", c.y);
            settings->saveIfNeeded();
        }
        auto& w = open();
        const auto bounds = w.getScreenBounds();
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        ASSERT_NE (display, nullptr);
        if (c.centred)
            EXPECT_EQ (bounds.getCentre(), display->userArea.getCentre()) << c.name;
        else if (c.expected != juce::Point<int>())
            EXPECT_EQ (bounds.getPosition(), c.expected) << c.name;
        else
            EXPECT_TRUE (display->userArea.contains (bounds.withHeight (StandaloneAppWindow::titleBarHeight)))
                << c.name << " " << bounds.toString();
        window.reset();
    }
}

TEST_F (StandaloneWindowTest, MovesAndDeviceChangesAreKeptInTheSettings)
{
    auto& w = open();
    w.setTopLeftPosition (130, 90);
    runFor (30);
    const auto topLeft = w.getScreenPosition();
    w.changeListenerCallback (w.getDeviceManager());
    const bool hasSetup = w.getDeviceManager()->createStateXml() != nullptr;
    window.reset();

    const auto settings = AppSettings::openSettingsFile();
    EXPECT_TRUE (AppSettings::hasWindowPosition (settings.get()));
    EXPECT_EQ (AppSettings::getWindowPosition (settings.get()), (AppSettings::WindowPosition { topLeft.x, topLeft.y }));
    EXPECT_EQ (AppSettings::getAudioSetup (settings.get()) != nullptr, hasSetup);
}

// The saved device cannot be opened (another program holds it, or it is
// gone): the device manager falls back, and reports the fallback as its state
// once it enables a MIDI input. The musician's choice stays saved until they
// change the set-up in the dialog.
TEST_F (StandaloneWindowTest, AFallbackDeviceDoesNotReplaceTheSavedChoice)
{
    juce::XmlElement chosen ("DEVICESETUP");
    chosen.setAttribute ("deviceType", "ALSA");
    chosen.setAttribute ("audioOutputDeviceName", "velmora-busy-device");
    chosen.setAttribute ("audioInputDeviceName", "velmora-busy-device");
    {
        auto settings = AppSettings::openSharedSettingsFile();
        AppSettings::setAudioSetup (settings.get(), &chosen, AppSettings::Cause::musician);
        settings->saveIfNeeded();
    }
    const auto savedDevice = [] {
        const auto setup = AppSettings::getAudioSetup (AppSettings::openSettingsFile().get());
        return setup != nullptr ? setup->getStringAttribute ("audioOutputDeviceName") : juce::String();
    };

    auto& w = open();
    auto& devices = *w.getDeviceManager();
    // As the manager does while it starts with a saved MIDI input.
    devices.setMidiInputDeviceEnabled ("velmora-test-input", true);
    runFor (50);
    w.changeListenerCallback (&devices);
    AppSettings::openSharedSettingsFile()->saveIfNeeded();
    EXPECT_EQ (savedDevice(), "velmora-busy-device");

    // A change in the dialog is the musician's: it is kept.
    auto* editor = dynamic_cast<EditorBase*> (w.getContentComponent());
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (editor->handleCommand (EditorBase::commandAudioSettings, 0));
    ASSERT_TRUE (runUntil ([&] { return w.getAudioSettings() != nullptr; }));
    devices.setMidiInputDeviceEnabled ("velmora-other-input", true);
    runFor (50);
    window.reset();
    EXPECT_NE (savedDevice(), "velmora-busy-device");
}

namespace
{
// What the settings file holds under the key, read by a settings object of its own.
juce::String storedValue (const char* key)
{
    return AppSettings::openSettingsFile()->getValue (key);
}
} // namespace

// Two standalone programs on one settings file: the musician chooses a set-up
// and moves the window in the other one (its own settings object). This
// program's device notices (a device starting or stopping, a device-list
// change) and its window placed at the start leave that choice alone, also
// once its settings took in the file; a change in its own dialog replaces it.
TEST_F (StandaloneWindowTest, NoticesAndPlacementsNeverReplaceWhatTheMusicianChoseInAnotherProgram)
{
    juce::XmlElement chosen ("DEVICESETUP");
    chosen.setAttribute ("deviceType", "JACK");
    chosen.setAttribute ("audioOutputDeviceName", "system");
    chosen.setAttribute ("audioDeviceBufferSize", 64);
    const auto chooseInTheOtherProgram = [&] {
        auto other = AppSettings::openSettingsFile();
        AppSettings::setAudioSetup (other.get(), &chosen, AppSettings::Cause::musician);
        AppSettings::setWindowPosition (other.get(), { 300, 200 }, AppSettings::Cause::musician);
        ASSERT_TRUE (other->save());
    };
    std::unique_ptr<DeviceNotices> notices;
    const auto openHere = [&]() -> StandaloneAppWindow& {
        auto& w = open();
        notices = std::make_unique<DeviceNotices> (*w.getDeviceManager());
        return w;
    };
    // This program runs a set-up of its own (a MIDI input it enabled), stored.
    const auto openWithOwnSetup = [&]() -> StandaloneAppWindow& {
        auto& w = openHere();
        w.getDeviceManager()->setMidiInputDeviceEnabled ("velmora-test-input", true);
        EXPECT_TRUE (notices->delivered (1));
        EXPECT_TRUE (AppSettings::openSharedSettingsFile()->saveIfNeeded());
        EXPECT_EQ (storedValue ("AudioSetup"), setupText (w.getDeviceManager()->createStateXml().get()));
        return w;
    };
    // A device notice after the choice in the other program, maybe once this
    // program's settings took in the file (the browser opened).
    const auto noticeAfterTheChoice = [&] (bool settingsTookInTheFile) {
        auto& w = openWithOwnSetup();
        chooseInTheOtherProgram();
        if (settingsTookInTheFile)
            AppSettings::getPresetCategories (AppSettings::openSharedSettingsFile().get());
        const int count = notices->heard + 1;
        w.getDeviceManager()->sendChangeMessage();
        EXPECT_TRUE (notices->delivered (count));
        return setupText (&chosen);
    };

    const struct
    {
        const char* name;
        // Returns what the file keeps under the key.
        std::function<juce::String()> steps;
        const char* key;
    } cases[] = {
        { "a device notice", [&] { return noticeAfterTheChoice (false); }, "AudioSetup" },
        { "a device notice once the settings took in the file", [&] { return noticeAfterTheChoice (true); },
          "AudioSetup" },
        { "a change in this program's dialog",
          [&] {
              auto& w = openWithOwnSetup();
              chooseInTheOtherProgram();
              auto* editor = dynamic_cast<EditorBase*> (w.getContentComponent());
              EXPECT_NE (editor, nullptr);
              if (editor == nullptr)
                  return juce::String();
              EXPECT_TRUE (editor->handleCommand (EditorBase::commandAudioSettings, 0));
              EXPECT_TRUE (runUntil ([&] { return w.getAudioSettings() != nullptr; }));
              // The musician picks the other device type.
              auto* types = w.getAudioSettings()->getDeviceTypeBox();
              EXPECT_NE (types, nullptr);
              if (types == nullptr)
                  return juce::String();
              const int count = notices->heard + 1;
              const auto current = w.getDeviceManager()->getCurrentAudioDeviceType();
              for (int i = 0; i < types->getNumItems(); ++i)
                  if (types->getItemText (i) != current)
                      types->setSelectedId (types->getItemId (i), juce::sendNotificationSync);
              EXPECT_NE (w.getDeviceManager()->getCurrentAudioDeviceType(), current);
              EXPECT_TRUE (notices->delivered (count));
              return setupText (w.getDeviceManager()->createStateXml().get());
          },
          "AudioSetup" },
        { "the window placed at the start",
          [&] {
              auto& w = openHere();
              EXPECT_EQ (w.getScreenPosition(), juce::Point<int> (100, 80));
              chooseInTheOtherProgram();
              return juce::String ("300");
          },
          "windowX" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AppSettings::getSettingsFileLocation().deleteFile();
        {
            auto settings = AppSettings::openSettingsFile();
            AppSettings::setWindowPosition (settings.get(), { 100, 80 }, AppSettings::Cause::musician);
            ASSERT_TRUE (settings->save());
        }
        const auto kept = c.steps();
        AppSettings::openSharedSettingsFile()->saveIfNeeded();
        EXPECT_EQ (storedValue (c.key), kept);
        notices.reset();
        window.reset();
    }
}

TEST_F (StandaloneWindowTest, TheAudioSettingsCommandOpensOneDialogThatTheWindowClosesWithItself)
{
    auto& w = open();
    auto* editor = dynamic_cast<EditorBase*> (w.getContentComponent());
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->handleCommand (EditorBase::commandAudioSettings, 0));
    ASSERT_TRUE (runUntil ([&] { return ! editor->canOpenPopup(); }));
    EXPECT_FALSE (editor->handleCommand (EditorBase::commandAudioSettings, 0));
    runFor (50);
    EXPECT_EQ (modalWindows(), 1);
    auto* dialog = dynamic_cast<KivModalDialogWindow*> (w.getAudioSettingsWindow());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Audio & MIDI Configuration");
    auto* selector = w.getAudioSettings();
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (dialog->getContentComponent(), selector);
    EXPECT_EQ (selector->getBounds().getWidth(), StandaloneAppWindow::settingsWidth);
    EXPECT_EQ (selector->getBounds().getHeight(), StandaloneAppWindow::settingsHeight);
    ASSERT_NE (selector->getDeviceTypeBox(), nullptr);
    EXPECT_EQ (selector->getDeviceTypeBox()->getNumItems(), 2);
    EXPECT_NE (selector->getMidiInputList(), nullptr);
    EXPECT_EQ (selector->getMidiOutputBox(), nullptr);

    // The dialog works on the window's device manager: it goes first, also
    // with a change notice of the manager still on its way.
    juce::Component::SafePointer<juce::Component> open (dialog);
    w.getDeviceManager()->sendChangeMessage();
    window.reset();
    EXPECT_EQ (open.getComponent(), nullptr);
    runFor (30);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}
