// The audio and MIDI settings selector on device types of the test's own: a
// device with three output channels and two input channels whose 96000 Hz
// rate does not open, a second output device that never opens, and a type
// whose devices never open. Layout, channel rows and their ticks, boxes,
// error handling, and a selector whose manager has gone.
#include "kiv/ImageTable.h"
#include "kiv/KivLookAndFeel.h"
#include "standalone/AudioDeviceSelectorComponent.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using testsupport::GuiDriver;
using testsupport::runFor;
using testsupport::runUntil;
using Panel = kiv::AudioDeviceSettingsPanel;
using ChannelList = kiv::AudioDeviceSettingsPanel::ChannelSelectorListBox;

namespace
{
// FakeDevice::open refuses this rate although the device lists it, which gives the error test a
// choice that fails.
constexpr double failingRate = 96000.0;
// Fill colours of the two tick images, so that tickOf can tell the states apart by a single pixel.
const juce::Colour tickedColour (0xff20c020), untickedColour (0xffc02020);
// Devices opened in this process so far.
int devicesOpened = 0;

// A DeviceKind built as { "Other" } changes only the type name and keeps the other defaults.
struct DeviceKind
{
    juce::String typeName = "Fake";
    bool opens = true;        // false: no device of the type ever opens
    bool reportsRate = true;  // false: the current sample rate reads 0
    bool hasControlPanel = false;
};

// Three output channels and two input channels. The device takes its output name, or its input
// name when no output is given, which getIndexOfDevice relies on.
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (const juce::String& outputName, const juce::String& inputNameToUse,
                const DeviceKind& kindToUse)
        : juce::AudioIODevice (outputName.isNotEmpty() ? outputName : inputNameToUse, kindToUse.typeName),
          inputName (inputNameToUse),
          kind (kindToUse)
    {
    }
    // Closing stops the device, so a callback still attached is told it stopped before the device
    // goes.
    ~FakeDevice() override { close(); }

