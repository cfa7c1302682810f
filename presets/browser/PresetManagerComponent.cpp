/*
 * Builds and runs the preset browser window: a folder tree, the found-presets list, a search field
 * outside save mode, four preset-info fields and, in MIDI list mode, a program-change list with
 * its buttons. The tree items and the list call back into the window through showDescriptor,
 * setName, save, assignToMidiSlot and updateOkButton, so the destructor removes them before
 * anything they use goes away. Saving checks the Name field and asks before replacing an existing
 * file through ConfirmPresetOverwriteCallback. It then writes through the preset loader, records
 * the written locator and the updated program text, and lets the callback close the window. OK,
 * Cancel, Escape and a completed save all end in closePresetBrowser, which can delete an embedded
 * window, so no code runs after a close.
 */
#include "presets/browser/PresetManagerComponent.h"

#include "core/services/AppSettings.h"
#include "core/services/FileReplacement.h"
#include "core/services/FileSystem.h"
#include "core/services/XmlText.h"
#include "kiv/ImageTable.h"
#include "kiv/KivTreeView.h"
#include "kiv/TextEditorFactory.h"
#include "presets/PresetLoader.h"
#include "presets/browser/FoundPresetsList.h"
#include "presets/browser/MIDIProgramsListBox.h"
#include "presets/browser/PresetTreeViewItem.h"

#include <vector>
#include <exception>

namespace
{
constexpr juce::uint32 backgroundColour = 0xff484848;
constexpr juce::uint32 infoPanelColour = 0xff545454;
constexpr int searchNormalImage = 10033;
constexpr int searchOverImage = 10034;
// Highest program-change slot index; clearMidiList walks the slots from 0 up to and including it.
constexpr int lastMidiSlot = numMidiPrograms - 1;

// The preset-info column: Save mode has no search field, so its fields sit higher.
struct InfoColumn
{
    // Top of the rounded info panel, then the text baselines of its heading and its four labels,
    // in pixels from the window's top.
    int panelTop, headingBaseline, nameBaseline, authorBaseline, notesBaseline, tagsBaseline;
    // Top edges of the four fields; each sits 15 pixels above its label's baseline, e.g.
    // nameBaseline 75 with nameY 60.
    int nameY, authorY, notesY, tagsY;
};

InfoColumn infoColumn (bool saveMode)
{
    // Save mode moves every value up by 26 pixels, e.g. the panel top goes from 55 to 29 and the
    // name field from 60 to 34.
    if (saveMode)
        return { 29, 24, 49, 74, 99, 224, 34, 59, 84, 209 };
    return { 55, 50, 75, 100, 125, 250, 60, 85, 110, 235 };
}

// True when the file that a save of the locator writes exists already. The
// save appends ".xml" unless the name ends in it, so "Pad v1.5" is checked as
// "Pad v1.5.xml", never as "Pad v1.xml". A locator that resolves to no path
// (refused, or no data folder) names no file: the save then reports it.
bool savedFileExists (const filesystem::FileSystem* fileSystem, const juce::String& locator)
{
    // Without a file system no path can be resolved, so no overwrite question is asked.
    if (fileSystem == nullptr)
        return false;
    const auto path = fileSystem->resolveLocatorPath (locator);
    if (path.isEmpty())
        return false;
    return filesystem::fileFromPath (filesystem::withXmlExtension (path)).exists();
}
} // namespace

//==============================================================================
ConfirmPresetOverwriteCallback::ConfirmPresetOverwriteCallback (PresetManagerComponent* ownerWindow,
                                                                const juce::PropertySet& saveAttributes,
                                                                std::unique_ptr<PresetSavedCallback> callback)
    : owner (ownerWindow), attributes (saveAttributes), onSaved (std::move (callback))
{
}

// Only result 1 goes on to write. Any other result drops the attributes and the save callback
// unused, so nothing closes the window.
void ConfirmPresetOverwriteCallback::alertClosed (int result)
{
    // The window may have been closed while the question was open (a host
    // state restore closes the browsers): then there is nothing to save into.
    if (result != 1 || owner == nullptr)
        return;
    // writePreset calls onSaved only after a successful write, and that call closes the window, so
    // nothing may follow this line.
    owner->writePreset (attributes, std::move (onSaved));
}

