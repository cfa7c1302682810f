/*
 * Keeps an edited copy of the MIDI program links and shows it as a list box that is its own model,
 * so painting, keys, clicks and drops all read and change the same links array. Single slots
 * change through setLink, which checks the bounds; addLinks and clearSlot wrap it with
 * updateContent and repaintRow. During a drag, the only change is the outlined row, set through
 * setDropTargetRow. A drop first selects the row under the pointer and then asks the browser to
 * fill slots, so a fill that starts from the selected row starts at the drop row.
 */
#include "presets/browser/MIDIProgramsListBox.h"

MIDIProgramsListBox::MIDIProgramsListBox (Browser* owner, const MidiProgramLinks& initialLinks)
    : juce::ListBox ("MIDI Program Change List", nullptr), browser (owner), links (initialLinks)
{
    // The list box is its own model, which the destructor undoes before the object goes.
    setModel (this);
    setRowHeight (18);
}

MIDIProgramsListBox::~MIDIProgramsListBox()
{
    // The model is this object: the list box must not call it while it goes.
    setModel (nullptr);
}

void MIDIProgramsListBox::setLink (int slot, const juce::String& name, const juce::String& url)
{
    if (juce::isPositiveAndBelow (slot, numMidiPrograms))
        links[(size_t) slot] = { name, url };
}

void MIDIProgramsListBox::addLinks (const std::vector<MidiProgramLink>& newLinks)
{
    if (newLinks.empty())
        return;
    // getSelectedRow gives -1 with no selection, so jmax makes the fill start at slot 0.
    const int first = juce::jmax (0, getSelectedRow());
    int slot = first;
    for (const auto& link : newLinks)
    {
        // With row 126 selected and three links, slots 126 and 127 are filled and the third link
        // is dropped. slot ends at 128, and the selection clamps to row 127.
        if (slot >= numMidiPrograms)
            break;
        setLink (slot, link.name, link.url);
        updateContent();
        repaintRow (slot);
        ++slot;
    }
    // slot is now one past the last slot filled.
    selectRow (juce::jmin (slot, numMidiPrograms - 1));
}

void MIDIProgramsListBox::clearSlot (int slot)
{
    if (! juce::isPositiveAndBelow (slot, numMidiPrograms))
        return;
    setLink (slot, {}, {});
    updateContent();
    repaintRow (slot);
}

void MIDIProgramsListBox::setDropTargetRow (int row)
{
    // The whole list is repainted, so the row that loses the outline is redrawn as well as the one
    // that gains it.
    dropTargetRow = row;
    repaint();
}

//==============================================================================
bool MIDIProgramsListBox::isInterestedInDragSource (const SourceDetails&)
{
    return true;
}

void MIDIProgramsListBox::itemDragEnter (const SourceDetails& details)
{
    // Where no row lies under the point, the row is -1, which clears the outline.
    setDropTargetRow (getRowContainingPosition (details.localPosition.x, details.localPosition.y));
}

void MIDIProgramsListBox::itemDragMove (const SourceDetails& details)
{
    setDropTargetRow (getRowContainingPosition (details.localPosition.x, details.localPosition.y));
}

void MIDIProgramsListBox::itemDragExit (const SourceDetails&)
{
    setDropTargetRow (-1);
}

void MIDIProgramsListBox::itemDropped (const SourceDetails& details)
{
    // A drop outside every row leaves the selection as it was, so the fill starts from the row
    // that was selected before.
    const int row = getRowContainingPosition (details.localPosition.x, details.localPosition.y);
    if (row >= 0)
    {
        selectRow (row);
        scrollToEnsureRowIsOnscreen (row);
    }
    setDropTargetRow (-1);
    // The drag's text is not read: the slots take the browser's selection.
    if (browser != nullptr)
        browser->addSelectedToMidiList();
    updateContent();
    repaint();
}

//==============================================================================
void MIDIProgramsListBox::deleteKeyPressed (int lastRowSelected)
{
    if (lastRowSelected >= 0)
        clearSlot (lastRowSelected);
}

void MIDIProgramsListBox::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    // Only a right click opens the menu. Other clicks are left to the list box's own selection
    // handling.
    if (! event.mods.isRightButtonDown())
        return;
    juce::PopupMenu menu;
    menu.addItem (1, "Remove");
    juce::Component::SafePointer<MIDIProgramsListBox> list (this);
    // The menu answers after the click returns: the SafePointer makes the answer do nothing once
    // the list is gone, and the row is captured by value.
    menu.showMenuAsync (juce::PopupMenu::Options(), [list, row] (int result) {
        if (result == 1 && list != nullptr)
            list->clearSlot (row);
    });
}

int MIDIProgramsListBox::getNumRows()
{
    return numMidiPrograms;
}

void MIDIProgramsListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // Passing true counts focus held by a child, such as a row component, as focus of the list.
    const bool focused = hasKeyboardFocus (true);
    if (selected)
        g.fillAll (juce::Colour (focused ? focusedSelectionColour : unfocusedSelectionColour));
    if (row == dropTargetRow)
    {
        g.setColour (juce::Colour (dropTargetColour));
        g.drawRect (1, 1, width - 2, height - 2, 3);
    }
    // White text is used only on the focused selection colour; on the grey unfocused selection the
    // text keeps its normal colour.
    g.setColour (juce::Colour (selected && focused ? 0xffffffff : 0xff555555));
    g.setFont (font);
    const juce::String name = juce::isPositiveAndBelow (row, numMidiPrograms) ? links[(size_t) row].name : juce::String();
    // Labels count from one: slot 0 shows as "1: " followed by its preset name, or nothing when
    // empty.
    g.drawText (juce::String (row + 1) + ": " + name, 5, 0, width - 5, height, juce::Justification::centredLeft, true);
}

void MIDIProgramsListBox::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}
