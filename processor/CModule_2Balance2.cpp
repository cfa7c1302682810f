#include "processor/CModule_2Balance2.h"

Module* CModule_2Balance2::create()
{
    return new CModule_2Balance2();
}

// Plain loops over local pointers with the gains inline, which the compiler
// vectorises; a static position gives one pair of gains for the whole
// sub-block.
void CModule_2Balance2::process(int n)
{
    const float *left = in[0], *right = in[1], *position = in[2];
    const int strideLeft = inStep[0], strideRight = inStep[1], stridePosition = inStep[2];
    float *outLeft = out[0], *outRight = out[1];
    if (stridePosition == 0)
    {
        const float gl = leftGain(position[0]), gr = rightGain(position[0]);
        for (int i = 0; i < n; ++i)
            outLeft[i] = left[i * strideLeft] * gl;
        for (int i = 0; i < n; ++i)
            outRight[i] = right[i * strideRight] * gr;
    }
    else
    {
        for (int i = 0; i < n; ++i)
            outLeft[i] = left[i * strideLeft] * leftGain(position[i]);
        for (int i = 0; i < n; ++i)
            outRight[i] = right[i * strideRight] * rightGain(position[i]);
    }
    in[0] += strideLeft * n;
    in[1] += strideRight * n;
    in[2] += stridePosition * n;
    out[0] += n;
    out[1] += n;
}
