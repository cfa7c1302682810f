#pragma once

#include "processor/OwnModule.h"

// The panner: a balance stage whose two gains follow the position signal
// (input 2, -1..1): c = 0.5 p + 0.5, left gain (1 - c^2) x 4/3, right gain
// (1 - (1 - c)^2) x 4/3. Audio thread.
class CModule_2Balance2 : public OwnModule<3, 2>
{
public:
    CModule_2Balance2() { keepStartWhileInputFlagsStay(); }
    static Module* create();

    void process(int n) override;

    static float leftGain(float position)
    {
        const float c = position * 0.5f + 0.5f;
        return (1.0f - c * c) * 1.3333334f;
    }

    static float rightGain(float position)
    {
        const float c = position * 0.5f + 0.5f;
        return (1.0f - (1.0f - c) * (1.0f - c)) * 1.3333334f;
    }
};