//==============================================================================
PresetManagerComponent::PresetManagerComponent (
    juce::Component* alertParentComponent, int browserMode, bool isModal, const juce::String& text,
    PopupDialogController* controller, PresetLoader* loader, DefaultDocument* document,
    filesystem::FileSystem* files, const juce::String& lastFolderLocator, const juce::String& presetLocator,
    const juce::String& hostBankText, const MidiProgramLinks& midiProgramLinks, ImageTable* images,
    juce::PropertySet* settingsToUse)
    : mode (browserMode),
      modal (isModal),
      programText (text),
      popupController (controller),
      presetLoader (loader),
      fileSystem (files),
      defaultDocument (document),
      imageTable (images),
      plainFont ("Arial", 13.0f, juce::Font::plain),
      boldFont ("Arial", 13.0f, juce::Font::bold),
      settings (settingsToUse),
      currentPresetLocator (presetLocator),
      alertParent (alertParentComponent)
{
    // Only the embedded window gets a drop shadow; the destructor detaches the effect again before
    // the shadow member is destroyed.
    if (! modal)
    {
        shadow = std::make_unique<juce::DropShadowEffect>();
        setComponentEffect (shadow.get());
    }

    treeView = std::make_unique<KivTreeView>();
    treeView->setRootItemVisible (false);
    // The explicit focus orders set the Tab order: tree 1, list 2, search field 3, info fields 4
    // to 7, MIDI list 8.
    treeView->setExplicitFocusOrder (1);
    addAndMakeVisible (treeView.get());

    // The list gets this window as its PresetBrowserAccess, which is why the destructor resets it
    // while the window is still whole.
    foundPresets = std::make_unique<FoundPresetsList> (popupController, presetLoader, modal, hostBankText, this,
                                                       settings, alertParentComponent);
    foundPresets->setExplicitFocusOrder (2);
    addAndMakeVisible (foundPresets.get());

    // The tree takes ownership of this raw item in setRootItem; deleteRootItem in the destructor
    // frees it.
    auto* root = new PresetTreeViewItem ("Presets", {}, PresetTreeViewItem::rootType, this, alertParentComponent);
    if (hostBankText.isNotEmpty())
        root->setHasHostBank (true);
    // The root row itself is hidden, so it must be open for the rows beneath it to show.
    root->setOpen (true);
    treeView->setRootItem (root);

    // In save mode searchField and searchButton stay null; resized checks for that, and the text
    // and button callbacks only compare against them.
    if (mode != presetbrowsermode::save)
    {
        // A modal window has the keyboard itself; an embedded one claims it
        // from the host while the field has the focus.
        searchField.reset (createTextEditor (modal));
        searchField->setFont (plainFont);
        searchField->addListener (this);
        searchField->setExplicitFocusOrder (3);
        addAndMakeVisible (searchField.get());

        searchButton = std::make_unique<juce::ImageButton> ("Search");
        // Without an image table the button gets empty images.
        const auto normal = imageTable != nullptr ? imageTable->getImage (searchNormalImage) : juce::Image();
        const auto over = imageTable != nullptr ? imageTable->getImage (searchOverImage) : juce::Image();
        // The pressed state reuses the normal image; only hovering shows the other image.
        searchButton->setImages (false, false, true, normal, 1.0f, {}, over, 1.0f, {}, normal, 1.0f, {});
        // The button never takes the focus, so clicking it leaves the keyboard with the search
        // field.
        searchButton->setWantsKeyboardFocus (false);
        searchButton->setMouseClickGrabsKeyboardFocus (false);
        searchButton->addListener (this);
        // The button is a child of the search field, so its bounds are relative to the field: x
        // 157 plus width 14 ends at 171, inside the field's 175 pixels.
        searchField->addAndMakeVisible (searchButton.get());
        searchButton->setBounds (157, 3, 14, 15);
    }

    nameField = std::make_unique<juce::TextEditor>();
    authorField = std::make_unique<juce::TextEditor>();
    notesField = std::make_unique<juce::TextEditor>();
    tagsField = std::make_unique<juce::TextEditor>();
    // The fields take focus orders 4 to 7 in the order name, author, notes, tags.
    int focusOrder = 4;
    for (auto* field : { nameField.get(), authorField.get(), notesField.get(), tagsField.get() })
    {
        field->setFont (plainFont);
        field->addListener (this);
        field->setExplicitFocusOrder (focusOrder++);
        addAndMakeVisible (field);
    }
    // Notes takes Return as a new line. Tags wraps its text but passes Return on to
    // textEditorReturnKeyPressed, which starts a save in save mode.
    notesField->setMultiLine (true, true);
    notesField->setReturnKeyStartsNewLine (true);
    tagsField->setMultiLine (true, true);
    tagsField->setReturnKeyStartsNewLine (false);

    okButton = std::make_unique<juce::TextButton> ("OK");
    cancelButton = std::make_unique<juce::TextButton> ("Cancel");
    for (auto* button : { okButton.get(), cancelButton.get() })
    {
        button->addListener (this);
        addAndMakeVisible (button);
    }

    if (mode == presetbrowsermode::midiList)
    {
        midiPrograms = std::make_unique<MIDIProgramsListBox> (this, midiProgramLinks);
        // Rows are 18 pixels high.
        midiPrograms->setRowHeight (18);
        midiPrograms->setExplicitFocusOrder (8);
        addAndMakeVisible (midiPrograms.get());

        addButton = std::make_unique<juce::TextButton> (">>");
        newButton = std::make_unique<juce::TextButton> ("New");
        bankInfoButton = std::make_unique<juce::TextButton> ("Bank Info");
        presetInfoButton = std::make_unique<juce::TextButton> ("Preset Info");
        for (auto* button : { addButton.get(), newButton.get(), bankInfoButton.get(), presetInfoButton.get() })
        {
            button->addListener (this);
            addAndMakeVisible (button);
        }
        // MIDI list mode opens with the program list in place of the info fields.
        for (auto* field : { nameField.get(), authorField.get(), notesField.get(), tagsField.get() })
            field->setVisible (false);
        // Bank Info and Preset Info share one spot and only one is visible at a time; with the
        // program list showing, Preset Info offers the fields, and showMidiPrograms swaps the two.
        bankInfoButton->setVisible (false);
        showingMidiPrograms = true;
    }

    // Outside save mode the fields only display a preset: read-only, without a caret, and disabled
    // so they cannot take the keyboard focus.
    if (mode != presetbrowsermode::save)
    {
        for (auto* field : { nameField.get(), authorField.get(), notesField.get(), tagsField.get() })
        {
            field->setReadOnly (true);
            field->setCaretVisible (false);
            field->setEnabled (false);
        }
    }

    // The fields are filled after the folder is selected, so when programText parses, they hold
    // the current program's attributes once the constructor ends.
    selectFolder (initialFolderLocator (mode, lastFolderLocator, currentPresetLocator));
    fillFieldsFromProgram();
}

