#pragma once

// The preset browser: one window for loading programs (mode 0), saving the
// current program as a user preset file (mode 1) and editing the current
// program's MIDI program-change list (mode 2). Three columns: the folder tree,
// the found-presets list, and the preset info fields (or, in MIDI list mode,
// the 128 program-change slots). The editor frame creates it modal (in a
// dialog window of its own) or embedded in the editor, and reads its results
// through the getters when it closes. Apart from preview loads, the load on
// "OK" and the written preset file, the window changes no program state.
// Message thread only.

#include "core/services/Uncopyable.h"
#include "kiv/AlertBoxes.h"
#include "kiv/EditorInterfaces.h"
#include "kiv/EditorPopups.h"
#include "presets/PresetDescriptor.h"
#include "presets/browser/MIDIProgramsListBox.h"
#include "presets/browser/PresetBrowserAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class FoundPresetsList;
class KivTreeView;
class PresetTreeViewItem;

class PresetManagerComponent : public PresetManagerPopup,
                               public juce::Button::Listener,
                               public juce::TextEditor::Listener,
                               public juce::DragAndDropContainer,
                               public MIDIProgramsListBox::Browser,
                               public PresetBrowserAccess
{
public:
    // alertParent: the editor's component, over which alerts are shown.
    // lastFolderLocator: the folder of the previous opening; currentPresetLocator:
    // the current program's locator (empty for a new program); hostBankText:
    // the bank restored from the host (empty when none); midiProgramLinks:
    // the slots edited in MIDI list mode.
    PresetManagerComponent (juce::Component* alertParent, int mode, bool modal, const juce::String& programText,
                            PopupDialogController* popupController, PresetLoader* presetLoader,
                            DefaultDocument* defaultDocument, filesystem::FileSystem* fileSystem,
                            const juce::String& lastFolderLocator, const juce::String& currentPresetLocator,
                            const juce::String& hostBankText, const MidiProgramLinks& midiProgramLinks,
                            ImageTable* imageTable, juce::PropertySet* settings);
    ~PresetManagerComponent() override;

    // Results, read by the editor frame when the window closes.
    MidiProgramLinks getMidiProgramLinks() override;
    juce::String getPresetName() override;
    // The Author field's text when the user edited it during this opening, else empty.
    juce::String getAuthor() override;
    // The locator of the file the last successful save wrote; empty until then.
    juce::String getSavedLocator() override;
    // The program text handed in, or the text of the document a save wrote.
    juce::String getSavedProgramText() override;
    juce::String getSelectedFolderLocator() override;
    juce::StringArray getListedPresetIds() override;

    // Called by the found-presets list.
    void showDescriptor (const PresetDescriptor& descriptor) override;
    void setName (const juce::String& name) override;
    // The save flow: checks the name, asks before replacing a file, writes the
    // preset and tells onSaved (which closes the window). Nothing is written
    // while no folder is selected.
    void save (std::unique_ptr<PresetSavedCallback> onSaved) override;
    // MIDI list mode: the preset goes to the selected slot (slot 0 when none
    // is selected), and the next slot is selected.
    void assignToMidiSlot (const juce::String& name, const PresetDescriptor& descriptor) override;
    // MIDI list mode: the list's selected presets fill the slots from the
    // selected one on; those beyond the last slot are dropped.
    void addSelectedToMidiList() override;
    // MIDI list mode: every slot emptied.
    void clearMidiList();

    // Called by the tree.
    void updateOkButton() override;
    void clearDeletedFactoryPresets() override;
    int getMode() override { return mode; }
    bool isModal() const { return modal; }
    ImageTable* getImageTable() override { return imageTable; }
    juce::PropertySet* getSettings() override { return settings; }
    FoundPresetsList* getFoundPresetsList() override { return foundPresets.get(); }
    filesystem::FileSystem* getFileSystem() override { return fileSystem; }
    DefaultDocument* getDefaultDocument() override { return defaultDocument; }
    PresetLoader* getPresetLoader() override { return presetLoader; }
    juce::Component* getAlertParent() const { return alertParent.getComponent(); }

    // Writes the preset file for the save attributes ("Name", "Author",
    // "Tags", "Notes", "URL") and tells onSaved; a failed write is shown as a
    // warning and changes nothing.
    void writePreset (const juce::PropertySet& attributes, std::unique_ptr<PresetSavedCallback> onSaved);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void buttonClicked (juce::Button* button) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor&) override {}

    // Children, for tests and screenshots.
    KivTreeView* getTreeView() const { return treeView.get(); }
    PresetTreeViewItem* getRootItem() const;
    juce::TextEditor* getSearchField() const { return searchField.get(); }
    juce::TextEditor* getNameField() const { return nameField.get(); }
    juce::TextEditor* getAuthorField() const { return authorField.get(); }
    juce::TextEditor* getNotesField() const { return notesField.get(); }
    juce::TextEditor* getTagsField() const { return tagsField.get(); }
    juce::TextButton* getOkButton() const { return okButton.get(); }
    juce::TextButton* getCancelButton() const { return cancelButton.get(); }
    juce::ImageButton* getSearchButton() const { return searchButton.get(); }
    juce::TextButton* getNewButton() const { return newButton.get(); }
    juce::TextButton* getBankInfoButton() const { return bankInfoButton.get(); }
    juce::TextButton* getPresetInfoButton() const { return presetInfoButton.get(); }
    juce::TextButton* getAddButton() const { return addButton.get(); }
    MIDIProgramsListBox* getMidiProgramsList() const { return midiPrograms.get(); }
    bool isShowingMidiPrograms() const { return showingMidiPrograms; }
    juce::String getSelectedPresetLocator() const { return selectedPresetLocator; }

    // The locator of the folder that the window selects when it opens.
    static juce::String initialFolderLocator (int mode, const juce::String& lastFolderLocator,
                                              const juce::String& currentPresetLocator);

