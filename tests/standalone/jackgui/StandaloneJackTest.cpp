// The standalone window on the test's JACK server: the JACK transport's tempo
// reaches the core, device type switches while cycles run (also from the
// settings dialog), and what the audio thread does inside the window's audio
// callback.
#include "core/services/AppSettings.h"
#include "kiv/EditorBase.h"
#include "standalone/AudioDeviceSelectorComponent.h"
#include "standalone/StandaloneAppWindow.h"
#include "standalone/TestCore.h"
#include "support/AllocationCounter.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/JackServer.h"
#include "support/JackTestClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using testsupport::runFor;
using testsupport::runUntil;
using namespace standalonetest;

namespace
{
// Runs the window's audio callback with the thread marked real-time, and
// counts the cycles.
class RealtimeCallback : public juce::AudioIODeviceCallback
{
public:
    explicit RealtimeCallback (juce::AudioIODeviceCallback& windowCallback) : inner (windowCallback) {}

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override
    {
        {
            const testsupport::RealtimeScope realtime;
            inner.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
        }
        ++cycles;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { inner.audioDeviceAboutToStart (device); }
    void audioDeviceStopped() override { inner.audioDeviceStopped(); }

    juce::AudioIODeviceCallback& inner;
    std::atomic<int> cycles { 0 };
};

class StandaloneJackTest : public ::testing::Test
{
protected:
    StandaloneJackTest()
    {
        AppSettings::getSettingsFileLocation().deleteFile();
        // The saved set-up names JACK's "system" client for both directions.
        auto settings = AppSettings::openSharedSettingsFile();
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        setup.setAttribute ("audioOutputDeviceName", "system");
        setup.setAttribute ("audioInputDeviceName", "system");
        AppSettings::setAudioSetup (settings.get(), &setup, AppSettings::Cause::musician);

        master.becomeTimebaseMaster();
        testsupport::JackTestClient::Position position;
        position.bpm = 140.0;
        position.bar = 3;
        master.setPosition (position);
        master.setRolling (true);

        window = std::make_unique<StandaloneAppWindow> ("Velmora", juce::Colour (0xffc0c0c0), coreWith());
        window->setVisible (true);
    }

    ~StandaloneJackTest() override
    {
        window.reset();
        runFor (20);
    }

    ITransport& transport() { return *dynamic_cast<ITransport*> (window->getCore()); }
    juce::AudioDeviceManager& devices() { return *window->getDeviceManager(); }

