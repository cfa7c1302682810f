/*
 * One class serves as either the undo or the redo button, chosen by the redo flag. uiTick polls
 * the undo handler and asks for a repaint only when availability differs from what was last
 * painted. paint picks one of six images and records the state it drew, and a release over the
 * button calls undo or redo.
 */
#include "kiv/UndoRedoButton.h"

#include "core/model/ServiceInterfaces.h"
#include "kiv/ImageTable.h"

UndoRedoButton::UndoRedoButton()
{
    setDefaultSize (21, 20);
}

int UndoRedoButton::currentImageId() const
{
    // Disabled is checked before hover, so a hovered disabled button still shows the disabled
    // image.
    if (! enabled)
        return redo ? redoDisabledImage : undoDisabledImage;
    if (isHovered())
        return redo ? redoHoverImage : undoHoverImage;
    return redo ? redoEnabledImage : undoEnabledImage;
}

void UndoRedoButton::uiTick()
{
    auto* history = getUndoHandler();
    if (history == nullptr)
        return;
    enabled = redo ? history->canRedo() : history->canUndo();
    // Comparing with the painted state rather than the previous tick keeps asking for a repaint
    // until a paint has actually happened.
    if (enabled != paintedEnabled)
        repaint();
}

void UndoRedoButton::paint (juce::Graphics& g)
{
    if (auto* images = getImageTable())
    {
        const auto image = images->getImage (currentImageId());
        if (image.isValid())
            g.drawImageAt (image, 0, 0);
    }
    paintedEnabled = enabled;
}

void UndoRedoButton::mouseUp (const juce::MouseEvent& e)
{
    if (! releaseOverButton (e))
        return;
    if (auto* history = getUndoHandler())
    {
        if (redo)
            history->redo();
        else
            history->undo();
    }
}
