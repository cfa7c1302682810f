#pragma once

// The small toggle beside a sequencer row that links its 32 steps: an image
// button on one of the two-step link parameters, 18 x 18, whose MIDI-learn
// overlay covers the whole button. Message thread only.

#include "kiv/KivButtonBase.h"

class LinkButton : public KivButton
{
public:
    // The effect editor's images of the link switch.
    static constexpr int offImage = 28, onImage = 27;

    LinkButton();
    void initialise (int width, int height) override;
};