    // The third name keeps its surrounding spaces; the single-channel listing shows it untrimmed.
    juce::StringArray getOutputChannelNames() override { return { "Out 1", "Out 2", " Out 3 " }; }
    juce::StringArray getInputChannelNames() override { return { "In 1", "In 2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0, failingRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 512 }; }
    int getDefaultBufferSize() override { return 512; }

    // Closes first, then refuses in this order: a kind that never opens or the device "Broken
    // Out", then the failing rate. The requested channel masks are clipped to the channels that
    // exist. setRange (2, 254, false) clears input bits 2–255 and setRange (3, 253, false) clears
    // output bits 3–255. Only a successful open counts in devicesOpened.
    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int size) override
    {
        close();
        if (! kind.opens || getName() == "Broken Out")
            return "The device " + getName() + " is not there.";
        if (rate == failingRate)
            return "The device cannot run at 96000 Hz.";
        activeInputs = inputs;
        activeInputs.setRange (2, 254, false);
        activeOutputs = outputs;
        activeOutputs.setRange (3, 253, false);
        sampleRate = rate;
        bufferSize = size;
        opened = true;
        ++devicesOpened;
        return {};
    }
    void close() override
    {
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        callback = newCallback;
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
    }
    // std::exchange clears the callback before it is told it stopped, so a second stop does
    // nothing.
    void stop() override
    {
        if (auto* old = std::exchange (callback, nullptr))
            old->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    // With reportsRate off the device reads a rate of 0, which the rate-box test uses to check the
    // selector's fallback.
    double getCurrentSampleRate() override { return kind.reportsRate ? sampleRate : 0.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
    bool hasControlPanel() const override { return kind.hasControlPanel; }

    const juce::String inputName;

private:
    DeviceKind kind;
    juce::BigInteger activeInputs, activeOutputs;
    double sampleRate = 44100.0;
    int bufferSize = 512;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

// Lists one input, "Fake In", and two outputs, "Fake Out" and "Broken Out", with index 0 as the
// default for both.
class FakeType : public juce::AudioIODeviceType
{
public:
    explicit FakeType (const DeviceKind& kindToUse) : juce::AudioIODeviceType (kindToUse.typeName), kind (kindToUse) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray ("Fake In") : juce::StringArray ("Fake Out", "Broken Out");
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    // Returns −1 for a device of another class or type. Otherwise it looks up the device's name in
    // the list for the asked side. For example, a device created from ("", "Fake In") is named
    // "Fake In" and so has no output index.
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        auto* fake = dynamic_cast<FakeDevice*> (device);
        if (fake == nullptr || fake->getTypeName() != getTypeName())
            return -1;
        // The device's name is its output's, when it has one.
        return asInput ? getDeviceNames (true).indexOf (fake->inputName)
                       : getDeviceNames (false).indexOf (fake->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // Creates a new FakeDevice of this kind for each call. The raw pointer passes to the caller.
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        return new FakeDevice (outputName, inputName, kind);
    }

private:
    DeviceKind kind;
};

// Replaces the platform device types with one FakeType per kind, in the given order, so the type
// box lists the first kind as item 1 and the second as item 2.
class FakeManager : public juce::AudioDeviceManager
{
public:
    explicit FakeManager (std::vector<DeviceKind> kindsToOffer) : kinds (std::move (kindsToOffer)) {}
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        for (const auto& kind : kinds)
            types.add (new FakeType (kind));
    }

private:
    std::vector<DeviceKind> kinds;
};

// A 13 × 13 square filled entirely with one colour, used as the tick image.
juce::Image solidImage (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 13, 13, true);
    juce::Graphics (image).fillAll (colour);
    return image;
}

// The selector as the program opens it (channels 0 to 2, MIDI inputs,
// nothing hidden), on the desktop at the program's size in the program's
// look-and-feel; the tick images are plain squares that tell ticked from
// unticked.
struct Dialog
{
    // initialise (2, 2, nullptr, true) asks for two inputs and two outputs with no saved state and
    // picks the type's default device, so the tests start from channels {0, 1} on "Fake Out" at
    // 44100 Hz. The final runFor lets the change messages that were posted during set-up arrive
    // before any test looks.
    explicit Dialog (std::vector<DeviceKind> kinds = { DeviceKind() }, bool stereoPairs = true)
        : manager (std::make_unique<FakeManager> (std::move (kinds)))
    {
        images.setImage (solidImage (tickedColour), kiv::devicelist::tickedImage);
        images.setImage (solidImage (untickedColour), kiv::devicelist::untickedImage);
        manager->initialise (2, 2, nullptr, true);
        selector = std::make_unique<kiv::AudioDeviceSelectorComponent> (*manager, &images, 0, 2, 0, 2, true, false,
                                                                         stereoPairs, false);
        selector->setLookAndFeel (&lookAndFeel);
        selector->setSize (500, 450);
        selector->addToDesktop (0);
        selector->setTopLeftPosition (30, 30);
        selector->setVisible (true);
        runFor (30);
    }

    // Destroys the selector first, then dismisses any error alerts still on the desktop. The loop
    // walks the desktop backwards because leaving modal state can remove windows. The last runFor
    // lets that teardown finish before the members, the manager among them, are destroyed.
    ~Dialog()
    {
        selector.reset();
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                alert->exitModalState (0);
        runFor (30);
    }

    // Dereferences without a check, so it must not be used once the selector has forgotten its
    // manager, when getSettingsPanel returns null.
    Panel& panel() { return *selector->getSettingsPanel(); }
    ChannelList& outputs() { return *panel().getOutputChannelList(); }
    juce::AudioDeviceManager::AudioDeviceSetup setup() const { return manager->getAudioDeviceSetup(); }

    // Returns the first desktop alert whose name is the panel's error title, or nullptr if there
    // is none.
    juce::AlertWindow* errorAlert() const
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (alert->getName() == Panel::errorTitle)
                    return alert;
        return nullptr;
    }

    std::unique_ptr<FakeManager> manager;
    KivLookAndFeel lookAndFeel;
    ImageTable images;
    std::unique_ptr<kiv::AudioDeviceSelectorComponent> selector;
};

// Snapshot of one row's area of the list, in list coordinates, with child components included.
juce::Image rowImage (juce::ListBox& list, int row)
{
    return list.createComponentSnapshot (list.getRowPosition (row, true), true, 1.0f);
}

// The colour inside the row's tick image.
juce::Colour tickOf (juce::ListBox& list, int row)
{
    // The x position is measured from the row height. With the 22-pixel rows asserted elsewhere
    // this reads pixel (13, 9) of the row snapshot.
    return rowImage (list, row).getPixelAt (list.getRowHeight() - 15 + 6, 9);
}

// Sum of the absolute RGB differences, ignoring alpha. For example, white against black gives 765.
int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
         + std::abs (a.getBlue() - b.getBlue());
}

