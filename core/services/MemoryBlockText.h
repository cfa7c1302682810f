#pragma once

// The text form in which internal parameter bytes are stored inside XML: the
// byte count in decimal, ".", then 6 bits per character, least significant
// bit first, from the alphabet
// ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+".

#include <juce_core/juce_core.h>

juce::String memoryBlockToText (const juce::MemoryBlock& block);

// Reads a text made by memoryBlockToText into block. Returns false, leaving
// block untouched, when the text has no ".", when its count is not a
// non-negative number or when the count needs more bits than the characters
// that follow carry: such a text (from a damaged preset or host chunk) must
// neither allocate its claimed size nor be read as data.
bool memoryBlockFromText (const juce::String& text, juce::MemoryBlock& block);

// Reads the first numBytes bytes of a text made by memoryBlockToText into
// block, which afterwards holds exactly numBytes bytes. The count the text
// announces decides no allocation: bytes for which the text has no characters
// read as 0, and bytes beyond numBytes are ignored. Returns false, leaving
// block untouched, when the text has no ".", when its count is not a decimal
// number or when it announces fewer than numBytes bytes (such a text is not
// data of that layout).
bool memoryBlockPrefixFromText (const juce::String& text, size_t numBytes, juce::MemoryBlock& block);