PresetManagerComponent::~PresetManagerComponent()
{
    // The tree's items reach the list through this window, and the list's
    // search thread reaches the list: the items go first, then the list
    // (which stops its thread) while everything it may use still exists.
    treeView->deleteRootItem();
    foundPresets.reset();
    // The effect is removed before the shadow member it points to is destroyed.
    setComponentEffect (nullptr);
}

juce::String PresetManagerComponent::initialFolderLocator (int mode, const juce::String& lastFolderLocator,
                                                           const juce::String& currentPresetLocator)
{
    auto locator = lastFolderLocator;
    // Save mode can only write into a user preset or user bank folder. A category folder is
    // replaced by the root of the current preset's locator, and anything else by [User].
    if (mode == presetbrowsermode::save && ! filesystem::isUserPresetLocator (locator) && ! filesystem::isUserBankLocator (locator))
    {
        locator = filesystem::isCategoryLocator (locator) ? filesystem::getLocatorRoot (currentPresetLocator)
                                                          : juce::String ("[User]");
        // E.g. a category as the last folder with a current preset under [Fact] yields [Fact],
        // which becomes [User] here.
        if (locator == "[Fact]")
            locator = "[User]";
    }
    // Banks and program files lead to the same place under the user root.
    if (! filesystem::isFactoryPresetLocator (locator) && ! filesystem::isCategoryLocator (locator))
        locator = filesystem::replacePrefix (locator, "[User]");
    return locator;
}