    testsupport::JackTestClient master { "master", 0, 0 };
    std::unique_ptr<StandaloneAppWindow> window;
};
} // namespace

TEST_F (StandaloneJackTest, TheJackTransportsTempoReachesTheCore)
{
    ASSERT_NE (devices().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices().getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (devices().getCurrentAudioDevice()->getName(), "system");
    ASSERT_TRUE (runUntil ([&] { return transport().getTempo() == 140.0f; }, 10000));
    EXPECT_FALSE (transport().isHostPlaying());
    // A tempo set in the program lasts only until the next cycle.
    transport().setTempo (90.0f);
    runFor (100);
    EXPECT_EQ (transport().getTempo(), 140.0f);

    // The window saved the set-up it opened.
    runFor (50);
    const auto setup = AppSettings::getAudioSetup (AppSettings::openSharedSettingsFile().get());
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("deviceType"), "JACK");
}

TEST_F (StandaloneJackTest, DeviceTypeSwitchesWhileCyclesRun)
{
    ASSERT_TRUE (runUntil ([&] { return transport().getTempo() == 140.0f; }, 10000));
    for (int i = 0; i < 20; ++i)
    {
        // Without a message in between, so that a new device may start
        // before the window hears of the change; every other time with one.
        devices().setCurrentAudioDeviceType ("ALSA", true);
        if (i % 2 == 1)
            runFor (10);
        devices().setCurrentAudioDeviceType ("JACK", true);
        testsupport::JackTestClient::Position position;
        position.bpm = 100.0 + i;
        master.setPosition (position);
        runFor (i % 2 == 0 ? 0 : 30);
    }
    ASSERT_NE (devices().getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (runUntil ([&] { return transport().getTempo() == 119.0f; }, 10000));
}

TEST_F (StandaloneJackTest, TheAudioThreadNeitherAllocatesNorTakesOtherLocks)
{
    ASSERT_TRUE (runUntil ([&] { return transport().getTempo() == 140.0f; }, 10000));
    RealtimeCallback realtime (window->getAudioCallback());
    devices().removeAudioCallback (&window->getAudioCallback());
    devices().addAudioCallback (&realtime);
    runFor (200); // past the first cycles, which prepare the core
    const auto allocations = testsupport::realtimeAllocationCount();
    const auto locks = testsupport::realtimeMutexLockCount();
    const int cycles = realtime.cycles.load();
    ASSERT_TRUE (runUntil ([&] { return realtime.cycles.load() > cycles + 100; }, 10000));
    devices().removeAudioCallback (&realtime);
    const auto counted = (std::size_t) (realtime.cycles.load() - cycles);

    EXPECT_EQ (testsupport::realtimeAllocationCount() - allocations, 0u);
    // The player's own lock, its MIDI collector's and the core's callback
    // lock: three a cycle, and nothing else.
    EXPECT_EQ (testsupport::realtimeMutexLockCount() - locks, 3 * counted);
    // The JACK transport was read on the way.
    EXPECT_EQ (transport().getTempo(), 140.0f);
    devices().addAudioCallback (&window->getAudioCallback());
}

// Another standalone program (its own settings object) stores the set-up the
// musician chose there. A port connected anywhere in JACK's graph makes the
// device manager notify this window, whose set-up is as it stored it: it
// stores nothing, and the other program's choice stays.
TEST_F (StandaloneJackTest, APortConnectionElsewhereNeverReplacesTheSetUpChosenInAnotherProgram)
{
    ASSERT_NE (devices().getCurrentAudioDevice(), nullptr);
    auto settings = AppSettings::openSharedSettingsFile();
    const auto ownSetup = [&] { return setupText (devices().createStateXml().get()); };
    // The window stored the set-up it opened.
    ASSERT_TRUE (runUntil ([&] { return settings->getValue ("AudioSetup") == ownSetup(); }));
    ASSERT_TRUE (settings->saveIfNeeded());

    juce::XmlElement chosen ("DEVICESETUP");
    chosen.setAttribute ("deviceType", "JACK");
    chosen.setAttribute ("audioOutputDeviceName", "system");
    chosen.setAttribute ("audioInputDeviceName", "system");
    chosen.setAttribute ("audioDeviceBufferSize", 64);
    {
        auto other = AppSettings::openSettingsFile();
        AppSettings::setAudioSetup (other.get(), &chosen, AppSettings::Cause::musician);
        ASSERT_TRUE (other->save());
    }

    DeviceNotices notices (devices());
    testsupport::JackTestClient peer ("peer", 1, 1);
    ASSERT_TRUE (peer.connect (peer.name() + ":out_1", peer.name() + ":in_1"));
    ASSERT_TRUE (notices.delivered (1, 10000));
    settings->saveIfNeeded();
    EXPECT_EQ (AppSettings::openSettingsFile()->getValue ("AudioSetup"), setupText (&chosen));
}

TEST_F (StandaloneJackTest, TheSettingsDialogSwitchesBetweenAlsaAndJack)
{
    ASSERT_NE (devices().getCurrentAudioDevice(), nullptr);
    auto* editor = dynamic_cast<EditorBase*> (window->getContentComponent());
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (editor->handleCommand (EditorBase::commandAudioSettings, 0));
    ASSERT_TRUE (runUntil ([&] { return window->getAudioSettings() != nullptr; }));
    auto* selector = window->getAudioSettings();
    auto* types = selector->getDeviceTypeBox();
    ASSERT_NE (types, nullptr);
    EXPECT_EQ (types->getText(), "JACK");

    const auto saved = [] (const char* attribute) {
        const auto setup = AppSettings::getAudioSetup (AppSettings::openSharedSettingsFile().get());
        return setup != nullptr ? setup->getStringAttribute (attribute) : juce::String();
    };
    // To ALSA (which may open nothing on this machine) and back; the boxes
    // show what the device manager has either way.
    for (const juce::String name : { "ALSA", "JACK" })
    {
        for (int i = 0; i < types->getNumItems(); ++i)
            if (types->getItemText (i) == name)
                types->setSelectedId (types->getItemId (i), juce::sendNotificationSync);
        runFor (100);
        EXPECT_EQ (devices().getCurrentAudioDeviceType(), name);
        EXPECT_EQ (types->getText(), name);
        auto* panel = selector->getSettingsPanel();
        ASSERT_NE (panel, nullptr) << name;
        auto* output = panel->getOutputDeviceBox();
        ASSERT_NE (output, nullptr) << name;
        auto* device = devices().getCurrentAudioDevice();
        EXPECT_EQ (output->getText(), device != nullptr ? devices().getAudioDeviceSetup().outputDeviceName : "None")
            << name;
        EXPECT_EQ (panel->getSampleRateBox() != nullptr, device != nullptr) << name;
    }
    ASSERT_NE (devices().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices().getCurrentAudioDevice()->getName(), "system");
    EXPECT_TRUE (runUntil ([&] {
        return saved ("deviceType") == "JACK" && saved ("audioOutputDeviceName") == "system";
    }));

    ASSERT_NE (window->getAudioSettingsWindow(), nullptr);
    EXPECT_TRUE (testsupport::GuiDriver::saveScreenshot (
        *window->getAudioSettingsWindow(), testsupport::screenshotFolder().getChildFile ("audio-settings.png")));
    // The program quits with the dialog open (the fixture deletes the window).
}
