#pragma once

// The middle column of the preset browser: the presets of the folder chosen in
// the tree, or of a search. It fills itself on its thread "PresetSearch" in
// batches, so that a large library shows its first rows at once; through it
// the user previews and picks presets (Load mode), takes a name over (Save
// mode) or fills MIDI program-change slots (MIDI list mode), sets the default
// preset, deletes presets, and drags them onto tree folders or the MIDI
// programs list.
//
// Threads: the message thread for everything. Each folder browse or search is
// a job run on a thread "PresetSearch" of its own: the job holds what the run
// needs as plain values (the library's folder, the factory bank, the deleted
// factory presets, the host's bank) and posts its batches to the message
// thread, where they reach the rows while the job is still the list's. Every
// operation that clears the rows stops the job first, and so does the
// destructor: the job notices the stop before each file and within long
// reads, and the stop waits for it at most stopWaitMs. A run stuck longer (a
// read on a dead mount) is left behind to end on its own; it touches nothing
// of the list.

#include "presets/PresetDescriptor.h"
#include "presets/PresetFinder.h"

#include "kiv/ListBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class PopupDialogController;
class PresetBrowserAccess;
class PresetLoader;

class FoundPresetsList final : public juce::Component, public juce::ListBoxModel
{
public:
    // Row painting.
    static constexpr juce::uint32 focusedSelectionColour = 0xff00acf4;
    static constexpr juce::uint32 unfocusedSelectionColour = 0xffd4d4d4;
    static constexpr juce::uint32 textColour = 0xff555555;
    static constexpr int rowHeight = 18;
    static constexpr int noPreselectedRow = -100;
    // The longest a stop waits for the search thread.
    static constexpr int stopWaitMs = 500;

    // Reads a whole file for the search; gives up (false) once the flag is set
    // if it can. The default is libraryfile::readWholeFile.
    using FileReader = std::function<bool (const juce::File&, juce::MemoryBlock&, const std::atomic<bool>& stop)>;

    FoundPresetsList (PopupDialogController* popupController, PresetLoader* presetLoader, bool modal,
                      const juce::String& hostBankText, PresetBrowserAccess* browser, juce::PropertySet* settings,
                      juce::Component* alertParent);
    ~FoundPresetsList() override;

    // Listing. browseFolder lists one user folder (not its sub-folders);
    // startSearch lists every factory, host-bank and user preset that matches
    // the search text. Both stop a run in progress, clear the rows and start
    // a run on the search thread.
    void browseFolder (const juce::String& folderLocator);
    void startSearch (const juce::String& searchText);
    // The search of startSearch, done at once on the calling (message) thread;
    // the caller refreshes the list afterwards.
    void searchNow (const juce::String& searchText);
    // Asks the run in progress to stop and waits for it, at most stopWaitMs;
    // nothing of it reaches the rows afterwards.
    void stopSearch();
    // A run is in progress: not all of its rows have arrived.
    bool isSearching() const;
    // The search thread's reader of files (tests hand in one that blocks);
    // taken by the next run.
    void setFileReader (FileReader reader) { fileReader = std::move (reader); }

    void clearRows();
    void appendRows (const std::vector<PresetDescriptor>& found);
    void refreshRows();
    // Appends a batch of found presets and shows it.
    void addFoundBatch (std::vector<PresetDescriptor>& batch);
    void removeLocator (const juce::String& locator);
    void preselectLocator (const juce::String& locator);

    bool isShowing (const juce::String& text) const { return shownText == text; }
    void setShownText (const juce::String& text) { shownText = text; }
    void setLoadOnSelect (bool on) { loadOnSelect = on; }
    void setSynchronous (bool on) { synchronous = on; }
    bool isSynchronous() const { return synchronous; }
    bool hasNoPreselectedRow() const { return preselectedRow == noPreselectedRow; }

    // The rows' locators in row order, without duplicates (ignoring case).
    juce::StringArray getListedLocators() const;
    // {name, locator} of each selected row, in row order.
    std::vector<std::pair<juce::String, juce::String>> getSelectedNamesAndLocators() const;
    juce::String getHostBankText() const { return hostBankText; }

    const std::vector<PresetDescriptor>& getRows() const { return rows; }
    kiv::ListBox& getListBox() { return *listBox; }

    // Asks whether the selected rows are to be removed; "Yes" removes them.
    void deleteSelected();
    // Removes the rows: hides factory presets through "DeletedFactoryPresets",
    // deletes user preset files and passes bank programs over.
    void deleteRows (std::vector<int> rowsToDelete);
    // The actions of the row's pop-up menu: 1 "Set as Default", 2 "Delete".
    void menuItemChosen (int itemId, int row);

    // juce::Component
    void resized() override;

    // juce::ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override;
    void returnKeyPressed (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) override;

private:
    class SearchJob;

    // A run over plain values taken now from the browser: a folder browse
    // (searchMode 1) or a library search (0).
    std::shared_ptr<SearchJob> makeJob (int searchMode, const juce::StringArray& terms) const;
    // Stops the run in progress and starts the job's run on a new thread.
    void startJob (std::shared_ptr<SearchJob> newJob);
    bool isValidRow (int row) const { return row >= 0 && row < (int) rows.size(); }
    void closeBrowser (bool apply);

    PopupDialogController* popupController;
    PresetLoader* presetLoader;
    bool modal;
    juce::String hostBankText;
    PresetBrowserAccess* browser;
    std::unique_ptr<kiv::ListBox> listBox;
    std::vector<PresetDescriptor> rows;
    juce::Font font;
    juce::PropertySet* settings;
    bool loadOnSelect = false;
    int preselectedRow = noPreselectedRow;
    bool synchronous = true;
    juce::String shownText;
    juce::Component::SafePointer<juce::Component> alertParent;
    FileReader fileReader;
    // The run in progress, shared with its thread; null when none.
    std::shared_ptr<SearchJob> job;
    std::thread searchThread;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FoundPresetsList)
};

// Hands the batches of a folder scan to the list.
class FoundPresetsCallback : public presetfinder::Callback
{
public:
    explicit FoundPresetsCallback (FoundPresetsList& list) : list (list) {}
    void presetsFound (std::vector<PresetDescriptor>& batch) override { list.addFoundBatch (batch); }

private:
    FoundPresetsList& list;
};
