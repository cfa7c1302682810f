/*
 * Lets the user pick, delete and restore partsets of one kind in a tree whose visible root
 * rebuilds its child entries from listEntries each time it opens. Entries join the factory
 * partsets parsed from factoryText, numbered by position and hidden through the deleted list, with
 * the user's .xml files in the kind's sub-folder of the data folder "Partsets". Each entry carries
 * a locator tagged [FPrt] or [Part]. Selecting an entry loads it through the PresetLoader at once.
 * Deleting passes through a yes/no alert whose PartsetDeleteConfirmation calls deleteSelection,
 * and rebuild closes and reopens the root to relist. Return, OK, a double-click and Cancel all end
 * through the PopupDialogController.
 */
#include "presets/browser/PartsetBrowserComponent.h"

#include "core/services/FileSystem.h"
#include "core/services/XmlText.h"
#include "kiv/EditorInterfaces.h"
#include "kiv/ImageTable.h"
#include "presets/PresetLoader.h"

namespace
{
// Locator prefixes: deleteSelection decides by them whether an entry is hidden or its file is
// trashed.
constexpr const char* factoryPartsetTag = "[FPrt]";
constexpr const char* userPartsetTag = "[Part]";

// Fills a row and draws its text and icon as every row of the browser does.
void paintRow (juce::Graphics& g, int width, int height, bool selected, const juce::Font& font,
               const juce::String& text, const juce::Image& icon)
{
    if (selected)
    {
        g.fillAll (juce::Colour (PartsetBrowserComponent::selectedRowColour));
        g.setColour (juce::Colours::white);
    }
    else
    {
        g.setColour (juce::Colour (PartsetBrowserComponent::rowTextColour));
    }
    g.setFont (font);
    // The text starts at x 19, leaving room for the icon drawn at (2, 1).
    g.drawText (text, 19, 0, width - 19, height, juce::Justification::centredLeft, true);
    if (icon.isValid())
        g.drawImageAt (icon, 2, 1);
}

bool isRightClick (const juce::MouseEvent& event)
{
    // In JUCE this is true for a right click and also for a ctrl-click on macOS.
    return event.mods.isPopupMenu();
}
} // namespace

//==============================================================================
PartsetTreeView::PartsetTreeView (PopupDialogController* controller) : popupController (controller) {}

bool PartsetTreeView::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        // Closing deletes this tree: nothing may touch it afterwards.
        if (popupController != nullptr)
            popupController->closePopup (PopupDialogController::partsetBrowserPopup, true);
        return true;
    }
    if (key == juce::KeyPress::deleteKey || key == juce::KeyPress::backspaceKey)
    {
        // Only a selected partset entry, not the root, raises the delete question; the key is
        // consumed either way.
        if (dynamic_cast<NodePartsetTreeViewItem*> (getSelectedItem (0)) != nullptr)
            if (auto* browser = findParentComponentOfClass<PartsetBrowserComponent>())
                browser->askToDeleteSelection();
        return true;
    }
    return KivTreeView::keyPressed (key);
}

//==============================================================================
RootPartsetTreeViewItem::RootPartsetTreeViewItem (PartsetBrowserComponent* owner, juce::Component* parent)
    : browser (owner), alertParent (parent)
{
}

void RootPartsetTreeViewItem::itemOpennessChanged (bool isNowOpen)
{
    // Sub-items are cleared on closing and on opening, so every opening lists the entries afresh;
    // rebuild depends on this.
    clearSubItems();
    if (! isNowOpen)
        return;
    for (const auto& entry : browser->listEntries())
        addSubItem (new NodePartsetTreeViewItem (entry.name, entry.locator, browser, alertParent));
}

int RootPartsetTreeViewItem::getItemWidth() const
{
    // 22 covers the 19-pixel text offset plus a margin.
    return font.getStringWidth (browser->getDescriptor().getTitle()) + 22;
}

void RootPartsetTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    paintRow (g, width, height, isSelected(), font, browser->getDescriptor().getTitle(),
              browser->getImage (PartsetBrowserComponent::folderImageId));
}

void RootPartsetTreeViewItem::itemClicked (const juce::MouseEvent& event)
{
    if (! isRightClick (event))
        return;
    juce::PopupMenu menu;
    menu.addItem (1, "Restore Factory Partsets");
    menu.addSeparator();
    menu.addItem (2, "Show Directory");
    // The menu may outlive the browser: it answers only while the browser is there.
    juce::Component::SafePointer<PartsetBrowserComponent> target (browser);
    menu.showMenuAsync (juce::PopupMenu::Options(), [target] (int result) {
        if (target == nullptr)
            return;
        if (result == 1)
            target->restoreFactoryPartsets();
        else if (result == 2)
            target->showDirectory();
    });
}

