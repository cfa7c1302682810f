/*
 * Tests the modal dialog window and the name dialog it hosts: the window's style and placement,
 * the dialog's layout and name trimming, and the values OK, Cancel, Escape and the close button
 * pass to the callback. launchNameDialog makes a GenericNameDialog, hands the RecordingCallback a
 * pointer to it and launches the window asynchronously with that shared callback. closed() runs
 * the message loop until the callback holds a result. Other tests cover a validator that asks a
 * yes-no question, an exception thrown by the callback, and a window deleted by its owner.
 */
#include "kiv/AlertBoxes.h"
#include "kiv/GenericNameDialog.h"
#include "kiv/KivModalDialogWindow.h"

#include "KivGuiFixture.h"

#include <optional>
#include <stdexcept>

using namespace kivgui;

namespace
{
// Records the end of a dialog and the name its dialog held then.
class RecordingCallback : public ModalDialogCallback
{
public:
    // Reads the dialog's name at close time, so the test sees the name the dialog held then. When
    // error is set it throws after recording, so a test can see how the window handles a throwing
    // callback.
    void modalDialogClosed (bool ok) override
    {
        result = ok;
        if (dialog != nullptr)
            name = dialog->getName();
        if (! error.empty())
            throw std::runtime_error (error);
    }

    std::optional<bool> result;
    GenericNameDialog* dialog = nullptr;
    juce::String name;
    std::string error;
};

// Accepts a name only after the user says Yes to a question.
class AskingValidator : public GenericNameDialog::Validator
{
public:
    // Holds a reference to the test's counter, so the test can still count validate calls after
    // the validator has been handed to the dialog.
    explicit AskingValidator (int& asked) : questions (asked) {}

    // Counts the call and shows a yes-no alert over the confirmation's component. Only an alert
    // result of 1 confirms the name; any other answer leaves the dialog open without a result.
    void validate (const juce::String&, ValidatorConfirmation* confirmation) override
    {
        ++questions;
        struct ConfirmOnYes : PopupAlertDialogCallback
        {
            explicit ConfirmOnYes (ValidatorConfirmation* c) : confirmation (c) {}
            void alertClosed (int result) override
            {
                if (result == 1)
                    confirmation->confirm();
            }
            ValidatorConfirmation* confirmation;
        };
        showYesNoAlert (1, "A partset with that name already exists. Do you want to replace it?",
                        new ConfirmOnYes (confirmation), dynamic_cast<juce::Component*> (confirmation));
    }

private:
    int& questions;
};

// Keeps the messages of the alerts it makes.
class RecordingLookAndFeel : public KivLookAndFeel
{
public:
    // Records each alert's message, then builds the alert as the base look-and-feel does.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& b1, const juce::String& b2, const juce::String& b3,
                                          juce::MessageBoxIconType icon, int buttons,
                                          juce::Component* associated) override
    {
        messages.add (message);
        return KivLookAndFeel::createAlertWindow (title, message, b1, b2, b3, icon, buttons, associated);
    }

    juce::StringArray messages;
};

class ModalDialogs : public KivGuiTest
{
protected:
    // Keeps the dialog pointer so tests can reach its controls. window is a SafePointer, so it
    // becomes null once the window is deleted.
    KivModalDialogWindow* launchNameDialog (const juce::String& initial, GenericNameDialog::Validator* validator)
    {
        dialog = new GenericNameDialog (initial, validator, "Name:");
        callback->dialog = dialog;
        window = KivModalDialogWindow::launchAsync ("Save Partial Preset", dialog, nullptr, callback,
                                                    juce::Colour (0xffc0c0c0), true, false, false,
                                                    KivModalDialogWindow::closeButton);
        return window;
    }

    // Returns false if runUntil gives up before the callback records a result.
    bool closed() { return runUntil ([&] { return callback->result.has_value(); }); }

