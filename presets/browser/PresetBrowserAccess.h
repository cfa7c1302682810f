#pragma once

// What the preset browser's parts (the found-presets list, the folder tree and
// the preset mover) use of the browser window that holds them. The window
// (PresetManagerComponent) implements it; tests hand the parts a fake.
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DefaultDocument;
class FoundPresetsList;
class ImageTable;
class PopupDialogController;
class PresetLoader;
struct PresetDescriptor;

namespace filesystem
{
class FileSystem;
}

// The browser's modes.
namespace presetbrowsermode
{
enum Mode : int
{
    load = 0,
    save = 1,
    midiList = 2
};
}

// Told when a preset file was written by the browser's save.
class PresetSavedCallback
{
public:
    virtual ~PresetSavedCallback() = default;
    virtual void presetSaved() = 0;
};

// Closes the browser with apply after a save.
class PresetSavedCallbackImpl : public PresetSavedCallback
{
public:
    // anchor: any component inside the browser; a modal browser is closed by
    // ending the modal state of the dialog window around it.
    PresetSavedCallbackImpl (bool modal, juce::Component* anchor, PopupDialogController* popupController);
    void presetSaved() override;

private:
    bool modal;
    juce::Component::SafePointer<juce::Component> anchor;
    PopupDialogController* popupController;
};

// Closes the preset browser: a modal one by ending the modal state of the
// nearest dialog window around the anchor with 1 (apply) or 0, an embedded
// one through the frame's controller (pop-up 1). Nothing when the anchor is
// gone or, modal, sits in no dialog window.
void closePresetBrowser (bool modal, juce::Component* anchor, PopupDialogController* popupController, bool apply);

class PresetBrowserAccess
{
public:
    virtual ~PresetBrowserAccess() = default;

    // presetbrowsermode::Mode
    virtual int getMode() = 0;
    virtual filesystem::FileSystem* getFileSystem() = 0;
    virtual DefaultDocument* getDefaultDocument() = 0;
    virtual ImageTable* getImageTable() = 0;
    virtual juce::PropertySet* getSettings() = 0;
    virtual PresetLoader* getPresetLoader() = 0;
    virtual FoundPresetsList* getFoundPresetsList() = 0;

    // The info fields show the preset.
    virtual void showDescriptor (const PresetDescriptor& descriptor) = 0;
    // The Name field takes the text.
    virtual void setName (const juce::String& name) = 0;
    // Saves the current program into the selected folder under the Name
    // field's name; onSaved is told after the file was written.
    virtual void save (std::unique_ptr<PresetSavedCallback> onSaved) = 0;
    // MIDI list mode: the preset goes to the selected program-change slot.
    virtual void assignToMidiSlot (const juce::String& name, const PresetDescriptor& descriptor) = 0;

    // The tree's selection changed.
    virtual void updateOkButton() = 0;
    // Empties the "DeletedFactoryPresets" setting.
    virtual void clearDeletedFactoryPresets() = 0;
};
