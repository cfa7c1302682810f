#pragma once

// The 128 MIDI program-change slots of the preset browser's MIDI list mode.
// Row k, labelled k + 1, is MIDI program k and shows the name of the preset
// linked to it. The list edits its own copy of the slots; the browser reads
// them back when it closes with apply. Presets dropped on a row go into
// consecutive slots from that row: what fills them is the browser's current
// selection of found presets, not the drag's text. Message thread only.

#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class MIDIProgramsListBox : public juce::ListBox, public juce::ListBoxModel, public juce::DragAndDropTarget
{
public:
    // What the list asks of the window that owns it (the preset browser):
    // put the selected found presets into the slots from the list's selected
    // row on, normally through addLinks.
    class Browser
    {
    public:
        virtual ~Browser() = default;
        virtual void addSelectedToMidiList() = 0;
    };

    static constexpr juce::uint32 focusedSelectionColour = 0xff00acf4;
    static constexpr juce::uint32 unfocusedSelectionColour = 0xffd4d4d4;
    static constexpr juce::uint32 dropTargetColour = 0x7fff0000;

    // The browser is borrowed and may be null (a drop then fills nothing).
    MIDIProgramsListBox (Browser* browser, const MidiProgramLinks& links);
    ~MIDIProgramsListBox() override;

    // The slots as edited.
    MidiProgramLinks getLinks() const { return links; }
    // Sets one slot; the caller updates the content and repaints the row.
    // A slot outside 0..127 is ignored.
    void setLink (int slot, const juce::String& name, const juce::String& url);
    // Puts the links into consecutive slots from the selected row on (slot 0
    // when no row is selected); links beyond slot 127 are dropped. Then the
    // row after the last slot filled, at most 127, becomes the only selected
    // row. An empty list changes nothing.
    void addLinks (const std::vector<MidiProgramLink>& newLinks);
    // The row outlined under a drag in progress; -1 when none.
    int getDropTargetRow() const { return dropTargetRow; }

    // juce::DragAndDropTarget
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    // juce::ListBoxModel
    void deleteKeyPressed (int lastRowSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;

    void paint (juce::Graphics& g) override;

private:
    void clearSlot (int slot);
    void setDropTargetRow (int row);

    Browser* browser;
    MidiProgramLinks links;
    juce::Font font { "Arial", 13.0f, juce::Font::plain };
    int dropTargetRow = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDIProgramsListBox)
};
