#pragma once

#include <juce_core/juce_core.h>

// Saving a user file so that a failed save never costs the file that was
// there: the new content goes to a temporary file beside the target, is
// flushed and checked, and only then takes the target's place in one rename.
// No temporary file outlives its save: it has no name while it is written
// (where the file system allows), a failed save removes it through the
// folder's handle, and the next save into a folder removes those of saves
// that died there (those of earlier versions, which took no lock, only once
// older than any save takes). The settings, preset and partset saves all write this way.
// Any thread.
namespace filesystem
{
// Writes the bytes to a new temporary file (a short hidden name) in the
// target's folder, flushes it to the disk, renames it over the target and
// flushes the folder, so that the new name survives a power cut. A target that
// existed keeps its permissions, except that its owner may always read and
// write what was saved; a target that is a symbolic link stays one, and the
// file it names takes the content. False when any step fails (no folder, a
// folder that cannot be written or was renamed meanwhile, a full disk, a
// target that is a folder); the target is then as it was and no temporary
// file is left behind.
bool replaceFileContent (const juce::File& target, const void* data, size_t size);

// The file that a save of the target replaces: the target itself, or, when it
// is a symbolic link (a chain of them), the file the link names, existing or
// not.
juce::File fileReplacedBy (const juce::File& target);

// For tests: called by every save once its temporary file holds the whole
// content under its name, just before it takes the target's place. None (a
// null pointer) by default.
void setBeforeReplacingHook (void (*hook)());

// For tests: true makes every save write a named temporary file, as on a file
// system without unnamed files. False by default.
void setNamedTemporaryFilesOnly (bool namedOnly);

// replaceFileContent with the text as UTF-8, without a byte-order mark.
bool replaceFileText (const juce::File& target, const juce::String& text);

// The path with ".xml" appended, unless it already ends in ".xml" (ignoring
// case). A name such as "Pad v1.5" keeps its ".5": it is part of the name,
// not an extension to replace.
juce::String withXmlExtension (const juce::String& path);
} // namespace filesystem
