#pragma once

// Text fields for the preset browser windows. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace compatibility
{
// A text field that passes its focus changes on unchanged: it behaves as a
// plain juce::TextEditor.
class _FriendlyTextEditor : public juce::TextEditor
{
public:
    _FriendlyTextEditor();
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
};
} // namespace compatibility

// A new text field with an empty name and no password character, owned by the
// caller: a plain juce::TextEditor when plain is true, else a _FriendlyTextEditor.
juce::TextEditor* createTextEditor (bool plain);
