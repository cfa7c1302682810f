#pragma once

// The program's alert boxes: a message with one button, an OK/Cancel and a
// Yes/No question, titled "Velmora". Each returns at once; the box is modal to
// the user and reports the pressed button to the optional callback: 1 for the
// first button (also Return), 0 for the second (also Escape) and for the
// message box's only button. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

// Receives the result of an alert. Handed to an alert function, it belongs to
// the alert, which deletes it when the box closes.
class PopupAlertDialogCallback
{
public:
    virtual ~PopupAlertDialogCallback() = default;
    virtual void alertClosed (int result) = 0;
};

// The title of every alert box: the product name.
constexpr const char* alertTitle = "Velmora";

// iconType is JUCE's MessageBoxIconType (0 none, 1 question, 2 warning,
// 3 information). The callback is called when no component was given, or when
// the given component still exists when the box closes; a component deleted
// meanwhile drops the result. Either way the callback is deleted.
void showMessageAlert (int iconType, const juce::String& message, PopupAlertDialogCallback* callback,
                       juce::Component* associatedComponent);
void showOkCancelAlert (int iconType, const juce::String& message, PopupAlertDialogCallback* callback,
                        juce::Component* associatedComponent);
// A message box for messages that supersede each other: while the box of an
// earlier call with the same topic is open, it takes the new message instead
// of a second box opening.
void showMessageAlertInPlace (int iconType, const juce::String& message, const juce::String& topic);
void showYesNoAlert (int iconType, const juce::String& message, PopupAlertDialogCallback* callback,
                     juce::Component* associatedComponent);
