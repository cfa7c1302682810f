/*
 * Builds the inline field. create configures an InlineTextEditor as a focused child of its owner
 * and remembers the starting text. The field listens to itself, so Return and focus loss go to
 * commit and Escape goes to cancel, each forwarding one inlineEditFinished call to the listener.
 */
#include "kiv/InlineTextEditor.h"

#include "kiv/WidgetStyle.h"

namespace
{
// The one look of every inline field: JUCE's standard look without outline.
// Deleted at the toolkit's shutdown, while JUCE still exists.
class InlineEditorLookAndFeel : public juce::LookAndFeel_V2, private juce::DeletedAtShutdown
{
public:
    ~InlineEditorLookAndFeel() override { clearSingletonInstance(); }

    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (InlineEditorLookAndFeel)
};

JUCE_IMPLEMENT_SINGLETON (InlineEditorLookAndFeel)
} // namespace

InlineTextEditor::InlineTextEditor (Listener* listenerToTell)
    : juce::TextEditor (juce::String(), 0), listener (listenerToTell)
{
    addListener (this);
}

InlineTextEditor::~InlineTextEditor()
{
    removeListener (this);
}

InlineTextEditor* InlineTextEditor::create (const juce::String& text, const juce::Rectangle<int>& bounds,
                                            juce::Component* owner, Listener* listener, const juce::Font* font)
{
    const juce::Font fieldFont = font != nullptr ? *font : widgetstyle::inlineEditorFont();
    auto* field = new InlineTextEditor (listener);
    // All fields share the one singleton look, which is created on first use.
    field->setLookAndFeel (InlineEditorLookAndFeel::getInstance());
    field->addListener (field);
    field->setFont (fieldFont);
    field->setPopupMenuEnabled (false);
    field->setSelectAllWhenFocused (true);
    field->setText (text, false);
    field->setBounds (bounds);
    if (owner != nullptr)
        owner->addAndMakeVisible (field);
    field->grabKeyboardFocus();
    field->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffd3d3d3));
    // Alpha 0 in both outline colours keeps the outline invisible, focused or not.
    field->setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00ffffff));
    field->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00ffffff));
    // Set last, so that commit compares the typed text against exactly what was put into the
    // field. changed is true only on an exact difference, so adding a single space counts as a
    // change.
    field->initialText = text;
    return field;
}

void InlineTextEditor::commit()
{
    const juce::String text = getText();
    if (listener != nullptr)
        listener->inlineEditFinished (this, text != initialText, text);
}

void InlineTextEditor::cancel()
{
    // Cancel always reports unchanged, but it still passes the current text.
    if (listener != nullptr)
        listener->inlineEditFinished (this, false, getText());
}

void InlineTextEditor::textEditorReturnKeyPressed (juce::TextEditor&)
{
    commit();
}

void InlineTextEditor::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    cancel();
}

void InlineTextEditor::textEditorFocusLost (juce::TextEditor&)
{
    commit();
}
