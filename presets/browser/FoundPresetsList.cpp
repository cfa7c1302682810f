/*
 * Shows the presets found by a folder browse or a library search in the browser's list box. Each
 * run is a SearchJob holding copies of everything it reads. The job runs on its own thread,
 * posting batches that addFoundBatch appends to rows on the message thread. searchNow runs a job
 * at once on the calling thread. startJob always stops the previous job first, and stopSearch cuts
 * the job off from the list before waiting for its thread. Row selection, clicks, keys, drags and
 * the context menu act according to the browser's mode. Deleting asks first, then removes files
 * and rows and records deleted factory presets in the settings.
 */
#include "presets/browser/FoundPresetsList.h"

#include "core/services/AppSettings.h"
#include "core/services/FileSystem.h"
#include "core/services/TextLists.h"
#include "kiv/AlertBoxes.h"
#include "kiv/ImageTable.h"
#include "presets/DefaultDocument.h"
#include "presets/LibraryFile.h"
#include "presets/PresetLoader.h"
#include "presets/browser/PresetBrowserAccess.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace
{
// The image id drawn at the left of every row, fetched from the browser's image table.
constexpr int noteIconId = 10029;

// Deletes the rows when the question is answered "Yes", while the list exists.
class DeletePresetCallback : public PopupAlertDialogCallback
{
public:
    // The SafePointer turns null when the list component is deleted, so an answer that comes after
    // the list is gone deletes nothing.
    DeletePresetCallback (FoundPresetsList& list, std::vector<int> rows) : list (&list), rows (std::move (rows)) {}

    void alertClosed (int result) override
    {
        if (result == 1 && list != nullptr)
            list->deleteRows (rows);
    }

private:
    juce::Component::SafePointer<FoundPresetsList> list;
    std::vector<int> rows;
};

// Only rows inside a bank get a suffix, chosen by locator prefix. "[UsFb]" gives " (fxb)",
// "[UsBk]" gives " (xml bank)", and any other bank gives " (bank)".
juce::String bankSuffix (const PresetDescriptor& row)
{
    if (! row.inBank)
        return {};
    if (row.locator.startsWith ("[UsFb]"))
        return " (fxb)";
    if (row.locator.startsWith ("[UsBk]"))
        return " (xml bank)";
    return " (bank)";
}
} // namespace

FoundPresetsList::FoundPresetsList (PopupDialogController* controller, PresetLoader* loader, bool isModal,
                                    const juce::String& bankText, PresetBrowserAccess* owner,
                                    juce::PropertySet* settingsToUse, juce::Component* parentForAlerts)
    : popupController (controller),
      presetLoader (loader),
      modal (isModal),
      hostBankText (bankText),
      browser (owner),
      listBox (std::make_unique<kiv::ListBox> ("Preset List", this)),
      font ("Arial", 13.0f, juce::Font::plain),
      settings (settingsToUse),
      alertParent (parentForAlerts)
{
    // The list box takes this list as its model, so it calls back into getNumRows,
    // paintListBoxItem and the other row handlers.
    listBox->setRowHeight (rowHeight);
    listBox->setMultipleSelectionEnabled (true);
    addAndMakeVisible (*listBox);
    setWantsKeyboardFocus (false);
}

FoundPresetsList::~FoundPresetsList()
{
    // stopSearch clears the job's list pointer and then joins or detaches the thread. A
    // std::thread still joinable when it is destroyed would end the program.
    stopSearch();
    // The list box, which calls back into this list as its model, is destroyed while the rest of
    // the list still exists.
    listBox.reset();
}

void FoundPresetsList::resized()
{
    listBox->setBounds (getLocalBounds());
}

//==============================================================================
// Listing

