#include "kiv/InlineEditable.h"

InlineTextEditor* InlineEditable::openInlineEditor (const juce::String& text, const juce::Rectangle<int>& bounds,
                                                    juce::Component* owner, const juce::Font* font)
{
    // The old field is deleted before the new one is created, so at most one field is held. An
    // owner that is not a Listener gives a null listener.
    inlineEditor.reset();
    auto* listener = dynamic_cast<InlineTextEditor::Listener*> (owner);
    inlineEditor.reset (InlineTextEditor::create (text, bounds, owner, listener, font));
    return inlineEditor.get();
}
