#pragma once

// Every dialog of the program: a dialog window launched asynchronously modal,
// which owns its content, has no taskbar entry, stays on top, and reports
// success (a result above 0) or cancellation to its callback when it closes.
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Receives the end of a dialog. Held by shared pointer; an empty pointer means
// nobody wants the result. A std::exception it throws is shown to the user as
// a warning alert.
class ModalDialogCallback
{
public:
    virtual ~ModalDialogCallback() = default;
    virtual void modalDialogClosed (bool ok) = 0;
};

class KivModalDialogWindow : public juce::DialogWindow
{
public:
    // Title-bar button flags of launchAsync.
    enum TitleBarButtons
    {
        minimiseButton = 1,
        maximiseButton = 2,
        closeButton = 4
    };

    KivModalDialogWindow (const juce::String& title, juce::Colour background, bool escapeCloses,
                          const std::shared_ptr<ModalDialogCallback>& callback);

    // Shows the content (the window takes it) centred over the active
    // top-level window, or on the main display when there is none, and returns
    // at once. The window deletes itself when its modal state ends; the
    // pointer returned is only for callers that need to reach the window
    // meanwhile (it may be deleted by then: hold it in a SafePointer).
    // componentToCentreAround is not used.
    static KivModalDialogWindow* launchAsync (const juce::String& title, juce::Component* content,
                                              juce::Component* componentToCentreAround,
                                              const std::shared_ptr<ModalDialogCallback>& callback,
                                              juce::Colour background, bool escapeCloses, bool resizable,
                                              bool cornerResizer, int titleBarButtons);

    // The end of a launched window's modal state. window is null when the
    // window was deleted before the toolkit reported the end (an owner closed
    // it): then nothing runs.
    static void dialogClosed (int result, KivModalDialogWindow* window);

    const std::shared_ptr<ModalDialogCallback>& getCallback() const { return callback; }

    int getDesktopWindowStyleFlags() const override;
    // Hides the window, which ends its modal state with result 0.
    void closeButtonPressed() override;

private:
    std::shared_ptr<ModalDialogCallback> callback;
};