// One folder browse or library search. Made on the message thread with plain
// values; run on its own thread, or at once on the message thread (searchNow).
// The list and the thread share it, so that a run that outlives the list's
// interest in it (stopped, or the list gone) still has what it reads.
class FoundPresetsList::SearchJob final : public presetfinder::Callback,
                                          public std::enable_shared_from_this<SearchJob>
{
public:
    int searchMode = 1; // 0 search the library, 1 browse one folder
    juce::String folderLocator;
    juce::StringArray terms;
    // The job works on its own copy of the file system, so the search thread never touches the
    // browser's copy.
    std::unique_ptr<filesystem::FileSystem> files;
    std::unique_ptr<juce::XmlElement> factoryBank;
    juce::StringArray deletedFactoryPresets;
    juce::String hostBankText;
    FileReader reader;
    // Batches are posted to the message thread (a run on the search thread)
    // rather than handed to the list at once.
    bool posting = false;

    // Written by the message thread in stopSearch and read by the search thread through shouldStop
    // and readFile.
    std::atomic<bool> stopRequested { false };
    // Set by the search thread when its run is over.
    juce::WaitableEvent runEnded { true };

    // Message thread only: the list while this is its run, and whether every
    // batch has reached it.
    FoundPresetsList* list = nullptr;
    // Set only by the end message from postEnd, or at once when no thread could be started;
    // isSearching reads it.
    bool delivered = false;

    // A browse lists one folder without terms. Batches that presetfinder hands to presetsFound
    // arrive along the way, and the rest arrive in one final deliver.
    void run()
    {
        if (searchMode == 0)
        {
            searchLibrary();
            return;
        }
        std::vector<PresetDescriptor> found;
        presetfinder::search (*files, folderLocator, {}, found, this);
        deliver (found);
    }

    // presetfinder::Callback
    void presetsFound (std::vector<PresetDescriptor>& batch) override { deliver (batch); }
    bool shouldStop() override { return stopRequested.load(); }
    bool readFile (const juce::File& file, juce::MemoryBlock& content) override
    {
        // The stop flag goes to either reader, so a long read can give up when the search is
        // stopped.
        return reader != nullptr ? reader (file, content, stopRequested)
                                 : libraryfile::readWholeFile (file, content, libraryfile::maxFileSize,
                                                               &stopRequested);
    }

    // Posted when the run is over: every batch posted before has arrived.
    void postEnd()
    {
        // Capturing the shared job keeps it alive until the message runs, even after stopSearch
        // has dropped the list's share.
        juce::MessageManager::callAsync ([job = shared_from_this()] { job->delivered = true; });
    }

private:
    void deliver (std::vector<PresetDescriptor>& batch)
    {
        // After a stop, batches are dropped on the search side as well; empty batches are never
        // delivered.
        if (shouldStop() || batch.empty())
            return;
        if (! posting)
        {
            // searchNow leaves posting false, so its batches go straight into rows on the calling
            // thread.
            if (list != nullptr)
                list->addFoundBatch (batch);
            return;
        }
        // The batch is copied into the message because the caller's vector may change or be gone
        // before it runs. list is read when the message runs, so a stop in between leaves the rows
        // alone.
        juce::MessageManager::callAsync ([job = shared_from_this(), found = batch]() mutable {
            if (job->list != nullptr)
                job->list->addFoundBatch (found);
        });
    }

    // The factory bank, the host's bank and the user library, searched.
    void searchLibrary()
    {
        std::vector<PresetDescriptor> found;
        // Factory and host-bank matches go out as one first batch, ahead of anything from the user
        // folders.
        listFactoryPresets (terms, deletedFactoryPresets, factoryBank.get(), found);
        listHostBankPresets (terms, hostBankText, found);
        deliver (found);
        juce::StringArray visitedFolders;
        searchFolder ("[User]", visitedFolders);
    }

    // One folder, then each of its sub-folders, depth first. A folder reached
    // again through a link lists its presets but is not descended into again.
    void searchFolder (const juce::String& locator, juce::StringArray& visitedFolders)
    {
        if (shouldStop())
            return;
        std::vector<PresetDescriptor> found;
        // The search terms filter each folder's presets, as presetfinder::search applies them.
        presetfinder::search (*files, locator, terms, found, this);
        deliver (found);

        // A refused locator or a missing data folder resolves to no path; the
        // walk never takes that for a folder.
        const auto path = files->resolveLocatorPath (locator);
        if (! files->isFolder (path))
            return;
        const auto folder = filesystem::fileFromPath (path);
        // The real path is the key, so a folder reached through two links compares equal. A link
        // back to an ancestor cannot recurse without end.
        const auto key = filesystem::realPathOf (folder);
        if (visitedFolders.contains (key))
            return;
        visitedFolders.add (key);

        // Only direct sub-folders are listed here; searchFolder recurses into each one itself.
        for (const auto& sub : folder.findChildFiles (juce::File::findDirectories, false))
        {
            if (shouldStop())
                return;
            searchFolder (filesystem::joinPath (locator, sub.getFileName()), visitedFolders);
        }
    }
};

