#pragma once

#include "processor/OwnModule.h"

// The panner: a balance stage whose two gains follow the position signal
// (input 2, -1..1): c = 0.5 p + 0.5, left gain (1 - c^2) x 4/3, right gain
// (1 - (1 - c)^2) x 4/3. Audio thread.
class CModule_2Balance2 : public OwnModule<3, 2>
{
public:
    CModule_2Balance2() = default;
    static Module* create();

    void process(int n) override;

    static float leftGain(float position);
    static float rightGain(float position);
};
