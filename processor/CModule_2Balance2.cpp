#include "processor/CModule_2Balance2.h"

Module* CModule_2Balance2::create()
{
    return new CModule_2Balance2();
}

float CModule_2Balance2::leftGain(float position)
{
    const float c = position * 0.5f + 0.5f;
    return (1.0f - c * c) * 1.3333334f;
}

float CModule_2Balance2::rightGain(float position)
{
    const float c = position * 0.5f + 0.5f;
    return (1.0f - (1.0f - c) * (1.0f - c)) * 1.3333334f;
}

void CModule_2Balance2::process(int n)
{
    // A static position gives one pair of gains for the whole sub-block.
    const bool positionStatic = inStep[2] == 0;
    float position = *in[2];
    float gl = leftGain(position), gr = rightGain(position);
    for (int i = 0; i < n; ++i)
    {
        if (! positionStatic)
        {
            position = read(2);
            gl = leftGain(position);
            gr = rightGain(position);
        }
        write(0, read(0) * gl);
        write(1, read(1) * gr);
    }
}
