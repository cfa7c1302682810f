/*
 * Builds and drives the preset browser's tree: each item reads its sub-items from the user folders
 * on disk or the category list in the settings when it opens, and discards them when it closes.
 * Selecting an item fills the owner's found-presets list. Right-clicking runs an asynchronous menu
 * whose folder and category operations open dialogs, answered by the callbacks of
 * PresetTreeCallbacks.h. Drops on user folders hand the dragged lines to a PresetMover. The file
 * system, settings, list and images all come through the owner, so code that needs them checks for
 * a null owner first.
 */
#include "presets/browser/PresetTreeViewItem.h"

#include "core/services/AppSettings.h"
#include "core/services/FileSystem.h"
#include "core/services/TextLists.h"
#include "kiv/AlertBoxes.h"
#include "kiv/GenericNameDialog.h"
#include "kiv/ImageTable.h"
#include "kiv/KivModalDialogWindow.h"
#include "presets/DefaultDocument.h"
#include "presets/PresetFinder.h"
#include "presets/browser/FolderNameValidators.h"
#include "presets/browser/FoundPresetsList.h"
#include "presets/browser/PresetBrowserAccess.h"
#include "presets/browser/PresetMover.h"
#include "presets/browser/PresetTreeCallbacks.h"

namespace
{
// Image ids for paintItem: "Categories" and single categories draw categoriesIconId, every other
// kind draws folderIconId.
constexpr int folderIconId = 10027;
constexpr int categoriesIconId = 10031;

// True only for an existing folder with at least one direct sub-folder; an empty path, as
// getFolderPath gives for items without a folder, is false without touching the disk.
bool hasSubFolder (const juce::String& path)
{
    if (path.isEmpty())
        return false;
    const auto folder = filesystem::fileFromPath (path);
    return folder.isDirectory() && folder.getNumberOfChildFiles (juce::File::findDirectories, "*") > 0;
}
} // namespace

PresetTreeViewItem::PresetTreeViewItem (const juce::String& itemName, const juce::String& itemLocator, int itemType,
                                        PresetBrowserAccess* browser, juce::Component* parentForAlerts)
    : locator (itemLocator),
      name (itemName),
      type (itemType),
      owner (browser),
      plainFont ("Arial", 13.0f, juce::Font::plain),
      boldFont ("Arial", 13.0f, juce::Font::bold),
      alertParent (parentForAlerts)
{
    setLinesDrawnForSubItems (false);
    // Computed now so the tree can show an open button before the item has ever been opened.
    hasSubItems = computeHasSubItems();
}

PresetTreeViewItem::~PresetTreeViewItem() = default;

//==============================================================================
// Sub-items

juce::String PresetTreeViewItem::getFolderPath() const
{
    // Only "User" and its folders have a folder; without an owner or its file system the path is
    // empty, and callers treat empty as no folder.
    if (! isUserFolderKind() || owner == nullptr || owner->getFileSystem() == nullptr)
        return {};
    return owner->getFileSystem()->resolveLocatorPath (locator);
}

bool PresetTreeViewItem::computeHasSubItems() const
{
    // Root always has sub-items; user items only when a sub-folder exists on disk; "Categories"
    // only when the settings list at least one category; factory, bank and single categories never
    // do, so they never show an open button.
    switch (type)
    {
        case rootType: return true;
        case userType:
        case folderType: return hasSubFolder (getFolderPath());
        case categoriesType:
            return owner != nullptr && ! AppSettings::getPresetCategories (owner->getSettings()).isEmpty();
        default: return false;
    }
}

void PresetTreeViewItem::itemOpennessChanged (bool isNowOpen)
{
    // Recomputed on every change so that a folder whose last sub-folder vanished loses its open
    // button. Sub-items are cleared on close as well as on open, so opening always rebuilds them
    // from the current disk or settings, which reopen relies on.
    hasSubItems = computeHasSubItems();
    clearSubItems();
    if (isNowOpen)
        buildSubItems();
}

