#pragma once

// The standalone program's main window: it makes the plug-in core through the
// plug-in factory, opens the audio and MIDI devices through a device manager
// of its own, feeds the core through an audio processor player, shows the
// core's editor, and carries the core's play head. It remembers the audio
// set-up and its screen position in the settings: the set-up when the device
// manager's state changes from what the window read or stored, the position
// when it differs from the one the settings hold (other programs share them).
// A saved set-up that does not open (its device is busy or gone) stays saved
// while the device manager runs on a fallback, until the musician changes the
// set-up in the dialog.
// Settings that cannot be saved are told on the standard error stream.
//
// Message thread only, but for the play head (StandaloneTransport) and the
// transport callback, which the device's audio thread enters.

#include "kiv/StandaloneWindow.h"
#include "standalone/StandaloneDeviceManager.h"
#include "standalone/StandaloneTransport.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>

namespace kiv
{
class AudioDeviceSelectorComponent;
}

class StandaloneAppWindow : public juce::DocumentWindow, public StandaloneWindow, public juce::ChangeListener
{
public:
    // Makes the core; null when it cannot be built.
    using CoreFactory = std::function<juce::AudioProcessor*()>;

    static constexpr int titleBarHeight = 20;
    static constexpr int settingsWidth = 500;
    static constexpr int settingsHeight = 450;
    static constexpr juce::uint32 dialogColour = 0xffc0c0c0;
    // Shown in place of an editor that could not be built.
    static constexpr const char* noEditorMessage = "The Velmora editor could not be opened.";
    static constexpr const char* noCoreMessage = "Velmora could not start: its effect could not be built.";
    static constexpr const char* noDeviceMessage =
        "Velmora: no audio device opened; choose one in Options > Audio & MIDI Configuration...";

    // With the plug-in factory, or the given one.
    StandaloneAppWindow (const juce::String& title, juce::Colour background);
    StandaloneAppWindow (const juce::String& title, juce::Colour background, const CoreFactory& makeCore);
    ~StandaloneAppWindow() override;

    void moved() override;
    void closeButtonPressed() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void showAudioSettings (EditorBase* editor) override;

    // Null when the factory gave no core.
    juce::AudioDeviceManager* getDeviceManager() const { return deviceManager.get(); }
    juce::AudioProcessor* getCore() const { return core.get(); }
    StandaloneTransport& getTransport() { return transport; }
    // The device manager's audio callback (it runs the player).
    juce::AudioIODeviceCallback& getAudioCallback() { return transportCallback; }
    // The settings dialog while it is open.
    juce::Component* getAudioSettingsWindow() const { return settingsWindow.getComponent(); }
    // The selector inside the settings dialog while it is open, else null.
    kiv::AudioDeviceSelectorComponent* getAudioSettings() const;

    // Detaches the core from the player, hands its editor back and deletes it.
    void deleteFilter();

    // Where a window of this size at the saved top left goes: there, unless
    // no display shows its title bar; then moved onto the nearest display.
    static juce::Rectangle<int> placeOnDisplay (juce::Rectangle<int> bounds);

private:
    void build (const CoreFactory& makeCore);
    juce::PropertySet* getSettings() const;
    void showContent();
    void placeWindow();

    std::unique_ptr<juce::AudioProcessor> core;
    std::unique_ptr<StandaloneDeviceManager> deviceManager;
    juce::AudioProcessorPlayer player;
    StandaloneTransport transport;
    TransportCallback transportCallback { player, transport, &standalonedevices::findTransportRecord };
    juce::Component::SafePointer<juce::Component> settingsWindow;
    // The saved set-up did not open: the device manager's state (its text, as
    // it was after the start) is not written over it until the musician
    // changes it in the dialog.
    bool keepSavedSetup = false;
    juce::String fallbackState;
    // The set-up (its text) as this window read it at the start or last
    // stored it.
    juce::String storedSetup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneAppWindow)
};
