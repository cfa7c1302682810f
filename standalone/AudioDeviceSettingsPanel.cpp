/*
 * Provides the tick-list base used for MIDI inputs and audio channels, and the panel of device,
 * channel, sample rate and buffer size controls for one juce::AudioIODeviceType. The panel reads
 * everything from the device manager and writes changes back through setAudioDeviceSetup. If a
 * change fails, applySetup reopens the previous setup and reports the error. The manager's
 * broadcast calls updateAllControls, which refills the boxes, creates or drops controls to match
 * the current device, and sets the panel's height. Layout takes its item height from the enclosing
 * AudioDeviceSelectorComponent and does nothing without one.
 */
#include "standalone/AudioDeviceSettingsPanel.h"

#include "kiv/ImageTable.h"
#include "standalone/AudioDeviceSelectorComponent.h"

namespace kiv
{
namespace
{
// Id of the "None" device entry; device names use index + 1.
constexpr int noDeviceId = -1;
// The tick image's x is the row height minus this; tickTop is its y.
constexpr int tickLeftOfRowEnd = 15;
constexpr int tickTop = 3;
// Gap between the tick area, which is as wide as the row is high, and the text. Clicks left of
// rowHeight + textGap toggle the row.
constexpr int textGap = 5;
// Number of channel bits walked when folding channels into pairs and back.
constexpr int channelBits = 256;

juce::String noDeviceText() { return TRANS ("None"); }

// Returns a reference into the given setup, so writes through it change that copy.
juce::BigInteger& channelsOf (juce::AudioDeviceManager::AudioDeviceSetup& setup, int kind)
{
    return kind == AudioDeviceSettingsPanel::ChannelSelectorListBox::inputChannels ? setup.inputChannels
                                                                                  : setup.outputChannels;
}
} // namespace

DeviceTickList::DeviceTickList (const juce::String& noItems, const juce::Font& font, ImageTable* imageTable)
    : kiv::ListBox ({}, nullptr), noItemsMessage (noItems), noItemsFont (font), images (imageTable)
{
    setOutlineThickness (1);
}

// The derived lists set themselves as model. The model is cleared here because, by the time a base
// destructor runs, the derived part that served as model is already destroyed.
DeviceTickList::~DeviceTickList() { setModel (nullptr); }

void DeviceTickList::paint (juce::Graphics& g)
{
    kiv::ListBox::paint (g);
    // The message is drawn over the normal paint only when there are no rows, centred in the top
    // half of the list.
    if (getNumRows() > 0)
        return;
    g.setColour (juce::Colour (devicelist::noItemsColour));
    g.setFont (noItemsFont);
    g.drawText (noItemsMessage, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
}

void DeviceTickList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // Row indices past the count are left blank.
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return;
    const bool focused = hasKeyboardFocus (false);
    if (selected)
        g.fillAll (juce::Colour (focused ? devicelist::focusedFill : devicelist::unfocusedFill));
    // Without an image table the row has no tick, only text.
    if (images != nullptr)
        g.drawImageAt (images->getImage (isTicked (row) ? devicelist::tickedImage : devicelist::untickedImage),
                       height - tickLeftOfRowEnd, tickTop);
    g.setFont (juce::Font ("Arial", 13.0f, juce::Font::plain));
    g.setColour (juce::Colour (selected && focused ? devicelist::focusedText : devicelist::unfocusedText));
    // Text starts past the square tick area, whose side is the row height.
    const int textX = height + textGap;
    g.drawFittedText (getItemName (row), textX, 0, width - textX - 2, height, juce::Justification::centredLeft, 1);
}

void DeviceTickList::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    selectRow (row);
    // Only a click on the tick area toggles; elsewhere a click just selects. Double-click and
    // Return toggle from anywhere in the row.
    if (e.x < getRowHeight() + textGap)
        returnKeyPressed (row);
}

void DeviceTickList::listBoxItemDoubleClicked (int row, const juce::MouseEvent&) { returnKeyPressed (row); }

void DeviceTickList::returnKeyPressed (int row)
{
    // The bounds check before toggle; both click paths also go through here.
    if (juce::isPositiveAndBelow (row, getNumRows()))
        toggle (row);
}

// ---------------------------------------------------------------------------

