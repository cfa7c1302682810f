#pragma once

// The header's undo or redo button: a release over it undoes or redoes (the
// history ignores the call when there is nothing to do), and every UI tick it
// shows whether there is something to undo or redo. Message thread only.

#include "kiv/CommandButton.h"

class UndoRedoButton : public CommandButton, public UsesUITick, public CanUndo
{
public:
    // Images of the undo button (disabled, enabled and hovered, enabled) and the redo button.
    static constexpr int undoDisabledImage = 10038, undoHoverImage = 10039, undoEnabledImage = 10037;
    static constexpr int redoDisabledImage = 10041, redoHoverImage = 10042, redoEnabledImage = 10040;

    UndoRedoButton();

    void setRedo (bool isRedo) { redo = isRedo; }
    bool isRedo() const { return redo; }
    bool isShownEnabled() const { return paintedEnabled; }
    // The image the next paint draws.
    int currentImageId() const;

    void uiTick() override;
    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    bool redo = false;
    bool enabled = false;
    bool paintedEnabled = false;
};
