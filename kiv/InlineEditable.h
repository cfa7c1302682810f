#pragma once

// Mixin of a widget that may hold one inline text field open over itself.
// Releasing the held field deletes it (and so removes it from the widget).
// Derive from it after the widget base, so that the field is released before
// the widget deletes its children. Message thread only.

#include "kiv/InlineTextEditor.h"

#include <memory>

class InlineEditable
{
public:
    // Releases the held field (deleting it without any report), then opens a
    // new one over owner, which must be the widget itself and an
    // InlineTextEditor::Listener. Returns the held field.
    InlineTextEditor* openInlineEditor (const juce::String& text, const juce::Rectangle<int>& bounds,
                                        juce::Component* owner, const juce::Font* font);

    std::shared_ptr<InlineTextEditor>& getInlineEditor() { return inlineEditor; }
    void releaseInlineEditor() { inlineEditor.reset(); }

protected:
    std::shared_ptr<InlineTextEditor> inlineEditor;
};