void PresetManagerComponent::selectFolder (const juce::String& folderLocator)
{
    auto* root = getRootItem();
    // Null when the tree has no root or a root of another type.
    if (root == nullptr)
        return;
    juce::StringArray parts;
    // An empty locator falls back to the factory root. The locator is split into path parts, and
    // the root selects them level by level, starting at depth 0.
    filesystem::splitPath (folderLocator.isNotEmpty() ? folderLocator : juce::String ("[Fact]"), parts);
    root->selectPath (parts, 0);
}

void PresetManagerComponent::fillFieldsFromProgram()
{
    // Program text that does not parse leaves the fields as they are.
    const auto root = parseXmlText (programText);
    if (root == nullptr)
        return;
    // These notifications reach textEditorTextChanged but do not set authorEdited, which only the
    // author field does.
    nameField->setText (root->getStringAttribute ("Name"), true);
    tagsField->setText (root->getStringAttribute ("Tags"), true);
    notesField->setText (root->getStringAttribute ("Notes"), true);
    // Without a change notification: an author taken from the program is not
    // the user's edit.
    authorField->setText (root->getStringAttribute ("Author"), false);
}

PresetTreeViewItem* PresetManagerComponent::getRootItem() const
{
    return dynamic_cast<PresetTreeViewItem*> (treeView->getRootItem());
}

juce::String PresetManagerComponent::getSelectedItemLocator() const
{
    // Only the first selected item counts. An empty result means no selection or an item of
    // another type, and save then does nothing.
    if (auto* item = dynamic_cast<PresetTreeViewItem*> (treeView->getSelectedItem (0)))
        return item->getLocator();
    return {};
}

//==============================================================================
// Results

MidiProgramLinks PresetManagerComponent::getMidiProgramLinks()
{
    // Empty outside MIDI list mode.
    if (midiPrograms != nullptr)
        return midiPrograms->getLinks();
    return {};
}

juce::String PresetManagerComponent::getPresetName() { return nameField->getText(); }

// An author loaded from the program or from a listed preset is set without notification, so it is
// reported as empty until the user types into the field.
juce::String PresetManagerComponent::getAuthor() { return authorEdited ? authorField->getText() : juce::String(); }

juce::String PresetManagerComponent::getSavedLocator() { return savedLocator; }

// After a successful save this is the text the loader returned; until then it is the text the
// window was opened with.
juce::String PresetManagerComponent::getSavedProgramText() { return programText; }

juce::String PresetManagerComponent::getSelectedFolderLocator() { return getSelectedItemLocator(); }

juce::StringArray PresetManagerComponent::getListedPresetIds() { return foundPresets->getListedLocators(); }

//==============================================================================
// What the list and the tree call

void PresetManagerComponent::showDescriptor (const PresetDescriptor& descriptor)
{
    nameField->setText (descriptor.name, true);
    // Set without notification, so it does not count as the user's edit.
    authorField->setText (descriptor.author, false);
    notesField->setText (descriptor.notes, true);
    tagsField->setText (descriptor.tags, true);
    // Remembered so that OK in load mode can load this preset again with its program-change list.
    selectedPresetLocator = descriptor.locator;
}

void PresetManagerComponent::setName (const juce::String& name) { nameField->setText (name, true); }

void PresetManagerComponent::updateOkButton()
{
    // Only save mode gates OK: it is enabled only while the selected folder is a user preset
    // folder; other modes leave it as it is.
    if (mode == presetbrowsermode::save)
        okButton->setEnabled (filesystem::isUserPresetLocator (getSelectedItemLocator()));
}

void PresetManagerComponent::clearDeletedFactoryPresets() { AppSettings::clearDeletedFactoryPresets (settings); }

