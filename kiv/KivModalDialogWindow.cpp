/*
 * Shows content in an always-on-top modal dialog with no taskbar entry, centred over the active
 * window. The window holds a shared callback until it is deleted, and tells it on dismissal
 * whether the result was positive. JUCE deletes the window after dismissal.
 */
#include "kiv/KivModalDialogWindow.h"

#include "kiv/AlertBoxes.h"

#include <exception>

namespace
{
constexpr int dialogTitleBarHeight = 20;
}

KivModalDialogWindow::KivModalDialogWindow (const juce::String& title, juce::Colour background, bool escapeCloses,
                                            const std::shared_ptr<ModalDialogCallback>& callbackToKeep)
    : juce::DialogWindow (title, background, escapeCloses, true), callback (callbackToKeep)
{
    // The title bar is 20 pixels high.
    setTitleBarHeight (dialogTitleBarHeight);
    // The base added the window with its own style flags; again with ours, so
    // that the dialog has no taskbar entry.
    addToDesktop();
}

int KivModalDialogWindow::getDesktopWindowStyleFlags() const
{
    // Keeps the base's style flags but removes the taskbar flag.
    return juce::DialogWindow::getDesktopWindowStyleFlags() & ~juce::ComponentPeer::windowAppearsOnTaskbar;
}

void KivModalDialogWindow::closeButtonPressed()
{
    setVisible (false);
}

KivModalDialogWindow* KivModalDialogWindow::launchAsync (const juce::String& title, juce::Component* content,
                                                         juce::Component*,
                                                         const std::shared_ptr<ModalDialogCallback>& callback,
                                                         juce::Colour background, bool escapeCloses, bool resizable,
                                                         bool cornerResizer, int titleBarButtons)
{
    // No one holds this pointer as its owner; the modal manager deletes the window after
    // dismissal.
    auto* window = new KivModalDialogWindow (title, background, escapeCloses, callback);
    window->setTitleBarButtonsRequired (titleBarButtons, false);
    window->setConstrainer (nullptr);
    // The window takes ownership of the content and resizes to fit it, so the sizes used for
    // centring below are the content's.
    window->setContentOwned (content, true);

    juce::Component* activeWindow = juce::TopLevelWindow::getActiveTopLevelWindow();
    // Stops the window from centring on itself; a null component centres it on the screen.
    if (activeWindow == window)
        activeWindow = nullptr;
    window->centreAroundComponent (activeWindow, window->getWidth(), window->getHeight());

    window->setResizable (resizable, cornerResizer);
    window->setAlwaysOnTop (true);
    window->setVisible (true);
    window->toFront (true);
    // The final true makes the modal manager delete the window once dismissed, after the callback
    // below has run.
    window->enterModalState (true, juce::ModalCallbackFunction::forComponent (dialogClosed, window), true);
    return window;
}

void KivModalDialogWindow::dialogClosed (int result, KivModalDialogWindow* window)
{
    // The component pointer is tracked safely and is null if the window has already been deleted.
    if (window == nullptr)
        return;
    window->setVisible (false);
    if (window->callback == nullptr)
        return;
    // Only results above 0 count as true. An exception from the callback is shown in an alert
    // instead of leaving the modal callback.
    try
    {
        window->callback->modalDialogClosed (result > 0);
    }
    catch (const std::exception& e)
    {
        showMessageAlert (2, e.what(), nullptr, nullptr);
    }
}
