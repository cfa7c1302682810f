#pragma once

// A stepped-choice box with its caption above its value, both centred.
// Message thread only.

#include "kiv/MetroBox.h"

class VMetroBox : public MetroBox
{
public:
    // The box's set-up, then default size 60 x 36: caption in the top half,
    // value in the bottom half.
    void initialise (int width, int height) override;
};
