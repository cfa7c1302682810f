/*
 * On a release over the button, each sends its fixed command with the block index.
 */
#include "kiv/PartsetButtons.h"

void PartsetOpen::mouseUp (const juce::MouseEvent& e)
{
    if (releaseOverButton (e))
        send (openCommand, block);
}

void PartsetSave::mouseUp (const juce::MouseEvent& e)
{
    if (releaseOverButton (e))
        send (saveCommand, block);
}
