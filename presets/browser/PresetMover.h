#pragma once

// One drop of presets on a user folder of the preset tree: the presets of the
// drag description are moved or copied into the folder one after the other,
// one question or message at a time. A question's or message's callback owns
// the mover while the alert is open and resumes the drop when it closes; when
// the browser is gone by then, the drop ends without touching anything.
// Message thread only.

#include "kiv/AlertBoxes.h"
#include "presets/browser/FoundPresetsList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PresetLoader;

namespace filesystem
{
class FileSystem;
}

class PresetMover
{
public:
    // lines: the drag description split into lines (line 0 the source root,
    // then a locator and "copy" or "move" per preset).
    PresetMover (juce::Component* alertParent, const juce::StringArray& lines, const juce::String& targetFolder,
                 bool copyAll, filesystem::FileSystem* fileSystem, FoundPresetsList* foundPresets,
                 PresetLoader* presetLoader);
    // Removes the private temporary folder of bank programs.
    ~PresetMover();

    // Handles the presets from the next line on until one needs an alert (the
    // alert's callback then owns the mover) or all are done (the mover goes).
    static void run (std::unique_ptr<PresetMover> mover);

    // Moves or copies the preset named by current. True when it is done
    // (moved, copied, or skipped as already in place); false when it showed an
    // alert, whose callback then owns the mover and resumes the drop: the
    // mover must already be owned by `self`, which gives it up then.
    bool moveOne (bool overwriteConfirmed, std::unique_ptr<PresetMover>& self);

    // False once the browser (its found-presets list) is gone: nothing more is done.
    bool isBrowserAlive() const { return foundPresets != nullptr; }

    // A file name made of a program's "Name": "/" and "\" become "_", leading
    // dots and blanks go, the empty name becomes "untitled preset", and ".xml"
    // is appended as the preset save does.
    static juce::String safeFileNameForProgram (const juce::String& programName);

    juce::Component::SafePointer<juce::Component> alertParent;
    juce::StringArray lines;
    juce::String targetFolder;
    bool copyAll;
    filesystem::FileSystem* fileSystem;
    juce::Component::SafePointer<FoundPresetsList> foundPresets;
    PresetLoader* presetLoader;
    int next = 1;
    juce::String current;
    bool move = false;

private:
    // The file holding the program's text in the private temporary folder
    // (made at the first bank program); a non-existent file on failure.
    juce::File writeTemporaryProgram (const juce::String& text);
    void showMessage (const juce::String& message, std::unique_ptr<PresetMover>& self);
    void askOverwrite (const juce::String& fileName, std::unique_ptr<PresetMover>& self);

    juce::File temporaryFolder;
};

// Resumes the drop with the next preset when its message closes.
class PresetMoverCallback : public PopupAlertDialogCallback
{
public:
    explicit PresetMoverCallback (std::unique_ptr<PresetMover> mover) : mover (std::move (mover)) {}
    void alertClosed (int result) override;

private:
    std::unique_ptr<PresetMover> mover;
};

// "Yes" to the overwrite question handles the same preset again, replacing
// the file; then, or after "No", the drop goes on with the next preset.
class PresetMoverOverwriteCallback : public PopupAlertDialogCallback
{
public:
    explicit PresetMoverOverwriteCallback (std::unique_ptr<PresetMover> mover) : mover (std::move (mover)) {}
    void alertClosed (int result) override;

private:
    std::unique_ptr<PresetMover> mover;
};
