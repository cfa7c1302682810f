/*
 * The base set-up runs first, so these size, area and alignment settings replace its own.
 */
#include "editor/VMetroBox.h"

void VMetroBox::initialise (int width, int height)
{
    MetroBox::initialise (width, height);
    setDefaultSize (60, 36);
    setAreas ({ 0, 0, 60, 18 }, { 0, 18, 60, 18 });
    setJustifications (juce::Justification::centred, juce::Justification::centred);
}