std::shared_ptr<FoundPresetsList::SearchJob> FoundPresetsList::makeJob (int searchMode,
                                                                        const juce::StringArray& terms) const
{
    // Every field is filled here by value, so a run reads nothing from the list or the browser
    // once started.
    auto newJob = std::make_shared<SearchJob>();
    newJob->searchMode = searchMode;
    newJob->terms = terms;
    newJob->reader = fileReader;
    newJob->hostBankText = hostBankText;
    newJob->deletedFactoryPresets = AppSettings::getDeletedFactoryPresets (settings);
    if (browser != nullptr)
    {
        if (auto* files = browser->getFileSystem())
            newJob->files = filesystem::copyPresetLibrary (*files);
        // Only a library search lists factory programs, so a browse does without the bank copy.
        if (auto* document = browser->getDefaultDocument(); document != nullptr && searchMode == 0)
            if (const auto* bank = document->getXml())
                newJob->factoryBank = std::make_unique<juce::XmlElement> (*bank);
    }
    if (newJob->files == nullptr)
        newJob->files = filesystem::createFileSystem ({}); // never used: no browser, nothing listed
    return newJob;
}

void FoundPresetsList::stopSearch()
{
    if (job == nullptr)
        return;
    // The list pointer is cleared first, so batch messages already queued find no list and add
    // nothing.
    job->list = nullptr;
    job->stopRequested = true;
    // A run still stuck (a read on a dead mount) is left to end on its own.
    const bool ended = job->runEnded.wait (stopWaitMs);
    if (searchThread.joinable())
    {
        // A detached thread keeps the job alive through its own shared pointer until the run
        // returns.
        if (ended)
            searchThread.join();
        else
            searchThread.detach();
    }
    // The list's share is dropped; a posted message or a detached thread may still hold the job.
    job.reset();
}

bool FoundPresetsList::isSearching() const
{
    // True from startJob until the end message runs. A searchNow job is never stored in job, so it
    // never counts.
    return job != nullptr && ! job->delivered;
}

void FoundPresetsList::startJob (std::shared_ptr<SearchJob> newJob)
{
    // The old job is stopped before the rows are cleared, so no old batch lands in the new list.
    stopSearch();
    clearRows();
    job = std::move (newJob);
    job->list = this;
    job->posting = true;
    try
    {
        // The order matters: postEnd is queued behind the last batch message, and the event is
        // signalled only after the thread's work is done.
        searchThread = std::thread ([runningJob = job] {
            juce::Thread::setCurrentThreadName ("PresetSearch");
            runningJob->run();
            runningJob->postEnd();
            runningJob->runEnded.signal();
        });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: nothing is listed.
        job->runEnded.signal();
        job->delivered = true;
    }
}

void FoundPresetsList::browseFolder (const juce::String& folderLocator)
{
    auto newJob = makeJob (1, {});
    newJob->folderLocator = folderLocator;
    startJob (std::move (newJob));
    // shownText records what the list shows, a folder locator here and the search text in
    // startSearch.
    shownText = folderLocator;
}

void FoundPresetsList::startSearch (const juce::String& searchText)
{
    startJob (makeJob (0, splitSearchTerms (searchText)));
    shownText = searchText;
}

void FoundPresetsList::searchNow (const juce::String& searchText)
{
    // The job runs to completion on the calling thread and is not stored. The rows are not cleared
    // first and the running job is not stopped, so its results are added to whatever is listed.
    const auto now = makeJob (0, splitSearchTerms (searchText));
    now->list = this;
    now->run();
}