void PresetTreeViewItem::buildSubItems()
{
    // Every child shares this item's owner and alert parent; hasHostBank stays false in children
    // and matters only for the root.
    const auto add = [this] (const juce::String& itemName, const juce::String& itemLocator, int itemType) {
        addSubItem (new PresetTreeViewItem (itemName, itemLocator, itemType, owner, alertParent.getComponent()));
    };

    if (type == rootType)
    {
        // In save mode only "User" and, with a host bank, "Bank" are offered; otherwise the order
        // is Factory, Bank (if any), User, Categories.
        const bool saving = owner != nullptr && owner->getMode() == presetbrowsermode::save;
        if (! saving)
            add ("Factory", "[Fact]", factoryType);
        if (hasHostBank)
            add ("Bank", "[BkCk]", bankType);
        add ("User", "[User]", userType);
        if (! saving)
            add ("Categories", "[Ctgr]", categoriesType);
    }
    else if (isUserFolderKind())
    {
        const auto path = getFolderPath();
        // A missing or deleted folder gives no sub-items rather than an error.
        if (path.isEmpty() || ! filesystem::fileFromPath (path).isDirectory())
            return;
        // Direct sub-folders only; each child's locator is joinPath of this item's locator and the
        // sub-folder's name.
        for (const auto& sub : filesystem::fileFromPath (path).findChildFiles (juce::File::findDirectories, false))
            add (sub.getFileName(), filesystem::joinPath (locator, sub.getFileName()), folderType);
    }
    else if (type == categoriesType && owner != nullptr)
    {
        // Each category becomes a leaf whose locator is "[Ctgr]/" plus its name, e.g. "Bass" gives
        // "[Ctgr]/Bass".
        for (const auto& category : AppSettings::getPresetCategories (owner->getSettings()))
            add (category, "[Ctgr]/" + category, categoryType);
    }
}

void PresetTreeViewItem::reopen()
{
    // Closing first forces a change of openness even when the item is already open; if it was
    // closed, only the second call acts. Either way the item ends open with freshly read
    // sub-items.
    setOpen (false);
    setOpen (true);
}

PresetTreeViewItem* PresetTreeViewItem::findSubItemNamed (const juce::String& subItemName) const
{
    // Linear search returning the first sub-item whose name matches; sub-items of other types are
    // skipped.
    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* sub = dynamic_cast<PresetTreeViewItem*> (getSubItem (i)))
            if (sub->name == subItemName)
                return sub;
    return nullptr;
}

void PresetTreeViewItem::selectAlone()
{
    // Deselects every other item and notifies, so itemSelectionChanged runs and the found-presets
    // list follows.
    setSelected (true, true, juce::sendNotification);
}

void PresetTreeViewItem::selectPath (const juce::StringArray& parts, int depth)
{
    // An out-of-range depth ends the walk; a level with no match stops it silently, leaving
    // earlier levels open but nothing selected.
    if (depth < 0 || depth >= parts.size())
        return;
    for (int i = 0; i < getNumSubItems(); ++i)
    {
        auto* sub = dynamic_cast<PresetTreeViewItem*> (getSubItem (i));
        if (sub == nullptr || (depth == 0 ? sub->locator : sub->name) != parts[depth])
            continue;
        // Opening builds the sub-item's children, which must exist before the next level can be
        // matched. Example: parts {"[User]", "Drums", "Kicks"} from the root match the locator
        // "[User]", then the names "Drums" and "Kicks", opening each and selecting "Kicks".
        sub->setOpen (true);
        if (depth == parts.size() - 1)
            sub->selectAlone();
        else
            sub->selectPath (parts, depth + 1);
        return;
    }
}

//==============================================================================
// Look

