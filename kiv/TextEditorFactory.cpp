/*
 * Makes text fields for the preset browser: a plain juce::TextEditor, or a subclass whose focus
 * handlers only call the base class.
 */
#include "kiv/TextEditorFactory.h"

namespace compatibility
{
// An empty name and password character 0, like the plain field.
_FriendlyTextEditor::_FriendlyTextEditor() : juce::TextEditor (juce::String(), 0) {}

void _FriendlyTextEditor::focusGained (FocusChangeType cause)
{
    juce::TextEditor::focusGained (cause);
}

void _FriendlyTextEditor::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
}
} // namespace compatibility

juce::TextEditor* createTextEditor (bool plain)
{
    if (plain)
        return new juce::TextEditor (juce::String(), 0);
    return new compatibility::_FriendlyTextEditor();
}
