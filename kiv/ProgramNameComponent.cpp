/*
 * Draws the header's program-name box and turns mouse gestures into editor commands: a release
 * sends the load-preset command, the wheel steps through programs, and hovering only changes the
 * background shade. Every command goes through the borrowed command handler, and none is sent
 * while it is null.
 */
#include "kiv/ProgramNameComponent.h"

#include "core/model/ServiceInterfaces.h"
#include "kiv/EditorBase.h"
#include "kiv/ImageTable.h"

ProgramNameComponent::ProgramNameComponent (UICommandHandler* handler, ImageTable* images)
    : commandHandler (handler), imageTable (images)
{
    setWantsKeyboardFocus (false);
}

void ProgramNameComponent::setProgramName (const juce::String& newName)
{
    // An unchanged name costs no repaint.
    if (newName == name)
        return;
    name = newName;
    repaint();
}

void ProgramNameComponent::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void ProgramNameComponent::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void ProgramNameComponent::mouseUp (const juce::MouseEvent&)
{
    if (commandHandler != nullptr)
        commandHandler->handleCommand (EditorBase::commandLoadPreset, 0);
}

void ProgramNameComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // With Shift held the horizontal wheel axis is read instead of the vertical one; a delta of
    // exactly 0 is not below 0, so it also sends the previous-program command.
    const float delta = e.mods.isShiftDown() ? wheel.deltaX : wheel.deltaY;
    if (commandHandler != nullptr)
        commandHandler->handleCommand (delta < 0.0f ? EditorBase::commandNextProgram : EditorBase::commandPreviousProgram, 0);
}

void ProgramNameComponent::paint (juce::Graphics& g)
{
    g.fillAll (hover ? juce::Colour (0xfff2f2f2) : juce::Colour (0xffffffff));
    if (imageTable != nullptr)
    {
        const auto arrow = imageTable->getImage (arrowImage);
        if (arrow.isValid())
            g.drawImageAt (arrow, getWidth() - 12, 6);
    }
    g.setColour (juce::Colour (0xff555555));
    g.setFont (font);
    // The text area stops 12 pixels short of the right edge, where the arrow image sits, and a
    // name too long for it is shortened with an ellipsis.
    g.drawText (name, 4, 1, getWidth() - 12, getHeight() - 2, juce::Justification::centredLeft, true);
}
