/*
 * Each name check returns a refusal message, or the empty text to accept the name. The four
 * validators pass the name and their stored state to one check. decide then either shows the
 * refusal in an alert or confirms the dialog. The checks run in a fixed order: unchanged name,
 * empty, bad letters, then collision. The first failing rule therefore sets the message.
 */
#include "presets/browser/FolderNameValidators.h"

#include "core/services/FileSystem.h"
#include "core/services/TextLists.h"
#include "kiv/AlertBoxes.h"

namespace
{
// Something exists at the path, a dangling link included.
bool entryExists (const juce::String& path)
{
    const auto file = filesystem::fileFromPath (path);
    // exists() is false for a link whose target is gone. The second test still counts that link,
    // so a new name cannot collide with it.
    return file.exists() || file.isSymbolicLink();
}

void decide (const juce::String& refusal, ValidatorConfirmation* confirmation)
{
    // A refusal only shows the alert and never calls confirm, so the dialog stays open. An
    // accepted name with a null confirmation does nothing.
    if (refusal.isNotEmpty())
        showMessageAlert (2, refusal, nullptr, nullptr);
    else if (confirmation != nullptr)
        confirmation->confirm();
}
} // namespace

namespace foldernames
{
juce::String checkNewFolder (const juce::String& parentPath, const juce::String& name)
{
    if (name.isEmpty())
        return "Please specify a name for this folder.";
    // Empty is tested first, so an empty name gets its own message instead of the invalid-letters
    // one.
    if (! filesystem::isValidFileName (name))
        return invalidLetters;
    // Without a parent path the folder cannot be made; the dialog's callback says so.
    if (parentPath.isNotEmpty() && entryExists (parentPath + "/" + name))
        return folderExists;
    return {};
}

juce::String checkRenamedFolder (const juce::String& oldName, const juce::String& parentPath,
                                 const juce::String& name)
{
    // Keeping the name exactly as it was is accepted before any other test. Otherwise the folder's
    // own entry would count as a collision.
    if (name == oldName)
        return {};
    if (name.isEmpty())
        return "Please specify a new name for this folder.";
    if (! filesystem::isValidFileName (name))
        return invalidLetters;
    if (parentPath.isNotEmpty() && entryExists (parentPath + "/" + name))
        return folderExists;
    return {};
}

juce::String checkNewCategory (const juce::StringArray& categories, const juce::String& name)
{
    if (name.isEmpty())
        return "Please specify a name for this category.";
    // A comma is the only letter refused in a category name. Any other text passes this test.
    if (name.containsChar (','))
        return invalidLetters;
    if (containsCategory (categories, name))
        return categoryExists;
    return {};
}

juce::String checkRenamedCategory (const juce::String& oldName, const juce::StringArray& categories,
                                   const juce::String& name)
{
    if (name == oldName)
        return {};
    if (name.isEmpty())
        return "Please specify a new name for this category.";
    if (name.containsChar (','))
        return invalidLetters;
    // The old name is in the list too: a change of letter case only is refused.
    if (containsCategory (categories, name))
        return categoryExists;
    return {};
}
} // namespace foldernames

void NewFolderNameValidator::validate (const juce::String& name, ValidatorConfirmation* confirmation)
{
    // The parent path is stored when the validator is made, so every name the dialog tries is
    // checked against the same folder.
    decide (foldernames::checkNewFolder (parentPath, name), confirmation);
}

void RenameFolderNameValidator::validate (const juce::String& name, ValidatorConfirmation* confirmation)
{
    decide (foldernames::checkRenamedFolder (oldName, parentPath, name), confirmation);
}

void NewGroupNameValidator::validate (const juce::String& name, ValidatorConfirmation* confirmation)
{
    decide (foldernames::checkNewCategory (categories, name), confirmation);
}

void RenameGroupNameValidator::validate (const juce::String& name, ValidatorConfirmation* confirmation)
{
    decide (foldernames::checkRenamedCategory (oldName, categories, name), confirmation);
}
