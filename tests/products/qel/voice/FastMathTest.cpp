// The fast arctangent and the square root as fastExp2(0.5 log2 x) gives it,
// against the library over the whole float range (every 4099th bit pattern).
#include "voice/FastAtan.h"
#include "voice/FastExp2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
float fromBits (std::uint32_t bits)
{
    float v;
    std::memcpy (&v, &bits, sizeof v);
    return v;
}
} // namespace

TEST (FastAtan, WithinItsBoundEverywhere)
{
    double worst = 0.0;
    for (std::uint32_t bits = 0; bits < 0x7F800000u; bits += 4099)
        for (float x : { fromBits (bits), -fromBits (bits) })
            worst = std::max (worst, std::fabs ((double) fastAtan (x) - std::atan ((double) x)));
    EXPECT_LT (worst, 1.5e-7);
    // The reduction's edges, 0 and the limits.
    for (float x : { 0.414213562f, 0.41421357f, 2.41421356f, 2.4142137f, 1.0f, 1e-30f, 3e38f })
        EXPECT_NEAR (fastAtan (x), std::atan (x), 1.5e-7) << x;
    EXPECT_EQ (fastAtan (0.0f), 0.0f);
    EXPECT_TRUE (std::signbit (fastAtan (-0.0f)));
    EXPECT_FLOAT_EQ (fastAtan (std::numeric_limits<float>::infinity()), 1.57079637f);
    EXPECT_FLOAT_EQ (fastAtan (-std::numeric_limits<float>::infinity()), -1.57079637f);
    EXPECT_TRUE (std::isnan (fastAtan (std::numeric_limits<float>::quiet_NaN())));

    // Every lane on its own.
    const auto four = fastmath::atan4 (fastmath::Float4 { -3.0f, 0.2f, 1.5f, -1e6f });
    const float expected[] = { -3.0f, 0.2f, 1.5f, -1e6f };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (four[k], fastAtan (expected[k])) << k;
}

TEST (FastAtan, NonNegativeFormWithinItsBound)
{
    const auto atanOf = [] (float t) { return fastmath::atanNonNegative4 (fastmath::splat (t))[0]; };
    double worst = 0.0;
    for (std::uint32_t bits = 0; bits < 0x7E967699u; bits += 4099) // below 1e38
        worst = std::max (worst, std::fabs ((double) atanOf (fromBits (bits)) - std::atan ((double) fromBits (bits))));
    EXPECT_LT (worst, 2e-7);
    // Both sides of the reduction's edge, and zero exactly (the soft clip
    // adds it to values inside full scale).
    for (float t : { 0.57735026f, 0.5773503f, 1.0f, 1e-30f, 1e37f })
        EXPECT_NEAR (atanOf (t), std::atan (t), 2e-7) << t;
    EXPECT_EQ (atanOf (0.0f), 0.0f);
    EXPECT_TRUE (std::isnan (atanOf (std::numeric_limits<float>::quiet_NaN())));

    const auto four = fastmath::atanNonNegative4 (fastmath::Float4 { 3.0f, 0.2f, 0.0f, 1e6f });
    const float expected[] = { 3.0f, 0.2f, 0.0f, 1e6f };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (four[k], atanOf (expected[k])) << k;
}

TEST (FastExp2HalfLog2, MatchesThePowerOfTwoOfHalfTheLogarithm)
{
    double worst = 0.0;
    for (std::uint32_t bits = 0x00800000u; bits < 0x7F800000u; bits += 4099)
    {
        const float x = fromBits (bits);
        const float reference = fastExp2 (0.5f * std::log (x) / 0.6931472f);
        const double y = 0.5 * std::log2 ((double) x);
        worst = std::max (worst, std::fabs ((double) fastExp2HalfLog2 (x) / reference - 1.0) / std::max (1.0, std::fabs (y)));
    }
    EXPECT_LT (worst, 2.5e-7);
    // Both parities of the exponent, and powers of two where the cubic is exact.
    for (float x : { 1.0f, 2.0f, 4.0f, 0.25f, 3.0f, 1.9999999f, 0.7f })
        EXPECT_NEAR (fastExp2HalfLog2 (x), fastExp2 (0.5f * std::log (x) / 0.6931472f), 3e-7f * fastExp2HalfLog2 (x)) << x;
    // Outside the positive normal numbers: the expression itself.
    EXPECT_EQ (fastExp2HalfLog2 (0.0f), 0.0f);
    EXPECT_EQ (fastExp2HalfLog2 (1e-40f), fastExp2 (0.5f * std::log (1e-40f) / 0.6931472f));
    EXPECT_TRUE (std::isnan (fastExp2HalfLog2 (-1.0f)));
    EXPECT_TRUE (std::isinf (fastExp2HalfLog2 (std::numeric_limits<float>::infinity())));
    EXPECT_TRUE (std::isnan (fastExp2HalfLog2 (std::numeric_limits<float>::quiet_NaN())));
}

TEST (FastExp2HalfLog2, PairMatchesTheExpressionInBothLanes)
{
    // The finer table without interpolation adds up to 5.2e-7 to the scalar form's error.
    double worst = 0.0;
    for (std::uint32_t bits = 0x00800000u; bits < 0x7F800000u; bits += 4099)
    {
        const float x = fromBits (bits), other = fromBits (0x7F7FFFFFu - (bits - 0x00800000u));
        const auto pair = fastExp2HalfLog2Pair (fastexp2::Float4 { x, other, 0.0f, 0.0f });
        for (int k = 0; k < 2; ++k)
        {
            const float v = k == 0 ? x : other;
            const float reference = fastExp2 (0.5f * std::log (v) / 0.6931472f);
            const double y = 0.5 * std::log2 ((double) v);
            worst = std::max (worst, std::fabs ((double) pair[k] / reference - 1.0) / std::max (1.0, std::fabs (y)));
        }
    }
    EXPECT_LT (worst, 8e-7);
    // Outside the positive normal numbers, in either lane beside a normal one: the expression itself.
    const float specials[] = { 0.0f, 1e-40f, -1.0f, std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN() };
    for (float s : specials)
        for (int k = 0; k < 2; ++k)
        {
            fastexp2::Float4 x { 2.0f, 2.0f, 0.0f, 0.0f };
            x[k] = s;
            const auto pair = fastExp2HalfLog2Pair (x);
            const float expected = fastExp2 (0.5f * std::log (s) / 0.6931472f);
            if (std::isnan (expected))
                EXPECT_TRUE (std::isnan (pair[k])) << s;
            else
                EXPECT_EQ (pair[k], expected) << s;
            EXPECT_NEAR (pair[1 - k], fastExp2HalfLog2 (2.0f), 1e-6f) << s;
        }
}
