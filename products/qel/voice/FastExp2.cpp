#include "voice/FastExp2.h"

#include <cmath>

namespace fastexp2
{
// The relative error of fastExp2's cubic (with its float coefficients,
// evaluated in double) at f = 0.5 parity + 0.5 log2(1 + step / 256).
HalfLog2Errors::HalfLog2Errors()
{
    for (int parity = 0; parity < 2; ++parity)
        for (int step = 0; step <= 256; ++step)
        {
            const double f = 0.5 * parity + 0.5 * std::log2 (1.0 + step / 256.0);
            const double cubic = ((0.0794402361f * f + 0.224494338f) * f + 0.696065664f) * f + 1.0;
            table[parity][step] = (float) (cubic / std::exp2 (f) - 1.0);
        }
}

const HalfLog2Errors halfLog2Errors;

// 1 / (1 + the same relative error) at the middle of each of 2048 steps of t.
HalfLog2Factors::HalfLog2Factors()
{
    for (int parity = 0; parity < 2; ++parity)
        for (int step = 0; step < 2048; ++step)
        {
            const double f = 0.5 * parity + 0.5 * std::log2 (1.0 + (step + 0.5) / 2048.0);
            const double cubic = ((0.0794402361f * f + 0.224494338f) * f + 0.696065664f) * f + 1.0;
            table[(1 - parity) * 2048 + step] = (float) (std::exp2 (f) / cubic);
        }
}

const HalfLog2Factors halfLog2Factors;
} // namespace fastexp2