//==============================================================================
// Saving

void PresetManagerComponent::save (std::unique_ptr<PresetSavedCallback> onSaved)
{
    // Without a selected folder nothing is saved and onSaved is dropped, so the window stays open.
    const auto folder = getSelectedItemLocator();
    if (folder.isEmpty())
        return;

    // As typed: a name of one blank is a name.
    const auto name = nameField->getText();
    juce::PropertySet attributes;
    attributes.setValue ("Name", name);
    attributes.setValue ("Author", authorField->getText());
    attributes.setValue ("Tags", tagsField->getText());
    attributes.setValue ("Notes", notesField->getText());
    // The locator is the folder, a slash and the name as typed, e.g. "[User]" and "Warm" give
    // "[User]/Warm"; the extension is added only when the file is written.
    const auto url = folder + "/" + name;
    attributes.setValue ("URL", url);

    // Each failed check shows an alert and drops onSaved, leaving the window open.
    if (name.isEmpty())
    {
        showMessageAlert (2, "Please specify a name for this preset", nullptr, nullptr);
        return;
    }
    if (! filesystem::isValidFileName (name))
    {
        showMessageAlert (2, "This name cannot be used because it contains invalid letters.", nullptr, nullptr);
        return;
    }
    // A new file is written at once; an existing one is written only after a yes answer, through a
    // callback that holds this window, the attributes and onSaved.
    if (! savedFileExists (fileSystem, url))
    {
        writePreset (attributes, std::move (onSaved));
        return;
    }
    showYesNoAlert (1, "The specified file already exists. Do you want to replace it?",
                    new ConfirmPresetOverwriteCallback (this, attributes, std::move (onSaved)),
                    alertParent.getComponent());
}

void PresetManagerComponent::writePreset (const juce::PropertySet& attributes,
                                          std::unique_ptr<PresetSavedCallback> onSaved)
{
    // Without a loader nothing is written, no alert is shown and onSaved is dropped.
    if (presetLoader == nullptr)
        return;
    const auto notes = attributes.getValue ("Notes");
    const auto tags = attributes.getValue ("Tags");
    const auto author = attributes.getValue ("Author");
    const auto name = attributes.getValue ("Name");
    const auto url = attributes.getValue ("URL");
    try
    {
        // The loader works on a copy, and programText takes it only after savePresetFile returns,
        // so a throw leaves programText and savedLocator unchanged.
        auto text = programText;
        presetLoader->savePresetFile (url, text, name, author, tags, notes);
        programText = text;
        // The file the save wrote: ".xml" appended unless the name ends in it.
        savedLocator = filesystem::withXmlExtension (url);
    }
    catch (const std::exception& e)
    {
        // The exception's message is shown as it is, and the window stays open.
        showMessageAlert (2, e.what(), nullptr, nullptr);
        return;
    }
    // This closes the window; an embedded one is deleted on the way.
    if (onSaved != nullptr)
        onSaved->presetSaved();
}

//==============================================================================
// MIDI program-change list

void PresetManagerComponent::assignToMidiSlot (const juce::String& name, const PresetDescriptor& descriptor)
{
    // The selected slot (slot 0 when none), then the next row is selected.
    if (midiPrograms != nullptr)
        midiPrograms->addLinks ({ { name, descriptor.locator } });
}

void PresetManagerComponent::addSelectedToMidiList()
{
    if (midiPrograms == nullptr)
        return;
    // Each selected row becomes one name and locator link, in the order the list returns them, all
    // handed to addLinks together.
    std::vector<MidiProgramLink> links;
    for (const auto& preset : foundPresets->getSelectedNamesAndLocators())
        links.push_back ({ preset.first, preset.second });
    midiPrograms->addLinks (links);
}

void PresetManagerComponent::clearMidiList()
{
    if (midiPrograms == nullptr)
        return;
    // Each slot from 0 to lastMidiSlot is emptied, updated and repainted in turn.
    for (int slot = 0; slot <= lastMidiSlot; ++slot)
    {
        midiPrograms->setLink (slot, {}, {});
        midiPrograms->updateContent();
        midiPrograms->repaintRow (slot);
    }
    // The selection returns to slot 0, the slot a following assignment uses.
    midiPrograms->selectRow (0);
}

