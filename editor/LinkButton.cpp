/*
 * An 18 x 18 image toggle whose image, overlay and MIDI-learn text areas all cover the whole
 * button.
 */
#include "editor/LinkButton.h"

LinkButton::LinkButton()
{
    setImages (offImage, onImage, onImage, 0);
}

void LinkButton::initialise (int width, int height)
{
    KivButton::initialise (width, height);
    setDefaultSize (18, 18);
    const juce::Rectangle<int> whole (0, 0, 18, 18);
    setImageAreas (whole, whole);
    setOverlayArea (whole);
    setMidiLearnTextArea (whole);
}
