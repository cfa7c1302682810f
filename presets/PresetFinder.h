#pragma once

#include "presets/PresetDescriptor.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace filesystem
{
class FileSystem;
}

// Lists of the programs a user can pick: the files of one library folder, the
// factory bank and the bank handed over by the host, filtered by search terms.
// Nothing here keeps state or takes a lock; everything runs on the calling
// thread (the "PresetSearch" thread or the message thread).
namespace presetfinder
{
// Receives the entries of a folder scan in batches. The batch vector is
// emptied after each call: copy what is to be kept. A scan also asks it
// before each file whether to go on, and reads the files through it.
class Callback
{
public:
    virtual ~Callback() = default;
    virtual void presetsFound (std::vector<PresetDescriptor>& batch) = 0;
    // True ends the scan before the next file.
    virtual bool shouldStop() { return false; }
    // The whole content of a file of the scan (libraryfile::readWholeFile).
    virtual bool readFile (const juce::File& file, juce::MemoryBlock& content);
};

// Scans one folder of the user library (not its sub-folders, no hidden files):
// the "*.xml" files, then "*.fxb", then "*.fxp" (patterns case-sensitive),
// each group in the order of compareFileNames. Every named program of the
// product whose texts match the terms is appended to the results. With a
// callback, every tenth named entry (matched or not) hands the results to it
// and empties them; what was found after the last call stays in the results.
// A folder locator that names no folder finds nothing.
void search (const filesystem::FileSystem& fileSystem, const juce::String& folderLocator,
             const juce::StringArray& terms, std::vector<PresetDescriptor>& results, Callback* callback);

// True when every term occurs, ignoring case, in the locator, the name, the
// tags or the author; true for no terms. Notes are not searched.
bool matchesSearchTerms (const juce::StringArray& terms, const juce::String& locator, const juce::String& name,
                         const juce::String& tags, const juce::String& author);

// The scan's file order: the lower-cased file names compared by code point.
bool compareFileNames (const juce::File& first, const juce::File& second);
} // namespace presetfinder

// Appends the factory programs (the children named "Program" of the bank
// element, numbered among all children) that match the terms and whose
// locators are not among the deleted ones (the settings'
// "DeletedFactoryPresets", compared ignoring case); unnamed ones as
// "untitled". A null bank appends nothing.
void listFactoryPresets (const juce::StringArray& terms, const juce::StringArray& deletedLocators,
                         const juce::XmlElement* factoryBank, std::vector<PresetDescriptor>& results);

// Appends the programs of the host's bank text that match the terms, numbered
// among all children; unnamed ones as "untitled". The text is parsed at every
// call; an empty text or one that is not XML appends nothing.
void listHostBankPresets (const juce::StringArray& terms, const juce::String& hostBankText,
                          std::vector<PresetDescriptor>& results);

// The terms of a search text: "," counts as a space, a phrase in double quotes
// stays one term, one quote character is stripped at each end of a term, and
// blank terms are dropped.
juce::StringArray splitSearchTerms (const juce::String& text);
