#pragma once

// The registry of partset kinds: the descriptor of each kind by partset id,
// and per category the factory partsets document and the locators of the
// factory partsets the user deleted. Kinds of one category (the two filters)
// share one factory text, one deleted list and one user folder.
//
// The deleted lists live in the settings, which several instances and
// processes share: each is read from there whenever it is asked for, and each
// change reaches the settings at once, as additions and removals applied to
// what they hold then; the manager writes nothing when it goes. Without
// settings the lists are kept here. The settings must outlive the manager.
// No lock: the kinds are added while the core is built, everything else runs
// on the message thread.

#include "core/model/PartsetDefinitions.h"
#include "core/services/Uncopyable.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>

namespace filesystem
{
class FileSystem;
}

class PartsetManager : public PartsetDefinitions, private Uncopyable
{
public:
    // What all kinds of one category share.
    struct SharedFactoryContent
    {
        juce::String factoryText;
        juce::StringArray deleted; // only without settings
    };

    // Neither is owned; either may be null (no settings, no user folders).
    PartsetManager (juce::PropertySet* settings, filesystem::FileSystem* fileSystem);
    ~PartsetManager() override;

    // Adds a kind, or replaces the descriptor of an id added before. The
    // category's user folder is created when missing.
    void addDescriptor (int partsetId, const PartsetDescriptor& descriptor) override;

    // Throws std::runtime_error "Invalid partsetId" for an id without kind.
    PartsetDescriptor getDescriptor (int partsetId) const;
    int getNumPartsets() const { return (int) descriptors.size(); }
    // The id of the index-th kind in ascending id order. Throws
    // std::runtime_error "Invalid partset index" when index is out of range.
    int getPartsetIdAt (int index) const;

    void setFactoryPartsetsText (const juce::String& category, const juce::String& text) override;
    // The empty text for a category without entry.
    juce::String getFactoryPartsetsText (const juce::String& category) const;

    // Replaces the category's deleted list.
    void setDeletedFactoryPartsets (const juce::String& category, const juce::StringArray& locators);
    // Adds the locators not in the list yet and removes the given ones, on the
    // list as the settings hold it now (exact comparison).
    void changeDeletedFactoryPartsets (const juce::String& category, const juce::StringArray& added,
                                       const juce::StringArray& removed);
    // As the settings hold it now; the empty list for a category without entry.
    juce::StringArray getDeletedFactoryPartsets (const juce::String& category) const;

private:
    juce::PropertySet* settings;
    filesystem::FileSystem* fileSystem;
    std::map<int, PartsetDescriptor> descriptors;
    // Category names compared exactly.
    std::map<juce::String, SharedFactoryContent> factoryContent;
};