    // Shared with each launched window; one test checks that the use count drops from 2 to 1 when
    // the window is deleted.
    std::shared_ptr<RecordingCallback> callback = std::make_shared<RecordingCallback>();
    GenericNameDialog* dialog = nullptr;
    juce::Component::SafePointer<KivModalDialogWindow> window;
};

TEST_F (ModalDialogs, TheWindowHasNoTaskbarEntryStaysOnTopAndOwnsItsContent)
{
    launchNameDialog ("", nullptr);
    ASSERT_NE (window.getComponent(), nullptr);
    ASSERT_NE (window->getPeer(), nullptr);
    EXPECT_EQ (window->getPeer()->getStyleFlags() & juce::ComponentPeer::windowAppearsOnTaskbar, 0);
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_EQ (window->getContentComponent(), dialog);
    // A 340-wide dialog with a 320 by 22 field at 10,26 and two 52 by 21 buttons at y 55: OK at x
    // 221, and Cancel 5 pixels to its right at 278.
    EXPECT_EQ (dialog->getBounds().getWidth(), 340);
    EXPECT_EQ (dialog->getTextField().getBounds(), juce::Rectangle<int> (10, 26, 320, 22));
    EXPECT_EQ (dialog->getOkButton().getBounds(), juce::Rectangle<int> (221, 55, 52, 21));
    EXPECT_EQ (dialog->getCancelButton().getBounds(), juce::Rectangle<int> (278, 55, 52, 21));

    window->closeButtonPressed();
    ASSERT_TRUE (closed());
    EXPECT_EQ (callback->result, false);
    EXPECT_TRUE (runUntil ([&] { return window == nullptr; }));
}

TEST_F (ModalDialogs, TheDialogIsCentredOverTheActiveWindow)
{
    juce::DocumentWindow editor ("Editor", juce::Colour (0xffd8d8d8), 0);
    editor.setBounds (200, 150, 792, 565);
    editor.setVisible (true);
    editor.toFront (true);
    // Waits until the editor window is active before launching, because the dialog is expected to
    // centre on the active window, within 1 pixel on each axis.
    ASSERT_TRUE (runUntil ([&] { return editor.isActiveWindow(); }));

    launchNameDialog ("", nullptr);
    const auto offset = window->getScreenBounds().getCentre() - editor.getScreenBounds().getCentre();
    EXPECT_LE (std::abs (offset.x), 1);
    EXPECT_LE (std::abs (offset.y), 1);
}

TEST_F (ModalDialogs, OkAcceptsTheTypedNameTrimmed)
{
    launchNameDialog ("old", nullptr);
    GuiDriver::click (dialog->getTextField());
    ASSERT_TRUE (dialog->getTextField().hasKeyboardFocus (false));
    // All text is selected on focus, so typing replaces it.
    GuiDriver::typeText (*dialog, "  my  name ");
    GuiDriver::click (dialog->getOkButton());
    ASSERT_TRUE (closed());
    EXPECT_EQ (callback->result, true);
    // Only the ends are trimmed; the two inner spaces stay.
    EXPECT_EQ (callback->name, "my  name");
}

