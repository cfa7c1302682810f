/*
 * Closing handlers for the preset tree's name dialogs and delete questions. Each one keeps the
 * dialog, the tree items and the paths or names it was made with. On OK or result 1 it creates or
 * renames a user folder on disk, adds or renames a preset category in the settings, or asks the
 * item to delete itself. It then reopens the affected tree item so the tree shows the change. A
 * folder that could not be created or renamed is reported in a parentless message alert; a refused
 * category name is dropped without a message. A null dialog or item makes the handler do nothing.
 */
#include "presets/browser/PresetTreeCallbacks.h"

#include "core/services/AppSettings.h"
#include "core/services/FileSystem.h"
#include "core/services/TextLists.h"
#include "kiv/GenericNameDialog.h"
#include "presets/browser/PresetBrowserAccess.h"

#include <cstdio>

namespace
{
void warn (const juce::String& message)
{
    // Without a callback or a parent, nothing runs when the alert closes, and the alert has no
    // owner component.
    showMessageAlert (2, message, nullptr, nullptr);
}

// Selects the parent's sub-item of that name, or the parent itself.
void selectSubItemOrParent (PresetTreeViewItem& parent, const juce::String& name)
{
    // When the renamed entry is not found after the reopen, the parent is selected, so something
    // stays selected.
    if (auto* sub = parent.findSubItemNamed (name))
        sub->selectAlone();
    else
        parent.selectAlone();
}

// Renames the folder; an empty folder at the new path is removed first, a file
// or a folder with content there makes it fail.
bool renameFolder (const juce::File& from, const juce::File& to)
{
    if (! from.isDirectory())
        return false;
    // The symbolic link check also covers a link whose target is missing. For such a link,
    // exists() is false, yet the link must not be replaced.
    if (to.exists() || to.isSymbolicLink())
    {
        // A symbolic link is never deleted here, even when it points to an empty folder. Only a
        // real, empty folder is removed.
        if (! to.isDirectory() || to.isSymbolicLink()
            || to.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") != 0 || ! to.deleteFile())
            return false;
    }
    // The rename does not cross file systems, so a target on another device makes it fail.
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}
} // namespace

FolderNameDialogClosedCallback::FolderNameDialogClosedCallback (GenericNameDialog* nameDialog,
                                                                PresetTreeViewItem* treeItem,
                                                                const juce::String& itemLocator)
    : dialog (nameDialog), item (treeItem), locator (itemLocator)
{
}

void FolderNameDialogClosedCallback::modalDialogClosed (bool ok)
{
    if (! ok || item == nullptr || dialog == nullptr)
        return;
    auto* files = item->getOwner() != nullptr ? item->getOwner()->getFileSystem() : nullptr;
    const auto name = dialog->getName();
    // No path (a refused locator or no data folder) would put the folder at
    // the file-system root; a name with a separator would leave the folder.
    const auto parentPath = files != nullptr ? files->resolveLocatorPath (locator) : juce::String();
    if (parentPath.isEmpty() || ! filesystem::isValidFileName (name)
        || ! filesystem::fileFromPath (parentPath + "/" + name).createDirectory().wasOk())
    {
        warn (foldermessages::notCreated);
        return;
    }
    // Reopening rereads the folder from disk, so the new sub-folder appears.
    item->reopen();
}

RenameFolderDialogClosedCallback::RenameFolderDialogClosedCallback (GenericNameDialog* nameDialog,
                                                                    const juce::String& parent,
                                                                    const juce::String& folder,
                                                                    PresetTreeViewItem* parentTreeItem)
    : dialog (nameDialog), parentPath (parent), folderPath (folder), parentItem (parentTreeItem)
{
}

void RenameFolderDialogClosedCallback::modalDialogClosed (bool ok)
{
    if (! ok || parentItem == nullptr || dialog == nullptr)
        return;
    const auto name = dialog->getName();
    const auto newPath = parentPath + "/" + name;
    // The comparison is on the exact path, so an unchanged name does nothing while a change of
    // case alone still renames.
    if (newPath == folderPath)
        return;
    // An empty parent or folder path would turn the rename into a path at the file-system root.
    if (parentPath.isEmpty() || folderPath.isEmpty() || ! filesystem::isValidFileName (name)
        || ! renameFolder (filesystem::fileFromPath (folderPath), filesystem::fileFromPath (newPath)))
    {
        warn (foldermessages::notRenamed);
        return;
    }
    // Reopening rebuilds the sub-items from disk, so the renamed folder gets a fresh item to
    // select.
    parentItem->reopen();
    selectSubItemOrParent (*parentItem, name);
}

NewPresetCategoryDialogClosedCallback::NewPresetCategoryDialogClosedCallback (PresetTreeViewItem* item,
                                                                              GenericNameDialog* nameDialog,
                                                                              juce::PropertySet* settingsToUse)
    : categoriesItem (item), dialog (nameDialog), settings (settingsToUse)
{
}

void NewPresetCategoryDialogClosedCallback::modalDialogClosed (bool ok)
{
    if (! ok || categoriesItem == nullptr || dialog == nullptr)
        return;
    const auto name = dialog->getName();
    // Added to the list as the shared settings hold it now: another instance
    // may have added it meanwhile.
    if (name.isEmpty() || name.containsChar (',') || ! AppSettings::addPresetCategory (settings, name))
        return;
    categoriesItem->reopen();
}

RenameCategoryDialogClosedCallback::RenameCategoryDialogClosedCallback (PresetTreeViewItem* categoryItem,
                                                                        GenericNameDialog* nameDialog,
                                                                        const juce::String& old,
                                                                        juce::PropertySet* settingsToUse,
                                                                        PresetTreeViewItem* parentTreeItem)
    : item (categoryItem), dialog (nameDialog), oldName (old), settings (settingsToUse), parentItem (parentTreeItem)
{
}

void RenameCategoryDialogClosedCallback::modalDialogClosed (bool ok)
{
    if (! ok || item == nullptr || parentItem == nullptr || dialog == nullptr)
        return;
    const auto name = dialog->getName();
    // This follows the same name rules as the new-category dialog, and a refused name leaves the
    // settings untouched.
    if (name.isEmpty() || name.containsChar (','))
        return;
    if (! AppSettings::renamePresetCategory (settings, oldName, name))
        return;
    // Reopening the parent deletes this category's item.
    auto* parent = parentItem.get();
    parent->reopen();
    selectSubItemOrParent (*parent, name);
}

void DeleteFolderCallback::alertClosed (int result)
{
    // Only result 1 deletes. When the item is gone by the time the question closes, nothing is
    // deleted.
    if (result == 1 && item != nullptr)
        item->deleteFolder();
}

void CategoryDeleteCallback::alertClosed (int result)
{
    // Only result 1 deletes the category, and only when its item still exists when the question
    // closes.
    if (result == 1 && item != nullptr)
        item->deleteCategory();
}
