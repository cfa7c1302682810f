#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Text from bytes read from outside (files, host state): UTF-8 up to the first
// NUL or the end. A byte that does not begin a well-formed UTF-8 sequence
// (one cut short at the end, a stray continuation byte, an overlong form or a
// surrogate) reads as U+FFFD. The toolkit's string and XML code steps over a
// malformed sequence by its lead byte and would run past the text's end.
juce::String textFromUtf8Bytes (const void* data, std::size_t size);
