#pragma once

// The standalone program's audio and MIDI settings: the device type, the
// settings panel of that type and the active MIDI inputs, editing the device
// manager directly. There is no OK or Cancel: every choice takes effect at
// once, and the manager's change broadcast rebuilds the controls.
// Message thread only.

#include "standalone/AudioDeviceSettingsPanel.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ImageTable;

namespace kiv
{
class AudioDeviceSelectorComponent : public juce::Component,
                                     public juce::ComboBox::Listener,
                                     public juce::ChangeListener
{
public:
    static constexpr juce::uint32 backgroundColour = 0xff484848;

    // The manager must outlive the selector, or be forgotten first.
    AudioDeviceSelectorComponent (juce::AudioDeviceManager& manager, ImageTable* images, int minInputChannels,
                                  int maxInputChannels, int minOutputChannels, int maxOutputChannels,
                                  bool showMidiInputOptions, bool showMidiOutputSelector,
                                  bool showChannelsAsStereoPairs, bool hideAdvancedOptionsWithButton);
    ~AudioDeviceSelectorComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void setItemHeight (int height);
    int getItemHeight() const { return itemHeight; }

    // Rebuilds the controls from the device manager.
    void updateAllControls();
    // The manager is about to go: stop listening to it; from now on the
    // selector and its panel leave it alone and change nothing.
    void forgetDeviceManager();

    // The active MIDI inputs as a list of ticks; the names are read once.
    class MidiInputSelectorComponentListBox : public DeviceTickList
    {
    public:
        MidiInputSelectorComponentListBox (juce::AudioDeviceManager& manager, const juce::String& noItemsMessage,
                                           ImageTable* images);

        int getNumRows() override { return items.size(); }
        juce::String getItemName (int row) const override { return items[row].name; }
        // The input is enabled in the device manager.
        bool isTicked (int row) const override;
        // Enables the input, or disables it.
        void toggle (int row) override;

        void forgetDeviceManager() { manager = nullptr; }

    private:
        juce::AudioDeviceManager* manager;
        juce::Array<juce::MidiDeviceInfo> items;
    };

    // The controls that exist now, else null.
    juce::ComboBox* getDeviceTypeBox() const { return deviceTypeBox.get(); }
    AudioDeviceSettingsPanel* getSettingsPanel() const { return settingsPanel.get(); }
    MidiInputSelectorComponentListBox* getMidiInputList() const { return midiInputList.get(); }
    juce::ComboBox* getMidiOutputBox() const { return midiOutputBox.get(); }

private:
    juce::AudioDeviceManager* deviceManager;
    std::unique_ptr<juce::ComboBox> deviceTypeBox;
    std::unique_ptr<juce::Label> deviceTypeCaption;
    std::unique_ptr<AudioDeviceSettingsPanel> settingsPanel;
    juce::String settingsPanelType;
    int itemHeight = 24;
    int minOutputChannels, maxOutputChannels, minInputChannels, maxInputChannels;
    bool stereoPairs;
    bool hideAdvancedSettings;
    std::unique_ptr<MidiInputSelectorComponentListBox> midiInputList;
    std::unique_ptr<juce::ComboBox> midiOutputBox;
    std::unique_ptr<juce::Label> midiInputsCaption, midiOutputCaption;
    ImageTable* images;
    juce::Array<juce::MidiDeviceInfo> midiOutputs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSelectorComponent)
};
} // namespace kiv
