/*
 * Keeps the creation size as the default and cuts both state images to 35 by 30.
 */
#include "editor/SizeableRadioButton.h"

void SizeableRadioButton::initialise (int width, int height)
{
    KivRadioButton::initialise (width, height);
    setDefaultSize (width, height);
    const juce::Rectangle<int> keyImage (0, 0, 35, 30);
    setImageAreas (keyImage, keyImage);
}
