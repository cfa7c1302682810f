/*
 * Builds one window holding the toolkit's controls and checks them on screen. The window has a
 * header strip with buttons, a list box, a tree view, a text field, a combo box, toggles and a
 * name dialog. The tests check the list's focus outline, clicks that fall through the header
 * strip, and the two kinds of text field. One test saves a screenshot into the screenshots folder
 * and reads pixels back from the saved file. Gallery owns every control as a public member, so the
 * tests can reach the controls directly. Each test adds the gallery to the desktop and shows it
 * before clicking.
 */
#include "kiv/GenericNameDialog.h"
#include "kiv/HeaderComponent.h"
#include "kiv/KivTreeView.h"
#include "kiv/ListBox.h"
#include "kiv/TextEditorFactory.h"

#include "KivGuiFixture.h"

using namespace kivgui;

namespace
{
// Twelve names shown in the order listed. The gallery selects row 2 when it is built.
const juce::StringArray presetNames { "Broken Tape", "Chopped Pads", "Dub Echo", "Filter Walk", "Gated Room",
                                      "Half Time", "Ping Pong", "Reverse Swell", "Stutter Gate", "Tape Stop",
                                      "Wide Pan", "Zipper" };

class PresetListModel : public juce::ListBoxModel
{
public:
    // The row count comes from presetNames. For an index out of range, a StringArray returns an
    // empty string.
    int getNumRows() override { return presetNames.size(); }

    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        if (selected)
            g.fillAll (KivLookAndFeel::accentColour());
        g.setColour (selected ? juce::Colours::white : KivLookAndFeel::textColour());
        g.setFont (KivLookAndFeel::standardFont());
        // The text is inset 6 pixels on each side and cut off with an ellipsis when it is too
        // long.
        g.drawText (presetNames[row], 6, 0, width - 12, height, juce::Justification::centredLeft, true);
    }
};

class FolderItem : public juce::TreeViewItem
{
public:
    // Only folders report sub-items, and only folder names are drawn bold.
    FolderItem (const juce::String& nameToShow, bool folder) : name (nameToShow), isFolder (folder) {}

    bool mightContainSubItems() override { return isFolder; }
    int getItemHeight() const override { return 20; }

    void paintItem (juce::Graphics& g, int width, int height) override
    {
        if (isSelected())
            g.fillAll (KivLookAndFeel::accentColour().withAlpha (0.25f));
        g.setColour (KivLookAndFeel::textColour());
        g.setFont (juce::Font ("Arial", 13.0f, isFolder ? juce::Font::bold : juce::Font::plain));
        g.drawText (name, 4, 0, width - 8, height, juce::Justification::centredLeft, true);
    }

private:
    juce::String name;
    bool isFolder;
};

// Every toolkit control in one window, as a person would see them.
class Gallery : public juce::Component
{
public:
    Gallery()
    {
        addAndMakeVisible (header);
        // These buttons are children of the header rather than of the gallery, so their bounds in
        // resized are relative to the header.
        for (auto* button : { &loadButton, &saveButton, &midiButton })
            header.addAndMakeVisible (button);

        list.setRowHeight (20);
        list.setOutlineThickness (0);
        addAndMakeVisible (list);
        list.selectRow (2);

        // Library is opened to show Factory and User. Factory is opened too, and its second item,
        // Half Time, is selected alone.
        auto* root = new FolderItem ("Library", true);
        auto* factory = new FolderItem ("Factory", true);
        for (const auto& name : { "Dub Echo", "Half Time", "Wide Pan" })
            factory->addSubItem (new FolderItem (name, false));
        root->addSubItem (factory);
        auto* user = new FolderItem ("User", true);
        user->addSubItem (new FolderItem ("My Groove", false));
        root->addSubItem (user);
        tree.setRootItem (root);
        root->setOpen (true);
        factory->setOpen (true);
        factory->getSubItem (1)->setSelected (true, true);
        addAndMakeVisible (tree);

        // The gallery keeps the editor returned by createTextEditor in a unique_ptr; false picks
        // the non-plain kind.
        field.reset (createTextEditor (false));
        field->setText ("Chopped Pads");
        addAndMakeVisible (*field);

        for (int i = 0; i < 4; ++i)
            combo.addItem (juce::StringArray { "1/4", "1/8", "1/16", "1/32" }[i], i + 1);
        combo.setSelectedId (3, juce::dontSendNotification);
        addAndMakeVisible (combo);

        ticked.setToggleState (true, juce::dontSendNotification);
        for (auto* box : { &ticked, &unticked })
        {
            box->setColour (juce::ToggleButton::textColourId, KivLookAndFeel::textColour());
            addAndMakeVisible (box);
        }

        addAndMakeVisible (nameDialog);
        setSize (640, 420);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xffd8d8d8));
        g.setColour (KivLookAndFeel::textColour());
        g.setFont (juce::Font ("Arial", 13.0f, juce::Font::bold));
        g.drawText ("Search results", 10, 36, 200, 18, juce::Justification::centredLeft);
        g.drawText ("Presets", 230, 36, 200, 18, juce::Justification::centredLeft);
        g.drawText ("Settings", 440, 36, 190, 18, juce::Justification::centredLeft);
    }

    void resized() override
    {
        // The header spans the full width at 26 high, and the button positions are within it.
        header.setBounds (0, 0, getWidth(), 26);
        loadButton.setBounds (70, 3, 52, 20);
        saveButton.setBounds (128, 3, 52, 20);
        midiButton.setBounds (260, 3, 52, 20);
        list.setBounds (10, 56, 200, 170);
        tree.setBounds (230, 56, 190, 170);
        field->setBounds (440, 56, 190, 22);
        combo.setBounds (440, 90, 190, 22);
        ticked.setBounds (440, 124, 190, 22);
        unticked.setBounds (440, 150, 190, 22);
        nameDialog.setBounds (10, 250, GenericNameDialog::defaultWidth, GenericNameDialog::defaultHeight);
    }

    HeaderComponent header { 48 };
    juce::TextButton loadButton { "Load" }, saveButton { "Save" }, midiButton { "MIDI" };
    PresetListModel model;
    // The list reads its rows from model, which is declared just before it, so the model is built
    // before the list and destroyed after it.
    kiv::ListBox list { "results", &model };
    KivTreeView tree;
    std::unique_ptr<juce::TextEditor> field;
    juce::ComboBox combo;
    juce::ToggleButton ticked { "Sync to host tempo" }, unticked { "Modal preset browser" };
    GenericNameDialog nameDialog { "New Folder", nullptr, "Name:" };
};

