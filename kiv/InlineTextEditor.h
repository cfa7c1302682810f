#pragma once

// Typed value entry in place: a one-line text field over part of a widget,
// filled with the current text, all of it selected and focused, that reports
// once when the user is done. Return and focus loss report whether the text
// differs from the initial text (compared exactly) with the text; Escape
// reports "not changed". The reports arrive from the toolkit's posted
// messages; after reporting the field touches none of its own state, so the
// listener may delete it inside inlineEditFinished. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

class InlineTextEditor : public juce::TextEditor, public juce::TextEditor::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void inlineEditFinished (InlineTextEditor* source, bool changed, const juce::String& text) = 0;
    };

    // The listener is borrowed and must not be null.
    explicit InlineTextEditor (Listener* listener);
    ~InlineTextEditor() override;

    // A field shown as a child of owner over bounds (owner's coordinates), with
    // the text selected and the keyboard focus. font may be null (the toolkit's
    // small font then). The caller owns the field.
    static InlineTextEditor* create (const juce::String& text, const juce::Rectangle<int>& bounds,
                                     juce::Component* owner, Listener* listener, const juce::Font* font);

    // Ends the entry as Return does.
    void commit();
    // Ends the entry as Escape does.
    void cancel();

    const juce::String& getInitialText() const { return initialText; }

    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

private:
    Listener* listener;
    juce::String initialText;
};
