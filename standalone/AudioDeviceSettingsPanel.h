#pragma once

// The device part of the audio settings dialog, for one device type: output
// and input device, active channels, sample rate, buffer size and the device's
// own control panel. Every choice goes to the device manager at once; the
// manager's change broadcast rebuilds the controls from what it then has.
// Message thread only.

#include "kiv/ListBox.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ImageTable;

namespace kiv
{
// What the panel and its channel lists are limited to.
struct DeviceSetupDetails
{
    juce::AudioDeviceManager* manager = nullptr;
    int minNumInputChannels = 0;
    int maxNumInputChannels = 0;
    int minNumOutputChannels = 0;
    int maxNumOutputChannels = 0;
    bool useStereoPairs = false;
};

// The looks of the dialog's tick lists.
namespace devicelist
{
constexpr int tickedImage = 10025;
constexpr int untickedImage = 10024;
constexpr juce::uint32 focusedFill = 0xff00acf4;
constexpr juce::uint32 unfocusedFill = 0xffd4d4d4;
constexpr juce::uint32 focusedText = 0xffffffff;
constexpr juce::uint32 unfocusedText = 0xff555555;
constexpr juce::uint32 noItemsColour = 0xff808080;
} // namespace devicelist

// A list of names with a tick each, which is its own model: a click in the
// tick area, a double click or Return on a row toggles it; a click beside the
// tick area only selects the row. An empty list shows its message in its
// upper half. The derived list sets itself as model once its items exist.
class DeviceTickList : public kiv::ListBox, public juce::ListBoxModel
{
public:
    DeviceTickList (const juce::String& noItemsMessage, const juce::Font& noItemsFont, ImageTable* images);
    ~DeviceTickList() override;

    void paint (juce::Graphics& g) override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
    void returnKeyPressed (int row) override;

    virtual juce::String getItemName (int row) const = 0;
    virtual bool isTicked (int row) const = 0;
    // Only for rows within the items.
    virtual void toggle (int row) = 0;

private:
    juce::String noItemsMessage;
    juce::Font noItemsFont;
    ImageTable* images;
};

class AudioDeviceSettingsPanel : public juce::Component,
                                 public juce::ChangeListener,
                                 public juce::ComboBox::Listener,
                                 public juce::Button::Listener
{
public:
    AudioDeviceSettingsPanel (juce::AudioIODeviceType& type, const DeviceSetupDetails& details,
                              bool hideAdvancedOptionsWithButton, ImageTable* images);
    ~AudioDeviceSettingsPanel() override;

    void resized() override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // Rebuilds every control from the device manager.
    void updateAllControls();

    // The active channels of one direction, as a list of ticks.
    class ChannelSelectorListBox : public DeviceTickList
    {
    public:
        enum Kind
        {
            inputChannels = 0,
            outputChannels = 1
        };

        ChannelSelectorListBox (const DeviceSetupDetails& details, int kind, const juce::String& noItemsMessage,
                                ImageTable* images);

        int getNumRows() override { return items.size(); }
        juce::String getItemName (int row) const override { return items[row]; }
        bool isTicked (int row) const override;
        void toggle (int row) override { toggleChannel (row); }

        // Reads the channel names of the current device again.
        void refresh();
        const juce::StringArray& getItems() const { return items; }
        void toggleChannel (int row);

        // "Output 1" and "Output 2" give "Output 1 + 2"; the common part is cut at white space only.
        static juce::String channelPairName (const juce::String& first, const juce::String& second);
        // Flips one bit of the set, keeping between minimum and maximum bits set
        // when it can: switching one on at the maximum first switches another off.
        static void flipChannelBit (juce::BigInteger& channels, int index, int minimum, int maximum);

    private:
        DeviceSetupDetails details;
        int kind;
        juce::StringArray items;
    };

    // For tests and the dialog: the controls that exist now, else null.
    juce::ComboBox* getOutputDeviceBox() const { return outputDeviceBox.get(); }
    juce::ComboBox* getInputDeviceBox() const { return inputDeviceBox.get(); }
    juce::ComboBox* getSampleRateBox() const { return sampleRateBox.get(); }
    juce::ComboBox* getBufferSizeBox() const { return bufferSizeBox.get(); }
    ChannelSelectorListBox* getOutputChannelList() const { return outputChannelList.get(); }
    ChannelSelectorListBox* getInputChannelList() const { return inputChannelList.get(); }

    static constexpr const char* errorTitle = "Error when trying to open audio device!";

private:
    juce::AudioDeviceManager* manager() const { return details.manager; }
    std::unique_ptr<juce::ComboBox> makeBox (std::unique_ptr<juce::Label>& caption, const juce::String& text);
    void fillDeviceBox (juce::ComboBox& box, bool asInput);
    void showCurrentDevice();
    void updateChannelList (std::unique_ptr<ChannelSelectorListBox>& list, std::unique_ptr<juce::Label>& caption,
                            int kind);
    void updateSampleRateBox (juce::AudioIODevice& device);
    void updateBufferSizeBox (juce::AudioIODevice& device);
    void updateControlPanelButton();
    void updateResetButton();
    void applySetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup,
                     const juce::AudioDeviceManager::AudioDeviceSetup& before);
    void showControlPanel();
    void restartDevice();

    juce::AudioIODeviceType& type;
    DeviceSetupDetails details;
    std::unique_ptr<juce::ComboBox> outputDeviceBox, inputDeviceBox, sampleRateBox, bufferSizeBox;
    std::unique_ptr<juce::Label> outputDeviceCaption, inputDeviceCaption, sampleRateCaption, bufferSizeCaption,
        inputChannelsCaption, outputChannelsCaption;
    std::unique_ptr<juce::TextButton> controlPanelButton, showAdvancedButton, resetDeviceButton;
    ImageTable* images;
    std::unique_ptr<ChannelSelectorListBox> inputChannelList, outputChannelList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSettingsPanel)
};
} // namespace kiv