void PresetManagerComponent::showMidiPrograms (bool show)
{
    // Reached only through the Bank Info and Preset Info buttons, which exist only in MIDI list
    // mode, so every member used here is set. The flag also decides what paint draws, hence the
    // repaint.
    showingMidiPrograms = show;
    bankInfoButton->setVisible (! show);
    presetInfoButton->setVisible (show);
    for (auto* field : { nameField.get(), authorField.get(), notesField.get(), tagsField.get() })
        field->setVisible (! show);
    for (auto* child : std::initializer_list<juce::Component*> { midiPrograms.get(), addButton.get(), newButton.get() })
        child->setVisible (show);
    repaint();
}

//==============================================================================
// Closing

void PresetManagerComponent::close (bool apply)
{
    // The frame deletes an embedded window on the way: nothing may follow.
    closePresetBrowser (modal, this, popupController, apply);
}

//==============================================================================
// Toolkit callbacks

void PresetManagerComponent::buttonClicked (juce::Button* button)
{
    if (button == okButton.get())
    {
        switch (mode)
        {
            case presetbrowsermode::load:
                // A row clicked since the preselection was loaded without its
                // program-change list: load it again with the list.
                if (foundPresets->hasNoPreselectedRow() && selectedPresetLocator.isNotEmpty()
                    && presetLoader != nullptr)
                    presetLoader->loadPreset (selectedPresetLocator, true);
                // The load, when there is one, happens before the close, because the close may
                // delete this window.
                close (true);
                return;
            case presetbrowsermode::save:
                // OK does not close here; the window closes only when the save succeeds, through
                // PresetSavedCallbackImpl.
                save (std::make_unique<PresetSavedCallbackImpl> (modal, this, popupController));
                return;
            // MIDI list mode closes with apply as well.
            default:
                close (true);
                return;
        }
    }
    if (button == cancelButton.get())
    {
        close (false);
        return;
    }
    if (button == searchButton.get())
    {
        // An empty search field starts no search.
        if (searchField->getText().isNotEmpty())
            foundPresets->startSearch (searchField->getText());
        return;
    }
    // These four buttons exist only in MIDI list mode; elsewhere their pointers are null and no
    // clicked button matches them.
    if (button == addButton.get())
        addSelectedToMidiList();
    else if (button == newButton.get())
        clearMidiList();
    else if (button == bankInfoButton.get())
        showMidiPrograms (true);
    else if (button == presetInfoButton.get())
        showMidiPrograms (false);
}

void PresetManagerComponent::textEditorTextChanged (juce::TextEditor& editor)
{
    // Once set, the flag stays set for the window's life, even if the user clears the field again.
    if (&editor == authorField.get())
        authorEdited = true;
}

void PresetManagerComponent::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == searchField.get())
    {
        if (searchField->getText().isNotEmpty())
            foundPresets->startSearch (searchField->getText());
        return;
    }
    // Return in any other field saves only under the rule that enables OK in save mode: a user
    // preset folder must be selected.
    if (mode == presetbrowsermode::save && filesystem::isUserPresetLocator (getSelectedItemLocator()))
        save (std::make_unique<PresetSavedCallbackImpl> (modal, this, popupController));
}

// Escape in any of the text fields closes without apply.
void PresetManagerComponent::textEditorEscapeKeyPressed (juce::TextEditor&) { close (false); }

void PresetManagerComponent::visibilityChanged()
{
    // The setup below runs each time the window becomes visible.
    if (! isVisible())
        return;
    if (auto* item = treeView->getSelectedItem (0))
        treeView->scrollToKeepItemVisible (item);
    // In load mode the current preset is preselected, and from then on selecting a row loads it.
    if (mode == presetbrowsermode::load)
    {
        if (currentPresetLocator.isNotEmpty())
            foundPresets->preselectLocator (currentPresetLocator);
        foundPresets->setLoadOnSelect (true);
    }
    // From here on the list does its work asynchronously.
    foundPresets->setSynchronous (false);
}

