#pragma once

// Dialog content that asks for a name: a prompt, a text field and OK/Cancel
// buttons, 340 x 86. OK or Return trims the text and hands it to the optional
// validator, which accepts it by confirming now or later (after asking the
// user), or keeps the dialog open by never confirming. Cancel or Escape in the
// field closes the dialog with result 0. Shown in a KivModalDialogWindow.
// Message thread only.

#include "core/services/Uncopyable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Through it a validator accepts the name.
class ValidatorConfirmation
{
public:
    virtual ~ValidatorConfirmation() = default;
    virtual void confirm() = 0;
};

class GenericNameDialog : public Uncopyable,
                          public juce::Component,
                          public juce::Button::Listener,
                          public juce::TextEditor::Listener,
                          public ValidatorConfirmation
{
public:
    // Checks a name; the implementation shows its own messages about a bad one.
    class Validator
    {
    public:
        virtual ~Validator() = default;
        virtual void validate (const juce::String& name, ValidatorConfirmation* confirmation) = 0;
    };

    static constexpr int defaultWidth = 340;
    static constexpr int defaultHeight = 86;

    // Takes the validator (may be null).
    GenericNameDialog (const juce::String& initialText, Validator* validator, const juce::String& prompt);
    ~GenericNameDialog() override;

    // The accepted name, trimmed; the initial text before acceptance.
    juce::String getName() const { return name; }

    // Closes the dialog's window with result 1.
    void confirm() override;
    void buttonClicked (juce::Button* button) override;
    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override {}

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextEditor& getTextField() { return textField; }
    juce::TextButton& getOkButton() { return okButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }

    // Spaces and characters 9 to 13 removed from both ends.
    static juce::String trimName (const juce::String& text);

private:
    void accept();
    void closeWithResult (int result);

    juce::String name;
    std::unique_ptr<Validator> validator;
    juce::String prompt;
    juce::Font promptFont;
    juce::TextButton okButton, cancelButton;
    juce::TextEditor textField;
};
