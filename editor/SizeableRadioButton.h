#pragma once

// An image radio button of the size given at creation (the pattern keys);
// each state image is drawn from its top left 35 x 30 pixels.
// Message thread only.

#include "kiv/KivRadioButton.h"

class SizeableRadioButton : public KivRadioButton
{
public:
    void initialise (int width, int height) override;
};