AudioDeviceSettingsPanel::AudioDeviceSettingsPanel (juce::AudioIODeviceType& deviceType,
                                                    const DeviceSetupDetails& setupDetails,
                                                    bool hideAdvancedOptionsWithButton, ImageTable* imageTable)
    : type (deviceType), details (setupDetails), images (imageTable)
{
    if (hideAdvancedOptionsWithButton)
    {
        showAdvancedButton = std::make_unique<juce::TextButton> (TRANS ("Show Advanced Settings..."));
        addAndMakeVisible (*showAdvancedButton);
        showAdvancedButton->addListener (this);
    }
    // Scans before any box is filled, since fillDeviceBox and getIndexOfDevice use the type's
    // device lists.
    type.scanForDevices();
    // The panel follows the manager by itself, and the destructor removes it, so the manager must
    // outlive the panel.
    manager()->addChangeListener (this);
}

AudioDeviceSettingsPanel::~AudioDeviceSettingsPanel() { manager()->removeChangeListener (this); }

// Creates a box with this panel as listener and a caption attached to its left. The caption is
// stored through the reference, so the caller's member owns it.
std::unique_ptr<juce::ComboBox> AudioDeviceSettingsPanel::makeBox (std::unique_ptr<juce::Label>& caption,
                                                                   const juce::String& text)
{
    auto box = std::make_unique<juce::ComboBox>();
    box->addListener (this);
    addAndMakeVisible (*box);
    caption = std::make_unique<juce::Label> (juce::String(), TRANS (text));
    caption->attachToComponent (box.get(), true);
    return box;
}

void AudioDeviceSettingsPanel::fillDeviceBox (juce::ComboBox& box, bool asInput)
{
    // Names are listed at index + 1, with "None" last at id -1. "None" stays selected until
    // showCurrentDevice picks the real device.
    box.clear (juce::dontSendNotification);
    const auto names = type.getDeviceNames (asInput);
    for (int i = 0; i < names.size(); ++i)
        box.addItem (names[i], i + 1);
    box.addItem (noDeviceText(), noDeviceId);
    box.setSelectedId (noDeviceId, juce::dontSendNotification);
}

void AudioDeviceSettingsPanel::showCurrentDevice()
{
    // What the manager has, also after a change that failed: a device that
    // did not open shows as "None", never as the one chosen.
    auto* device = manager()->getCurrentAudioDevice();
    for (auto [box, asInput] : { std::pair { outputDeviceBox.get(), false }, std::pair { inputDeviceBox.get(), true } })
    {
        if (box == nullptr)
            continue;
        // getIndexOfDevice gives -1 when the open device is not in this type's list for that
        // direction, which also shows as None.
        const int index = device != nullptr ? type.getIndexOfDevice (device, asInput) : -1;
        box->setSelectedId (index < 0 ? noDeviceId : index + 1, juce::dontSendNotification);
    }
}

void AudioDeviceSettingsPanel::updateAllControls()
{
    // Types with one device for both directions get a single box captioned Device:, even when no
    // outputs are wanted. An input box appears only for separate types that want inputs.
    if (details.maxNumOutputChannels > 0 || ! type.hasSeparateInputsAndOutputs())
    {
        if (outputDeviceBox == nullptr)
            outputDeviceBox = makeBox (outputDeviceCaption, type.hasSeparateInputsAndOutputs() ? "Output:" : "Device:");
        fillDeviceBox (*outputDeviceBox, false);
    }
    if (details.maxNumInputChannels > 0 && type.hasSeparateInputsAndOutputs())
    {
        if (inputDeviceBox == nullptr)
            inputDeviceBox = makeBox (inputDeviceCaption, "Input:");
        fillDeviceBox (*inputDeviceBox, true);
    }
    showCurrentDevice();
    updateControlPanelButton();
    updateResetButton();

    // Channel lists and the rate and size boxes need an open device to read from.
    if (auto* device = manager()->getCurrentAudioDevice())
    {
        updateChannelList (outputChannelList, outputChannelsCaption, ChannelSelectorListBox::outputChannels);
        updateChannelList (inputChannelList, inputChannelsCaption, ChannelSelectorListBox::inputChannels);
        updateSampleRateBox (*device);
        updateBufferSizeBox (*device);
    }
    else
    {
        // Channel lists built earlier stay as they were.
        sampleRateCaption.reset();
        bufferSizeCaption.reset();
        sampleRateBox.reset();
        bufferSizeBox.reset();
    }

    // Passes a look-and-feel change down to the children, including controls created in this
    // update.
    sendLookAndFeelChange();
    resized();
    // The final height is the lowest child bottom plus 4. It is set after resized, so it replaces
    // the height resized gave.
    int lowest = 0;
    for (auto* child : getChildren())
        lowest = juce::jmax (lowest, child->getBottom());
    setSize (getWidth(), lowest + 4);
}