TEST_F (ModalDialogs, NamesAreTrimmedOfSpacesAndControlCharactersNineToThirteen)
{
    // Spaces and characters 9 to 13 (tab, newline, vertical tab, form feed, return) are trimmed
    // from both ends. Characters 8 and 14 are kept, and an empty name stays empty.
    const std::vector<std::pair<juce::String, juce::String>> cases = {
        { "  a b  ", "a b" }, { "\t\n\v\f\rname\r\n", "name" }, { "", "" }, { " \x08x\x0e ", "\x08x\x0e" },
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ (GenericNameDialog::trimName (typed), expected) << typed;
}

TEST_F (ModalDialogs, EscapeInTheFieldAndCancelCloseWithZero)
{
    launchNameDialog ("kept", nullptr);
    GuiDriver::click (dialog->getTextField());
    GuiDriver::pressKey (*dialog, juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (closed());
    EXPECT_EQ (callback->result, false);
    // Escape closes with false, and the name still holds its opening text.
    EXPECT_EQ (callback->name, "kept");

    // A fresh callback, so the second dialog's result cannot be confused with the first one's.
    callback = std::make_shared<RecordingCallback>();
    launchNameDialog ("", nullptr);
    GuiDriver::click (dialog->getCancelButton());
    ASSERT_TRUE (closed());
    EXPECT_EQ (callback->result, false);
}

TEST_F (ModalDialogs, AValidatorConfirmsOnlyAfterItsOwnYes)
{
    int questions = 0;
    launchNameDialog ("preset", new AskingValidator (questions));

    GuiDriver::click (dialog->getOkButton());
    ASSERT_EQ (questions, 1);
    ASSERT_NE (currentAlert(), nullptr);
    // Escape does not answer Yes, so the validator does not confirm and the dialog stays modal
    // with no result.
    GuiDriver::pressKey (*currentAlert(), juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (runUntil ([&] { return currentAlert() == nullptr; }));
    runFor (50);
    EXPECT_FALSE (callback->result.has_value()) << "No keeps the dialog open";
    ASSERT_NE (window.getComponent(), nullptr);
    EXPECT_TRUE (window->isCurrentlyModal());

    GuiDriver::click (dialog->getOkButton());
    ASSERT_EQ (questions, 2);
    ASSERT_NE (currentAlert(), nullptr);
    // Return answers Yes, which confirms the name and closes the dialog with true.
    GuiDriver::pressKey (*currentAlert(), juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (closed());
    EXPECT_EQ (callback->result, true);
    EXPECT_EQ (callback->name, "preset");
}

TEST_F (ModalDialogs, AnExceptionFromTheCallbackIsShownAsAWarning)
{
    RecordingLookAndFeel lookAndFeel;
    // Made the default so that the warning alert is built through it; the program's look-and-feel
    // is installed again at the end, before lookAndFeel goes out of scope.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    callback->error = "Could not write the partset.";
    launchNameDialog ("x", nullptr);
    GuiDriver::click (dialog->getOkButton());
    ASSERT_TRUE (closed());
    ASSERT_TRUE (runUntil ([&] { return currentAlert() != nullptr; }));
    // The thrown message becomes the alert's message, and the window still deletes itself.
    EXPECT_EQ (lookAndFeel.messages, juce::StringArray ("Could not write the partset."));
    EXPECT_TRUE (runUntil ([&] { return window == nullptr; }));

    GuiDriver::pressKey (*currentAlert(), juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (runUntil ([&] { return currentAlert() == nullptr; }));
    AutoDeletedLookAndFeel::install();
}

TEST_F (ModalDialogs, AWindowDeletedByItsOwnerNeverCallsItsCallback)
{
    launchNameDialog ("x", nullptr);
    // One reference is held by the fixture and one by the window.
    ASSERT_EQ (callback.use_count(), 2);
    // As the editor frame does with the dialogs still open when it closes.
    delete window.getComponent();
    runFor (100);
    EXPECT_FALSE (callback->result.has_value());
    EXPECT_EQ (callback.use_count(), 1) << "the window released its reference";
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (ModalDialogs, WithoutCallbackClosingCallsNothing)
{
    auto* about = new juce::Component();
    about->setSize (400, 282);
    // Launched with no callback; Escape must close and delete the window without calling anything.
    juce::Component::SafePointer<KivModalDialogWindow> box = KivModalDialogWindow::launchAsync (
        "About Velmora", about, nullptr, nullptr, juce::Colour (0xffc0c0c0), true, false, false, 4);
    ASSERT_NE (box.getComponent(), nullptr);
    EXPECT_EQ (box->getCallback(), nullptr);
    GuiDriver::pressKey (*box, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (runUntil ([&] { return box == nullptr; }));
}
} // namespace
