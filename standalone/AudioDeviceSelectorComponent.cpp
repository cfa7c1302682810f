/*
 * Builds the settings window's controls over one juce::AudioDeviceManager: a device type box when
 * there is more than one type, the settings panel for the current type, an optional tick list of
 * MIDI inputs and an optional MIDI output box. Choices go straight to the manager. The manager's
 * change broadcast calls updateAllControls, which rereads the manager, rebuilds the panel only
 * when the type changed, and lays everything out again. resized stacks the controls top to bottom
 * and takes the panel's height from the panel, so the panel must size itself first. After
 * forgetDeviceManager, the selector's methods that use the manager return early.
 */
#include "standalone/AudioDeviceSelectorComponent.h"

namespace kiv
{
namespace
{
// Item id of the "None" entry in the MIDI output box. Device entries use index + 1 and a ComboBox
// id of 0 means no selection, so -1 cannot clash with either.
constexpr int noMidiOutputId = -1;
}

AudioDeviceSelectorComponent::AudioDeviceSelectorComponent (juce::AudioDeviceManager& manager, ImageTable* imageTable,
                                                            int minInputChannelsToUse, int maxInputChannelsToUse,
                                                            int minOutputChannelsToUse, int maxOutputChannelsToUse,
                                                            bool showMidiInputOptions, bool showMidiOutputSelector,
                                                            bool showChannelsAsStereoPairs,
                                                            bool hideAdvancedOptionsWithButton)
    : deviceManager (&manager),
      minOutputChannels (minOutputChannelsToUse),
      maxOutputChannels (maxOutputChannelsToUse),
      minInputChannels (minInputChannelsToUse),
      maxInputChannels (maxInputChannelsToUse),
      stereoPairs (showChannelsAsStereoPairs),
      hideAdvancedSettings (hideAdvancedOptionsWithButton),
      images (imageTable)
{
    const auto& types = manager.getAvailableDeviceTypes();
    // A type box appears only when there is a choice; with one type, updateAllControls builds the
    // panel for entry 0.
    if (types.size() > 1)
    {
        deviceTypeBox = std::make_unique<juce::ComboBox>();
        // Ids are index + 1 because id 0 means nothing selected; updateAllControls and
        // comboBoxChanged subtract the 1 again.
        for (int i = 0; i < types.size(); ++i)
            deviceTypeBox->addItem (types.getUnchecked (i)->getTypeName(), i + 1);
        addAndMakeVisible (*deviceTypeBox);
        deviceTypeBox->addListener (this);
        deviceTypeCaption = std::make_unique<juce::Label> (juce::String(), TRANS ("Audio Device Type:"));
        deviceTypeCaption->setJustificationType (juce::Justification::centredRight);
        deviceTypeCaption->attachToComponent (deviceTypeBox.get(), true);
    }

    if (showMidiInputOptions)
    {
        midiInputList = std::make_unique<MidiInputSelectorComponentListBox> (
            manager, "(" + TRANS ("No MIDI inputs available") + ")", images);
        addAndMakeVisible (*midiInputList);
        midiInputsCaption = std::make_unique<juce::Label> (juce::String(), TRANS ("Active MIDI Inputs:"));
        midiInputsCaption->setJustificationType (juce::Justification::topRight);
        midiInputsCaption->attachToComponent (midiInputList.get(), true);
    }

    if (showMidiOutputSelector)
    {
        midiOutputBox = std::make_unique<juce::ComboBox>();
        addAndMakeVisible (*midiOutputBox);
        midiOutputBox->addListener (this);
        midiOutputCaption = std::make_unique<juce::Label> ("lm", TRANS ("MIDI Output:"));
        midiOutputCaption->attachToComponent (midiOutputBox.get(), true);
    }

    // Listening starts before the first update, so the controls follow any change the manager
    // broadcasts from here on.
    manager.addChangeListener (this);
    updateAllControls();
}

AudioDeviceSelectorComponent::~AudioDeviceSelectorComponent()
{
    if (deviceManager != nullptr)
        deviceManager->removeChangeListener (this);
}

void AudioDeviceSelectorComponent::forgetDeviceManager()
{
    if (deviceManager == nullptr)
        return;
    deviceManager->removeChangeListener (this);
    // The panel works on a device type that the manager owns.
    settingsPanel.reset();
    settingsPanelType.clear();
    if (midiInputList != nullptr)
        midiInputList->forgetDeviceManager();
    deviceManager = nullptr;
}

void AudioDeviceSelectorComponent::setItemHeight (int height)
{
    itemHeight = height;
    // Layout depends on the item height, so it is redone at once.
    resized();
}

void AudioDeviceSelectorComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colour (backgroundColour)); }

