/*
 * Implements the name prompt. The constructor builds the field and the two buttons and wires them
 * up. OK and Return both go through accept, which trims the text and then either hands it to the
 * validator or confirms at once. Every close goes through closeWithResult to the modal state of
 * the enclosing DialogWindow.
 */
#include "kiv/GenericNameDialog.h"

GenericNameDialog::GenericNameDialog (const juce::String& initialText, Validator* validatorToOwn,
                                      const juce::String& promptText)
    : name (initialText),
      validator (validatorToOwn),
      prompt (promptText),
      promptFont ("Arial", 13.0f, juce::Font::bold),
      okButton ("OK"),
      cancelButton ("Cancel"),
      textField (juce::String(), 0)
{
    textField.setFont (juce::Font ("Arial", 13.0f, juce::Font::plain));
    // Selecting everything on focus lets the first keystroke replace the suggested name outright.
    textField.setSelectAllWhenFocused (true);
    textField.setText (initialText, false);
    addAndMakeVisible (textField);

    for (auto* button : { &okButton, &cancelButton })
    {
        button->addListener (this);
        button->setWantsKeyboardFocus (true);
        addAndMakeVisible (button);
    }
    textField.addListener (this);
    setSize (defaultWidth, defaultHeight);
}

GenericNameDialog::~GenericNameDialog()
{
    textField.removeListener (this);
    okButton.removeListener (this);
    cancelButton.removeListener (this);
}

juce::String GenericNameDialog::trimName (const juce::String& text)
{
    // Blank means a space or a character code from 9 to 13. For example, two spaces, Bass and a
    // tab give Bass. An all-blank text ends with start equal to end and gives an empty string.
    const auto isBlank = [] (juce::juce_wchar c) { return c == ' ' || (c >= 9 && c <= 13); };
    int start = 0, end = text.length();
    while (start < end && isBlank (text[start]))
        ++start;
    while (end > start && isBlank (text[end - 1]))
        --end;
    return text.substring (start, end);
}

void GenericNameDialog::accept()
{
    // The stored name changes here, before validation, so getName already returns the trimmed text
    // even while a validator keeps the dialog open.
    name = trimName (textField.getText());
    if (validator != nullptr)
        validator->validate (name, this);
    else
        confirm();
}

void GenericNameDialog::confirm()
{
    closeWithResult (1);
}

void GenericNameDialog::closeWithResult (int result)
{
    // Outside a DialogWindow nothing closes, and the result is lost.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}

void GenericNameDialog::buttonClicked (juce::Button* button)
{
    if (button == &okButton)
        accept();
    else if (button == &cancelButton)
        closeWithResult (0);
}

void GenericNameDialog::textEditorReturnKeyPressed (juce::TextEditor&)
{
    accept();
}

void GenericNameDialog::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    closeWithResult (0);
}

void GenericNameDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff484848));
    g.setColour (juce::Colour (0xffffffff));
    g.setFont (promptFont);
    g.drawText (prompt, 10, 10, getWidth() - 20, 30, juce::Justification::topLeft, false);
}

void GenericNameDialog::resized()
{
    const int w = getWidth(), h = getHeight();
    textField.setBounds (10, 26, w - 20, 22);
    okButton.setBounds (w - 119, h - 31, 52, 21);
    cancelButton.setBounds (w - 62, h - 31, 52, 21);
}