//==============================================================================
NodePartsetTreeViewItem::NodePartsetTreeViewItem (const juce::String& entryName, const juce::String& entryLocator,
                                                  PartsetBrowserComponent* owner, juce::Component* parent)
    : name (entryName), locator (entryLocator), browser (owner), alertParent (parent)
{
}

int NodePartsetTreeViewItem::getItemWidth() const
{
    return font.getStringWidth (name) + 22;
}

void NodePartsetTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    paintRow (g, width, height, isSelected(), font, name, browser->getImage (PartsetBrowserComponent::noteImageId));
}

void NodePartsetTreeViewItem::itemClicked (const juce::MouseEvent& event)
{
    if (! isRightClick (event))
        return;
    juce::PopupMenu menu;
    menu.addItem (1, "Delete");
    juce::Component::SafePointer<PartsetBrowserComponent> target (browser);
    menu.showMenuAsync (juce::PopupMenu::Options(), [target] (int result) {
        if (result == 1 && target != nullptr)
            target->askToDeleteSelection();
    });
}

void NodePartsetTreeViewItem::itemDoubleClicked (const juce::MouseEvent& event)
{
    // Closing deletes this item: nothing may touch it afterwards.
    if (event.mods.isLeftButtonDown())
        browser->closeWithOk();
}

void NodePartsetTreeViewItem::itemSelectionChanged (bool isNowSelected)
{
    // Each item that becomes selected is loaded at once, so with multi-select every item added to
    // the selection loads in turn.
    if (isNowSelected)
        browser->loadEntry (locator);
}

//==============================================================================
PartsetDeleteConfirmation::PartsetDeleteConfirmation (PartsetBrowserComponent* owner) : browser (owner) {}

void PartsetDeleteConfirmation::alertClosed (int result)
{
    // Only result 1 deletes; any other answer leaves the selection as it is.
    if (result == 1 && browser != nullptr)
        browser->deleteSelection();
}

//==============================================================================
PartsetBrowserComponent::PartsetBrowserComponent (const PartsetDescriptor& kind,
                                                  const juce::StringArray& deletedFactoryPartsets,
                                                  const juce::String& factoryPartsetsText, int id,
                                                  PopupDialogController* controller, PresetLoader* loader,
                                                  filesystem::FileSystem* files, ImageTable* images,
                                                  juce::Component* parent)
    : descriptor (kind),
      deleted (deletedFactoryPartsets),
      factoryText (factoryPartsetsText),
      partsetId (id),
      popupController (controller),
      presetLoader (loader),
      fileSystem (files),
      imageTable (images),
      alertParent (parent)
{
    // The tree gets the controller so that Return can close the popup with apply.
    tree = std::make_unique<PartsetTreeView> (popupController);
    tree->setOpenCloseButtonsVisible (false);
    addAndMakeVisible (*tree);
    tree->setRootItemVisible (true);
    tree->setExplicitFocusOrder (1);
    tree->setMultiSelectEnabled (true);

    auto rootItem = std::make_unique<RootPartsetTreeViewItem> (this, alertParent);
    rootItem->setLinesDrawnForSubItems (false);
    // Opening the root here already calls listEntries on this browser, so the members it reads
    // must be set first by the initialiser list.
    rootItem->setOpen (true);
    // The raw pointer is kept for rebuild.
    root = rootItem.get();
    tree->setRootItem (rootItem.release());

    // Both buttons report to buttonClicked, and they take keyboard focus so the keyboard can reach
    // them after the tree.
    for (auto* button : { &okButton, &cancelButton })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
        button->setWantsKeyboardFocus (true);
    }
}

PartsetBrowserComponent::~PartsetBrowserComponent()
{
    // The entries call back into this browser: they go first.
    tree.reset();
}

void PartsetBrowserComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void PartsetBrowserComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The tree fills all but a 40-pixel strip at the bottom. Both buttons are 52 by 21 and aligned
    // right; at width 300, OK spans 186 to 238 and Cancel spans 243 to 295.
    tree->setBounds (5, 5, w - 10, h - 40);
    okButton.setBounds (w - 114, h - 29, 52, 21);
    cancelButton.setBounds (w - 57, h - 29, 52, 21);
}

void PartsetBrowserComponent::buttonClicked (juce::Button* button)
{
    if (button == &okButton)
        closeWithOk();
    else if (button == &cancelButton)
        closeWithCancel();
}

void PartsetBrowserComponent::closeWithOk()
{
    if (popupController != nullptr)
        popupController->closePopup (PopupDialogController::partsetBrowserPopup, true);
}

void PartsetBrowserComponent::closeWithCancel()
{
    if (popupController != nullptr)
        popupController->closePopup (PopupDialogController::partsetBrowserPopup, false);
}

juce::Image PartsetBrowserComponent::getImage (int id) const
{
    // Without an image table the image is invalid, and paintRow then draws no icon.
    return imageTable != nullptr ? imageTable->getImage (id) : juce::Image();
}