const juce::Font& PresetTreeViewItem::itemFont() const
{
    // The four top-level kinds are bold; user folders and single categories are plain.
    const bool bold = type == factoryType || type == bankType || type == userType || type == categoriesType;
    return bold ? boldFont : plainFont;
}

int PresetTreeViewItem::getItemWidth() const
{
    // The text starts at x 19, after the icon at x 2, so 22 leaves 3 pixels after the text.
    return itemFont().getStringWidth (name) + 22;
}

int PresetTreeViewItem::getItemHeight() const
{
    return type == categoriesType || type == categoryType ? 17 : 16;
}

void PresetTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    if (isSelected())
    {
        g.setColour (juce::Colour (selectionColour));
        g.fillRect (0, 0, width, height);
    }
    // Selected rows get white text on the selection fill; other rows get the text colour with no
    // fill.
    g.setColour (isSelected() ? juce::Colours::white : juce::Colour (textColour));
    g.setFont (itemFont());
    g.drawText (name, 19, 0, width, height, juce::Justification::centredLeft, true);

    // The icon is skipped when there is no owner or image table.
    if (owner != nullptr)
        if (auto* images = owner->getImageTable())
            g.drawImageAt (images->getImage (type == categoriesType || type == categoryType ? categoriesIconId
                                                                                             : folderIconId),
                           2, 1);
}

//==============================================================================
// Selection

void PresetTreeViewItem::itemSelectionChanged (bool isNowSelected)
{
    // Only a newly selected item acts; deselection leaves the list as it is.
    if (! isNowSelected || owner == nullptr)
        return;
    auto* list = owner->getFoundPresetsList();
    if (list == nullptr)
        return;

    // The running search is stopped first, before the list's rows are replaced.
    list->stopSearch();
    // Selecting the item whose content is already shown keeps the rows; categories are keyed by
    // name, every other kind by locator.
    if (list->isShowing (type == categoryType ? name : locator))
        return;
    list->clearRows();

    std::vector<PresetDescriptor> found;
    switch (type)
    {
        case userType:
        case folderType:
            // An asynchronous list fills itself: browsing is started and the method returns before
            // rows are appended or the shown text is set, still updating the OK button.
            if (! list->isSynchronous())
            {
                list->browseFolder (locator);
                owner->updateOkButton();
                return;
            }
            if (auto* files = owner->getFileSystem())
            {
                FoundPresetsCallback callback (*list);
                // A synchronous list gets the folder's presets gathered into found, with the
                // callback reporting to the list.
                presetfinder::search (*files, locator, {}, found, &callback);
            }
            break;
        case bankType:
            // Host bank presets are taken from the list's host-bank text.
            listHostBankPresets ({}, list->getHostBankText(), found);
            break;
        case factoryType:
            // Factory presets come from the default document's XML, leaving out those the settings
            // mark as deleted; without a document the list stays empty.
            if (auto* document = owner->getDefaultDocument())
                listFactoryPresets ({}, AppSettings::getDeletedFactoryPresets (owner->getSettings()), document->getXml(),
                                   found);
            break;
        case categoryType:
            if (! list->isSynchronous())
            {
                list->startSearch (name);
                owner->updateOkButton();
                return;
            }
            // searchNow fills the list itself, so found stays empty here.
            list->searchNow (name);
            break;
        // Root and "Categories" only clear the list.
        default:
            break;
    }
    list->appendRows (found);
    list->refreshRows();
    list->setShownText (locator);
    owner->updateOkButton();
}

//==============================================================================
// Pop-up menu and its operations