void AudioDeviceSelectorComponent::updateAllControls()
{
    if (deviceManager == nullptr)
        return;
    const auto currentType = deviceManager->getCurrentAudioDeviceType();
    if (deviceTypeBox != nullptr)
        deviceTypeBox->setText (currentType, juce::dontSendNotification);

    // The panel is rebuilt only when it is missing or the manager reports another type. A plain
    // device change keeps the panel, which then updates itself through its own listener.
    if (settingsPanel == nullptr || settingsPanelType != currentType)
    {
        settingsPanelType = currentType;
        settingsPanel.reset();
        // The selected id gives the type index; with no type box there is only type 0. If no item
        // matched the name, the id is 0 and the index -1, so operator[] gives null and no panel is
        // built.
        const int entry = deviceTypeBox != nullptr ? deviceTypeBox->getSelectedId() - 1 : 0;
        if (auto* type = deviceManager->getAvailableDeviceTypes()[entry])
        {
            const DeviceSetupDetails details { deviceManager,     minInputChannels,  maxInputChannels,
                                               minOutputChannels, maxOutputChannels, stereoPairs };
            settingsPanel = std::make_unique<AudioDeviceSettingsPanel> (*type, details, hideAdvancedSettings, images);
            addAndMakeVisible (*settingsPanel);
            // The panel's constructor creates no device boxes; this call creates them and gives
            // the panel its height.
            settingsPanel->updateAllControls();
        }
    }

    if (midiInputList != nullptr)
    {
        midiInputList->updateContent();
        midiInputList->repaint();
    }

    if (midiOutputBox != nullptr)
    {
        midiOutputBox->clear (juce::dontSendNotification);
        midiOutputBox->addItem (TRANS ("None"), noMidiOutputId);
        midiOutputBox->addSeparator();
        // Outputs are enumerated again on each update and kept, since comboBoxChanged maps the
        // chosen id back to an identifier through this array.
        midiOutputs = juce::MidiOutput::getAvailableDevices();
        const auto defaultOutput = deviceManager->getDefaultMidiOutputIdentifier();
        int selected = noMidiOutputId;
        for (int i = 0; i < midiOutputs.size(); ++i)
        {
            midiOutputBox->addItem (midiOutputs.getReference (i).name, i + 1);
            // The match is by identifier, not name. An empty default, or one no longer present,
            // leaves "None" selected.
            if (defaultOutput.isNotEmpty() && midiOutputs.getReference (i).identifier == defaultOutput)
                selected = i + 1;
        }
        midiOutputBox->setSelectedId (selected, juce::dontSendNotification);
    }

    resized();
}

void AudioDeviceSelectorComponent::changeListenerCallback (juce::ChangeBroadcaster*) { updateAllControls(); }

void AudioDeviceSelectorComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (deviceManager == nullptr)
        return;
    if (box == deviceTypeBox.get())
    {
        auto* type = deviceManager->getAvailableDeviceTypes()[deviceTypeBox->getSelectedId() - 1];
        if (type == nullptr)
            return;
        // The old panel goes before the switch; with settingsPanel null, updateAllControls builds
        // one for whatever type the manager then has.
        settingsPanel.reset();
        deviceManager->setCurrentAudioDeviceType (type->getTypeName(), true);
        // Also when the type did not change; the boxes then show the type and
        // device that the manager has, whether or not the new device opened.
        updateAllControls();
    }
    else if (box == midiOutputBox.get())
    {
        const int id = midiOutputBox->getSelectedId();
        // The "None" id -1 gives index -2, which is out of range, so an empty identifier is
        // passed.
        deviceManager->setDefaultMidiOutputDevice (
            juce::isPositiveAndBelow (id - 1, midiOutputs.size()) ? midiOutputs.getReference (id - 1).identifier
                                                                  : juce::String());
    }
}

void AudioDeviceSelectorComponent::resized()
{
    const int h = itemHeight;
    const int space = h / 4;
    // Controls sit in a column that starts at 35% of the width, is 60% wide and begins 15 pixels
    // down; the 3000 height only gives removeFromTop room.
    juce::Rectangle<int> r (proportionOfWidth (0.35f), 15, proportionOfWidth (0.6f), 3000);

    if (deviceTypeBox != nullptr)
    {
        deviceTypeBox->setBounds (r.removeFromTop (h));
        r.removeFromTop (3 * space);
    }
    if (settingsPanel != nullptr)
    {
        // The panel computes its own height in its resized, so that runs first and the height is
        // read after it. The panel spans the full width because its own boxes use the same 35%
        // column.
        settingsPanel->resized();
        settingsPanel->setBounds (r.removeFromTop (settingsPanel->getHeight()).withX (0).withWidth (getWidth()));
        r.removeFromTop (space);
    }
    if (midiInputList != nullptr)
    {
        const int rowHeight = midiInputList->getRowHeight();
        const int outline = 2 * midiInputList->getOutlineThickness();
        // Example: with h 24, 3 rows of 20 and outline 1, best is 62 and preferred is at most 192,
        // so the list is 62 high. With no inputs it keeps the two-row minimum of 42, so the empty
        // message has room.
        const int preferred = juce::jmin (8 * h, getHeight() - r.getY() - space - h);
        const int best = midiInputList->getNumRows() * rowHeight + outline;
        midiInputList->setBounds (r.removeFromTop (juce::jmax (2 * rowHeight + outline, juce::jmin (best, preferred))));
        r.removeFromTop (space);
    }
    if (midiOutputBox != nullptr)
        midiOutputBox->setBounds (r.removeFromTop (h));
}

// ---------------------------------------------------------------------------

AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::MidiInputSelectorComponentListBox (
    juce::AudioDeviceManager& deviceManager, const juce::String& noItems, ImageTable* imageTable)
    : DeviceTickList (noItems, juce::Font ("Arial", 13.0f, juce::Font::plain), imageTable),
      manager (&deviceManager),
      items (juce::MidiInput::getAvailableDevices())
{
    // The list is its own model; DeviceTickList clears the model again in its destructor.
    setModel (this);
}

bool AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::isTicked (int row) const
{
    // Read from the manager on every paint, so ticks follow changes made elsewhere without a
    // rebuild.
    return manager != nullptr && manager->isMidiInputDeviceEnabled (items[row].identifier);
}

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::toggle (int row)
{
    if (manager == nullptr)
        return;
    // getReference does no range check; rows reach here through DeviceTickList::returnKeyPressed,
    // which checks them.
    const auto& identifier = items.getReference (row).identifier;
    manager->setMidiInputDeviceEnabled (identifier, ! manager->isMidiInputDeviceEnabled (identifier));
}
} // namespace kiv