void AudioDeviceSettingsPanel::updateChannelList (std::unique_ptr<ChannelSelectorListBox>& list,
                                                  std::unique_ptr<juce::Label>& caption, int kind)
{
    const bool input = kind == ChannelSelectorListBox::inputChannels;
    auto* device = manager()->getCurrentAudioDevice();
    const int minimum = input ? details.minNumInputChannels : details.minNumOutputChannels;
    const int maximum = input ? details.maxNumInputChannels : details.maxNumOutputChannels;
    const int names = input ? device->getInputChannelNames().size() : device->getOutputChannelNames().size();
    // No list when this direction is not wanted or the device has no more channels than the
    // minimum; for example, minimum 2 with a device of 2 channels gives no list.
    if (maximum <= 0 || minimum >= names)
    {
        caption.reset();
        list.reset();
        return;
    }
    // An existing list is kept and only refreshed; a new one also gets its caption.
    if (list == nullptr)
    {
        list = std::make_unique<ChannelSelectorListBox> (
            details, kind, TRANS (input ? "(no audio input channels found)" : "(no audio output channels found)"),
            images);
        addAndMakeVisible (*list);
        caption = std::make_unique<juce::Label> (
            juce::String(), TRANS (input ? "Active Input Channels:" : "Active Output Channels:"));
        caption->setJustificationType (juce::Justification::centredRight);
        caption->attachToComponent (list.get(), true);
    }
    list->refresh();
}

void AudioDeviceSettingsPanel::updateSampleRateBox (juce::AudioIODevice& device)
{
    if (sampleRateBox == nullptr)
        sampleRateBox = makeBox (sampleRateCaption, "Sample Rate:");
    // The listener is off while the box is refilled and reselected, so nothing done here reaches
    // comboBoxChanged.
    sampleRateBox->removeListener (this);
    sampleRateBox->clear (juce::dontSendNotification);
    for (const auto rate : device.getAvailableSampleRates())
    {
        // Ids are the rate rounded to whole Hz, so choosing the 44100 entry writes 44100 to the
        // setup.
        const int whole = juce::roundToInt (rate);
        sampleRateBox->addItem (juce::String (whole) + " Hz", whole);
    }
    sampleRateBox->setSelectedId (juce::roundToInt (device.getCurrentSampleRate()), juce::dontSendNotification);
    sampleRateBox->addListener (this);
}

void AudioDeviceSettingsPanel::updateBufferSizeBox (juce::AudioIODevice& device)
{
    if (bufferSizeBox == nullptr)
        bufferSizeBox = makeBox (bufferSizeCaption, "Audio Buffer Size:");
    bufferSizeBox->removeListener (this);
    bufferSizeBox->clear (juce::dontSendNotification);
    auto rate = device.getCurrentSampleRate();
    // A rate of 0 would divide by zero in the millisecond labels, so 48000 Hz is used for them.
    // Example: 512 samples at 48000 Hz shows "512 samples (10.7 ms)".
    if (rate == 0.0)
        rate = 48000.0;
    for (const auto size : device.getAvailableBufferSizes())
        bufferSizeBox->addItem (juce::String (size) + " samples (" + juce::String (size * 1000.0 / rate, 1) + " ms)",
                                size);
    // Ids are the sizes themselves; a current size not in the list leaves nothing selected.
    bufferSizeBox->setSelectedId (device.getCurrentBufferSizeSamples(), juce::dontSendNotification);
    bufferSizeBox->addListener (this);
}

void AudioDeviceSettingsPanel::updateControlPanelButton()
{
    // Rebuilt on every call, unlike the reset button, which is kept once made.
    controlPanelButton.reset();
    auto* device = manager()->getCurrentAudioDevice();
    if (device != nullptr && device->hasControlPanel())
    {
        controlPanelButton = std::make_unique<juce::TextButton> (TRANS ("Control panel"),
                                                                 TRANS ("Opens the device's own control panel"));
        addAndMakeVisible (*controlPanelButton);
        controlPanelButton->addListener (this);
    }
    resized();
}

