#pragma once

// The middle column of the preset browser: the presets of the folder chosen in
// the tree, or of a search. It fills itself on its thread "PresetSearch" in
// batches, so that a large library shows its first rows at once; through it
// the user previews and picks presets (Load mode), takes a name over (Save
// mode) or fills MIDI program-change slots (MIDI list mode), sets the default
// preset, deletes presets, and drags them onto tree folders or the MIDI
// programs list.
//
// Threads: the message thread for everything, except run() and what it calls
// on the "PresetSearch" thread. That thread touches the rows and the list box
// only while it holds the message loop's lock, taken for this thread so that
// the attempt gives up once the thread is asked to stop; a batch that arrives
// then is dropped. Every operation that clears the rows stops the thread
// first, waiting for it, and so does the destructor.

#include "presets/PresetDescriptor.h"
#include "presets/PresetFinder.h"

#include "kiv/ListBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class DefaultDocument;
class PopupDialogController;
class PresetBrowserAccess;
class PresetLoader;

namespace filesystem
{
class FileSystem;
}

class FoundPresetsList final : public juce::Component, public juce::ListBoxModel, private juce::Thread
{
public:
    // Row painting.
    static constexpr juce::uint32 focusedSelectionColour = 0xff00acf4;
    static constexpr juce::uint32 unfocusedSelectionColour = 0xffd4d4d4;
    static constexpr juce::uint32 textColour = 0xff555555;
    static constexpr int rowHeight = 18;
    static constexpr int noPreselectedRow = -100;

    FoundPresetsList (PopupDialogController* popupController, PresetLoader* presetLoader, bool modal,
                      const juce::String& hostBankText, PresetBrowserAccess* browser, juce::PropertySet* settings,
                      juce::Component* alertParent);
    ~FoundPresetsList() override;

    // Listing. browseFolder lists one user folder (not its sub-folders);
    // startSearch lists every factory, host-bank and user preset that matches
    // the search text. Both stop a run in progress, clear the rows and start
    // the thread.
    void browseFolder (const juce::String& folderLocator);
    void startSearch (const juce::String& searchText);
    // The search of startSearch, done at once on the calling (message) thread;
    // the caller refreshes the list afterwards.
    void searchNow (const juce::String& searchText);
    // Asks the thread to stop and waits for it.
    void stopSearch();
    bool isSearching() const { return isThreadRunning(); }

    void clearRows();
    void appendRows (const std::vector<PresetDescriptor>& found);
    void refreshRows();
    // Appends a batch of found presets under the message loop's lock and
    // shows it; dropped when the lock is refused (the thread is stopping).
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
    void run() override;
    // The factory bank, the host's bank and the user library, searched.
    void searchLibrary (const juce::StringArray& searchTerms);
    void searchFolder (const juce::StringArray& searchTerms, const juce::String& folderLocator);
    // Reads what the thread needs of the browser while the thread is stopped.
    void takeBrowserServices();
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
    int searchMode = 1; // 0 search, 1 browse a folder
    juce::StringArray terms;
    juce::CriticalSection lock;
    juce::Component::SafePointer<juce::Component> alertParent;
    juce::StringArray visitedFolders;

    // The browser's services as the search thread uses them.
    filesystem::FileSystem* fileSystem = nullptr;
    DefaultDocument* defaultDocument = nullptr;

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