juce::String PartsetBrowserComponent::getUserFolder() const
{
    // An empty data folder must not become the file-system root.
    const juce::String partsets = fileSystem != nullptr ? fileSystem->dataFolder ("Partsets") : juce::String();
    if (partsets.isEmpty())
        return {};
    return filesystem::joinPath (partsets, descriptor.getName());
}

std::vector<PartsetBrowserComponent::Entry> PartsetBrowserComponent::listEntries() const
{
    std::vector<Entry> entries;

    // Factory text that fails to parse gives no factory entries; the user files are still listed.
    if (auto document = parseXmlText (factoryText))
    {
        // Every child element counts, so that a number stays that of the
        // document whatever is hidden before it.
        int n = 0;
        for (auto* child : document->getChildIterator())
        {
            // The third child, for instance, gets "[FPrt]/3", and the deleted list is searched
            // ignoring case.
            const juce::String locator = juce::String (factoryPartsetTag) + "/" + juce::String (++n);
            if (! deleted.contains (locator, true))
                entries.push_back ({ child->getStringAttribute ("Name"), locator });
        }
    }

    const juce::String folderPath = getUserFolder();
    if (folderPath.isNotEmpty())
    {
        const juce::File folder = filesystem::fileFromPath (folderPath);
        juce::StringArray paths;
        if (folder.isDirectory())
            for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.xml"))
                paths.add (file.getFullPathName());
        // The files all come from one folder, so sorting full paths, ignoring case, orders them by
        // file name.
        paths.sort (true);
        for (const auto& path : paths)
        {
            const juce::File file (path);
            // A user locator reads "[Part]/" followed by the kind's name and the file name with
            // its extension.
            entries.push_back ({ file.getFileNameWithoutExtension(), juce::String (userPartsetTag) + "/"
                                                                        + descriptor.getName() + "/"
                                                                        + file.getFileName() });
        }
    }
    return entries;
}

void PartsetBrowserComponent::loadEntry (const juce::String& locator)
{
    // A partset that cannot be loaded changes nothing and says nothing.
    if (presetLoader != nullptr)
        presetLoader->loadPartset (partsetId, locator);
}

void PartsetBrowserComponent::askToDeleteSelection()
{
    // The alert's wording depends only on how many tree items are selected.
    const auto question = tree->getNumSelectedItems() == 1 ? singleDeleteQuestion : pluralDeleteQuestion;
    showYesNoAlert (1, question, new PartsetDeleteConfirmation (this), alertParent);
}

void PartsetBrowserComponent::deleteSelection()
{
    // The locators are collected before anything changes, because rebuild replaces the tree items.
    // The root fails the cast and is skipped.
    juce::StringArray locators;
    for (int i = 0; i < tree->getNumSelectedItems(); ++i)
        if (auto* entry = dynamic_cast<NodePartsetTreeViewItem*> (tree->getSelectedItem (i)))
            locators.add (entry->getLocator());

    for (const auto& locator : locators)
    {
        if (locator.startsWith (userPartsetTag))
        {
            // A refused locator or a missing data folder gives no path: nothing is deleted.
            const juce::String path = fileSystem != nullptr ? fileSystem->resolveLocatorPath (locator) : juce::String();
            if (path.isEmpty())
                continue;
            const juce::File file = filesystem::fileFromPath (path);
            // Without a trash folder the file stays and is listed again.
            if (file.existsAsFile())
                file.moveToTrash();
        }
        else if (locator.startsWith (factoryPartsetTag))
        {
            // Factory partsets are only hidden in this browser's own deleted list, which
            // listEntries consults and restoreFactoryPartsets empties. Case-insensitive adding
            // keeps duplicates out.
            deleted.addIfNotAlreadyThere (locator, true);
        }
    }
    // Relisting makes the hidden and trashed entries vanish from the tree.
    rebuild();
}

void PartsetBrowserComponent::restoreFactoryPartsets()
{
    deleted.clear();
    rebuild();
}

void PartsetBrowserComponent::showDirectory()
{
    const juce::String path = getUserFolder();
    // Nothing happens without a file system, a data folder, or an existing folder for this kind.
    if (path.isEmpty() || fileSystem == nullptr || ! fileSystem->isFolder (path))
        return;
    // The test skips an empty function object.
    if (auto& reveal = folderRevealer())
        reveal (filesystem::fileFromPath (path));
}

void PartsetBrowserComponent::rebuild()
{
    // Closing and reopening triggers itemOpennessChanged twice, which clears the old items and
    // lists the entries again. The selection among them is lost.
    root->setOpen (false);
    root->setOpen (true);
}

PartsetBrowserComponent::FolderRevealer& PartsetBrowserComponent::folderRevealer()
{
    // One function object is shared by every browser, and it is returned by reference so that it
    // can be replaced. The default opens the folder in the system's file browser.
    static FolderRevealer reveal = [] (const juce::File& folder) { folder.revealToUser(); };
    return reveal;
}
