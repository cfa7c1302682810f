#pragma once

// The two browser windows the editor frame opens, as the frame sees them: the
// preset manager (load, save or MIDI program-change list) and the partset
// browser of one block. The browser layer implements them and installs the
// two creators (PopupFactories) in the editor; while a creator is missing,
// the commands that open it are handled and open nothing. Message thread only.

#include "kiv/PresetLibraryAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class DefaultDocument;
class EditorBase;
class ImageTable;
class PopupDialogController;
class PresetLoader;

namespace filesystem
{
class FileSystem;
}

// The preset manager's content; read by the frame when it closes.
class PresetManagerPopup : public juce::Component
{
public:
    virtual juce::String getSelectedFolderLocator() = 0;
    virtual juce::String getSavedLocator() = 0;
    virtual juce::String getSavedProgramText() = 0;
    // Empty when the author field is disabled.
    virtual juce::String getAuthor() = 0;
    virtual juce::String getPresetName() = 0;
    virtual juce::StringArray getListedPresetIds() = 0;
    virtual MidiProgramLinks getMidiProgramLinks() = 0;
};

// The partset browser's content; read by the frame when it closes.
class PartsetBrowserPopup : public juce::Component
{
public:
    virtual PartsetDescriptor getDescriptor() = 0;
    virtual juce::StringArray getDeletedFactoryPartsets() = 0;
};

struct PresetManagerPopupArgs
{
    EditorBase* editor = nullptr;
    int mode = 0; // 0 load, 1 save, 2 MIDI program-change list
    bool modal = false;
    // The window starts its saved program text from this text.
    const juce::String* programText = nullptr;
    PopupDialogController* controller = nullptr;
    PresetLoader* loader = nullptr;
    DefaultDocument* defaultDocument = nullptr;
    filesystem::FileSystem* files = nullptr;
    juce::String* folderLocator = nullptr;
    juce::String* presetLocator = nullptr;
    juce::String hostBankText;
    MidiProgramLinks links;
    ImageTable* images = nullptr;
    juce::PropertySet* settings = nullptr;
};

struct PartsetBrowserPopupArgs
{
    PartsetDescriptor descriptor;
    juce::StringArray deletedFactoryPartsets;
    juce::String factoryText;
    int partsetId = 0;
    PopupDialogController* controller = nullptr;
    PresetLoader* loader = nullptr;
    filesystem::FileSystem* files = nullptr;
    ImageTable* images = nullptr;
    juce::Component* parent = nullptr;
};

struct PopupFactories
{
    std::function<std::unique_ptr<PresetManagerPopup> (const PresetManagerPopupArgs&)> createPresetManager;
    std::function<std::unique_ptr<PartsetBrowserPopup> (const PartsetBrowserPopupArgs&)> createPartsetBrowser;
};