void FoundPresetsList::addFoundBatch (std::vector<PresetDescriptor>& batch)
{
    rows.insert (rows.end(), batch.begin(), batch.end());
    listBox->updateContent();
    listBox->repaint();
    // Any change to the rows forgets the preselected row, so a click on it no longer reloads it.
    preselectedRow = noPreselectedRow;
}

void FoundPresetsList::clearRows()
{
    rows.clear();
    listBox->updateContent();
    listBox->repaint();
    listBox->deselectAllRows();
    listBox->scrollToEnsureRowIsOnscreen (0);
}

void FoundPresetsList::appendRows (const std::vector<PresetDescriptor>& found)
{
    // The list box is not told here; refreshRows does that once the rows are all added.
    rows.insert (rows.end(), found.begin(), found.end());
}

void FoundPresetsList::refreshRows()
{
    listBox->updateContent();
    listBox->repaint();
    preselectedRow = noPreselectedRow;
}

void FoundPresetsList::removeLocator (const juce::String& locator)
{
    // Only the first row with exactly this locator, by case, is removed; the selection is not
    // adjusted.
    const auto it = std::find_if (rows.begin(), rows.end(),
                                  [&] (const PresetDescriptor& row) { return row.locator == locator; });
    if (it == rows.end())
        return;
    rows.erase (it);
    listBox->updateContent();
}

void FoundPresetsList::preselectLocator (const juce::String& locator)
{
    for (int row = 0; row < (int) rows.size(); ++row)
    {
        if (rows[(size_t) row].locator == locator)
        {
            // Scrolls to the row and replaces the selection. The row is remembered so that a left
            // click on it later selects it again and fires the change anew.
            listBox->selectRow (row, false, true);
            preselectedRow = row;
            return;
        }
    }
}

juce::StringArray FoundPresetsList::getListedLocators() const
{
    juce::StringArray locators;
    for (const auto& row : rows)
        addUniqueIgnoringCase (locators, row.locator);
    return locators;
}

std::vector<std::pair<juce::String, juce::String>> FoundPresetsList::getSelectedNamesAndLocators() const
{
    std::vector<std::pair<juce::String, juce::String>> result;
    const auto selected = listBox->getSelectedRows();
    for (int i = 0; i < selected.size(); ++i)
    {
        const int row = selected[i];
        // The selected rows come in ascending order, so once one is past the end all the later
        // ones are too.
        if (! isValidRow (row))
            break;
        result.emplace_back (rows[(size_t) row].name, rows[(size_t) row].locator);
    }
    return result;
}

//==============================================================================
// Rows

int FoundPresetsList::getNumRows()
{
    return (int) rows.size();
}

void FoundPresetsList::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (! isValidRow (rowNumber))
        return;
    // Selected rows show a different fill when the list box or a child has focus; only a focused
    // selection draws white text.
    const bool focused = listBox->hasKeyboardFocus (true);
    if (rowIsSelected)
        g.fillAll (juce::Colour (focused ? focusedSelectionColour : unfocusedSelectionColour));

    g.setColour (rowIsSelected && focused ? juce::Colours::white : juce::Colour (textColour));
    g.setFont (font);
    const auto& row = rows[(size_t) rowNumber];
    // The text starts 19 pixels in, leaving room for the icon drawn at x = 3.
    g.drawText (row.name + bankSuffix (row), 19, 0, width, height, juce::Justification::centredLeft, true);

    if (browser != nullptr)
        if (auto* images = browser->getImageTable())
            g.drawImageAt (images->getImage (noteIconId), 3, 2);
}

void FoundPresetsList::selectedRowsChanged (int lastRowSelected)
{
    // The list box reports -1 as lastRowSelected when the selection is cleared; nothing is done
    // then.
    if (! isValidRow (lastRowSelected) || browser == nullptr)
        return;
    const auto& row = rows[(size_t) lastRowSelected];
    switch (browser->getMode())
    {
        case presetbrowsermode::load:
        {
            browser->showDescriptor (row);
            // The loader may change the rows (it runs the program's own code);
            // the locator is taken first.
            const auto locator = row.locator;
            if (loadOnSelect && presetLoader != nullptr)
                presetLoader->loadPreset (locator, false);
            break;
        }
        case presetbrowsermode::save:
            browser->setName (row.name);
            break;
        case presetbrowsermode::midiList:
            browser->showDescriptor (row);
            break;
        default:
            break;
    }
}

