#pragma once

// What acts when a name dialog or a delete question of the preset tree
// closes. Each holds its tree items by weak reference: the browser may be
// closed while the dialog or question is open (a host state restore closes
// it), and then the answer does nothing. Message thread only.

#include "kiv/AlertBoxes.h"
#include "kiv/KivModalDialogWindow.h"
#include "presets/browser/PresetTreeViewItem.h"

class GenericNameDialog;

namespace foldermessages
{
inline constexpr const char* notCreated =
    "Folder could not be created. Please ensure that you have permission to create this folder.";
inline constexpr const char* notRenamed =
    "Folder could not be renamed. Please ensure that you have permission to rename this folder.";
inline constexpr const char* notDeleted =
    "The folder could not be deleted. Please ensure that you have permission to delete this folder.";
} // namespace foldermessages

// Creates the new folder inside the item's folder, then reads the item's
// sub-folders again.
class FolderNameDialogClosedCallback : public ModalDialogCallback
{
public:
    FolderNameDialogClosedCallback (GenericNameDialog* dialog, PresetTreeViewItem* item, const juce::String& locator);
    void modalDialogClosed (bool ok) override;

private:
    GenericNameDialog* dialog;
    juce::WeakReference<PresetTreeViewItem> item;
    juce::String locator;
};

// Renames the folder at folderPath inside parentPath, then reads the parent
// item's sub-folders again and selects the renamed one.
class RenameFolderDialogClosedCallback : public ModalDialogCallback
{
public:
    RenameFolderDialogClosedCallback (GenericNameDialog* dialog, const juce::String& parentPath,
                                      const juce::String& folderPath, PresetTreeViewItem* parentItem);
    void modalDialogClosed (bool ok) override;

private:
    GenericNameDialog* dialog;
    juce::String parentPath, folderPath;
    juce::WeakReference<PresetTreeViewItem> parentItem;
};

// Adds the category to "PresetCategories", then reads the "Categories" item again.
class NewPresetCategoryDialogClosedCallback : public ModalDialogCallback
{
public:
    NewPresetCategoryDialogClosedCallback (PresetTreeViewItem* categoriesItem, GenericNameDialog* dialog,
                                           juce::PropertySet* settings);
    void modalDialogClosed (bool ok) override;

private:
    juce::WeakReference<PresetTreeViewItem> categoriesItem;
    GenericNameDialog* dialog;
    juce::PropertySet* settings;
};

// Renames the category in "PresetCategories", then reads the "Categories"
// item again and selects the renamed one.
class RenameCategoryDialogClosedCallback : public ModalDialogCallback
{
public:
    RenameCategoryDialogClosedCallback (PresetTreeViewItem* item, GenericNameDialog* dialog,
                                        const juce::String& oldName, juce::PropertySet* settings,
                                        PresetTreeViewItem* parentItem);
    void modalDialogClosed (bool ok) override;

private:
    juce::WeakReference<PresetTreeViewItem> item;
    GenericNameDialog* dialog;
    juce::String oldName;
    juce::PropertySet* settings;
    juce::WeakReference<PresetTreeViewItem> parentItem;
};

// "Yes" deletes the item's folder.
class DeleteFolderCallback : public PopupAlertDialogCallback
{
public:
    explicit DeleteFolderCallback (PresetTreeViewItem* item) : item (item) {}
    void alertClosed (int result) override;

private:
    juce::WeakReference<PresetTreeViewItem> item;
};

// "Yes" deletes the item's category.
class CategoryDeleteCallback : public PopupAlertDialogCallback
{
public:
    explicit CategoryDeleteCallback (PresetTreeViewItem* item) : item (item) {}
    void alertClosed (int result) override;

private:
    juce::WeakReference<PresetTreeViewItem> item;
};