using GalleryTest = KivGuiTest;

TEST_F (GalleryTest, EveryControlRenderedToTheScreenshotsFolder)
{
    Gallery gallery;
    gallery.addToDesktop (0);
    gallery.setTopLeftPosition (40, 40);
    gallery.setVisible (true);

    // The list takes the focus from a click on a row, through hit testing.
    GuiDriver::click (gallery.list, { 50, 30 });
    // Runs the message loop for a while so the focus change has taken effect before it is checked.
    runFor (50);
    ASSERT_TRUE (gallery.list.hasKeyboardFocus (true));
    EXPECT_EQ (gallery.list.getSelectedRow(), 1);

    const auto file = testsupport::screenshotFolder().getChildFile ("kiv-gallery.png");
    ASSERT_TRUE (GuiDriver::saveScreenshot (gallery, file));
    const auto image = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 640);

    // Header separators at x 60, 250 and 411; the strip's own colour between.
    for (int x : { 60, 250, 411 })
        EXPECT_EQ (image.getPixelAt (x, 12), juce::Colour (0xff6b6b6b)) << x;
    EXPECT_EQ (image.getPixelAt (30, 12), juce::Colour (0xff484848));
    // The focused list's outline: the accent at half alpha over white.
    const auto outline = image.getPixelAt (gallery.list.getX(), gallery.list.getY() + 100);
    // overlaidWith blends the outline colour by its own alpha, and each channel is allowed to
    // differ by 1.
    const auto expected = juce::Colours::white.overlaidWith (KivLookAndFeel::focusOutlineColour());
    EXPECT_NEAR (outline.getRed(), expected.getRed(), 1);
    EXPECT_NEAR (outline.getGreen(), expected.getGreen(), 1);
    EXPECT_NEAR (outline.getBlue(), expected.getBlue(), 1);
}

TEST_F (GalleryTest, TheListOutlineFollowsFocusAndEnablement)
{
    Gallery gallery;
    gallery.addToDesktop (0);
    gallery.setVisible (true);
    const auto outlineShown = [&] {
        const auto image = gallery.list.createComponentSnapshot (gallery.list.getLocalBounds());
        // The pixel at (0, 160) on the list's left edge is white unless the outline is drawn.
        return image.getPixelAt (0, 160) != juce::Colours::white;
    };

    GuiDriver::click (gallery.list, { 50, 30 });
    EXPECT_TRUE (outlineShown());
    GuiDriver::click (*gallery.field);
    EXPECT_TRUE (gallery.field->hasKeyboardFocus (false));
    EXPECT_FALSE (outlineShown()) << "focus moved to the text field";

    GuiDriver::click (gallery.list, { 50, 30 });
    // The focus is back on the list before it is disabled, so only the disabled state can hide the
    // outline.
    gallery.list.setEnabled (false);
    EXPECT_FALSE (outlineShown()) << "disabled";
}

TEST_F (GalleryTest, ClicksOnTheHeaderStripGoThroughToWhatIsBeneath)
{
    Gallery gallery;
    gallery.addToDesktop (0);
    gallery.setVisible (true);
    // (30, 12) is inside the header strip but hits the gallery itself, while (80, 12) hits the
    // load button.
    EXPECT_EQ (gallery.getComponentAt (30, 12), &gallery);
    EXPECT_EQ (gallery.getComponentAt (80, 12), &gallery.loadButton);
    int clicks = 0;
    gallery.loadButton.onClick = [&] { ++clicks; };
    GuiDriver::click (gallery.loadButton);
    EXPECT_EQ (clicks, 1);
}

TEST_F (GalleryTest, BothKindsOfTextFieldBehaveAlike)
{
    TestWindow window (300, 100);
    for (bool plain : { true, false })
    {
        SCOPED_TRACE (plain);
        // Each kind must start unnamed, with no password character, and accept typed text once
        // clicked.
        std::unique_ptr<juce::TextEditor> field (createTextEditor (plain));
        EXPECT_TRUE (field->getName().isEmpty());
        EXPECT_EQ (field->getPasswordCharacter(), 0);
        window.addAndMakeVisible (*field);
        field->setBounds (10, 10, 200, 22);
        GuiDriver::click (*field);
        GuiDriver::typeText (window, "abc");
        EXPECT_EQ (field->getText(), "abc");
        // The field is removed before the unique_ptr deletes it at the end of the iteration, so
        // the window never holds a deleted child.
        window.removeChildComponent (field.get());
    }
}
} // namespace