private:
    juce::String getSelectedItemLocator() const;
    void selectFolder (const juce::String& folderLocator);
    void fillFieldsFromProgram();
    void showMidiPrograms (bool show);
    void close (bool apply);

    const int mode;
    const bool modal;
    juce::String programText;
    PopupDialogController* popupController;
    PresetLoader* presetLoader;
    filesystem::FileSystem* fileSystem;
    DefaultDocument* defaultDocument;
    juce::String savedLocator;
    std::unique_ptr<juce::TextEditor> searchField;
    std::unique_ptr<KivTreeView> treeView;
    std::unique_ptr<juce::TextEditor> nameField, tagsField, notesField, authorField;
    std::unique_ptr<FoundPresetsList> foundPresets;
    std::unique_ptr<juce::TextButton> okButton, cancelButton;
    std::unique_ptr<juce::ImageButton> searchButton;
    std::unique_ptr<juce::TextButton> newButton;
    bool showingMidiPrograms = false;
    std::unique_ptr<juce::TextButton> bankInfoButton, presetInfoButton;
    std::unique_ptr<MIDIProgramsListBox> midiPrograms;
    std::unique_ptr<juce::TextButton> addButton;
    juce::String selectedPresetLocator;
    ImageTable* imageTable;
    juce::Font plainFont, boldFont;
    juce::PropertySet* settings;
    bool authorEdited = false;
    std::unique_ptr<juce::DropShadowEffect> shadow;
    juce::String currentPresetLocator;
    juce::Component::SafePointer<juce::Component> alertParent;

    JUCE_DECLARE_NON_COPYABLE (PresetManagerComponent)
};

// The overwrite question of a save. "Yes" writes the preset through the
// window that asked; any other answer, or a window closed meanwhile, writes
// nothing.
class ConfirmPresetOverwriteCallback : public PopupAlertDialogCallback, private Uncopyable
{
public:
    ConfirmPresetOverwriteCallback (PresetManagerComponent* owner, const juce::PropertySet& attributes,
                                    std::unique_ptr<PresetSavedCallback> onSaved);
    void alertClosed (int result) override;

private:
    juce::Component::SafePointer<PresetManagerComponent> owner;
    juce::PropertySet attributes;
    std::unique_ptr<PresetSavedCallback> onSaved;
};
