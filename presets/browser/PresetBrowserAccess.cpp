/*
 * Closes the preset browser, whether it is modal or embedded, and wraps that close as a save
 * callback so that a finished save closes the browser with apply.
 */
#include "presets/browser/PresetBrowserAccess.h"

#include "kiv/EditorInterfaces.h"

PresetSavedCallbackImpl::PresetSavedCallbackImpl (bool isModal, juce::Component* anchorComponent,
                                                  PopupDialogController* controller)
    : modal (isModal), anchor (anchorComponent), popupController (controller)
{
}

void PresetSavedCallbackImpl::presetSaved()
{
    // The weak anchor becomes null once the browser component is gone. A modal close then does
    // nothing, while an embedded close still goes through the controller.
    closePresetBrowser (modal, anchor.getComponent(), popupController, true);
}

void closePresetBrowser (bool modal, juce::Component* anchor, PopupDialogController* popupController, bool apply)
{
    if (modal)
    {
        if (anchor == nullptr)
            return;
        if (auto* window = anchor->findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState (apply ? 1 : 0);
        return;
    }
    if (popupController != nullptr)
        popupController->closePopup (PopupDialogController::presetManagerPopup, apply);
}