void AudioDeviceSettingsPanel::updateResetButton()
{
    auto* device = manager()->getCurrentAudioDevice();
    // Reset is offered only for devices with a control panel, the same condition as the control
    // panel button.
    if (device == nullptr || ! device->hasControlPanel())
    {
        resetDeviceButton.reset();
        return;
    }
    if (resetDeviceButton != nullptr)
        return;
    resetDeviceButton = std::make_unique<juce::TextButton> (
        TRANS ("Reset device"), TRANS ("Resets the audio interface - sometimes needed after changing a device's "
                                       "properties in its custom control panel"));
    addAndMakeVisible (*resetDeviceButton);
    resetDeviceButton->addListener (this);
    resized();
}

void AudioDeviceSettingsPanel::comboBoxChanged (juce::ComboBox* box)
{
    // Starts from the manager's current setup, so fields this box does not touch keep their
    // values. before is the setup applySetup rolls back to.
    auto setup = manager()->getAudioDeviceSetup();
    const auto before = setup;
    if (box == outputDeviceBox.get() || box == inputDeviceBox.get())
    {
        const auto nameIn = [] (const juce::ComboBox* b, const juce::String& old) {
            if (b == nullptr)
                return old;
            // An absent box keeps the old name; "None" (id -1) gives an empty name.
            return b->getSelectedId() < 0 ? juce::String() : b->getText();
        };
        setup.outputDeviceName = nameIn (outputDeviceBox.get(), setup.outputDeviceName);
        setup.inputDeviceName = nameIn (inputDeviceBox.get(), setup.inputDeviceName);
        // A combined type has one box, so the input follows the output.
        if (! type.hasSeparateInputsAndOutputs())
            setup.inputDeviceName = setup.outputDeviceName;
        // Only the direction whose box changed takes the default channels of the new device.
        if (box == inputDeviceBox.get())
            setup.useDefaultInputChannels = true;
        else
            setup.useDefaultOutputChannels = true;
        applySetup (setup, before);
        // The device boxes are reselected from the manager and the control panel button rechecked
        // at once; the rest follows when the manager broadcasts.
        showCurrentDevice();
        updateControlPanelButton();
        resized();
    }
    else if (box == sampleRateBox.get() || box == bufferSizeBox.get())
    {
        // Id 0 means no item is selected, so there is nothing to apply.
        if (box->getSelectedId() <= 0)
            return;
        if (box == sampleRateBox.get())
            setup.sampleRate = box->getSelectedId();
        else
            setup.bufferSize = box->getSelectedId();
        applySetup (setup, before);
    }
}

void AudioDeviceSettingsPanel::applySetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup,
                                           const juce::AudioDeviceManager::AudioDeviceSetup& before)
{
    // Rollback happens only when a device was open before; otherwise there is nothing to return
    // to.
    const bool hadDevice = manager()->getCurrentAudioDevice() != nullptr;
    const auto error = manager()->setAudioDeviceSetup (setup, true);
    if (error.isEmpty())
        return;
    // The manager closes the device when the change fails; the one that ran
    // before opens again, so that a rejected choice does not stop the sound.
    if (hadDevice)
        manager()->setAudioDeviceSetup (before, true);
    // Asynchronous, so this returns at once and the controls are refreshed while the message is
    // up.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS (errorTitle), error);
    // The controls show what the manager has now, not the rejected choice.
    updateAllControls();
}

void AudioDeviceSettingsPanel::buttonClicked (juce::Button* button)
{
    if (button == showAdvancedButton.get())
    {
        // The button hides itself; resized then finds it invisible and shows the sample rate,
        // buffer size and device buttons.
        showAdvancedButton->setVisible (false);
        resized();
    }
    else if (button == controlPanelButton.get())
    {
        showControlPanel();
    }
    else if (button == resetDeviceButton.get())
    {
        restartDevice();
    }
}