void PresetTreeViewItem::itemClicked (const juce::MouseEvent& event)
{
    // Plain clicks do nothing here; only a pop-up-menu click opens the menu.
    if (! event.mods.isPopupMenu())
        return;

    juce::PopupMenu menu;
    switch (type)
    {
        case factoryType: menu.addItem (restoreFactoryPresets, "Restore Factory Presets"); break;
        case userType:
        case folderType:
            menu.addItem (newFolder, "New Folder");
            if (type == folderType)
            {
                menu.addItem (renameFolder, "Rename Folder");
                menu.addItem (deleteFolderItem, "Delete Folder");
            }
            menu.addSeparator();
            menu.addItem (showDirectory, "Show Directory");
            break;
        case categoriesType: menu.addItem (newCategory, "New Category"); break;
        case categoryType:
            menu.addItem (renameCategory, "Rename Category");
            menu.addItem (deleteCategoryItem, "Delete Category");
            break;
        // Root and "Bank" have no operations, so no menu is shown.
        default: return;
    }

    // The menu is asynchronous, so by the time it closes the tree or this item may be gone; the
    // safe pointer and weak reference skip the action then, and result 0 means the menu was
    // dismissed.
    juce::Component::SafePointer<juce::TreeView> view (getOwnerView());
    juce::WeakReference<PresetTreeViewItem> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options(), [view, self] (int result) {
        if (view != nullptr && self != nullptr && result != 0)
            self->menuItemChosen (result);
    });
}

void PresetTreeViewItem::menuItemChosen (int itemId)
{
    if (owner == nullptr)
        return;
    auto* settings = owner->getSettings();
    // The parent is needed for renames, whose callbacks reread the parent's sub-items after the
    // dialog closes.
    auto* parent = dynamic_cast<PresetTreeViewItem*> (getParentItem());

    // Each dialog opens asynchronously over the owner tree view; the shared callback decides what
    // happens when it closes.
    const auto launch = [this] (const juce::String& title, GenericNameDialog* dialog,
                                std::shared_ptr<ModalDialogCallback> callback) {
        KivModalDialogWindow::launchAsync (title, dialog, getOwnerView(), callback, juce::Colour (dialogBackground),
                                           true, false, false, KivModalDialogWindow::closeButton);
    };

    switch (itemId)
    {
        case restoreFactoryPresets:
            // Asks the owner to clear the deleted factory presets, then selects this item alone.
            owner->clearDeletedFactoryPresets();
            selectAlone();
            break;

        case newFolder:
        {
            const auto path = getFolderPath();
            // Without a folder the warning is shown at once and no dialog opens.
            if (path.isEmpty())
            {
                showMessageAlert (2, foldermessages::notCreated, nullptr, nullptr);
                break;
            }
            // The validator judges names against the folder the new one will be created in.
            auto* dialog = new GenericNameDialog ({}, new NewFolderNameValidator (path), "Name:");
            launch ("New Folder Name", dialog, std::make_shared<FolderNameDialogClosedCallback> (dialog, this, locator));
            break;
        }

        case renameFolder:
        {
            const auto folderPath = getFolderPath();
            // A rename needs a parent item and a path containing "/"; otherwise the warning is
            // shown.
            if (folderPath.isEmpty() || parent == nullptr || ! folderPath.containsChar ('/'))
            {
                showMessageAlert (2, foldermessages::notRenamed, nullptr, nullptr);
                break;
            }
            // The part before the last "/" is the containing folder, e.g. "/data/Presets/Drums"
            // gives "/data/Presets".
            const auto parentPath = folderPath.upToLastOccurrenceOf ("/", false, false);
            // The dialog starts with the current name, and the validator checks names against the
            // containing folder, given the name being replaced.
            auto* dialog = new GenericNameDialog (name, new RenameFolderNameValidator (name, parentPath), "Name:");
            launch ("Rename Folder", dialog,
                    std::make_shared<RenameFolderDialogClosedCallback> (dialog, parentPath, folderPath, parent));
            break;
        }

        case deleteFolderItem:
            // The folder is deleted only when the callback receives "Yes".
            showYesNoAlert (1, "Would you like to delete this folder and all of its contents?",
                            new DeleteFolderCallback (this), alertParent.getComponent());
            break;

        case showDirectory:
        {
            const auto path = getFolderPath();
            // Only an existing folder is revealed; otherwise nothing happens.
            if (path.isNotEmpty() && filesystem::fileFromPath (path).isDirectory())
                filesystem::fileFromPath (path).revealToUser();
            break;
        }

        case newCategory:
        {
            auto* dialog = new GenericNameDialog (
                {}, new NewGroupNameValidator (AppSettings::getPresetCategories (settings)), "Name:");
            launch ("New Category Name", dialog,
                    std::make_shared<NewPresetCategoryDialogClosedCallback> (this, dialog, settings));
            break;
        }

        case renameCategory:
        {
            // A category without a parent item gets no dialog.
            if (parent == nullptr)
                break;
            auto* dialog = new GenericNameDialog (
                name, new RenameGroupNameValidator (name, AppSettings::getPresetCategories (settings)), "Name:");
            launch ("Rename Category", dialog,
                    std::make_shared<RenameCategoryDialogClosedCallback> (this, dialog, name, settings, parent));
            break;
        }

        case deleteCategoryItem:
            showYesNoAlert (1, "Would you like to delete this category?", new CategoryDeleteCallback (this),
                            alertParent.getComponent());
            break;

        default:
            break;
    }
}