void FoundPresetsList::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (event.mods.isLeftButtonDown() && row == preselectedRow && isValidRow (row))
    {
        // Select it again so that the selection change fires once more: in
        // Load mode the current preset is loaded anew.
        listBox->deselectRow (row);
        listBox->selectRow (row, true, false);
    }
    // Reset after every click, so only the first click on a preselected row selects it anew.
    preselectedRow = noPreselectedRow;

    if (event.mods.isPopupMenu() && isValidRow (row))
    {
        juce::PopupMenu menu;
        menu.addItem (1, "Set as Default");
        // Bank rows offer no Delete, matching deleteRows, which never deletes them.
        if (! rows[(size_t) row].inBank)
            menu.addItem (2, "Delete");
        // The menu answers after the click handler returns. The weak reference drops the answer if
        // the list is gone by then.
        juce::WeakReference<FoundPresetsList> self (this);
        menu.showMenuAsync (juce::PopupMenu::Options(), [self, row] (int result) {
            if (auto* list = self.get())
                list->menuItemChosen (result, row);
        });
    }
}

void FoundPresetsList::menuItemChosen (int itemId, int row)
{
    // Item 0, a dismissed menu, does nothing. Delete acts on the whole selection, not only the row
    // that was clicked.
    if (itemId == 1 && isValidRow (row))
        AppSettings::setDefaultPreset (settings, rows[(size_t) row].locator);
    else if (itemId == 2)
        deleteSelected();
}

void FoundPresetsList::listBoxItemDoubleClicked (int row, const juce::MouseEvent& event)
{
    if (! event.mods.isLeftButtonDown() || ! isValidRow (row) || browser == nullptr)
        return;
    switch (browser->getMode())
    {
        case presetbrowsermode::load:
            // In Load mode a double click only closes the browser and applies; the single click
            // before it has already selected the row.
            closeBrowser (true);
            break;
        case presetbrowsermode::save:
            browser->setName (rows[(size_t) row].name);
            browser->save (std::make_unique<PresetSavedCallbackImpl> (modal, this, popupController));
            break;
        case presetbrowsermode::midiList:
        {
            const auto descriptor = rows[(size_t) row];
            browser->assignToMidiSlot (descriptor.name, descriptor);
            break;
        }
        default:
            break;
    }
}

void FoundPresetsList::returnKeyPressed (int)
{
    if (browser == nullptr)
        return;
    if (browser->getMode() == presetbrowsermode::load)
        closeBrowser (true);
    else if (browser->getMode() == presetbrowsermode::save)
        browser->save (std::make_unique<PresetSavedCallbackImpl> (modal, this, popupController));
}

void FoundPresetsList::deleteKeyPressed (int)
{
    deleteSelected();
}

void FoundPresetsList::closeBrowser (bool apply)
{
    closePresetBrowser (modal, this, popupController, apply);
}

juce::var FoundPresetsList::getDragSourceDescription (const juce::SparseSet<int>& selected)
{
    // Nothing selected gives the empty text.
    if (selected.isEmpty())
        return juce::String();

    juce::String text;
    // The first line is the root of the first selected row. Then each valid row adds its locator
    // and "copy" or "move". Two rows, a bank program then a plain user preset, give
    // "root\nA\ncopy\nB\nmove\n".
    const int first = selected[0];
    if (isValidRow (first))
        text << rows[(size_t) first].root;
    text << "\n";
    for (int i = 0; i < selected.size(); ++i)
    {
        const int row = selected[i];
        if (! isValidRow (row))
            continue;
        const auto& entry = rows[(size_t) row];
        const bool copy = entry.inBank || entry.kind == presetkind::factoryProgram;
        text << entry.locator << "\n" << (copy ? "copy" : "move") << "\n";
    }
    return text;
}

//==============================================================================
// Deleting