void AudioDeviceSettingsPanel::showControlPanel()
{
    auto* device = manager()->getCurrentAudioDevice();
    if (device == nullptr)
        return;
    // The blocker is removed from the desktop when this scope ends, right after the device's panel
    // returns.
    bool changed = false;
    {
        // Blocks input to the program's windows while the device's own panel is up.
        juce::Component blocker;
        blocker.setOpaque (true);
        blocker.addToDesktop (0);
        blocker.enterModalState();
        // A true result means the device reports changed settings, and only then is the device
        // restarted.
        changed = device->showControlPanel();
    }
    if (! changed)
        return;
    restartDevice();
    if (auto* top = getTopLevelComponent())
        top->toFront (true);
}

void AudioDeviceSettingsPanel::restartDevice()
{
    // Closing first makes restartLastAudioDevice open the device again with the last setup, so
    // settings changed in the device's own panel take effect.
    manager()->closeAudioDevice();
    manager()->restartLastAudioDevice();
}

void AudioDeviceSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
    // The selector may have heard the change first and placed the panel at its old height.
    if (auto* selector = findParentComponentOfClass<AudioDeviceSelectorComponent>())
        selector->resized();
}

void AudioDeviceSettingsPanel::resized()
{
    auto* selector = findParentComponentOfClass<AudioDeviceSelectorComponent>();
    if (selector == nullptr)
        return;
    const int h = selector->getItemHeight();
    const int space = h / 4;
    juce::Rectangle<int> r (proportionOfWidth (0.35f), 0, proportionOfWidth (0.6f), 3000);

    // Device boxes come first, then channel lists sized to show all rows, in the same 35% column
    // the selector uses.
    for (auto* box : { outputDeviceBox.get(), inputDeviceBox.get() })
    {
        if (box == nullptr)
            continue;
        box->setBounds (r.removeFromTop (h));
        r.removeFromTop (space);
    }
    for (auto [list, caption] : { std::pair { outputChannelList.get(), outputChannelsCaption.get() },
                                  std::pair { inputChannelList.get(), inputChannelsCaption.get() } })
    {
        if (list == nullptr)
            continue;
        list->setBounds (r.removeFromTop (list->getNumRows() * list->getRowHeight() + 2 * list->getOutlineThickness()));
        // The caption is centred on the list's height, in the space left of the column.
        if (caption != nullptr)
            caption->setBounds (0, list->getBounds().getCentreY() - h / 2, r.getX(), h);
        r.removeFromTop (space);
    }
    r.removeFromTop (2 * space);

    if (showAdvancedButton != nullptr)
    {
        // The button's rectangle is not taken from r, so once the button is hidden the rate and
        // size boxes fill the same spot.
        showAdvancedButton->setBounds (r.withHeight (h));
        showAdvancedButton->changeWidthToFitText();
    }
    const bool advancedVisible = showAdvancedButton == nullptr || ! showAdvancedButton->isVisible();

    for (auto* box : { sampleRateBox.get(), bufferSizeBox.get() })
    {
        if (box == nullptr)
            continue;
        // Shown only after the advanced button has been clicked, or always when there is no such
        // button.
        box->setVisible (advancedVisible);
        box->setBounds (r.removeFromTop (h));
        r.removeFromTop (space);
    }
    r.removeFromTop (space);

    if (controlPanelButton != nullptr || resetDeviceButton != nullptr)
    {
        auto row = r.removeFromTop (h);
        for (auto* button : { controlPanelButton.get(), resetDeviceButton.get() })
        {
            if (button == nullptr)
                continue;
            button->setVisible (advancedVisible);
            button->changeWidthToFitText (h);
            // Each button is as wide as its text but no wider than the column; the buttons sit
            // side by side in one row.
            button->setBounds (row.removeFromLeft (juce::jmin (button->getWidth(), r.getWidth())));
            row.removeFromLeft (space);
        }
        r.removeFromTop (space);
    }
    // The panel's height is where the layout ended; the selector reads it after calling this.
    setSize (getWidth(), r.getY());
}

// ---------------------------------------------------------------------------

