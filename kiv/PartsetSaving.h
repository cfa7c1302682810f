#pragma once

// Saving a partial preset: the name dialog's validator, the callback that
// writes the file when the dialog closes with OK, and the writing itself.
// The file is written as every user file is (filesystem::replaceFileContent),
// so that a failed write keeps the old file. Message thread only.

#include "core/model/PartsetDefinitions.h"
#include "kiv/GenericNameDialog.h"
#include "kiv/KivModalDialogWindow.h"

#include <functional>
#include <memory>

class PresetLibraryAccess;

namespace partsetsaving
{
constexpr const char* emptyNameMessage = "Please specify a name for this partset.";
constexpr const char* invalidNameMessage = "This name cannot be used because it contains invalid letters.";
constexpr const char* replaceQuestion = "A partset with that name already exists. Do you want to replace it?";
constexpr const char* writeFailedMessage =
    "Partial preset could not be saved because Velmora cannot write to the specified file.";

// The file of a partset name in a folder; empty folder: none.
juce::File partsetFile (const juce::String& folder, const juce::String& name);

// Writes the partset document as the file name.xml in the folder (created
// when missing): its root element on one line, without XML declaration.
// Throws std::runtime_error with writeFailedMessage when the folder is
// unknown (empty), cannot be made, the text is no document or the write
// fails; an existing file is then left as it was.
void writePartsetFile (const juce::String& folder, const juce::String& name, const juce::String& text);
} // namespace partsetsaving

// Accepts a partset name that is not empty and a valid file name; a name
// whose file exists is accepted only after the user agrees to replace it.
class PartsetNameValidator : public GenericNameDialog::Validator
{
public:
    explicit PartsetNameValidator (const juce::String& folder);
    void validate (const juce::String& name, ValidatorConfirmation* confirmation) override;

    // Confirms the name on Yes.
    class Callback;

private:
    juce::String folder;
};

// Writes the partset when the name dialog closes with OK.
class PartsetNameDialogClosedCallback : public ModalDialogCallback
{
public:
    PartsetNameDialogClosedCallback (GenericNameDialog* dialog, const juce::String& folder,
                                     const PartsetDescriptor& descriptor,
                                     std::shared_ptr<PresetLibraryAccess> presetLibrary);
    void modalDialogClosed (bool ok) override;

private:
    GenericNameDialog* dialog;
    juce::String folder;
    PartsetDescriptor descriptor;
    std::shared_ptr<PresetLibraryAccess> presetLibrary;
};