void FoundPresetsList::deleteSelected()
{
    // The selection is copied as row indexes now, because the question stays open and the
    // selection can change before it is answered.
    std::vector<int> selected;
    const auto selection = listBox->getSelectedRows();
    for (int i = 0; i < selection.size(); ++i)
        selected.push_back (selection[i]);
    if (selected.empty())
        return;

    const auto question = selected.size() == 1 ? "Are you sure you want to remove the selected preset?"
                                               : "Are you sure you want to remove the selected presets?";
    showYesNoAlert (1, question, new DeletePresetCallback (*this, std::move (selected)), alertParent.getComponent());
}

void FoundPresetsList::deleteRows (std::vector<int> rowsToDelete)
{
    // Sorting and removing duplicates lets each row be handled once and lets the erase loop below
    // walk from the highest row down.
    std::sort (rowsToDelete.begin(), rowsToDelete.end());
    rowsToDelete.erase (std::unique (rowsToDelete.begin(), rowsToDelete.end()), rowsToDelete.end());
    juce::StringArray deleted;

    std::vector<int> notDeleted;
    for (const int row : rowsToDelete)
    {
        // Bank rows are skipped here and in the erase loop, so they stay listed and are never
        // reported.
        if (! isValidRow (row) || rows[(size_t) row].inBank)
            continue;
        auto locator = rows[(size_t) row].locator;
        // A factory program is no file: its locator is recorded as deleted and its row is erased.
        if (filesystem::isFactoryPresetLocator (locator))
        {
            addUniqueIgnoringCase (deleted, locator);
            continue;
        }

        // A single-program FXB file: its locator ends in "/0"; the file is the bank's.
        if (locator.endsWithIgnoreCase ("/0"))
            locator = locator.dropLastCharacters (2);
        auto* files = browser != nullptr ? browser->getFileSystem() : nullptr;
        const auto filePath = files != nullptr ? files->resolveLocatorPath (locator) : juce::String();
        // No path (a refused locator, no data folder) names nothing that may be
        // deleted: the row stays and is reported.
        if (filePath.isEmpty())
        {
            notDeleted.push_back (row);
            continue;
        }
        const auto file = filesystem::fileFromPath (filePath);
        // A folder is never deleted and is reported. A file that no longer exists counts as
        // deleted, so its row goes.
        if (file.isDirectory() || (file.existsAsFile() && ! file.deleteFile()))
            notDeleted.push_back (row);
    }

    // The names are read before any row is erased, while notDeleted still indexes the rows as they
    // were.
    juce::String failedNames;
    for (const int row : notDeleted)
        failedNames << rows[(size_t) row].name << ".xml\n";

    // Erased from the highest row down; the rows that stay keep their selection.
    std::vector<int> erased;
    for (auto it = rowsToDelete.rbegin(); it != rowsToDelete.rend(); ++it)
    {
        const int row = *it;
        if (! isValidRow (row) || rows[(size_t) row].inBank
            || std::find (notDeleted.begin(), notDeleted.end(), row) != notDeleted.end())
            continue;
        rows.erase (rows.begin() + row);
        erased.push_back (row);
    }
    if (! erased.empty())
    {
        const auto selectedBefore = listBox->getSelectedRows();
        juce::SparseSet<int> selectedAfter;
        for (int i = 0; i < selectedBefore.size(); ++i)
        {
            const int row = selectedBefore[i];
            if (std::find (erased.begin(), erased.end(), row) != erased.end())
                continue;
            // Each kept row moves up by the number of erased rows above it. With rows 2 and 5
            // erased, selected row 7 becomes 5 and selected row 3 becomes 2.
            const auto shift = std::count_if (erased.begin(), erased.end(), [row] (int e) { return e < row; });
            selectedAfter.addRange ({ row - (int) shift, row - (int) shift + 1 });
        }
        // No notification is sent, so setting the selection does not run selectedRowsChanged,
        // which in Load mode could load a preset.
        listBox->setSelectedRows (selectedAfter, juce::dontSendNotification);
    }
    listBox->updateContent();
    // Added to the list as the shared settings hold it now.
    AppSettings::addDeletedFactoryPresets (settings, deleted);

    // The alert appears only when at least one row could not be deleted.
    if (failedNames.isNotEmpty())
        showMessageAlert (2, "The following files could not be deleted:\n" + failedNames, nullptr, nullptr);
}
