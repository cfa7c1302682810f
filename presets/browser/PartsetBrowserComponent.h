#pragma once

// The partset browser: a small panel on the editor's main panel that lists
// the partsets of one kind (the category's factory partsets less the hidden
// ones, then the user's partset files of the category) and loads each entry
// as it becomes selected, one undo step each. "OK" keeps the result, "Cancel"
// has the editor frame put the program back as it was at opening. Entries are
// deleted (user files go to the desktop's trash, factory entries are hidden
// through the browser's working copy of the deleted list, which the frame
// takes over on OK); hidden factory entries are restored from the root's menu.
// Message thread only.

#include "core/model/PartsetDefinitions.h"
#include "kiv/AlertBoxes.h"
#include "kiv/EditorPopups.h"
#include "kiv/KivTreeView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class ImageTable;
class PartsetBrowserComponent;
class PopupDialogController;
class PresetLoader;

namespace filesystem
{
class FileSystem;
}

// The browser's tree: Return closes with OK, Delete and Backspace ask to
// delete the selected entries; other keys move the selection as usual.
class PartsetTreeView : public KivTreeView
{
public:
    explicit PartsetTreeView (PopupDialogController* popupController);

    bool keyPressed (const juce::KeyPress& key) override;

private:
    PopupDialogController* popupController;
};

// The root row: the kind's title. Opening it builds the entries.
class RootPartsetTreeViewItem : public juce::TreeViewItem
{
public:
    RootPartsetTreeViewItem (PartsetBrowserComponent* browser, juce::Component* alertParent);

    bool mightContainSubItems() override { return true; }
    void itemOpennessChanged (bool isNowOpen) override;
    int getItemWidth() const override;
    int getItemHeight() const override { return 16; }
    void paintItem (juce::Graphics& g, int width, int height) override;
    void itemClicked (const juce::MouseEvent& event) override;

private:
    PartsetBrowserComponent* browser;
    juce::Font font { "Arial", 12.0f, juce::Font::bold };
    juce::Component* alertParent;
};

// One partset: a factory partset ("[FPrt]/n") or a user file ("[Part]/...").
class NodePartsetTreeViewItem : public juce::TreeViewItem
{
public:
    NodePartsetTreeViewItem (const juce::String& name, const juce::String& locator, PartsetBrowserComponent* browser,
                             juce::Component* alertParent);

    const juce::String& getName() const { return name; }
    const juce::String& getLocator() const { return locator; }

    bool mightContainSubItems() override { return false; }
    int getItemWidth() const override;
    int getItemHeight() const override { return 16; }
    void paintItem (juce::Graphics& g, int width, int height) override;
    void itemClicked (const juce::MouseEvent& event) override;
    void itemDoubleClicked (const juce::MouseEvent& event) override;
    void itemSelectionChanged (bool isNowSelected) override;

private:
    juce::String name;
    juce::String locator;
    juce::Font font { "Arial", 12.0f, juce::Font::plain };
    PartsetBrowserComponent* browser;
    juce::Component* alertParent;
};

// The answer to the delete question. It holds the browser weakly: the frame
// may close the browser while the question is open, and the answer then does
// nothing.
class PartsetDeleteConfirmation : public PopupAlertDialogCallback
{
public:
    explicit PartsetDeleteConfirmation (PartsetBrowserComponent* browser);

    void alertClosed (int result) override;

private:
    juce::Component::SafePointer<PartsetBrowserComponent> browser;
};

class PartsetBrowserComponent : public PartsetBrowserPopup, public juce::Button::Listener
{
public:
    // One listed partset.
    struct Entry
    {
        juce::String name;
        juce::String locator;

        bool operator== (const Entry& other) const { return name == other.name && locator == other.locator; }
    };

    static constexpr juce::uint32 backgroundColour = 0xff484848;
    static constexpr juce::uint32 selectedRowColour = 0xff00acf4;
    static constexpr juce::uint32 rowTextColour = 0xff555555;
    static constexpr int folderImageId = 10027;
    static constexpr int noteImageId = 10029;

    static constexpr const char* singleDeleteQuestion = "Are you sure you want to remove the selected partset?";
    static constexpr const char* pluralDeleteQuestion = "Are you sure you want to remove the selected partsets?";

    // The services are borrowed; each may be null (what needs it then does nothing).
    PartsetBrowserComponent (const PartsetDescriptor& descriptor, const juce::StringArray& deletedFactoryPartsets,
                             const juce::String& factoryText, int partsetId, PopupDialogController* popupController,
                             PresetLoader* presetLoader, filesystem::FileSystem* fileSystem, ImageTable* imageTable,
                             juce::Component* alertParent);
    ~PartsetBrowserComponent() override;

    PartsetDescriptor getDescriptor() override { return descriptor; }
    juce::StringArray getDeletedFactoryPartsets() override { return deleted; }
    int getPartsetId() const { return partsetId; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    // The entries the list shows: factory partsets in document order less the
    // hidden ones (numbered by their place in the document), then the user
    // files of the category sorted ignoring case.
    std::vector<Entry> listEntries() const;
    // The category's user folder; empty when the data folder is not available.
    juce::String getUserFolder() const;

    // Loads one entry.
    void loadEntry (const juce::String& locator);
    // Asks whether to delete the selected entries.
    void askToDeleteSelection();
    // Deletes the selected entries (user files to the trash, factory entries
    // hidden) and rebuilds the list.
    void deleteSelection();
    // Shows the hidden factory entries again.
    void restoreFactoryPartsets();
    // Opens the category's user folder in the desktop's file manager.
    void showDirectory();
    // Rebuilds the list.
    void rebuild();

    void closeWithOk();
    void closeWithCancel();
    juce::Image getImage (int id) const;

    PartsetTreeView& getTree() { return *tree; }
    RootPartsetTreeViewItem* getRootItem() const { return root; }
    juce::TextButton& getOkButton() { return okButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }

    // How "Show Directory" opens a folder; tests replace it.
    using FolderRevealer = std::function<void (const juce::File& folder)>;
    static FolderRevealer& folderRevealer();

private:
    PartsetDescriptor descriptor;
    juce::StringArray deleted;
    juce::String factoryText;
    int partsetId;
    PopupDialogController* popupController;
    PresetLoader* presetLoader;
    filesystem::FileSystem* fileSystem;
    ImageTable* imageTable;
    juce::Component* alertParent;
    std::unique_ptr<PartsetTreeView> tree;
    RootPartsetTreeViewItem* root = nullptr; // owned by the tree
    juce::TextButton okButton { "OK" };
    juce::TextButton cancelButton { "Cancel" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartsetBrowserComponent)
};