//==============================================================================
// Layout and painting

void PresetManagerComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // g is half of what the 265-pixel right column leaves; e.g. w = 665 gives g = 200, so the tree
    // spans x 10 to 210 and the list starts at 214 with width 665 - 265 - 200 = 200.
    const int g = (w - 265) / 2;
    const auto column = infoColumn (mode == presetbrowsermode::save);

    // Both lists start at y 30 and end 34 pixels above the bottom, which leaves room for OK and
    // Cancel at h - 31.
    treeView->setBounds (10, 30, g, h - 64);
    foundPresets->setBounds (g + 14, 30, w - 265 - g, h - 64);
    if (searchField != nullptr)
        searchField->setBounds (w - 190, 9, 175, 21);
    nameField->setBounds (w - 190, column.nameY, 175, 21);
    authorField->setBounds (w - 190, column.authorY, 175, 21);
    notesField->setBounds (w - 190, column.notesY, 175, 121);
    tagsField->setBounds (w - 190, column.tagsY, 175, 72);
    if (midiPrograms != nullptr)
    {
        // The program list takes the right column from y 60, with its buttons below it at h - 60.
        midiPrograms->setBounds (w - 235, 60, 220, h - 125);
        addButton->setBounds (w - 235, h - 60, 32, 21);
        newButton->setBounds (w - 65, h - 60, 52, 21);
        bankInfoButton->setBounds (w - 95, 32, 82, 21);
        // Both toggle buttons share the same bounds; showMidiPrograms keeps only one of them
        // visible.
        presetInfoButton->setBounds (w - 95, 32, 82, 21);
    }
    // OK and Cancel are each 52 pixels wide, 5 pixels apart, with Cancel ending 10 pixels from the
    // right edge.
    okButton->setBounds (w - 119, h - 31, 52, 21);
    cancelButton->setBounds (w - 62, h - 31, 52, 21);
}

void PresetManagerComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The same split as in resized, so the "Presets" heading lines up with the list at gap + 14.
    const int gap = (w - 265) / 2;

    g.setColour (juce::Colour (backgroundColour));
    // A modal window fills its whole area; an embedded one draws a rounded rectangle inset by 4
    // pixels on each side.
    if (modal)
        g.fillAll();
    else
        g.fillRoundedRectangle (4.0f, 4.0f, (float) (w - 8), (float) (h - 8), 2.0f);

    g.setColour (juce::Colours::white);
    g.setFont (boldFont);
    g.drawSingleLineText ("Folders", 10, 24);
    g.drawSingleLineText ("Presets", gap + 14, 24);

    // With the program list showing, only its heading and backing panel are drawn, since the info
    // fields are hidden.
    if (showingMidiPrograms)
    {
        g.drawSingleLineText ("MIDI Programs", w - 240, 50);
        g.setColour (juce::Colour (infoPanelColour));
        // The panel runs from y 55 with height h - 90, enclosing the list placed at y 60 with
        // height h - 125.
        g.fillRoundedRectangle ((float) (w - 240), 55.0f, 230.0f, (float) (h - 90), 4.0f);
        return;
    }

    const auto column = infoColumn (mode == presetbrowsermode::save);
    g.setColour (juce::Colour (infoPanelColour));
    g.fillRoundedRectangle ((float) (w - 240), (float) column.panelTop, 230.0f, 257.0f, 4.0f);
    g.setColour (juce::Colours::white);
    g.drawSingleLineText ("Preset Info", w - 240, column.headingBaseline);
    g.setFont (plainFont);
    // The labels end at w - 195, right-aligned, 5 pixels left of the fields at w - 190.
    const int labelsEnd = w - 195;
    g.drawSingleLineText ("Name:", labelsEnd, column.nameBaseline, juce::Justification::right);
    g.drawSingleLineText ("Author:", labelsEnd, column.authorBaseline, juce::Justification::right);
    g.drawSingleLineText ("Notes:", labelsEnd, column.notesBaseline, juce::Justification::right);
    g.drawSingleLineText ("Tags:", labelsEnd, column.tagsBaseline, juce::Justification::right);
}
