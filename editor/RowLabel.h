#pragma once

// The caption of a sequencer row: a white, right-aligned text label.
// Message thread only.

#include "kiv/MetroTextLabel.h"

class RowLabel : public MetroTextLabel
{
public:
    // The text label's set-up, then "Arial" 12.5 plain in white, right-aligned.
    void initialise (int width, int height) override;
};
