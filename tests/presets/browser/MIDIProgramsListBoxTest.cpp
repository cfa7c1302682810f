/*
 * Tests the list that maps presets to the 128 MIDI program slots: placing links into consecutive
 * slots, drag-and-drop onto rows, emptying a slot by key or row menu, and row painting. The
 * fixture builds a list with slots 0 and 127 filled and wires a fake browser back to it. A drop
 * goes from the list to the browser's addSelectedToMidiList, which feeds the browser's stored
 * selection back into the same list's addLinks. Positions rest on 18-pixel rows.
 */
#include "presets/browser/MIDIProgramsListBox.h"

#include "support/GuiDriver.h"
#include "support/GuiTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace
{
using testsupport::GuiDriver;
using testsupport::runFor;

// The preset browser as the list sees it: its selected found presets go into
// the slots, as the window's ">>" puts them.
class FakeBrowser : public MIDIProgramsListBox::Browser
{
public:
    // Counts the calls so a test can check that a drop asked the browser exactly once. With list
    // null it only counts.
    void addSelectedToMidiList() override
    {
        ++calls;
        // The list can be destroyed while the browser lives on; the row-menu test then sets list
        // to null so this call has no list to reach.
        if (list != nullptr)
            list->addLinks (selection);
    }

    MIDIProgramsListBox* list = nullptr;
    std::vector<MidiProgramLink> selection;
    int calls = 0;
};

// Builds count links named P1, P2, … with user locators. For example, presets (2) gives P1 at
// "[User]/P1.xml" and P2 at "[User]/P2.xml". A count of 0 gives an empty vector.
std::vector<MidiProgramLink> presets (int count)
{
    std::vector<MidiProgramLink> links;
    for (int i = 1; i <= count; ++i)
        links.push_back ({ "P" + juce::String (i), "[User]/P" + juce::String (i) + ".xml" });
    return links;
}

class MIDIProgramsListBoxTest : public ::testing::Test
{
protected:
    MIDIProgramsListBoxTest()
    {
        MidiProgramLinks initial;
        initial[0] = { "First", "[Fact]/1" };
        initial[127] = { "Last", "[Fact]/2" };
        // The list is built on the browser first, and the browser then gets the list back, so that
        // the fake's addSelectedToMidiList reaches this same list.
        list = std::make_unique<MIDIProgramsListBox> (&browser, initial);
        browser.list = list.get();
        // Tall enough for every row and some space below the last one.
        list->setBounds (0, 0, 220, 128 * 18 + 40);
    }

    // The slots that hold a preset, as "slot name".
    juce::StringArray filled() const
    {
        juce::StringArray result;
        const auto links = list->getLinks();
        // A slot counts as filled by a non-empty url, whatever its name. Right after the fixture's
        // constructor this gives { "0 First", "127 Last" }.
        for (int i = 0; i < numMidiPrograms; ++i)
            if (links[(size_t) i].url.isNotEmpty())
                result.add (juce::String (i) + " " + links[(size_t) i].name);
        return result;
    }

    // The vertical middle of an 18-pixel row. For example, row 3 gives y = 3 * 18 + 9 = 63.
    juce::Point<int> inRow (int row) const { return { 50, row * 18 + 9 }; }

    juce::DragAndDropTarget::SourceDetails at (juce::Point<int> position) const
    {
        // The description is a preset drag's text, which the list does not read.
        return { "[User]\n[User]/Other.xml\nmove\n", nullptr, position };
    }

    FakeBrowser browser;
    std::unique_ptr<MIDIProgramsListBox> list;
};

TEST_F (MIDIProgramsListBoxTest, PlacesPresetsInConsecutiveSlotsUpToTheLast)
{
    struct Case
    {
        const char* what;
        std::optional<int> selectedRow;
        int count;
        juce::StringArray expected; // besides the slots 0 and 127 set at start
        int rowAfter;
    };
    // Traced: selecting 126 and placing 3 puts P1 in 126 and P2 in 127 and drops P3. The selection
    // stays on 127 because there is no row after it. Selecting 5 and placing 2 fills 5 and 6 and
    // moves the selection to 7.
    const std::vector<Case> cases {
        { "no row selected: from slot 0", std::nullopt, 1, { "0 P1", "127 Last" }, 1 },
        { "from the selected row", 5, 2, { "0 First", "5 P1", "6 P2", "127 Last" }, 7 },
        { "beyond slot 127 dropped", 126, 3, { "0 First", "126 P1", "127 P2" }, 127 },
        { "the last slot takes the first only", 127, 3, { "0 First", "127 P1" }, 127 },
        { "nothing to place", 9, 0, { "0 First", "127 Last" }, 9 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MidiProgramLinks initial;
        initial[0] = { "First", "[Fact]/1" };
        initial[127] = { "Last", "[Fact]/2" };
        // Each case builds a fresh list, so no case sees links placed by an earlier one.
        list = std::make_unique<MIDIProgramsListBox> (&browser, initial);
        browser.list = list.get();
        list->setBounds (0, 0, 220, 400);
        if (c.selectedRow)
            list->selectRow (*c.selectedRow);
        list->addLinks (presets (c.count));
        EXPECT_EQ (filled(), c.expected);
        EXPECT_EQ (list->getNumSelectedRows(), 1);
        EXPECT_EQ (list->getSelectedRow(), c.rowAfter);
    }
}

TEST_F (MIDIProgramsListBoxTest, ADropFillsTheSlotsFromTheRowUnderThePointerWithTheBrowsersSelection)
{
    browser.selection = presets (3);

    // Only the row under the pointer is outlined while the drag moves.
    EXPECT_TRUE (list->isInterestedInDragSource (at (inRow (3))));
    list->itemDragEnter (at (inRow (3)));
    EXPECT_EQ (list->getDropTargetRow(), 3);
    list->itemDragMove (at (inRow (127)));
    EXPECT_EQ (list->getDropTargetRow(), 127);
    // y = 128 * 18 + 10 = 2314 lies past the last row, which ends at 2304, but inside the list's
    // height of 2344. So no row is the target.
    list->itemDragMove (at ({ 50, 128 * 18 + 10 }));
    EXPECT_EQ (list->getDropTargetRow(), -1);
    list->itemDragMove (at (inRow (40)));
    list->itemDragExit (at (inRow (40)));
    EXPECT_EQ (list->getDropTargetRow(), -1);

    // On the last row: that slot only, with the first preset.
    list->itemDragEnter (at (inRow (127)));
    // Three presets are selected, but only P1 fits from row 127 on.
    list->itemDropped (at (inRow (127)));
    EXPECT_EQ (list->getDropTargetRow(), -1);
    EXPECT_EQ (browser.calls, 1);
    EXPECT_EQ (filled(), juce::StringArray ({ "0 First", "127 P1" }));
    EXPECT_EQ (list->getSelectedRow(), 127);

    // Below the last row the selection stays: the presets go from the selected row on.
    list->selectRow (10);
    // A drop below the rows falls back to the selected row 10. P1 to P3 go into slots 10 to 12 and
    // the selection moves to 13. Slot 127 keeps the P1 placed by the earlier drop.
    list->itemDropped (at ({ 50, 128 * 18 + 10 }));
    EXPECT_EQ (filled(), juce::StringArray ({ "0 First", "10 P1", "11 P2", "12 P3", "127 P1" }));
    EXPECT_EQ (list->getSelectedRow(), 13);

    // ... or from slot 0 when no row is selected.
    list->deselectAllRows();
    browser.selection = presets (1);
    // With no row selected, placing starts at slot 0, and the selection moves to 1.
    list->itemDropped (at ({ 50, 128 * 18 + 10 }));
    EXPECT_EQ (filled().getReference (0), "0 P1");
    EXPECT_EQ (list->getSelectedRow(), 1);
}

TEST_F (MIDIProgramsListBoxTest, TheDeleteKeyEmptiesTheSelectedSlot)
{
    juce::Component window;
    window.setSize (240, 300);
    list->setBounds (0, 0, 220, 300);
    window.addAndMakeVisible (*list);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    runFor (20);

    GuiDriver::click (*list, inRow (0));
    ASSERT_EQ (list->getSelectedRow(), 0);
    // The click above selected row 0, so the key goes to that slot.
    GuiDriver::pressKey (*list, juce::KeyPress (juce::KeyPress::deleteKey));
    const auto links = list->getLinks();
    EXPECT_TRUE (links[0].name.isEmpty());
    EXPECT_TRUE (links[0].url.isEmpty());
    EXPECT_EQ (filled(), juce::StringArray ({ "127 Last" }));

    // Without a selected row nothing is emptied.
    list->deleteKeyPressed (-1);
    EXPECT_EQ (filled(), juce::StringArray ({ "127 Last" }));
    // Detaches the fixture-owned list, which outlives this window, before the window goes at the
    // end of the test.
    window.removeChildComponent (list.get());
}

// The open pop-up menu's window, if any.
juce::Component* openMenu()
{
    // Scans the desktop's top-level windows for a showing one whose type name contains
    // "MenuWindow". It returns the first found, or null.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing()
                                                && juce::String (typeid (*c).name()).contains ("MenuWindow"))
            return c;
    return nullptr;
}

TEST_F (MIDIProgramsListBoxTest, RemoveFromTheRowMenuEmptiesTheClickedSlotWhileTheListIsThere)
{
    for (const bool closeFirst : { false, true })
    {
        SCOPED_TRACE (closeFirst ? "list gone before the choice" : "list there");
        MidiProgramLinks initial;
        initial[2] = { "Two", "[Fact]/2" };
        list = std::make_unique<MIDIProgramsListBox> (&browser, initial);
        browser.list = list.get();
        auto window = std::make_unique<juce::Component>();
        window->setSize (240, 300);
        list->setBounds (0, 0, 220, 300);
        window->addAndMakeVisible (*list);
        window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window->setVisible (true);
        runFor (20);

        // A right click on row 2.
        auto& peer = GuiDriver::peerOf (*list);
        const auto at = peer.getComponent().getLocalPoint (list.get(), inRow (2)).toFloat();
        const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
        const auto time = juce::Time::currentTimeMillis();
        // A move, a right-button press and a release at the same point and time. The current
        // modifiers are set each time, so code that reads them sees the right button held during
        // the press.
        for (const auto mods : { juce::ModifierKeys(), right, juce::ModifierKeys() })
        {
            juce::ModifierKeys::currentModifiers = mods;
            peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                   juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation, time);
        }
        ASSERT_TRUE (testsupport::runUntil ([] { return openMenu() != nullptr; }));
        // Here the list is destroyed while its menu is open. The browser's pointer is cleared too,
        // so the fake cannot reach the freed list.
        if (closeFirst)
        {
            window->removeChildComponent (list.get());
            list.reset();
            browser.list = nullptr;
        }
        auto* menu = openMenu();
        // The down key moves to an item and return chooses it; the test then waits until the menu
        // has closed.
        GuiDriver::pressKey (*menu, juce::KeyPress (juce::KeyPress::downKey));
        GuiDriver::pressKey (*menu, juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (testsupport::runUntil ([] { return openMenu() == nullptr; }));
        runFor (20);
        if (! closeFirst)
        {
            EXPECT_TRUE (list->getLinks()[2].url.isEmpty());
            EXPECT_TRUE (list->getLinks()[2].name.isEmpty());
            window->removeChildComponent (list.get());
        }
    }
}

TEST_F (MIDIProgramsListBoxTest, PaintsSelectionAndDropTargetInTheirColours)
{
    // Paints one row into a fresh 220 by 18 image filled white and returns one pixel's ARGB. The
    // inner scope ends the Graphics before the image is read.
    const auto pixelOfRow = [this] (int row, bool selected, juce::Point<int> where) {
        juce::Image image (juce::Image::ARGB, 220, 18, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            list->paintListBoxItem (row, g, 220, 18, selected);
        }
        return image.getPixelAt (where.x, where.y).getARGB();
    };
    // No keyboard focus: the grey selection.
    EXPECT_EQ (pixelOfRow (5, true, { 200, 9 }), MIDIProgramsListBox::unfocusedSelectionColour);
    EXPECT_EQ (pixelOfRow (5, false, { 200, 9 }), 0xffffffffu);

    // Row 5 becomes the drop target. The pixel at x = 2 samples its outline at the left edge. Red
    // at half alpha over white gives red 255, with green and blue near 255 / 2, about 128. Row 6
    // stays white.
    list->itemDragEnter (at (inRow (5)));
    // Half-transparent red over white, within rounding.
    const juce::Colour outlined (pixelOfRow (5, false, { 2, 9 }));
    EXPECT_EQ (outlined.getRed(), 255);
    EXPECT_NEAR (outlined.getGreen(), 128, 2);
    EXPECT_NEAR (outlined.getBlue(), 128, 2);
    EXPECT_EQ (pixelOfRow (6, false, { 2, 9 }), 0xffffffffu);
}
} // namespace
