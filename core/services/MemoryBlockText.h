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
