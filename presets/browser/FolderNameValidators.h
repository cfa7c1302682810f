#pragma once

// The validators of the preset tree's name dialogs: a new or renamed user
// folder, a new or renamed category. Each refuses a bad name with a warning
// message (the dialog stays open) or accepts it. Folder names must be plain
// file names (no "/", "\", "." or ".."); category names must not hold ",",
// which would split the "PresetCategories" setting. Message thread only.

#include "kiv/GenericNameDialog.h"

namespace foldernames
{
inline constexpr const char* invalidLetters = "This name cannot be used because it contains invalid letters.";
inline constexpr const char* folderExists = "A folder with that name already exists. Please choose another name.";
inline constexpr const char* categoryExists = "A category with that name already exists. Please choose another name.";

// The message that refuses the name, or the empty text when it is accepted.
juce::String checkNewFolder (const juce::String& parentPath, const juce::String& name);
juce::String checkRenamedFolder (const juce::String& oldName, const juce::String& parentPath,
                                 const juce::String& name);
juce::String checkNewCategory (const juce::StringArray& categories, const juce::String& name);
juce::String checkRenamedCategory (const juce::String& oldName, const juce::StringArray& categories,
                                   const juce::String& name);
} // namespace foldernames

// A new folder inside the folder at parentPath.
class NewFolderNameValidator : public GenericNameDialog::Validator
{
public:
    explicit NewFolderNameValidator (const juce::String& parentPath) : parentPath (parentPath) {}
    void validate (const juce::String& name, ValidatorConfirmation* confirmation) override;

private:
    juce::String parentPath;
};

// A new name for the folder oldName inside the folder at parentPath.
class RenameFolderNameValidator : public GenericNameDialog::Validator
{
public:
    RenameFolderNameValidator (const juce::String& oldName, const juce::String& parentPath)
        : oldName (oldName), parentPath (parentPath)
    {
    }
    void validate (const juce::String& name, ValidatorConfirmation* confirmation) override;

private:
    juce::String oldName, parentPath;
};

// A new category beside the given ones.
class NewGroupNameValidator : public GenericNameDialog::Validator
{
public:
    explicit NewGroupNameValidator (const juce::StringArray& categories) : categories (categories) {}
    void validate (const juce::String& name, ValidatorConfirmation* confirmation) override;

private:
    juce::StringArray categories;
};

// A new name for the category oldName.
class RenameGroupNameValidator : public GenericNameDialog::Validator
{
public:
    RenameGroupNameValidator (const juce::String& oldName, const juce::StringArray& categories)
        : oldName (oldName), categories (categories)
    {
    }
    void validate (const juce::String& name, ValidatorConfirmation* confirmation) override;

private:
    juce::String oldName;
    juce::StringArray categories;
};