void PresetTreeViewItem::deleteCategory()
{
    auto* parent = dynamic_cast<PresetTreeViewItem*> (getParentItem());
    // Without an owner or parent nothing is removed.
    if (owner == nullptr || parent == nullptr)
        return;
    // The category leaves the settings first; selecting the parent then switches the list away
    // before the item goes.
    AppSettings::removePresetCategory (owner->getSettings(), name);
    parent->selectAlone();
    // Deletes this item: nothing of it is touched afterwards.
    parent->removeSubItem (getIndexInParent(), true);
}

void PresetTreeViewItem::deleteFolder()
{
    auto* parent = dynamic_cast<PresetTreeViewItem*> (getParentItem());
    const auto path = getFolderPath();
    if (parent == nullptr || path.isEmpty())
        return;
    const auto folder = filesystem::fileFromPath (path);
    // A folder that is already gone is left without a warning, and the item stays.
    if (! folder.isDirectory())
        return;
    // The folder goes to the trash rather than being erased; on failure the item stays and the
    // warning is shown.
    if (! folder.moveToTrash())
    {
        showMessageAlert (2, foldermessages::notDeleted, nullptr, nullptr);
        return;
    }
    // As in deleteCategory, the parent is selected before removeSubItem deletes this item, so
    // nothing of it is used afterwards.
    parent->selectAlone();
    parent->removeSubItem (getIndexInParent(), true);
}

//==============================================================================
// Dropping presets

bool PresetTreeViewItem::isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& details)
{
    // Only "User" and its folders accept drops.
    if (! isUserFolderKind())
        return false;
    const auto description = details.description.toString();
    if (description.isEmpty())
        return false;
    // A drag is refused when its description is empty or its first line equals this item's
    // locator.
    return description.upToFirstOccurrenceOf ("\n", false, false) != locator;
}

void PresetTreeViewItem::itemDropped (const juce::DragAndDropTarget::SourceDetails& details, int)
{
    // Shift is read at the moment of the drop.
    dropPresets (details.description.toString(), juce::ModifierKeys::currentModifiers.isShiftDown());
}

void PresetTreeViewItem::dropPresets (const juce::String& description, bool copyAll)
{
    if (description.isEmpty() || ! isUserFolderKind() || owner == nullptr)
        return;
    // Each line of the description becomes one entry for the mover, which moves or copies into
    // this item's locator using the owner's file system, list and preset loader.
    const auto lines = juce::StringArray::fromLines (description);
    PresetMover::run (std::make_unique<PresetMover> (alertParent.getComponent(), lines, locator, copyAll,
                                                     owner->getFileSystem(), owner->getFoundPresetsList(),
                                                     owner->getPresetLoader()));
}
