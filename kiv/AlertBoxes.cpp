#include "kiv/AlertBoxes.h"

#include <map>
#include <memory>

namespace
{
// Delivers an alert's result to its callback, which it owns. A weak reference
// alone cannot tell "no component given" from "component deleted since", so
// whether one was given is kept as well.
class AlertResultDelivery : public juce::ModalComponentManager::Callback
{
public:
    AlertResultDelivery (PopupAlertDialogCallback* callbackToOwn, juce::Component* component)
        : callback (callbackToOwn), hadComponent (component != nullptr), associatedComponent (component)
    {
    }

    void modalStateFinished (int result) override
    {
        if (callback == nullptr)
            return;
        if (hadComponent && associatedComponent == nullptr)
            return;
        callback->alertClosed (result);
    }

private:
    std::unique_ptr<PopupAlertDialogCallback> callback;
    bool hadComponent;
    juce::Component::SafePointer<juce::Component> associatedComponent;
};

juce::MessageBoxIconType iconOf (int iconType)
{
    switch (iconType)
    {
        case 1: return juce::MessageBoxIconType::QuestionIcon;
        case 2: return juce::MessageBoxIconType::WarningIcon;
        case 3: return juce::MessageBoxIconType::InfoIcon;
        default: return juce::MessageBoxIconType::NoIcon;
    }
}

// Without a display (a host run headless) an alert window cannot be placed:
// the alert is answered at once as dismissed (0, the second button), its
// callback told so.
bool answeredWithoutDisplay (PopupAlertDialogCallback* callbackToOwn)
{
    std::unique_ptr<PopupAlertDialogCallback> callback (callbackToOwn);
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
    {
        callback.release();
        return false;
    }
    if (callback != nullptr)
        callback->alertClosed (0);
    return true;
}

void showTwoButtonAlert (int iconType, const juce::String& message, const juce::String& first,
                         const juce::String& second, PopupAlertDialogCallback* callback,
                         juce::Component* associatedComponent)
{
    if (answeredWithoutDisplay (callback))
        return;
    juce::AlertWindow::showOkCancelBox (iconOf (iconType), alertTitle, message, first, second, associatedComponent,
                                        new AlertResultDelivery (callback, associatedComponent));
}
} // namespace

void showMessageAlert (int iconType, const juce::String& message, PopupAlertDialogCallback* callback,
                       juce::Component* associatedComponent)
{
    if (answeredWithoutDisplay (callback))
        return;
    juce::AlertWindow::showMessageBoxAsync (iconOf (iconType), alertTitle, message, "OK", associatedComponent,
                                            new AlertResultDelivery (callback, associatedComponent));
}

void showMessageAlertInPlace (int iconType, const juce::String& message, const juce::String& topic)
{
    // The open box of each topic; a box closed by the musician is deleted.
    static std::map<juce::String, juce::Component::SafePointer<juce::AlertWindow>> open;
    auto& box = open[topic];
    if (box != nullptr)
    {
        box->setMessage (message);
        return;
    }
    if (answeredWithoutDisplay (nullptr))
        return;
    auto* window = juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (alertTitle, message, "OK", {}, {},
                                                                               iconOf (iconType), 1, nullptr);
    box = window;
    window->enterModalState (true, nullptr, true);
}

void showOkCancelAlert (int iconType, const juce::String& message, PopupAlertDialogCallback* callback,
                        juce::Component* associatedComponent)
{
    showTwoButtonAlert (iconType, message, "OK", "Cancel", callback, associatedComponent);
}

void showYesNoAlert (int iconType, const juce::String& message, PopupAlertDialogCallback* callback,
                     juce::Component* associatedComponent)
{
    showTwoButtonAlert (iconType, message, "Yes", "No", callback, associatedComponent);
}