AudioDeviceSettingsPanel::ChannelSelectorListBox::ChannelSelectorListBox (const DeviceSetupDetails& setupDetails,
                                                                          int listKind, const juce::String& noItems,
                                                                          ImageTable* imageTable)
    : DeviceTickList (noItems, juce::Font (13.0f), imageTable), details (setupDetails), kind (listKind)
{
    // Items are filled before the list sets itself as its own model.
    refresh();
    setModel (this);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::refresh()
{
    items.clear();
    if (auto* device = details.manager->getCurrentAudioDevice())
    {
        const auto names = kind == inputChannels ? device->getInputChannelNames() : device->getOutputChannelNames();
        // With stereo pairs, row n stands for channels 2n and 2n + 1; an odd last channel gets a
        // row of its own.
        if (details.useStereoPairs)
        {
            for (int i = 0; i < names.size(); i += 2)
                items.add (i + 1 < names.size() ? channelPairName (names[i], names[i + 1]) : names[i].trim());
        }
        else
        {
            items = names;
        }
    }
    updateContent();
    repaint();
}

juce::String AudioDeviceSettingsPanel::ChannelSelectorListBox::channelPairName (const juce::String& first,
                                                                                const juce::String& second)
{
    // Finds the longest shared prefix shorter than the first name, ignoring case; "In 11" and "In
    // 12" share "In 1".
    juce::String common;
    for (int j = 0; j < first.length(); ++j)
        if (first.substring (0, j).equalsIgnoreCase (second.substring (0, j)))
            common = first.substring (0, j);
    // Cut only at white space, so that "In 11" and "In 12" give "In 11 + 12", not "In 11 + 2".
    while (common.isNotEmpty() && ! juce::CharacterFunctions::isWhitespace (common.getLastCharacter()))
        common = common.dropLastCharacters (1);
    // Continuing the example, the prefix cut back to "In " is 3 long, so the second name gives
    // "12". For "L1" and "L2" the prefix "L" has no space and becomes empty, giving "L1 + L2".
    return first.trim() + " + " + second.substring (common.length()).trim();
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::flipChannelBit (juce::BigInteger& channels, int index,
                                                                       int minimum, int maximum)
{
    // Keeps the count within minimum and maximum: a set bit is cleared only when more than the
    // minimum are on, and a new bit at the maximum pushes another out. Example: with bits 0 and 1
    // set, maximum 2 and index 3, bit 0 is cleared, giving 1 and 3. With bits 2 and 3 set and
    // index 0, the highest bit 3 goes instead, giving 0 and 2.
    const int active = channels.countNumberOfSetBits();
    if (channels[index])
    {
        if (active > minimum)
            channels.clearBit (index);
        return;
    }
    if (active >= maximum)
    {
        const int lowest = channels.findNextSetBit (0);
        channels.clearBit (index > lowest ? lowest : channels.getHighestBit());
    }
    channels.setBit (index);
}

bool AudioDeviceSettingsPanel::ChannelSelectorListBox::isTicked (int row) const
{
    // Reads the manager's setup for each row painted, so the ticks show what the manager holds,
    // also after a refused change.
    auto setup = details.manager->getAudioDeviceSetup();
    const auto& channels = channelsOf (setup, kind);
    if (details.useStereoPairs)
        return channels[2 * row] || channels[2 * row + 1];
    return channels[row];
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::toggleChannel (int row)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;
    auto setup = details.manager->getAudioDeviceSetup();
    auto& channels = channelsOf (setup, kind);
    const bool input = kind == inputChannels;
    (input ? setup.useDefaultInputChannels : setup.useDefaultOutputChannels) = false;
    const int minimum = input ? details.minNumInputChannels : details.minNumOutputChannels;
    const int maximum = input ? details.maxNumInputChannels : details.maxNumOutputChannels;
    if (details.useStereoPairs)
    {
        juce::BigInteger pairs;
        for (int i = 0; i < channelBits; i += 2)
            pairs.setBit (i / 2, channels[i] || channels[i + 1]);
        // Limits are halved for pairs with integer division: minimum 1 and maximum 3 channels
        // become 0 and 1 pairs.
        flipChannelBit (pairs, row, minimum / 2, maximum / 2);
        // Expands back over all 256 bits, so a ticked pair turns on both its channels and an
        // unticked pair turns both off.
        for (int i = 0; i < channelBits; ++i)
            channels.setBit (i, pairs[i / 2]);
    }
    else
    {
        flipChannelBit (channels, row, minimum, maximum);
    }
    // A set the device refuses shows in the list after the manager's broadcast.
    details.manager->setAudioDeviceSetup (setup, true);
}

} // namespace kiv
