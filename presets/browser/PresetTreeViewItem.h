#pragma once

// The left column of the preset browser: a tree of the places that hold
// presets (the factory bank, the host's bank, the user library with its
// folders, the categories). Selecting an item fills the found-presets list;
// right-clicking offers the folder and category operations; presets dragged
// out of the list and dropped on "User" or a user folder are moved or copied
// there. Items exist while their parent is open: opening an item reads its
// sub-items afresh from the disk or the settings. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

class PresetBrowserAccess;

class PresetTreeViewItem : public juce::TreeViewItem
{
public:
    // Kinds of item.
    enum Type : int
    {
        rootType = 0,       // hidden root, "Presets"
        factoryType = 1,    // "Factory", "[Fact]"
        bankType = 2,       // "Bank", "[BkCk]"
        userType = 3,       // "User", "[User]"
        folderType = 4,     // a user folder, parent's locator + "/" + name
        categoriesType = 5, // "Categories", "[Ctgr]"
        categoryType = 6    // a category, "[Ctgr]/" + name
    };

    // Pop-up menu items.
    enum MenuItem : int
    {
        restoreFactoryPresets = 1,
        newFolder = 2,
        renameFolder = 3,
        deleteFolderItem = 4,
        showDirectory = 5,
        newCategory = 6,
        renameCategory = 7,
        deleteCategoryItem = 8
    };

    static constexpr juce::uint32 selectionColour = 0xff00acf4;
    static constexpr juce::uint32 textColour = 0xff555555;
    static constexpr juce::uint32 dialogBackground = 0xffc0c0c0;

    PresetTreeViewItem (const juce::String& name, const juce::String& locator, int type, PresetBrowserAccess* owner,
                        juce::Component* alertParent);
    ~PresetTreeViewItem() override;

    // Opens the items along the path (the parts of a locator split at "/":
    // parts[0] is matched against the locators of this item's sub-items,
    // deeper parts against their names) and selects the last one.
    void selectPath (const juce::StringArray& parts, int depth);

    juce::String getLocator() const { return locator; }
    juce::String getName() const { return name; }
    int getType() const { return type; }
    PresetBrowserAccess* getOwner() const { return owner; }
    juce::Component* getAlertParent() const { return alertParent.getComponent(); }
    void setHasHostBank (bool has) { hasHostBank = has; }

    // The file-system path of the item's folder; empty when it has none (a
    // refused locator, a missing data folder, or not a user folder).
    juce::String getFolderPath() const;
    // Closes and opens the item again, so that its sub-items are read anew.
    void reopen();
    // The sub-item with the name (exact comparison), or null.
    PresetTreeViewItem* findSubItemNamed (const juce::String& subItemName) const;
    // Selects the item alone, with notification.
    void selectAlone();

    // The menu item's action (what the pop-up menu runs).
    void menuItemChosen (int itemId);
    // After the user confirmed: removes the category from "PresetCategories",
    // selects the parent and deletes this item.
    void deleteCategory();
    // After the user confirmed: moves the folder to the desktop trash, selects
    // the parent and deletes this item; a warning when that fails.
    void deleteFolder();
    // The drop of a found-presets description (its lines), copying every
    // preset when copyAll is set (Shift held).
    void dropPresets (const juce::String& description, bool copyAll);

    // juce::TreeViewItem
    bool mightContainSubItems() override { return hasSubItems; }
    void itemOpennessChanged (bool isNowOpen) override;
    int getItemWidth() const override;
    int getItemHeight() const override;
    bool canBeSelected() const override { return true; }
    void paintItem (juce::Graphics& g, int width, int height) override;
    void itemClicked (const juce::MouseEvent& event) override;
    void itemSelectionChanged (bool isNowSelected) override;
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& details) override;
    void itemDropped (const juce::DragAndDropTarget::SourceDetails& details, int insertIndex) override;

private:
    bool computeHasSubItems() const;
    void buildSubItems();
    bool isUserFolderKind() const { return type == userType || type == folderType; }
    const juce::Font& itemFont() const;

    juce::String locator;
    juce::String name;
    int type;
    bool hasSubItems = false;
    PresetBrowserAccess* owner;
    bool hasHostBank = false;
    juce::Font plainFont, boldFont;
    juce::Component::SafePointer<juce::Component> alertParent;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetTreeViewItem)
};