// The pixel of the area that stands out most from the fill: the core of the text.
juce::Colour textCore (const juce::Image& image, juce::Rectangle<int> area, juce::Colour fill)
{
    // Starting at the fill makes a uniform area return the fill itself. The strict comparison
    // keeps the first pixel found when two are equally far from the fill.
    juce::Colour core = fill;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (distance (image.getPixelAt (x, y), fill) > distance (core, fill))
                core = image.getPixelAt (x, y);
    return core;
}

// Counts exact colour matches, alpha included.
int pixelsOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y) == colour ? 1 : 0;
    return n;
}

// Each item is written as "text=id", for example "44100 Hz=44100", so text and ID are compared in
// one string.
juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));
    return texts;
}

// Set bit indices in ascending order. For example, bits 0 and 3 give { 0, 3 }, and an empty
// integer gives {}.
std::vector<int> bitsOf (const juce::BigInteger& bits)
{
    std::vector<int> set;
    for (int i = bits.findNextSetBit (0); i >= 0; i = bits.findNextSetBit (i + 1))
        set.push_back (i);
    return set;
}

using AudioDeviceSelectorTest = ::testing::Test;
} // namespace

// With one type the panel starts at y 15. With a second type a 24-pixel type box and an 18-pixel
// space below it push the panel down to 57. The caption is searched only among the selector's
// direct children.
TEST_F (AudioDeviceSelectorTest, TheTypeBoxIsThereOnlyWithMoreThanOneDeviceType)
{
    struct Case
    {
        std::vector<DeviceKind> kinds;
        bool typeBox;
        int panelY;
    };
    const Case cases[] = {
        { { DeviceKind() }, false, 15 },
        // 15, the box's 24 and three quarters of it below.
        { { DeviceKind(), DeviceKind { "Other" } }, true, 15 + 24 + 18 },
    };
    for (const auto& c : cases)
    {
        Dialog d (c.kinds);
        auto* box = d.selector->getDeviceTypeBox();
        EXPECT_EQ (box != nullptr, c.typeBox);
        bool caption = false;
        for (auto* child : d.selector->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                caption = caption || label->getText() == "Audio Device Type:";
        EXPECT_EQ (caption, c.typeBox);
        if (box != nullptr)
        {
            EXPECT_EQ (box->getText(), "Fake");
        }
        EXPECT_EQ (d.panel().getY(), c.panelY);
        EXPECT_EQ (d.panel().getWidth(), 500);
        // The MIDI inputs follow the panel.
        EXPECT_EQ (d.selector->getMidiInputList()->getY(), d.panel().getBottom() + 6);
    }
}

// Three outputs make one pair and one lone channel; two inputs make one pair. With pairs off each
// channel has its own row, under its name exactly as the device gives it.
TEST_F (AudioDeviceSelectorTest, ChannelsAreListedInPairsWithAnOddLastChannelAlone)
{
    Dialog d;
    EXPECT_EQ (d.outputs().getItems(), juce::StringArray ("Out 1 + 2", "Out 3"));
    EXPECT_EQ (d.panel().getInputChannelList()->getItems(), juce::StringArray ("In 1 + 2"));
    // Every row is as high as the list: two rows and the outline.
    EXPECT_EQ (d.outputs().getHeight(), 2 * d.outputs().getRowHeight() + 2);

    Dialog single ({ DeviceKind() }, false);
    EXPECT_EQ (single.outputs().getItems(), juce::StringArray ("Out 1", "Out 2", " Out 3 "));

    // The cases cover consecutive numbers, names that differ in case, and a trailing space on the
    // first name.
    const struct
    {
        const char *first, *second, *name;
    } pairs[] = {
        { "Output 1", "Output 2", "Output 1 + 2" },
        { "In 11", "In 12", "In 11 + 12" },
        { "left", "Right", "left + Right" },
        { "Main L ", "MAIN R", "Main L + R" },
    };
    for (const auto& p : pairs)
        EXPECT_EQ (ChannelList::channelPairName (p.first, p.second), p.name) << p.first;
}

// Each case sets the bits, flips one channel with the given minimum and maximum, and compares the
// bits that remain. Empty `before` with index 4 shows that a flip from nothing simply turns the
// channel on.
TEST_F (AudioDeviceSelectorTest, FlippingAChannelKeepsWithinTheLimits)
{
    const struct
    {
        std::vector<int> before;
        int index, minimum, maximum;
        std::vector<int> after;
    } cases[] = {
        { { 0 }, 1, 0, 1, { 1 } },          // at the maximum: the lower one goes
        { { 2 }, 0, 0, 1, { 0 } },          // below the lowest: the highest goes
        { { 0, 3 }, 1, 0, 2, { 1, 3 } },    // above the lowest: the lowest goes
        { { 1, 3 }, 2, 0, 2, { 2, 3 } },    // between them: still the lowest
        { { 0, 1 }, 1, 0, 2, { 0 } },       // off above the minimum
        { { 0 }, 0, 1, 2, { 0 } },          // not below the minimum
        { {}, 4, 0, 2, { 4 } },
    };
    for (const auto& c : cases)
    {
        juce::BigInteger bits;
        for (int b : c.before)
            bits.setBit (b);
        ChannelList::flipChannelBit (bits, c.index, c.minimum, c.maximum);
        EXPECT_EQ (bitsOf (bits), c.after) << c.index;
    }
}

// Every case starts from channels {0, 1} on both sides. It clicks the tick area of one row (x 10
// lies within the tick area tested below), then checks the device's channels and that the
// default-channel flag for that side is now off.
TEST_F (AudioDeviceSelectorTest, TogglingAChannelRowChangesTheDevicesChannels)
{
    struct Case
    {
        const char* name;
        bool stereoPairs, input;
        int row;
        std::vector<int> outputs, inputs;
    };
    const Case cases[] = {
        // One pair at most: the first pair goes, the odd channel comes (its partner does not exist).
        { "pair flip at the maximum", true, false, 1, { 2 }, { 0, 1 } },
        { "pair off", true, false, 0, {}, { 0, 1 } },
        { "input pair off", true, true, 0, { 0, 1 }, {} },
        { "single at the maximum", false, false, 2, { 1, 2 }, { 0, 1 } },
        { "single off", false, false, 1, { 0 }, { 0, 1 } },
        { "single input off", false, true, 0, { 0, 1 }, { 1 } },
    };
    for (const auto& c : cases)
    {
        Dialog d ({ DeviceKind() }, c.stereoPairs);
        ASSERT_EQ (bitsOf (d.setup().outputChannels), (std::vector<int> { 0, 1 })) << c.name;
        ASSERT_EQ (bitsOf (d.setup().inputChannels), (std::vector<int> { 0, 1 })) << c.name;
        auto& list = c.input ? *d.panel().getInputChannelList() : d.outputs();
        GuiDriver::click (list, list.getRowPosition (c.row, true).getTopLeft().translated (10, 10));
        runFor (30);
        EXPECT_EQ (bitsOf (d.setup().outputChannels), c.outputs) << c.name;
        EXPECT_EQ (bitsOf (d.setup().inputChannels), c.inputs) << c.name;
        EXPECT_EQ (c.input ? d.setup().useDefaultInputChannels : d.setup().useDefaultOutputChannels, false) << c.name;
        // The ticks follow the device.
        const auto& channels = c.input ? d.setup().inputChannels : d.setup().outputChannels;
        for (int row = 0; row < list.getNumRows(); ++row)
        {
            const int first = c.stereoPairs ? 2 * row : row;
            // A row is ticked when either of its channels is on. For example, after the "pair flip
            // at the maximum" case outputs are {2}: row 0 (channels 0 and 1) is unticked and row 1
            // (channel 2) is ticked.
            const bool on = channels[first] || (c.stereoPairs && channels[first + 1]);
            EXPECT_EQ (tickOf (list, row), on ? tickedColour : untickedColour) << c.name << " row " << row;
        }
    }
}

// One click toggles only inside the tick area. A double click or Return toggles anywhere in the
// row. Every action also selects row 1.
TEST_F (AudioDeviceSelectorTest, OnlyTheTickAreaTogglesOnOneClick)
{
    enum class Action
    {
        click,
        doubleClick,
        clickAndReturn
    };
    struct Case
    {
        const char* name;
        Action action;
        int x; // in the row
        bool toggles;
    };
    // Rows are 22 high; the tick area ends 5 pixels right of that.
    const Case cases[] = {
        { "click on the tick", Action::click, 10, true },
        { "click at the tick area's last pixel", Action::click, 26, true },
        { "click just right of the tick area", Action::click, 27, false },
        { "click on the name", Action::click, 100, false },
        { "double click on the name", Action::doubleClick, 100, true },
        { "Return on the selected row", Action::clickAndReturn, 100, true },
    };
    for (const auto& c : cases)
    {
        Dialog d;
        auto& list = d.outputs();
        // The x positions of the cases assume 22-pixel rows, so the test stops if the height
        // differs.
        ASSERT_EQ (list.getRowHeight(), 22);
        const auto before = d.setup().outputChannels;
        const auto point = list.getRowPosition (1, true).getTopLeft().translated (c.x, 10);
        if (c.action == Action::doubleClick)
            GuiDriver::doubleClick (list, point);
        else
            GuiDriver::click (list, point);
        if (c.action == Action::clickAndReturn)
            GuiDriver::pressKey (list, juce::KeyPress (juce::KeyPress::returnKey));
        runFor (30);
        EXPECT_EQ (list.getSelectedRow(), 1) << c.name;
        EXPECT_EQ (d.setup().outputChannels != before, c.toggles) << c.name;
    }
}

// 512 samples at 44100 Hz last 11.61 ms, shown as 11.6; at 48000 Hz they last 10.67 ms, shown as
// 10.7. When the device reads a rate of 0 no rate item is selected, so the selected ID is 0.
TEST_F (AudioDeviceSelectorTest, RatesAndBufferSizesAreListedWithTheirMilliseconds)
{
    struct Case
    {
        bool reportsRate;
        const char* size512;
    };
    // 512 samples at 44100 Hz; at 48000 Hz when the device reads 0.
    const Case cases[] = { { true, "512 samples (11.6 ms)=512" }, { false, "512 samples (10.7 ms)=512" } };
    for (const auto& c : cases)
    {
        DeviceKind kind;
        kind.reportsRate = c.reportsRate;
        Dialog d ({ kind });
        auto* rates = d.panel().getSampleRateBox();
        auto* sizes = d.panel().getBufferSizeBox();
        ASSERT_NE (rates, nullptr);
        ASSERT_NE (sizes, nullptr);
        EXPECT_EQ (itemTexts (*rates), juce::StringArray ("44100 Hz=44100", "48000 Hz=48000", "96000 Hz=96000"));
        EXPECT_EQ (itemTexts (*sizes)[1], c.size512);
        EXPECT_EQ (sizes->getSelectedId(), 512);
        EXPECT_EQ (rates->getSelectedId(), c.reportsRate ? 44100 : 0);
    }

    // A rate chosen in the box reaches the device, and the boxes follow the manager.
    Dialog d;
    // The synchronous notification makes the box's handler run inside this call. runFor then
    // delivers the manager's change messages.
    d.panel().getSampleRateBox()->setSelectedId (48000, juce::sendNotificationSync);
    runFor (30);
    EXPECT_EQ (d.manager->getCurrentAudioDevice()->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (itemTexts (*d.panel().getBufferSizeBox())[1], "512 samples (10.7 ms)=512");
    // The buffer size is changed on the manager, not in the box, to show that the box follows the
    // manager's change message.
    d.manager->setAudioDeviceSetup ([&] { auto s = d.setup(); s.bufferSize = 256; return s; }(), true);
    runFor (30);
    EXPECT_EQ (d.panel().getBufferSizeBox()->getSelectedId(), 256);
}

// Choosing the "None" item, ID −1, clears only that side's device name. The other name stays as it
// was.
TEST_F (AudioDeviceSelectorTest, NoneClearsThatDeviceName)
{
    struct Case
    {
        bool input;
        const char* outputName;
        const char* inputName;
    };
    const Case cases[] = { { false, "", "Fake In" }, { true, "Fake Out", "" } };
    for (const auto& c : cases)
    {
        Dialog d;
        auto* box = c.input ? d.panel().getInputDeviceBox() : d.panel().getOutputDeviceBox();
        ASSERT_NE (box, nullptr);
        const auto expected = c.input ? juce::StringArray ("Fake In=1", "None=-1")
                                      : juce::StringArray ("Fake Out=1", "Broken Out=2", "None=-1");
        EXPECT_EQ (itemTexts (*box), expected);
        EXPECT_EQ (box->getSelectedId(), 1);
        box->setSelectedId (-1, juce::sendNotificationSync);
        runFor (30);
        EXPECT_EQ (d.setup().outputDeviceName, c.outputName);
        EXPECT_EQ (d.setup().inputDeviceName, c.inputName);
        EXPECT_EQ (box->getText(), "None");
    }
}

// A click on row 0 selects it and gives the list focus. Each case then sets or removes focus and
// compares a fill pixel near the row's right end and the text's core colour with the colours for
// that focus state.
TEST_F (AudioDeviceSelectorTest, TheSelectedRowsColoursFollowTheListsFocus)
{
    Dialog d;
    auto& list = d.outputs();
    GuiDriver::click (list, list.getRowPosition (0, true).getCentre());
    runFor (30);
    ASSERT_TRUE (list.hasKeyboardFocus (false));
    ASSERT_EQ (list.getSelectedRow(), 0);

    struct Case
    {
        bool focused;
        juce::uint32 fill, text, otherText;
    };
    const Case cases[] = {
        { true, kiv::devicelist::focusedFill, kiv::devicelist::focusedText, kiv::devicelist::unfocusedText },
        { false, kiv::devicelist::unfocusedFill, kiv::devicelist::unfocusedText, kiv::devicelist::focusedText },
    };
    for (const auto& c : cases)
    {
        if (c.focused)
            list.grabKeyboardFocus();
        else
            juce::Component::unfocusAllComponents();
        runFor (30);
        ASSERT_EQ (list.hasKeyboardFocus (false), c.focused);
        const auto image = rowImage (list, 0);
        EXPECT_EQ (image.getPixelAt (image.getWidth() - 10, 2), juce::Colour (c.fill)) << c.focused;
        // The text area starts 5 pixels right of the square tick area and is 60 pixels wide.
        const juce::Rectangle<int> text (list.getRowHeight() + 5, 0, 60, image.getHeight());
        const auto core = textCore (image, text, juce::Colour (c.fill));
        // The core only has to be nearer to this state's text colour than to the other state's,
        // which tolerates antialiasing.
        EXPECT_LT (distance (core, juce::Colour (c.text)), distance (core, juce::Colour (c.otherText)))
            << c.focused << " " << core.toDisplayString (false);
        // The unselected row keeps the list's white.
        EXPECT_EQ (rowImage (list, 1).getPixelAt (image.getWidth() - 10, 2), juce::Colours::white);
    }
}

// Skipped when the machine has real MIDI inputs, because the list would then have rows. The
// no-items text must show in the top half of the two-row list and nowhere in the bottom half.
TEST_F (AudioDeviceSelectorTest, AnEmptyMidiListSaysSoInItsUpperHalf)
{
    if (! juce::MidiInput::getAvailableDevices().isEmpty())
        GTEST_SKIP() << "this machine has MIDI inputs";
    Dialog d;
    auto& list = *d.selector->getMidiInputList();
    EXPECT_EQ (list.getNumRows(), 0);
    // Two empty rows high.
    EXPECT_EQ (list.getHeight(), 2 * list.getRowHeight() + 2);
    const auto image = list.createComponentSnapshot (list.getLocalBounds(), true, 1.0f);
    const juce::Colour grey (kiv::devicelist::noItemsColour);
    const int half = list.getHeight() / 2;
    EXPECT_GT (pixelsOf (image, { 0, 0, list.getWidth(), half }, grey), 0);
    EXPECT_EQ (pixelsOf (image, { 0, half, list.getWidth(), list.getHeight() - half }, grey), 0);
}

// Both choices are refused by FakeDevice::open: the 96000 Hz rate, and output item 2, "Broken
// Out". The alert must carry the device's message, and device, setup and boxes must all be back at
// "Fake Out" at 44100 Hz.
TEST_F (AudioDeviceSelectorTest, ARefusedChoiceShowsTheErrorAndKeepsWhatRan)
{
    struct Case
    {
        const char* name;
        std::function<void (Panel&)> choose;
        const char* error;
    };
    const Case cases[] = {
        { "sample rate", [] (Panel& p) { p.getSampleRateBox()->setSelectedId (96000, juce::sendNotificationSync); },
          "The device cannot run at 96000 Hz." },
        { "output device", [] (Panel& p) { p.getOutputDeviceBox()->setSelectedId (2, juce::sendNotificationSync); },
          "The device Broken Out is not there." },
    };
    for (const auto& c : cases)
    {
        Dialog d;
        c.choose (d.panel());
        runFor (50);
        auto* alert = d.errorAlert();
        ASSERT_NE (alert, nullptr) << c.name;
        EXPECT_TRUE (alert->getDescription().contains (c.error)) << alert->getDescription();

        auto* device = d.manager->getCurrentAudioDevice();
        ASSERT_NE (device, nullptr) << c.name;
        EXPECT_EQ (device->getName(), "Fake Out") << c.name;
        EXPECT_EQ (device->getCurrentSampleRate(), 44100.0) << c.name;
        EXPECT_EQ (d.setup().outputDeviceName, "Fake Out") << c.name;
        EXPECT_EQ (d.panel().getOutputDeviceBox()->getText(), "Fake Out") << c.name;
        EXPECT_EQ (d.panel().getSampleRateBox()->getSelectedId(), 44100) << c.name;
    }
}

// The second type, "Broken", never opens a device. Choosing it leaves the manager on that type
// with no device, both device boxes at "None" and no rate or buffer boxes. Choosing item 1 again
// brings back the working device and its boxes.
TEST_F (AudioDeviceSelectorTest, ATypeWhoseDeviceDoesNotOpenShowsNoDevice)
{
    DeviceKind broken { "Broken" };
    broken.opens = false;
    Dialog d ({ DeviceKind(), broken });
    ASSERT_NE (d.manager->getCurrentAudioDevice(), nullptr);
    auto* types = d.selector->getDeviceTypeBox();

    types->setSelectedId (2, juce::sendNotificationSync);
    runFor (50);
    EXPECT_EQ (d.manager->getCurrentAudioDeviceType(), "Broken");
    EXPECT_EQ (d.manager->getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (types->getText(), "Broken");
    EXPECT_EQ (d.panel().getOutputDeviceBox()->getText(), "None");
    EXPECT_EQ (d.panel().getInputDeviceBox()->getText(), "None");
    EXPECT_EQ (d.panel().getSampleRateBox(), nullptr);
    EXPECT_EQ (d.panel().getBufferSizeBox(), nullptr);

    types->setSelectedId (1, juce::sendNotificationSync);
    runFor (50);
    ASSERT_NE (d.manager->getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (types->getText(), "Fake");
    EXPECT_EQ (d.panel().getOutputDeviceBox()->getText(), "Fake Out");
    EXPECT_NE (d.panel().getSampleRateBox(), nullptr);
}

// The change message is posted before the selector lets go of the manager, and runFor delivers it
// after the manager is destroyed. Every call after that must run without a manager. The only
// results checked are that the panel is gone and that a snapshot can still be taken.
TEST_F (AudioDeviceSelectorTest, ASelectorWhoseManagerIsGoneDoesNothing)
{
    Dialog d ({ DeviceKind(), DeviceKind { "Other" } });
    d.manager->sendChangeMessage();
    d.selector->forgetDeviceManager();
    d.manager.reset();
    runFor (30);

    EXPECT_EQ (d.selector->getSettingsPanel(), nullptr);
    d.selector->updateAllControls();
    d.selector->getDeviceTypeBox()->setSelectedId (2, juce::sendNotificationSync);
    auto& midi = *d.selector->getMidiInputList();
    midi.returnKeyPressed (0);
    GuiDriver::click (midi, { 10, 10 });
    d.selector->setItemHeight (30);
    EXPECT_TRUE (d.selector->createComponentSnapshot (d.selector->getLocalBounds()).isValid());
    runFor (30);
}

// The "Control panel" and "Reset device" buttons appear only for a device that has a control
// panel. A reset must open the device exactly once more.
TEST_F (AudioDeviceSelectorTest, ADeviceWithAControlPanelCanBeReset)
{
    for (const bool hasPanel : { false, true })
    {
        DeviceKind kind;
        kind.hasControlPanel = hasPanel;
        Dialog d ({ kind });
        juce::TextButton* reset = nullptr;
        juce::StringArray buttons;
        for (auto* child : d.panel().getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                buttons.add (button->getButtonText());
                if (button->getButtonText() == "Reset device")
                    reset = button;
            }
        EXPECT_EQ (buttons, hasPanel ? juce::StringArray ("Control panel", "Reset device") : juce::StringArray())
            << hasPanel;
        if (reset == nullptr)
            continue;
        // The buttons sit below the boxes, inside the panel.
        EXPECT_GT (reset->getY(), d.panel().getBufferSizeBox()->getBottom());
        EXPECT_LE (reset->getBottom(), d.panel().getHeight());

        // devicesOpened counts across the whole process, so the check compares the difference
        // across the click, not an absolute count.
        const int opened = devicesOpened;
        GuiDriver::click (*reset);
        runFor (30);
        auto* after = d.manager->getCurrentAudioDevice();
        ASSERT_NE (after, nullptr);
        EXPECT_EQ (devicesOpened, opened + 1);
        EXPECT_TRUE (after->isOpen());
        EXPECT_EQ (after->getName(), "Fake Out");
    }
}
